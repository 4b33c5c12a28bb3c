/*
 * Runs the main list of five exercises, one row per entry of trainingImages_. Selecting a row
 * stores it in expandedRowIndex_, and the height callback then grows that row from 67 to 135
 * points to reveal its buttons. The same index decides whose badges restart, which training the
 * start rules check and what prepareForSegue passes on. viewDidLoad sets up global data and
 * completes interrupted stores once. viewWillAppear reloads the group data and refreshes the
 * selected row and badges on every appearance. An alert's answer is stored, then startTraining
 * runs again.
 */
#include "app/screens/MainTableViewController.h"

#include "app/model/DataController.h"
#include "app/model/ExerciseReset.h"
#include "app/model/Global.h"
#include "app/model/RecordJournal.h"
#include "app/model/UILocalNotification+IncrementBadge.h"
#include "app/model/Utils.h"
#include "app/model/UtilsOS.h"
#include "app/screens/MainCell.h"
#include "app/screens/TrainingScreen.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotification.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIStoryboardSegue.h"
#include "widgets/UIColor+Palette.h"

namespace {

// The expanded height equals the height the list's cell is built at.
constexpr CGFloat kRowHeight = 67;
constexpr CGFloat kExpandedRowHeight = 135;
// From this day on, an exercise's day text reads as completed and starting it offers the continue
// alert.
constexpr int32_t kFinishedDay = 18;

}  // namespace

MainTableViewController::~MainTableViewController()
{
    if (observing_) NSNotificationCenter::defaultCenter()->removeObserver(this);
}

void MainTableViewController::viewDidLoad()
{
    UITableViewController::viewDidLoad();
    Global& global = Global::instance();
    global.setAppType("iOS");
    global.loadDataDefaults();
    setClearsSelectionOnViewWillAppear(false);
    // −1 marks no expanded row, and startTraining and the alert handler return early on it.
    expandedRowIndex_ = -1;
    trainingImages_ = {"pushups", "situps", "dips", "squats", "pullups"};
    colors_.clear();
    // Holds one colour per training index 0 to 4, in the order of trainingImages_, later read with
    // at() during cell setup.
    for (int32_t t = 0; t < int32_t(trainingImages_.size()); ++t) colors_.push_back(Utils::colorForTraining(t));
    if (auto navigation = navigationController()) Utils::setNavBarColor(*navigation->navigationBar(), 0);
    Utils::setBGColor(*tableView());
    UtilsOS::setBackButton(*this);
    DataController::instance();
    // What a process that ended half-way through a store of a day or a reset left is completed first.
    RecordJournal::finishTrainingRecordInFlight();
    ExerciseReset::finishResetInFlight();
    // The scheduled reminders follow the stored ones, whatever a process that ended in between left.
    (void)IncrementBadge::matchNotificationsToReminders();
    // Days kept while the database could not take them are stored now (or the user hears it still cannot).
    RecordJournal::storePendingTrainingRecords();
}

void MainTableViewController::viewWillAppear(bool animated)
{
    UITableViewController::viewWillAppear(animated);
    // The flag stops repeated appearances from adding the foreground observer twice.
    // viewWillDisappear removes the observer and clears the flag.
    if (!observing_) {
        std::weak_ptr<MainTableViewController> weak = std::static_pointer_cast<MainTableViewController>(sharedController());
        NSNotificationCenter::defaultCenter()->addObserver(
            this, [weak](const NSNotification&) {
                if (auto controller = weak.lock()) controller->refreshBadges();
            },
            UIApplicationWillEnterForegroundNotification, nullptr);
        observing_ = true;
    }
    // A hand-over the database cannot take stays pending in the group and is tried again at the next load.
    (void)Global::instance().loadDataGroup();
    // Because this runs on each appearance, returning from a pushed screen updates the selected
    // row's day text to the day now stored.
    refreshSelectedRow();
    refreshBadges();
}

void MainTableViewController::viewWillDisappear(bool animated)
{
    UITableViewController::viewWillDisappear(animated);
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    observing_ = false;
}

// For example, day 5 gives Utils::stringWeekNDay(5), while day 18 or later gives the localized
// "completed_real" text.
std::string MainTableViewController::dayText(int32_t training) const
{
    const int32_t day = Global::instance().dayForTraining(training);
    return day < kFinishedDay ? Utils::stringWeekNDay(day) : NSLocalizedString("completed_real");
}

// --- Table --------------------------------------------------------------------------------------------

int64_t MainTableViewController::tableViewNumberOfRowsInSection(UITableView* tableView, int64_t section)
{
    return int64_t(trainingImages_.size());
}

