/*
 * Lists the seven weekday reminders of one exercise and keeps each change in the database and in
 * the scheduled notifications. At load, initReminders reads the stored rows into reminders_,
 * indexed by weekday, and sortRemindersByFirstDayOfWeek lays the same objects out in
 * sortedReminders_ in calendar order; every row and switch tag refers to that sorted order. An
 * optional pickerIndexPath_ adds one time-picker row below a reminder row, so reminderIndex shifts
 * view rows below it. Switch and picker changes go through setReminder, which writes the row and
 * then schedules or cancels notifications; a refused write is undone on screen by showStored.
 */
#include "app/screens/RemindersViewController.h"

#include <optional>

#include "app/model/DataController.h"
#include "app/model/StoreNotices.h"
#include "app/model/UILocalNotification+IncrementBadge.h"
#include "app/model/Utils.h"
#include "app/model/UtilsOS.h"
#include "app/screens/InlinePickerRow.h"
#include "app/screens/ReminderCell.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSCalendar.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/ui/UIDatePicker.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UISwitch.h"
#include "widgets/UIColor+Palette.h"

namespace {

// Weekdays are 0 to 6; reminders_ always ends up with exactly this many entries.
constexpr int32_t kWeekdays = 7;

// Today at the hour and minute, in the current calendar.
NSDate todayAt(int32_t hour, int32_t minute)
{
    const auto calendar = NSCalendar::currentCalendar();
    const NSDate now = Clock::now();
    // Only the date is kept from now, so the result is today whatever the current time is.
    NSDateComponents time = calendar->components(NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay, now);
    time.setHour(hour);
    time.setMinute(minute);
    time.setSecond(0);
    // If the calendar cannot build the date, the current moment stands in, so callers always get a
    // date.
    return calendar->dateFromComponents(time).value_or(now);
}

std::string shortTime(NSDate date)
{
    // Time only, no date part, in the user's locale format.
    return NSDateFormatter::localizedStringFromDate(date, NSDateFormatterNoStyle, NSDateFormatterShortStyle);
}

}  // namespace

// --- Loading --------------------------------------------------------------------------------------------

void RemindersViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    if (auto navigation = navigationController()) Utils::setNavBarColor(*navigation->navigationBar(), training());
    setTitle(NSLocalizedString("reminders"));
    Utils::setBGColor(*view());
    UtilsOS::setBackButton(*this);

    // Must run before the sort, which reads reminders_ by index with at() and needs all seven
    // entries.
    initReminders();
    sortRemindersByFirstDayOfWeek();
    if (auto table = tableView()) {
        // The picker row's height comes from the prototype; with no "PickerCell" prototype it
        // stays 0.
        if (auto pickerCell = table->dequeueReusableCellWithIdentifier(PickerCellIdentifier))
            pickerCellRowHeight_ = int64_t(pickerCell->frame().size.height);
    }
}

void RemindersViewController::initReminders()
{
    DataController& data = DataController::instance();
    // Out-of-range weekdays from the store are dropped; if two rows share a weekday, the later one
    // wins.
    std::vector<std::optional<Reminder>> byWeekday(kWeekdays);
    for (const Reminder& reminder : data.selectRemindersByTraining(training())) {
        const int32_t weekday = reminder.dayOFWeek();
        if (weekday >= 0 && weekday < kWeekdays) byWeekday[size_t(weekday)] = reminder;
    }
    // The seven rows are made together on the first visit; a weekday whose row is missing (an insert
    // that failed) gets its row now, so that every weekday has its reminder.
    reminders_.clear();
    missingRows_.clear();
    for (int32_t weekday = 0; weekday < kWeekdays; ++weekday) {
        auto& stored = byWeekday[size_t(weekday)];
        if (!stored) {
            // A default reminder for a weekday with no stored row.
            stored = Reminder(weekday, 0, 0, 0);
            // A row that cannot be made now (the store logs it) is made when the reminder is set, or at
            // the next load; the weekday is listed either way.
            if (!data.createReminder(*stored, training())) missingRows_.insert(weekday);
        }
        // Each entry is a separate heap copy, so reminders_[w] is always weekday w.
        reminders_.push_back(std::make_shared<Reminder>(*stored));
    }
}

