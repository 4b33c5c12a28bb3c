#include "app/screens/StatisticsTableViewController.h"

#include "app/model/DataController.h"
#include "app/model/Global.h"
#include "app/model/Utils.h"
#include "app/model/UtilsOS.h"
#include "app/screens/StatisticsCell.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UISegmentedControl.h"
#include "platform/ui/UIToolbar.h"

// --- Loading --------------------------------------------------------------------------------------------

void StatisticsTableViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    Global::instance().loadDataGroup();
    if (auto navigation = navigationController()) Utils::setNavBarColor(*navigation->navigationBar(), training());
    if (auto bar = toolbar()) Utils::setToolbarColor(*bar, training());
    setTitle(NSLocalizedString("statistics"));
    UtilsOS::setBackButton(*this);

    if (auto segments = segmentedControl()) {
        NSTextAttributes attributes;
        attributes.font = UIFont::systemFontOfSize(14);
        segments->setTitleTextAttributes(attributes, UIControlStateNormal);
        segments->setTitle(NSLocalizedString("list"), 0);
        segments->setTitle(NSLocalizedString("chart"), 1);
    }
    Utils::setBGColor(*view());
    if (auto label = noRecordsLabel()) label->setText(NSLocalizedString("no_records"));

    records_ = DataController::instance().selectTrainingRecordsByTraining(training());
    if (!records_.empty()) {
        if (auto label = noRecordsLabel()) label->setHidden(true);
        navigationItem()->setRightBarButtonItem(editButtonItem());
    } else if (auto bar = toolbar()) {
        bar->setHidden(true);
    }

    recordTotalReps_.clear();
    for (const TrainingRecord& record : records_) recordTotalReps_.push_back(Utils::totalRepsForSets(record.sets()));
    computeRange();
    showChartView(false);
}

void StatisticsTableViewController::viewDidUnload()
{
    noRecordsLabel_.reset();
    tableView_.reset();
    toolbar_.reset();
    segmentedControl_.reset();
    chartView_.reset();
    UIViewController::viewDidUnload();
}

void StatisticsTableViewController::computeRange()
{
    minY_ = -1;
    maxY_ = 0;
    for (const int32_t total : recordTotalReps_) {
        if (minY_ > total || minY_ < 0) minY_ = total;
        if (maxY_ < total) maxY_ = total;
    }
}

// --- Modes and editing ------------------------------------------------------------------------------------

void StatisticsTableViewController::segmentedControlChanged(UIControl* sender)
{
    auto* segments = dynamic_cast<UISegmentedControl*>(sender);
    if (!segments) return;
    if (segments->selectedSegmentIndex() == 0) showChartView(false);
    else if (segments->selectedSegmentIndex() == 1) showChartView(true);
}

void StatisticsTableViewController::showChartView(bool show)
{
    if (auto chart = chartView()) chart->setHidden(!show);
    if (auto table = tableView()) table->setHidden(show);
    if (!show && !records_.empty()) navigationItem()->setRightBarButtonItem(editButtonItem(), true);
    else navigationItem()->setRightBarButtonItem(nullptr, true);
}

void StatisticsTableViewController::setEditing(bool editing, bool animated)
{
    UIViewController::setEditing(editing, animated);
    if (auto table = tableView()) table->setEditing(editing, animated);
}

// --- Table ------------------------------------------------------------------------------------------------

int64_t StatisticsTableViewController::tableViewNumberOfRowsInSection(UITableView* tableView, int64_t section)
{
    return int64_t(records_.size());
}

std::shared_ptr<UITableViewCell> StatisticsTableViewController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                               NSIndexPath indexPath)
{
    auto cell = std::dynamic_pointer_cast<StatisticsCell>(tableView->dequeueReusableCellWithIdentifier(StatisticsCell::ReuseIdentifier));
    if (!cell) cell = std::make_shared<StatisticsCell>(UITableViewCellStyleDefault, StatisticsCell::ReuseIdentifier);
    const size_t row = size_t(indexPath.row);
    if (row >= records_.size()) return cell;
    const TrainingRecord& record = records_[row];
    const int32_t total = recordTotalReps_[row];

    if (auto label = cell->labelDate())
        label->setText(NSDateFormatter::localizedStringFromDate(record.date(), NSDateFormatterMediumStyle,
                                                                NSDateFormatterShortStyle));
    if (auto label = cell->labelDay()) label->setText(Utils::stringWeekNDay(record.day()));
    if (auto label = cell->labelTotalReps()) label->setText(NSString::format(NSLocalizedString("total_reps"), total));
    if (auto label = cell->labelSets()) label->setText(NSString::format(NSLocalizedString("sets"), record.sets()));
    // A cell handed out again already has its line.
    if (!cell->hasSeparator()) {
        Utils::addSeparatorViewToCell(*cell, CGFloat(int64_t(cell->frame().size.height)));
        cell->setHasSeparator(true);
    }
    return cell;
}

void StatisticsTableViewController::tableViewCommitEditingStyleForRowAtIndexPath(UITableView* tableView,
                                                                                 UITableViewCellEditingStyle editingStyle,
                                                                                 NSIndexPath indexPath)
{
    if (editingStyle != UITableViewCellEditingStyleDelete) return;
    const size_t row = size_t(indexPath.row);
    if (row >= records_.size()) return;

    // A record the database could not delete stays in the list (and in the watch's copy).
    if (!DataController::instance().deleteTrainingRecordsByTraining(training(), records_[row].recordID())) return;
    Global::instance().exportDBForTraining(training());

    records_.erase(records_.begin() + std::ptrdiff_t(row));
    recordTotalReps_.erase(recordTotalReps_.begin() + std::ptrdiff_t(row));
    tableView->deleteRowsAtIndexPaths({indexPath}, UITableViewRowAnimationFade);

    if (!records_.empty()) {
        if (row == 0) {
            if (auto first = tableView->cellForRowAtIndexPath(NSIndexPath{0, 0})) first->setBackgroundView(nullptr);
        }
    } else {
        if (auto label = noRecordsLabel()) label->setHidden(false);
        navigationItem()->setRightBarButtonItem(nullptr, true);
        if (auto bar = toolbar()) bar->setHidden(true);
    }
    computeRange();
}
