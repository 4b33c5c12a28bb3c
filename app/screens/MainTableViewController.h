#pragma once
// MainTableViewController: the first screen, the list of the five exercises. Tapping a row expands it
// to show its buttons; the start button applies the start rules: it asks first when the programme is
// finished or the day was reset in the settings, opens the tips (which end in the initial test when a
// test is needed) or opens the workout screen. A row shows a badge while a reminder of its exercise is
// past due; expanding the row reschedules that reminder.
//
// The root of the navigation stack for the whole run. A storyboard scene (MainStoryboard). Make it
// with std::make_shared. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UIAlertView.h"
#include "platform/ui/UITableViewController.h"

class UIControl;

class MainTableViewController : public UITableViewController, public UIAlertViewDelegate {
public:
    // Tags of the two start alerts.
    enum AlertTag : int64_t { ContinueAlertTag = 0, ResetDayAlertTag = 1 };

    MainTableViewController() = default;
    ~MainTableViewController() override;

    // The expanded (selected) row; -1 before any.
    int32_t expandedRowIndex() const { return expandedRowIndex_; }
    // Image names, also the exercise identifiers; one row each.
    const std::vector<std::string>& trainingImages() const { return trainingImages_; }
    // The exercise a row shows.
    int32_t trainingIndexForRow(int64_t row) const { return int32_t(row); }

    // --- Actions wired to the cells' buttons ---
    void startButtonPressed(UIControl* sender);
    void statisticsButtonPressed(UIControl* sender);
    void settingsButtonPressed(UIControl* sender);
    void remindersButtonPressed(UIControl* sender);

    // The start rules for the exercise of the expanded row.
    void startTraining();

    // --- UIViewController ---
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void prepareForSegue(UIStoryboardSegue& segue, const void* sender) override;

    // --- Table ---
    int64_t tableViewNumberOfRowsInSection(UITableView* tableView, int64_t section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    std::shared_ptr<UIView> tableViewViewForFooterInSection(UITableView* tableView, int64_t section) override;
    std::optional<CGFloat> tableViewHeightForFooterInSection(UITableView* tableView, int64_t section) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;

    // --- UIAlertViewDelegate: the start alerts ---
    void alertViewClickedButtonAtIndex(UIAlertView* alertView, int64_t buttonIndex) override;

private:
    void refreshBadges();
    void refreshSelectedRow();
    std::string dayText(int32_t training) const;
    void showAlert(AlertTag tag, const std::string& title, const std::string& message, const std::string& button0,
                   const std::string& button1);

    int32_t expandedRowIndex_ { -1 };
    std::vector<std::string> trainingImages_;
    std::vector<std::shared_ptr<UIColor>> colors_;
    bool observing_ { false };
};
