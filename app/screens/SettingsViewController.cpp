/*
 * Shows the settings of one exercise: reminders, reset to a day, clear statistics, reset all data
 * and, while a social session can be woken at load, a logout row. Tapping the reset row opens an
 * inline week/day picker in the row below it; each wheel change writes the new day at once inside
 * a Global batch, and a refused write restores the picker and tells the user. The two clearing
 * rows ask for confirmation through an alert, whose tag routes the "yes" answer to the matching
 * reset. Row positions go through rowIndex so that the picker row does not shift the row kinds.
 */
#include "app/screens/SettingsViewController.h"

#include <algorithm>
#include <cmath>

#include "app/model/ExerciseReset.h"
#include "app/model/Global.h"
#include "app/model/StoreNotices.h"
#include "app/model/Utils.h"
#include "app/model/UtilsOS.h"
#include "app/screens/InlinePickerRow.h"
#include "app/screens/SettingsCell.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSString.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIStoryboardSegue.h"
#include "social/SNSdk.h"
#include "widgets/UIColor+Palette.h"

namespace {

// The picker's two wheels: 6 weeks of 3 days, days 0 to 17 of the programme.
constexpr int64_t kWeeks = 6;
constexpr int64_t kDaysPerWeek = 3;
// The last day of the programme; the day after it means the programme is finished.
constexpr int32_t kLastDay = int32_t(kWeeks * kDaysPerWeek) - 1;

}  // namespace

// --- Loading --------------------------------------------------------------------------------------------

void SettingsViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    // A hand-over the database cannot take stays pending in the group and is tried again at the next load.
    (void)Global::instance().loadDataGroup();
    if (auto navigation = navigationController()) Utils::setNavBarColor(*navigation->navigationBar(), training());
    setTitle(NSLocalizedString("settings"));
    Utils::setBGColor(*view());
    UtilsOS::setBackButton(*this);

    if (auto table = tableView()) {
        // The picker row height comes from the prototype and stays 0 without one.
        if (auto pickerCell = table->dequeueReusableCellWithIdentifier(PickerCellIdentifier))
            pickerCellRowHeight_ = int64_t(pickerCell->frame().size.height);
    }
    // 0 or 1, added straight to the row count.
    snRowExists_ = SNSdk::wakeUpSession() ? 1 : 0;
    // Parallel lists in row order, indexed by rowIndex; the fifth entry belongs to the logout row.
    images_ = {"reminders", "calendar", "clear_statistics", "trash", "sn_text"};
    labels_ = {"reminders", "reset_to_day", "clear_statistics", "reset_all_data", "logout"};
}

void SettingsViewController::prepareForSegue(UIStoryboardSegue& segue, const void* sender)
{
    // Only the reminders segue is handled; it hands over the exercise, and only to a destination
    // that is a TrainingScreen.
    if (segue.identifier() != "reminders") return;
    if (auto destination = std::dynamic_pointer_cast<TrainingScreen>(segue.destinationViewController()))
        destination->setTraining(training());
}

// --- Table ------------------------------------------------------------------------------------------------

int64_t SettingsViewController::rowIndex(NSIndexPath indexPath) const
{
    // Rows below the open picker move up by one, as in the reminders screen.
    return hasInlinePicker() && pickerIndexPath_->row < indexPath.row ? indexPath.row - 1 : indexPath.row;
}

int64_t SettingsViewController::tableViewNumberOfRowsInSection(UITableView* tableView, int64_t section)
{
    // Four fixed rows, plus the picker and the logout row: 6 rows while both are present.
    return 4 + (hasInlinePicker() ? 1 : 0) + snRowExists_;
}

std::optional<CGFloat> SettingsViewController::tableViewHeightForRowAtIndexPath(UITableView* tableView,
                                                                               NSIndexPath indexPath)
{
    if (hasInlinePicker() && *pickerIndexPath_ == indexPath) return CGFloat(pickerCellRowHeight_);
    return tableView->rowHeight();
}