void RemindersViewController::sortRemindersByFirstDayOfWeek()
{
    // With a Monday start (first = 2), k = 0 picks index 1 (Monday) and k = 6 picks (1 + 6) % 7 =
    // 0 (Sunday); the second modulo keeps the index in 0..6 even for first <= 0.
    const int64_t first = NSCalendar::currentCalendar()->firstWeekday();   // 1 = Sunday
    // sortedReminders_ holds the same objects as reminders_, so a change made through either list
    // shows in both.
    sortedReminders_.clear();
    for (int64_t k = 0; k < kWeekdays; ++k)
        sortedReminders_.push_back(reminders_.at(size_t(((first - 1 + k) % kWeekdays + kWeekdays) % kWeekdays)));
}

// --- Saving ---------------------------------------------------------------------------------------------

bool RemindersViewController::setReminder(Reminder& reminder, const Reminder& stored)
{
    // A row that cannot be written is refused: the reminder shows as it is stored, and its notification
    // stays as it was (the user hears why).
    DataController& data = DataController::instance();
    // One error value serves both the create and the update call, so the alert reports whichever
    // failed.
    NSError failure;
    // A weekday whose row could not be made at the load gets it first: an update of no row writes nothing.
    const bool hasRow = !missingRows_.count(reminder.dayOFWeek()) || data.createReminder(stored, training(), &failure);
    // Only a successful create clears the weekday from missingRows_; otherwise it is tried again
    // on the next change.
    if (hasRow) missingRows_.erase(reminder.dayOFWeek());
    if (!hasRow || !data.updateReminder(reminder, training(), &failure)) {
        // This restores the shared object, so reminders_ and sortedReminders_ both go back to the
        // stored value.
        reminder = stored;
        StoreNotices::alertRefused(StoreNotices::Refused::Reminder, failure);
        return false;
    }
    if (reminder.enable()) IncrementBadge::addNotification(reminder, training(), false);
    else IncrementBadge::deleteNotifications(reminder, training());
    return true;
}

void RemindersViewController::showStored(int64_t index)
{
    auto table = tableView();
    if (!table) return;
    // The reminder's row, below an open picker when the picker belongs to a row above it.
    const int64_t row = hasInlinePicker() && pickerIndexPath_->row <= index ? index + 1 : index;
    const NSIndexPath reminderRow{0, row};
    // Only a visible cell is returned; an offscreen row is skipped, and
    // tableViewCellForRowAtIndexPath redraws it from the restored model later.
    if (auto cell = std::dynamic_pointer_cast<ReminderCell>(table->cellForRowAtIndexPath(reminderRow))) {
        const Reminder& reminder = *sortedReminders_[size_t(index)];
        if (auto label = cell->labelTime()) label->setText(shortTime(todayAt(reminder.hour(), reminder.minute())));
        if (auto switcher = cell->switcher()) switcher->setOn(reminder.enable(), true);
    }
    // The picker directly under this row is reset to the stored time as well.
    if (hasInlinePicker() && pickerIndexPath_->row == row + 1) updatePicker();
}

void RemindersViewController::switchValueChanged(UIControl* sender)
{
    auto* switcher = dynamic_cast<UISwitch*>(sender);
    // The tag is the sortedReminders_ index set in tableViewCellForRowAtIndexPath; out-of-range
    // tags are ignored.
    if (!switcher || switcher->tag() < 0 || switcher->tag() >= int64_t(sortedReminders_.size())) return;
    const int64_t index = switcher->tag();
    Reminder& reminder = *sortedReminders_[size_t(index)];
    // A copy of the value before the change, for setReminder to restore if the write is refused.
    const Reminder stored = reminder;
    reminder.setEnable(switcher->isOn());
    if (!setReminder(reminder, stored)) {
        // Puts the switch back to the stored state.
        showStored(index);
        return;
    }

    // Switched off with the picker open under its row: the picker closes.
    if (!switcher->isOn() && hasInlinePicker() && pickerIndexPath_->row == index + 1) {
        if (auto table = tableView()) {
            // pickerIndexPath_ is cleared before endUpdates so the row count the table reads then
            // is one lower, matching the deletion.
            table->beginUpdates();
            table->deleteRowsAtIndexPaths({*pickerIndexPath_}, UITableViewRowAnimationFade);
            pickerIndexPath_.reset();
            table->endUpdates();
        }
    }
}