std::shared_ptr<UITableViewCell> MainTableViewController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                         NSIndexPath indexPath)
{
    const int32_t training = trainingIndexForRow(indexPath.row);
    auto cell = std::dynamic_pointer_cast<MainCell>(tableView->dequeueReusableCellWithIdentifier(MainCell::ReuseIdentifier));
    // A missing cell, or one of another type, is replaced by a bare MainCell; with its outlets
    // empty, the label, image and badge steps below are skipped.
    if (!cell) cell = std::make_shared<MainCell>();
    cell->setBackgroundColor(UIColor::clearColor());

    if (auto line = cell->lineImage()) {
        // Clear normally and in the clouds colour when highlighted, the line shows only while the
        // row is highlighted.
        line->setImage(Palette::imageWithColor(UIColor::clearColor()));
        line->setHighlightedImage(Palette::imageWithColor(Palette::cloudsColor()));
    }
    // A cell handed out again already has its line.
    if (!cell->hasSeparator()) {
        Utils::addSeparatorViewToCell(*cell, kRowHeight);
        cell->setHasSeparator(true);
    }
    // The index passed to at() must lie within colors_, which holds five entries.
    cell->setSelectedBackgroundView(std::make_shared<UIImageView>(Palette::imageWithColor(colors_.at(size_t(training)))));

    const std::string title = Utils::localizedEntry("TrainingTitle", training).value_or("");
    const std::string day = dayText(training);
    auto titleLabel = cell->titleLabel();
    auto dayLabel = cell->dayLabel();
    if (titleLabel && dayLabel) {
        titleLabel->setText(title);
        dayLabel->setText(day);
        // The two texts share the collapsed row's height in three equal gaps.
        const CGFloat h1 = Utils::realSizeForLabel(*titleLabel, title).height;
        const CGFloat h2 = Utils::realSizeForLabel(*dayLabel, day).height;
        // Example: heights 24 and 17 give gap = (67 − 24 − 17) / 3 ≈ 8.67. The title lands at
        // 10.67 and the day at 10.67 + 24 + 4.67 ≈ 39.33, which is 2 points below and 2 points
        // above an even split.
        const CGFloat gap = (kRowHeight - h1 - h2) / 3;
        CGRect titleFrame = titleLabel->frame();
        titleFrame.origin.y = CGFloat(float(gap + 2));
        titleFrame.size.height = h1;
        titleLabel->setFrame(titleFrame);
        CGRect dayFrame = dayLabel->frame();
        dayFrame.origin.y = titleFrame.origin.y + h1 + CGFloat(float(gap - 4));
        dayFrame.size.height = h2;
        dayLabel->setFrame(dayFrame);
    }

    if (auto image = cell->trainingImage()) image->setImage(UIImage::imageNamed(trainingImages_.at(size_t(training))));
    if (auto badge = cell->badge()) {
        // 10.5 is half the badge's 21-point side, which makes the badge round. It shows only while
        // a notification exists for the training.
        badge->layer()->setCornerRadius(10.5);
        badge->setHidden(!IncrementBadge::existsNotificationForTraining(training));
    }
    return cell;
}

std::optional<CGFloat> MainTableViewController::tableViewHeightForRowAtIndexPath(UITableView* tableView,
                                                                                NSIndexPath indexPath)
{
    if (indexPath.row == expandedRowIndex_) return kExpandedRowHeight;
    // The last row, index 4 of five, is one point taller at 68. The expanded check comes first, so
    // an expanded last row still gets 135.
    if (indexPath.row == int64_t(trainingImages_.size()) - 1) return kRowHeight + 1;
    return kRowHeight;
}

std::shared_ptr<UIView> MainTableViewController::tableViewViewForFooterInSection(UITableView* tableView, int64_t section)
{
    auto footer = std::make_shared<UIView>(CGRectMake(0, 0, tableView->bounds().size.width, 1));
    footer->setBackgroundColor(UIColor::clearColor());
    return footer;
}

std::optional<CGFloat> MainTableViewController::tableViewHeightForFooterInSection(UITableView* tableView, int64_t section)
{
    return 1;
}

void MainTableViewController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath)
{
    if (auto navigation = navigationController())
        Utils::setNavBarColor(*navigation->navigationBar(), trainingIndexForRow(indexPath.row));
    // Only one row is expanded at a time. Selecting another row replaces the index, and the former
    // row returns to 67 points on the update below.
    expandedRowIndex_ = int32_t(indexPath.row);
    // Badges refresh before the rows animate, so the newly expanded row's past-due reminders are
    // restarted and its badge hidden.
    refreshBadges();
    // An empty pair of updates animates the rows to their new heights.
    tableView->beginUpdates();
    tableView->endUpdates();
}