std::shared_ptr<UITableViewCell> SettingsViewController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                        NSIndexPath indexPath)
{
    if (hasInlinePicker() && *pickerIndexPath_ == indexPath) {
        auto cell = tableView->dequeueReusableCellWithIdentifier(PickerCellIdentifier);
        if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, PickerCellIdentifier);
        // The picker is taken from the new cell each time the row is made, and initPickerView then
        // sets it up.
        pickerView_ = std::dynamic_pointer_cast<UIPickerView>(cell->viewWithTag(PickerViewTag));
        initPickerView();
        return cell;
    }

    const size_t index = size_t(rowIndex(indexPath));
    auto cell = std::dynamic_pointer_cast<SettingsCell>(tableView->dequeueReusableCellWithIdentifier(SettingsCell::ReuseIdentifier));
    if (!cell) cell = std::make_shared<SettingsCell>();
    cell->setSelectedBackgroundView(std::make_shared<UIImageView>(Palette::imageWithColor(Utils::colorForTraining(training()))));
    // A cell handed out again already has its line.
    if (!cell->hasSeparator()) {
        Utils::addSeparatorViewToCell(*cell, cell->frame().size.height);
        cell->setHasSeparator(true);
    }
    // Rows past the lists get no picture or text.
    if (index < images_.size()) {
        if (auto image = cell->image()) image->setImage(UIImage::imageNamed(images_[index]), UIControlStateNormal);
        if (auto label = cell->label()) label->setText(NSLocalizedString(labels_[index]));
    }
    return cell;
}

void SettingsViewController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    // Deselects first, then ignores taps on the picker row itself.
    if (hasInlinePicker() && *pickerIndexPath_ == indexPath) return;
    // The row kind comes from the unshifted index, so with the picker open under row 1, view row 3
    // is still the clear-statistics row.
    switch (rowIndex(indexPath)) {
    case RemindersRow:
        performSegueWithIdentifier("reminders", nullptr);
        break;
    case ResetToDayRow:
        togglePickerForRowAtIndexPath(indexPath);
        break;
    case ClearStatisticsRow:
        showConfirmation(ClearStatisticsAlertTag, "clear_statistics_title", "clear_statistics_message");
        break;
    case ResetAllDataRow:
        showConfirmation(ResetAllDataAlertTag, "reset_all_data_title", "reset_all_data_message");
        break;
    case LogoutRow:
        logout();
        break;
    default:
        break;
    }
}

// The inline picker: an open picker row is deleted, and unless it belonged to the tapped row a new one
// is inserted below the tapped row (InlinePickerRow).
void SettingsViewController::togglePickerForRowAtIndexPath(NSIndexPath indexPath)
{
    auto table = tableView();
    if (!table) return;
    table->beginUpdates();
    // The picker about to be removed is no longer held.
    if (hasInlinePicker()) pickerView_.reset();
    if (const auto target = InlinePickerRow::closeForTap(*table, pickerIndexPath_, indexPath)) {
        const NSIndexPath pickerRow{target->section, target->row + 1};
        table->insertRowsAtIndexPaths({pickerRow}, UITableViewRowAnimationFade);
        // Set before endUpdates so the row count read then already includes the inserted row.
        pickerIndexPath_ = pickerRow;
    }
    table->endUpdates();
}

// --- Picker -------------------------------------------------------------------------------------------

void SettingsViewController::initPickerView()
{
    const int32_t training = this->training();
    // The stored day, also used by resetToDay as the day the workout record belongs to.
    day_ = Global::instance().dayForTraining(training);
    // A finished programme (day 18) lies past the picker's last week: it shows the last week and its
    // last day, where the programme ended.
    const int32_t shown = std::clamp(day_, 0, kLastDay);
    // Day 7 shows as week row 2 and day row 1; day 18 is clamped to 17, showing week row 5 and day
    // row 2.
    rowWeek_ = shown / int32_t(kDaysPerWeek);
    rowDay_ = shown % int32_t(kDaysPerWeek);

    auto picker = pickerView();
    // Without a picker only the stored day and rows are updated.
    if (!picker) return;
    auto self = std::static_pointer_cast<SettingsViewController>(sharedController());
    // The picker refers to the controller only through weak pointers.
    picker->setDataSource(std::weak_ptr<UIPickerViewDataSource>(self));
    picker->setDelegate(std::weak_ptr<UIPickerViewDelegate>(self));
    picker->setBackgroundColor(Utils::colorForTraining(training));
    // Component 0 is the week and component 1 the day, set without animation.
    picker->selectRow(rowWeek_, 0, false);
    picker->selectRow(rowDay_, 1, false);
}

int64_t SettingsViewController::numberOfComponentsInPickerView(UIPickerView* pickerView)
{
    return 2;
}

int64_t SettingsViewController::pickerViewNumberOfRowsInComponent(UIPickerView* pickerView, int64_t component)
{
    // 6 rows for weeks, 3 for days.
    return component == 0 ? kWeeks : kDaysPerWeek;
}