void RemindersViewController::pickerValueChanged(UIControl* sender)
{
    auto* picker = dynamic_cast<UIDatePicker*>(sender);
    if (!picker || !hasInlinePicker()) return;
    // The picker always sits directly below its reminder, so the row above it needs no shift in
    // reminderIndex.
    const NSIndexPath reminderRow{pickerIndexPath_->section, pickerIndexPath_->row - 1};
    const int64_t index = reminderIndex(reminderRow);
    if (index < 0 || index >= int64_t(sortedReminders_.size())) return;
    Reminder& reminder = *sortedReminders_[size_t(index)];

    auto table = tableView();
    auto cell = table ? std::dynamic_pointer_cast<ReminderCell>(table->cellForRowAtIndexPath(reminderRow)) : nullptr;
    if (cell) {
        // The label shows the picked time at once, before the write; on refusal showStored puts it
        // back.
        if (auto label = cell->labelTime()) label->setText(shortTime(picker->date()));
    }
    const Reminder stored = reminder;
    // The time is copied from the picked date into the reminder.
    Utils::setTimeReminder(reminder, picker->date());
    if (cell) {
        if (auto switcher = cell->switcher()) switcher->setOn(true, true);
    }
    // Picking a time always switches the reminder on, in the model as well as on the switch above.
    reminder.setEnable(true);
    if (!setReminder(reminder, stored)) showStored(index);
}

// --- Table ------------------------------------------------------------------------------------------------

int64_t RemindersViewController::reminderIndex(NSIndexPath indexPath) const
{
    // Rows below the picker move up one: with the picker at row 3, view row 5 is index 4. The
    // picker row itself maps to its own row number, so callers test isPickerRow first.
    return hasInlinePicker() && pickerIndexPath_->row < indexPath.row ? indexPath.row - 1 : indexPath.row;
}

int64_t RemindersViewController::tableViewNumberOfRowsInSection(UITableView* tableView, int64_t section)
{
    // Seven reminder rows, plus one while the picker is open.
    return int64_t(sortedReminders_.size()) + (hasInlinePicker() ? 1 : 0);
}

std::optional<CGFloat> RemindersViewController::tableViewHeightForRowAtIndexPath(UITableView* tableView,
                                                                                NSIndexPath indexPath)
{
    if (isPickerRow(indexPath)) return CGFloat(pickerCellRowHeight_);
    return tableView->rowHeight();
}

std::shared_ptr<UITableViewCell> RemindersViewController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                         NSIndexPath indexPath)
{
    if (isPickerRow(indexPath)) {
        // Filled by updatePicker once it is shown.
        auto cell = tableView->dequeueReusableCellWithIdentifier(PickerCellIdentifier);
        // Without a prototype a plain cell is made; it has no tagged picker, so shownPicker finds
        // nothing.
        return cell ? cell : std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, PickerCellIdentifier);
    }

    // A dequeued cell that is not a ReminderCell is replaced by a new one without outlets, whose
    // labels and switch are then skipped.
    auto cell = std::dynamic_pointer_cast<ReminderCell>(tableView->dequeueReusableCellWithIdentifier(ReminderCell::ReuseIdentifier));
    if (!cell) cell = std::make_shared<ReminderCell>();
    const int64_t index = reminderIndex(indexPath);
    // An index outside the list gets the cell unfilled.
    if (index < 0 || index >= int64_t(sortedReminders_.size())) return cell;
    const Reminder& reminder = *sortedReminders_[size_t(index)];
    const auto color = Utils::colorForTraining(training());

    cell->setSelectedBackgroundView(std::make_shared<UIImageView>(Palette::imageWithColor(color)));
    // A cell handed out again already has its line.
    if (!cell->hasSeparator()) {
        Utils::addSeparatorViewToCell(*cell, cell->frame().size.height);
        cell->setHasSeparator(true);
    }
    if (auto label = cell->labelDay())
        label->setText(Utils::localizedEntry("DayOFWeek", reminder.dayOFWeek()).value_or(""));
    if (auto label = cell->labelTime()) label->setText(shortTime(todayAt(reminder.hour(), reminder.minute())));
    if (auto switcher = cell->switcher()) {
        switcher->setOnTintColor(color);
        // Not animated here, unlike showStored, since the cell is being set up.
        switcher->setOn(reminder.enable());
        // Read back by switchValueChanged; it is the model index, so it does not depend on where
        // the picker is.
        switcher->setTag(index);
    }
    return cell;
}

