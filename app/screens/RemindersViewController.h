#pragma once
// RemindersViewController: the seven weekday reminders of one exercise, listed from the first weekday
// of the user's calendar. Each row shows the weekday, the time and a switch; tapping a row opens a time
// picker in a row below it (tapping it again closes it). Every change is written at once to the
// REMINDERS table and turns into scheduling or cancelling the weekday's weekly notification; picking a
// time switches the reminder on.
//
// A storyboard scene (MainStoryboard): the scene makes the table with its prototypes "Cell"
// (ReminderCell, its switch wired to switchValueChanged) and "PickerCell" (a date picker under tag 100,
// wired to pickerValueChanged), sets the outlet and makes this controller the table's data source and
// delegate. `training` is set by the presenting screen before the view loads. Make it with
// std::make_shared. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "app/model/Reminder.h"
#include "app/screens/TrainingScreen.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"

class UIControl;
class UIDatePicker;

class RemindersViewController : public UIViewController,
                                public UITableViewDataSource,
                                public UITableViewDelegate,
                                public TrainingScreen {
public:
    // The tag of the date picker inside the "PickerCell" prototype.
    static constexpr int64_t PickerViewTag = 100;
    static constexpr const char* PickerCellIdentifier = "PickerCell";

    RemindersViewController() = default;

    // --- Outlets ---
    std::shared_ptr<UITableView> tableView() const { return tableView_.lock(); }
    void setTableView(const std::shared_ptr<UITableView>& v) { tableView_ = v; }

    // Height of the picker row, from the "PickerCell" prototype at load.
    int64_t pickerCellRowHeight() const { return pickerCellRowHeight_; }
    void setPickerCellRowHeight(int64_t height) { pickerCellRowHeight_ = height; }
    // The exercise's reminders by weekday (0 = Sunday), and the same objects in the order shown.
    const std::vector<std::shared_ptr<Reminder>>& reminders() const { return reminders_; }
    const std::vector<std::shared_ptr<Reminder>>& sortedReminders() const { return sortedReminders_; }
    // The row holding the time picker; empty while it is closed.
    const std::optional<NSIndexPath>& pickerIndexPath() const { return pickerIndexPath_; }

    // --- Actions wired by the scene ---
    // A reminder's switch: the reminder (the switch's tag is its index in sortedReminders) is switched
    // on or off; switched off, the picker open under its row closes.
    void switchValueChanged(UIControl* sender);
    // The time picker: the reminder of the row above takes the picked time and is switched on.
    void pickerValueChanged(UIControl* sender);

    // Writes the reminder's row, then schedules its weekly notification when it is on, or cancels its
    // weekly and one-time notifications when it is off. A row the database cannot write is refused: the
    // reminder becomes `stored` again, its notifications stay as they are, the user is told
    // (StoreNotices::alertRefused), and the answer is NO.
    bool setReminder(Reminder& reminder, const Reminder& stored);

    // --- UIViewController ---
    void viewDidLoad() override;

    // --- Table ---
    int64_t tableViewNumberOfRowsInSection(UITableView* tableView, int64_t section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;

private:
    // Reads the exercise's reminders, making the rows of the weekdays that have none (all seven on the
    // first visit): 00:00, switched off.
    void initReminders();
    void sortRemindersByFirstDayOfWeek();
    bool hasInlinePicker() const { return pickerIndexPath_.has_value(); }
    bool isPickerRow(NSIndexPath indexPath) const { return hasInlinePicker() && *pickerIndexPath_ == indexPath; }
    // The index in sortedReminders of a reminder row.
    int64_t reminderIndex(NSIndexPath indexPath) const;
    // Whether the row below `indexPath` holds a picker.
    bool hasPickerForIndexPath(NSIndexPath indexPath);
    void togglePickerForSelectedIndexPath(NSIndexPath indexPath);
    void displayInlineDatePickerForRowAtIndexPath(NSIndexPath indexPath);
    // Shows the time of the reminder above the picker on the picker, in the exercise colour.
    void updatePicker();
    // Shows the reminder at `index` of sortedReminders as it is now (after a refused change): its row's
    // time and switch, and the picker when it is open under that row.
    void showStored(int64_t index);
    std::shared_ptr<UIDatePicker> shownPicker();

    std::weak_ptr<UITableView> tableView_;
    int64_t pickerCellRowHeight_ { 0 };
    std::vector<std::shared_ptr<Reminder>> reminders_;
    std::vector<std::shared_ptr<Reminder>> sortedReminders_;
    std::optional<NSIndexPath> pickerIndexPath_;
    std::set<int32_t> missingRows_;   // weekdays whose rows could not be made at the load
};