std::optional<std::string> SettingsViewController::pickerViewTitleForRowForComponent(UIPickerView* pickerView,
                                                                                     int64_t row, int64_t component)
{
    const std::string word = NSLocalizedString(component == 0 ? "week" : "day");
    // Titles count from 1, so row 0 reads as week or day 1.
    const int64_t number = row + 1;
    const std::string language = Utils::localeLanguageString();
    // Korean puts the number before the word, Chinese adds a fixed prefix before the number, and
    // every other language puts the word first.
    if (language == "ko") return NSString::format("%d %@", number, word);
    if (language == "zh-Hans" || language == "zh-Hant") return NSString::format("\u7B2C %d %@", number, word);
    return NSString::format("%@ %d", word, number);
}

void SettingsViewController::pickerViewDidSelectRowInComponent(UIPickerView* pickerView, int64_t row, int64_t component)
{
    if (component == 0) rowWeek_ = int32_t(row);
    else rowDay_ = int32_t(row);
    // Each wheel change is written at once, with the other wheel's current row.
    resetToDay();
}

void SettingsViewController::resetToDay()
{
    const int32_t training = this->training();
    Global& global = Global::instance();
    // Week row 2 and day row 1 give day 2 * 3 + 1 = 7.
    const int32_t newDay = rowWeek_ * int32_t(kDaysPerWeek) + rowDay_;
    // The sets done so far belong to the day the unfinished workout was on; stored with the move to the
    // new day as one change, the watch's copy following. Settings that cannot be written refuse it: the
    // picker shows the stored day again.
    Global::Batch batch(Global::Batch::OnFailure::TakeBack);
    Utils::createTrainingRecord(training, day_, [&global, newDay, training] {
        Utils::resetToDay(newDay, training);
        // The reset flag is set only for a move to day 0 with no test due; the main screen's start
        // rules ask about it.
        if (newDay == 0 && !global.needTestForTraining(training)) global.setDayReseted(true, training);
    });
    (void)batch.commit();
    NSError failure;
    if (global.changesTakenBack(&failure)) {
        // Reloads the stored day so the wheels show it again; the return skips saveDataGroup.
        initPickerView();
        StoreNotices::alertRefused(StoreNotices::Refused::DayPicked, failure);
        return;
    }
    // Reached only when the change was kept.
    global.saveDataGroup();
}

// --- Clearing and resetting ---------------------------------------------------------------------------

void SettingsViewController::showConfirmation(AlertTag tag, const std::string& titleKey, const std::string& messageKey)
{
    // The exercise title fills the message's format; it is empty when no entry exists.
    const std::string exercise = Utils::localizedEntry("TrainingTitle", training()).value_or("");
    auto self = std::static_pointer_cast<SettingsViewController>(sharedController());
    auto alert = std::make_shared<UIAlertView>(NSLocalizedString(titleKey),
                                               NSString::format(NSLocalizedString(messageKey), exercise),
                                               std::weak_ptr<UIAlertViewDelegate>(self), std::string(),
                                               std::vector<std::string>{NSLocalizedString("yes"), NSLocalizedString("no")});
    alert->setTag(tag);
    alert->show();
}

void SettingsViewController::alertViewClickedButtonAtIndex(UIAlertView* alertView, int64_t buttonIndex)
{
    // Only "yes" (button 0) acts.
    if (buttonIndex != 0) return;   // "no"
    if (alertView->tag() == ClearStatisticsAlertTag) {
        clearStatistics();
    } else if (alertView->tag() == ResetAllDataAlertTag) {
        NSError failure;
        if (!ExerciseReset::resetAllData(training(), &failure)) StoreNotices::alertRefused(StoreNotices::Refused::Reset, failure);
        // Reloads the picker from the stored day whether or not the reset succeeded.
        initPickerView();
    }
}

void SettingsViewController::clearStatistics()
{
    NSError failure;
    // A refused clear is reported to the user.
    if (!ExerciseReset::clearStatistics(training(), &failure))
        StoreNotices::alertRefused(StoreNotices::Refused::StatisticsCleared, failure);
}

void SettingsViewController::clearReminders()
{
    (void)ExerciseReset::clearReminders(training());
}

void SettingsViewController::logout()
{
    auto table = tableView();
    if (!table) return;
    table->beginUpdates();
    SNSdk::forceLogout();
    // Cleared before endUpdates so the row count drops by one, matching the deletion.
    snRowExists_ = 0;
    // The logout row is last: view row 4, or 5 while the picker is open, since the picker only
    // opens under row 1.
    table->deleteRowsAtIndexPaths({NSIndexPath{0, hasInlinePicker() ? 5 : 4}}, UITableViewRowAnimationFade);
    table->endUpdates();
}