void MainTableViewController::refreshBadges()
{
    auto table = tableView();
    for (const NSIndexPath& indexPath : table->indexPathsForVisibleRows()) {
        auto cell = std::dynamic_pointer_cast<MainCell>(table->cellForRowAtIndexPath(indexPath));
        if (!cell) continue;
        const int32_t training = trainingIndexForRow(indexPath.row);
        const bool pastDue = IncrementBadge::existsNotificationForTraining(training);
        auto badge = cell->badge();
        if (training == expandedRowIndex_ && pastDue) {
            IncrementBadge::restartOldNotificationsForTraining(training);
            if (badge) badge->setHidden(true);
        } else if (badge) {
            badge->setHidden(!pastDue);
        }
    }
}

void MainTableViewController::refreshSelectedRow()
{
    auto table = tableView();
    const auto selected = table->indexPathForSelectedRow();
    // With no selected row, or a selected row whose cell is not on screen, nothing changes.
    if (!selected) return;
    auto cell = std::dynamic_pointer_cast<MainCell>(table->cellForRowAtIndexPath(*selected));
    if (!cell) return;
    if (auto label = cell->dayLabel()) label->setText(dayText(trainingIndexForRow(selected->row)));
}

// --- Start rules -----------------------------------------------------------------------------------------

void MainTableViewController::startButtonPressed(UIControl* sender)
{
    startTraining();
}

void MainTableViewController::startTraining()
{
    if (expandedRowIndex_ < 0) return;
    const int32_t training = trainingIndexForRow(expandedRowIndex_);
    Global& global = Global::instance();
    const bool needTest = global.needTestForTraining(training);
    // The checks run in order. A reset day without a pending test asks about the test; otherwise
    // day 18 or later asks whether to continue from week 1 or week 4; otherwise a pending test or
    // first-time tips push the tips; only then does the workout start.
    if (global.dayResetedForTraining(training) && !needTest) {
        showAlert(ResetDayAlertTag, "endurance", "init_test_ask", "yes", "no");
    } else if (global.dayForTraining(training) >= kFinishedDay) {
        showAlert(ContinueAlertTag, "continue_progress", "continue_progress_description", "week1", "week4");
    } else if (needTest || global.showTipsFirstTime()) {
        performSegueWithIdentifier("tips", nullptr);
    } else {
        performSegueWithIdentifier("training", nullptr);
    }
}

void MainTableViewController::showAlert(AlertTag tag, const std::string& title, const std::string& message,
                                        const std::string& button0, const std::string& button1)
{
    // The alert's delegate is this controller through a weak pointer, and the tag tells the
    // handler which alert answered.
    auto self = std::static_pointer_cast<MainTableViewController>(sharedController());
    auto alert = std::make_shared<UIAlertView>(NSLocalizedString(title), NSLocalizedString(message),
                                               std::weak_ptr<UIAlertViewDelegate>(self), std::string(),
                                               std::vector<std::string>{NSLocalizedString(button0), NSLocalizedString(button1)});
    alert->setTag(tag);
    alert->show();
}

// Button 0 is the first button given to showAlert. Clearing the reset flag keeps the reset alert
// from reappearing when startTraining runs again, so a "yes" leads to the tips unless the day is
// 18 or later.
void MainTableViewController::alertViewClickedButtonAtIndex(UIAlertView* alertView, int64_t buttonIndex)
{
    if (expandedRowIndex_ < 0) return;
    const int32_t training = trainingIndexForRow(expandedRowIndex_);
    Global& global = Global::instance();
    {
        // The choice is one stored change, the watch's copy following it.
        Global::Batch batch;
        if (alertView->tag() == ContinueAlertTag) {
            // Week 1 from its first day, or week 4 from its first day.
            Utils::resetToDay(buttonIndex == 0 ? 0 : 9, training);
        } else if (alertView->tag() == ResetDayAlertTag) {
            global.setDayReseted(false, training);
            global.setNeedTest(buttonIndex == 0, training);
        }
        global.saveDataGroup();
    }
    startTraining();
}

void MainTableViewController::statisticsButtonPressed(UIControl* sender)
{
    performSegueWithIdentifier("statistics", sender);
}

void MainTableViewController::settingsButtonPressed(UIControl* sender)
{
    performSegueWithIdentifier("settings", sender);
}

void MainTableViewController::remindersButtonPressed(UIControl* sender)
{
    performSegueWithIdentifier("reminders", sender);
}

void MainTableViewController::prepareForSegue(UIStoryboardSegue& segue, const void* sender)
{
    // Destinations of any other type are left as they are.
    if (auto destination = std::dynamic_pointer_cast<TrainingScreen>(segue.destinationViewController()))
        destination->setTraining(trainingIndexForRow(expandedRowIndex_));
}
