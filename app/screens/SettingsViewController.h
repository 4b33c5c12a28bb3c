#pragma once
// SettingsViewController: the settings of one exercise. Its rows lead to the exercise's reminders,
// reset the programme to a week and day chosen on a picker that opens in a row below, clear the
// statistics, reset all of the exercise's data, and log out of the social network while a session
// exists. Every change is written at once (Global, the database, the notifications) and, where the
// progress changed, mirrored to the app group; nothing is saved on leaving.
//
// Rows without the picker row: 0 "reminders", 1 "reset_to_day", 2 "clear_statistics",
// 3 "reset_all_data", 4 "logout" (only with a session). The picker row ("PickerCell", the picker under
// tag 100) opens below row 1.
//
// A storyboard scene (MainStoryboard): the scene makes the table with its prototypes "Cell" and
// "PickerCell", sets the outlet and makes this controller the table's data source and delegate.
// `training` is set by the presenting screen before the view loads. Make it with std::make_shared.
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/TrainingScreen.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIPickerView.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"

class SettingsViewController : public UIViewController,
                               public UITableViewDataSource,
                               public UITableViewDelegate,
                               public UIPickerViewDataSource,
                               public UIPickerViewDelegate,
                               public UIAlertViewDelegate,
                               public TrainingScreen {
public:
    // Tags of the two confirmation alerts.
    enum AlertTag : int64_t { ClearStatisticsAlertTag = 0, ResetAllDataAlertTag = 1 };
    // The tag of the picker inside the "PickerCell" prototype.
    static constexpr int64_t PickerViewTag = 100;
    static constexpr const char* PickerCellIdentifier = "PickerCell";

    SettingsViewController() = default;

    // --- Outlets ---
    std::shared_ptr<UITableView> tableView() const { return tableView_.lock(); }
    void setTableView(const std::shared_ptr<UITableView>& v) { tableView_ = v; }

    // Height of the picker row, from the "PickerCell" prototype at load.
    int64_t pickerCellRowHeight() const { return pickerCellRowHeight_; }
    void setPickerCellRowHeight(int64_t height) { pickerCellRowHeight_ = height; }
    // The exercise's day when the picker was last set up, and the picker's rows for it.
    int32_t day() const { return day_; }
    int32_t rowWeek() const { return rowWeek_; }
    int32_t rowDay() const { return rowDay_; }
    // The picker of the open picker row; null while it is closed.
    std::shared_ptr<UIPickerView> pickerView() const { return pickerView_.lock(); }
    // The row holding the picker; empty while it is closed.
    const std::optional<NSIndexPath>& pickerIndexPath() const { return pickerIndexPath_; }
    // 1 while the logout row is shown.
    int32_t snRowExists() const { return snRowExists_; }

    // Sets the picker up for the exercise's day: this controller as its data source and delegate,
    // the exercise colour behind it, the week and day of the day selected. A finished programme
    // (day 18) shows its last week and day.
    void initPickerView();
    // Stores the sets done so far as a record of the day they belong to, moves the exercise to the
    // week and day chosen on the picker, marks a move to the very first day for the initial test's
    // question, and mirrors the progress to the app group.
    void resetToDay();
    // Deletes the exercise's records and hands the emptied export to the watch application.
    void clearStatistics();
    // Cancels the notifications of every reminder of the exercise and switches its reminders off.
    void clearReminders();

    // --- UIViewController ---
    void viewDidLoad() override;
    void prepareForSegue(UIStoryboardSegue& segue, const void* sender) override;

    // --- Table ---
    int64_t tableViewNumberOfRowsInSection(UITableView* tableView, int64_t section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;

    // --- Picker ---
    int64_t numberOfComponentsInPickerView(UIPickerView* pickerView) override;
    int64_t pickerViewNumberOfRowsInComponent(UIPickerView* pickerView, int64_t component) override;
    std::optional<std::string> pickerViewTitleForRowForComponent(UIPickerView* pickerView, int64_t row,
                                                                 int64_t component) override;
    void pickerViewDidSelectRowInComponent(UIPickerView* pickerView, int64_t row, int64_t component) override;

    // --- UIAlertViewDelegate: the confirmation alerts ---
    void alertViewClickedButtonAtIndex(UIAlertView* alertView, int64_t buttonIndex) override;

private:
    // The rows without the picker row.
    enum Row : int64_t { RemindersRow = 0, ResetToDayRow = 1, ClearStatisticsRow = 2, ResetAllDataRow = 3, LogoutRow = 4 };

    bool hasInlinePicker() const { return pickerIndexPath_.has_value(); }
    // The row's index without the picker row.
    int64_t rowIndex(NSIndexPath indexPath) const;
    // Opens the picker below the row, or closes it when it is open there.
    void togglePickerForRowAtIndexPath(NSIndexPath indexPath);
    void showConfirmation(AlertTag tag, const std::string& titleKey, const std::string& messageKey);
    void logout();

    std::weak_ptr<UITableView> tableView_;
    int64_t pickerCellRowHeight_ { 0 };
    int32_t day_ { 0 };
    int32_t rowWeek_ { 0 };
    int32_t rowDay_ { 0 };
    std::weak_ptr<UIPickerView> pickerView_;
    std::optional<NSIndexPath> pickerIndexPath_;
    std::vector<std::string> images_;
    std::vector<std::string> labels_;
    int32_t snRowExists_ { 0 };
};