void RemindersViewController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath)
{
    // Taps on the picker row itself do nothing.
    if (isPickerRow(indexPath)) return;
    tableView->deselectRowAtIndexPath(indexPath, true);
    displayInlineDatePickerForRowAtIndexPath(indexPath);
}

// --- The inline time picker ------------------------------------------------------------------------------

bool RemindersViewController::hasPickerForIndexPath(NSIndexPath indexPath)
{
    auto table = tableView();
    auto cell = table ? table->cellForRowAtIndexPath(NSIndexPath{indexPath.section, indexPath.row + 1}) : nullptr;
    // Only a visible cell can be found, so an offscreen picker row counts as none.
    return cell && cell->viewWithTag(PickerViewTag) != nullptr;
}

void RemindersViewController::togglePickerForSelectedIndexPath(NSIndexPath indexPath)
{
    auto table = tableView();
    if (!table) return;
    const NSIndexPath below{indexPath.section, indexPath.row + 1};
    if (hasPickerForIndexPath(indexPath)) table->deleteRowsAtIndexPaths({below}, UITableViewRowAnimationFade);
    else table->insertRowsAtIndexPaths({below}, UITableViewRowAnimationFade);
}

// An open picker row is deleted; unless it belonged to the tapped row, a new one is inserted below the
// tapped row (InlinePickerRow).
void RemindersViewController::displayInlineDatePickerForRowAtIndexPath(NSIndexPath indexPath)
{
    auto table = tableView();
    if (!table) return;
    table->beginUpdates();
    if (const auto target = InlinePickerRow::closeForTap(*table, pickerIndexPath_, indexPath)) {
        togglePickerForSelectedIndexPath(*target);
        // The picker row is recorded one below the target row.
        pickerIndexPath_ = NSIndexPath{target->section, target->row + 1};
    }
    table->deselectRowAtIndexPath(indexPath, true);
    table->endUpdates();
    // Runs after the batch so it looks up the picker's cell at the new pickerIndexPath_; it does
    // nothing when no picker is found.
    updatePicker();
}

std::shared_ptr<UIDatePicker> RemindersViewController::shownPicker()
{
    auto table = tableView();
    if (!table || !hasInlinePicker()) return nullptr;
    auto cell = table->cellForRowAtIndexPath(*pickerIndexPath_);
    // Empty when the table is gone, the picker is closed, its cell is not visible, or the tagged
    // view is not a date picker.
    return cell ? std::dynamic_pointer_cast<UIDatePicker>(cell->viewWithTag(PickerViewTag)) : nullptr;
}

void RemindersViewController::updatePicker()
{
    auto picker = shownPicker();
    if (!picker) return;
    // The reminder directly above the picker; rows above the picker are not shifted.
    const int64_t index = pickerIndexPath_->row - 1;
    if (index < 0 || index >= int64_t(sortedReminders_.size())) return;
    const Reminder& reminder = *sortedReminders_[size_t(index)];
    picker->setDate(todayAt(reminder.hour(), reminder.minute()));
    // The picker background takes the exercise colour, as the rows' selection does.
    picker->setBackgroundColor(Utils::colorForTraining(training()));
}
