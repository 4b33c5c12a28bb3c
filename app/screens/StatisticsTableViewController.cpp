/*
 * Shows the training records of one exercise either as a list or as a scatter chart, with a
 * segmented control switching between the two. records_ and recordTotalReps_ are parallel vectors
 * that always have the same length and order: they are filled together at load and shrink together
 * when a row is deleted. The chart is rebuilt on every appearance in a fixed order: host, graph,
 * plot, axes. Each step finds what the previous one made through graph(). Deleting a row goes to
 * the database first, then to the export, then to the vectors and the table, and finally to the
 * chart's ranges and padding.
 */
#include "app/screens/StatisticsTableViewController.h"

#include <algorithm>
#include <cmath>

#include "app/model/DataController.h"
#include "app/model/StoreNotices.h"
#include "platform/foundation/NSError.h"
#include "app/model/Global.h"
#include "app/model/Utils.h"
#include "app/model/UtilsOS.h"
#include "app/screens/StatisticsCell.h"
#include "framework/Source/ChartColor.h"
#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartMutableLineStyle.h"
#include "framework/Source/ChartMutableTextStyle.h"
#include "framework/Source/ChartPlotAreaFrame.h"
#include "framework/Source/ChartPlotRange.h"
#include "framework/Source/ChartPlotSymbol.h"
#include "framework/Source/ChartScatterPlot.h"
#include "framework/Source/ChartUtilities.h"
#include "framework/Source/ChartXYAxis.h"
#include "framework/Source/ChartXYAxisSet.h"
#include "framework/Source/ChartXYGraph.h"
#include "framework/Source/ChartXYPlotSpace.h"
#include "framework/Source/NSStringExtensions.h"
#include "framework/iPhoneOnly/ChartGraphHostingView.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/foundation/NSDecimalNumber.h"
#include "platform/foundation/NSNumberFormatter.h"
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
    // A hand-over the database cannot take stays pending in the group and is tried again at the next load.
    (void)Global::instance().loadDataGroup();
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

    // numberForPlot reads this list back to front, so the list and the chart run in opposite
    // directions.
    records_ = DataController::instance().selectTrainingRecordsByTraining(training());
    // The edit button is offered only when there is something to delete. With no records the "no
    // records" label stays visible and the toolbar is hidden.
    if (!records_.empty()) {
        if (auto label = noRecordsLabel()) label->setHidden(true);
        navigationItem()->setRightBarButtonItem(editButtonItem());
    } else if (auto bar = toolbar()) {
        bar->setHidden(true);
    }

    // Totals are worked out once here rather than per cell or per chart point. Index i of
    // recordTotalReps_ always belongs to records_[i].
    recordTotalReps_.clear();
    for (const TrainingRecord& record : records_) recordTotalReps_.push_back(Utils::totalRepsForSets(record.sets()));
    // The range must be ready before viewDidAppear builds the chart, because resetPlotRanges reads
    // minY_ and maxY_.
    computeRange();
    // The screen opens in list mode. showChartView also decides whether the edit button is shown.
    showChartView(false);
}

void StatisticsTableViewController::viewDidAppear(bool animated)
{
    UIViewController::viewDidAppear(animated);
    // Runs on every appearance, not only the first. configureHost takes away the chart of the
    // previous appearance.
    initPlot();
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
    // A minY_ of -1 means "no total seen yet", so the first total is always taken. Totals {30, 12,
    // 45} give minY_ 12 and maxY_ 45. No records leave -1 and 0, which resetPlotRanges turns into
    // a length of 50.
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
    // Senders that are not segmented controls are ignored. Segment 0 is the list and 1 the chart;
    // any other index changes nothing.
    auto* segments = dynamic_cast<UISegmentedControl*>(sender);
    if (!segments) return;
    if (segments->selectedSegmentIndex() == 0) showChartView(false);
    else if (segments->selectedSegmentIndex() == 1) showChartView(true);
}

void StatisticsTableViewController::showChartView(bool show)
{
    if (auto chart = chartView()) chart->setHidden(!show);
    if (auto table = tableView()) table->setHidden(show);
    // Editing is offered only in list mode with records; chart mode removes the button.
    if (!show && !records_.empty()) navigationItem()->setRightBarButtonItem(editButtonItem(), true);
    else navigationItem()->setRightBarButtonItem(nullptr, true);
}

void StatisticsTableViewController::setEditing(bool editing, bool animated)
{
    UIViewController::setEditing(editing, animated);
    // The edit button toggles the controller's editing, so the table has to be told here to follow
    // it.
    if (auto table = tableView()) table->setEditing(editing, animated);
}

// --- Table ------------------------------------------------------------------------------------------------

int64_t StatisticsTableViewController::tableViewNumberOfRowsInSection(UITableView* tableView, int64_t section)
{
    // There is a single section, so section is ignored.
    return int64_t(records_.size());
}

std::shared_ptr<UITableViewCell> StatisticsTableViewController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                               NSIndexPath indexPath)
{
    // A dequeued cell of another class, or none at all, is replaced by a fresh StatisticsCell.
    auto cell = std::dynamic_pointer_cast<StatisticsCell>(tableView->dequeueReusableCellWithIdentifier(StatisticsCell::ReuseIdentifier));
    if (!cell) cell = std::make_shared<StatisticsCell>(UITableViewCellStyleDefault, StatisticsCell::ReuseIdentifier);
    const size_t row = size_t(indexPath.row);
    // A row past the end of records_ gets an empty cell rather than reading out of range.
    if (row >= records_.size()) return cell;
    const TrainingRecord& record = records_[row];
    const int32_t total = recordTotalReps_[row];

    if (auto label = cell->labelDate())
        label->setText(NSDateFormatter::localizedStringFromDate(record.date(), NSDateFormatterMediumStyle,
                                                                NSDateFormatterShortStyle));
    if (auto label = cell->labelDay()) label->setText(Utils::stringWeekNDay(record.day()));
    // The format string is picked by the plural form for total, and total is then substituted into
    // it.
    if (auto label = cell->labelTotalReps()) label->setText(NSString::format(Utils::localizedStringForNumber("total_reps", total), total));
    if (auto label = cell->labelSets()) label->setText(NSString::format(NSLocalizedString("sets"), record.sets()));
    // A cell handed out again already has its line.
    if (!cell->hasSeparator()) {
        // The separator sits at the cell's height cut to whole points: 44.5 gives 44.
        Utils::addSeparatorViewToCell(*cell, CGFloat(int64_t(cell->frame().size.height)));
        cell->setHasSeparator(true);
    }
    return cell;
}

void StatisticsTableViewController::tableViewCommitEditingStyleForRowAtIndexPath(UITableView* tableView,
                                                                                 UITableViewCellEditingStyle editingStyle,
                                                                                 NSIndexPath indexPath)
{
    // Only deletion is handled; other editing styles change nothing.
    if (editingStyle != UITableViewCellEditingStyleDelete) return;
    const size_t row = size_t(indexPath.row);
    if (row >= records_.size()) return;

    // A record the database could not delete stays in the list (and in the watch's copy), and the user
    // hears why.
    NSError failure;
    // The database goes first, so a refusal leaves the list, the vectors and the table exactly as
    // they were.
    if (!DataController::instance().deleteTrainingRecordsByTraining(training(), records_[row].recordID(), &failure)) {
        StoreNotices::alertRefused(StoreNotices::Refused::StatisticsRow, failure);
        return;
    }
    // An export that fails leaves the watch's copy as it was (and the group untouched) until the next one.
    (void)Global::instance().exportDBForTraining(training());

    // Both vectors must shrink before deleteRowsAtIndexPaths. The table asks for its row count at
    // that point and expects one fewer than before.
    records_.erase(records_.begin() + std::ptrdiff_t(row));
    recordTotalReps_.erase(recordTotalReps_.begin() + std::ptrdiff_t(row));
    tableView->deleteRowsAtIndexPaths({indexPath}, UITableViewRowAnimationFade);

    if (!records_.empty()) {
        // The background view is removed only when the first row was deleted, and then only from
        // the row that has become first.
        if (row == 0) {
            if (auto first = tableView->cellForRowAtIndexPath(NSIndexPath{0, 0})) first->setBackgroundView(nullptr);
        }
    } else {
        // The last record is gone, so the screen returns to the state a load with no records
        // gives.
        if (auto label = noRecordsLabel()) label->setHidden(false);
        navigationItem()->setRightBarButtonItem(nullptr, true);
        if (auto bar = toolbar()) bar->setHidden(true);
    }
    // The chart follows the list. The new totals give a new y range, and the new ranges can
    // shorten the axis labels and so the padding they need. The plot then reads the remaining
    // records again.
    computeRange();
    resetPlotRanges();
    makeRoomForLabels();
    if (auto theGraph = graph()) theGraph->reloadData();
}

// --- Chart ------------------------------------------------------------------------------------------------

void StatisticsTableViewController::initPlot()
{
    // The order matters: each later step returns early when graph() or hostView_ is not there yet.
    configureHost();
    configureGraph();
    configurePlots();
    configureAxes();
}

void StatisticsTableViewController::configureHost()
{
    auto chart = chartView();
    if (!chart) return;
    // The previous appearance's chart goes, graph and all: stacked ones would pile up and keep listening.
    if (hostView_) {
        hostView_->setHostedGraph(nullptr);
        hostView_->removeFromSuperview();
    }
    // The host takes the chart view's bounds as they are at this appearance.
    hostView_ = std::make_shared<ChartGraphHostingView>(chart->bounds());
    chart->addSubview(hostView_);
}

void StatisticsTableViewController::configureGraph()
{
    if (!hostView_) return;
    // Each edge gets padding 10. The plot area's left padding of 18 is the floor that
    // makeRoomForLabels keeps.
    auto theGraph = ChartGraph::create<ChartXYGraph>(hostView_->bounds());
    hostView_->setHostedGraph(theGraph);
    theGraph->setPaddingLeft(10.0);
    theGraph->setPaddingTop(10.0);
    theGraph->setPaddingRight(10.0);
    theGraph->setPaddingBottom(10.0);
    theGraph->plotAreaFrame()->setPaddingLeft(18.0);
    theGraph->plotAreaFrame()->setPaddingBottom(30.0);
}

std::shared_ptr<ChartXYGraph> StatisticsTableViewController::graph() const
{
    // Null when there is no host or the hosted graph is not an XY graph.
    return hostView_ ? std::dynamic_pointer_cast<ChartXYGraph>(hostView_->hostedGraph()) : nullptr;
}

void StatisticsTableViewController::configurePlots()
{
    auto theGraph = graph();
    if (!theGraph) return;
    theGraph->plotAreaFrame()->setMasksToBorder(false);
    auto plot = std::make_shared<ChartScatterPlot>();
    // The plot pulls its points from numberOfRecordsForPlot and numberForPlot. shared_from_this
    // requires this controller to be owned by a shared_ptr.
    plot->setDataSource(std::dynamic_pointer_cast<ChartPlotDataSource>(shared_from_this()));
    const auto color = ChartColor::colorWithCGColor(Utils::colorForTraining(training())->CGColor());
    theGraph->addPlot(plot, theGraph->defaultPlotSpace());
    // The ranges are set once the plot sits in the graph's default plot space.
    resetPlotRanges();

    // The default line style is copied, changed and set back, drawn 1 point wide in the exercise's
    // colour.
    auto line = plot->dataLineStyle()->mutableCopy();
    line->setLineWidth(1.0);
    line->setLineColor(color);
    plot->setDataLineStyle(line);

    // Each point is a 2 by 2 ellipse filled and outlined in the exercise's colour.
    auto symbol = ChartPlotSymbol::ellipsePlotSymbol();
    symbol->setFill(ChartFill::fillWithColor(color));
    auto outline = ChartMutableLineStyle::lineStyle();
    outline->setLineColor(color);
    symbol->setLineStyle(outline);
    symbol->setSize(CGSizeMake(2.0, 2.0));
    plot->setPlotSymbol(symbol);
}

void StatisticsTableViewController::resetPlotRanges()
{
    auto theGraph = graph();
    auto space = theGraph ? std::dynamic_pointer_cast<ChartXYPlotSpace>(theGraph->defaultPlotSpace()) : nullptr;
    if (!space) return;
    const auto n = int32_t(records_.size());
    // The x range starts at 0 and is n + 1 long, but never shorter than 4, so points 1..n sit
    // inside it. Five records give 0..6, and zero to two records give 0..4.
    space->setXRange(std::make_shared<ChartPlotRange>(ChartDecimalFromInt(0), ChartDecimalFromInt(n >= 3 ? n + 1 : 4)));
    // The length leaves headroom above the largest total of the smallest total, capped at 50.
    // Totals 12..45 give 12 + 45 = 57, and totals 80..120 give 50 + 120 = 170.
    int32_t yLength = std::min(minY_, int32_t(50)) + maxY_;
    // No records (or only empty days) would give a range without length.
    if (yLength <= 0) yLength = 50;
    space->setYRange(std::make_shared<ChartPlotRange>(ChartDecimalFromInt(0), ChartDecimalFromInt(yLength)));
}

void StatisticsTableViewController::configureAxes()
{
    auto theGraph = graph();
    auto axes = theGraph ? std::dynamic_pointer_cast<ChartXYAxisSet>(theGraph->axisSet()) : nullptr;
    if (!axes) return;
    auto titleStyle = ChartMutableTextStyle::textStyle();
    titleStyle->setColor(ChartColor::whiteColor());
    titleStyle->setFontName("HelveticaNeue");
    titleStyle->setFontSize(13.0);
    auto labelStyle = std::make_shared<ChartMutableTextStyle>();
    labelStyle->setColor(ChartColor::whiteColor());
    labelStyle->setFontName("HelveticaNeue");
    labelStyle->setFontSize(11.0);
    auto axisLine = ChartMutableLineStyle::lineStyle();
    axisLine->setLineWidth(1.0);
    axisLine->setLineColor(ChartColor::whiteColor());
    auto gridLine = ChartMutableLineStyle::lineStyle();
    gridLine->setLineColor(ChartColor::whiteColor());
    gridLine->setLineWidth(0.2);
    auto formatter = std::make_shared<NSNumberFormatter>();
    formatter->setNumberStyle(NSNumberFormatterDecimalStyle);

    // Each axis is paired with its title key and title offset. The y title's offset is negative.
    const std::pair<std::shared_ptr<ChartXYAxis>, std::pair<const char*, CGFloat>> both[] = {
        {axes->xAxis(), {"day", 20.0}}, {axes->yAxis(), {"reps_count", -20.0}}};
    for (const auto& [axis, title] : both) {
        axis->setTitle(NSLocalizedString(title.first));
        axis->setTitleTextStyle(titleStyle);
        axis->setTitleOffset(title.second);
        axis->setAxisLineStyle(axisLine);
        axis->setMajorGridLineStyle(gridLine);
        axis->setLabelingPolicy(ChartAxisLabelingPolicyAutomatic);
        axis->setLabelTextStyle(labelStyle);
        axis->setMinorTickLineStyle(nullptr);
        axis->setMajorTickLineStyle(axisLine);
        // Ticks are drawn on the axis's negative side, with no minor ticks.
        axis->setTickDirection(ChartSignNegative);
        axis->setLabelFormatter(formatter);
    }
    // This has to come after the label styles and formatter are set, because labelWidth measures
    // with them.
    makeRoomForLabels();
}

namespace {

// The plot area's own padding on the left, from the graph's edge to the y axis less the graph's padding.
constexpr CGFloat kPlotAreaPaddingLeft = 18.0;
// Space kept between a label and the graph's edge.
constexpr CGFloat kLabelMargin = 1.0;
// The chart's text layers keep this much around their text on every side.
constexpr CGFloat kTextLayerInset = 2.0;

// The width of the axis's label layer for the value, in its style.
CGFloat labelWidth(const ChartXYAxis& axis, double value)
{
    // The value is formatted as the axis would label it, with "%g" when there is no formatter or
    // it gives no text. The width then gets the text layer's inset on both sides.
    const auto& formatter = axis.labelFormatter();
    const auto text = formatter ? formatter->stringForObjectValue(NSNumber::numberWithDouble(value)) : std::nullopt;
    const std::string shown = text.value_or(NSString::format("%g", value));
    return ChartTextStyleExtensions::sizeWithTextStyle(shown, axis.labelTextStyle().get()).width + 2 * kTextLayerInset;
}

}  // namespace

void StatisticsTableViewController::makeRoomForLabels()
{
    auto theGraph = graph();
    auto axes = theGraph ? std::dynamic_pointer_cast<ChartXYAxisSet>(theGraph->axisSet()) : nullptr;
    auto space = theGraph ? std::dynamic_pointer_cast<ChartXYPlotSpace>(theGraph->defaultPlotSpace()) : nullptr;
    if (!axes || !space || !axes->xAxis() || !axes->yAxis()) return;
    const ChartXYAxis& y = *axes->yAxis();
    const ChartXYAxis& x = *axes->xAxis();
    // The y labels stand left of the axis beyond their ticks; the last x label is centred on the right end.
    const CGFloat yLabel = labelWidth(y, space->yRange()->endDouble()) + y.labelOffset() + y.majorTickLength() + kLabelMargin;
    // Only half of the last x label reaches past the plot's right end.
    const CGFloat xLabel = labelWidth(x, space->xRange()->endDouble()) / 2 + kLabelMargin;
    const auto& frame = theGraph->plotAreaFrame();
    // The graph's own padding already gives part of the room, so only the rest goes to the plot
    // area. The result is rounded up to whole points and never falls below 18.
    frame->setPaddingLeft(std::max(kPlotAreaPaddingLeft, std::ceil(yLabel - theGraph->paddingLeft())));
    // The right padding is never negative.
    frame->setPaddingRight(std::max<CGFloat>(0, std::ceil(xLabel - theGraph->paddingRight())));
}

uint64_t StatisticsTableViewController::numberOfRecordsForPlot(ChartPlot*)
{
    // One point per record.
    return records_.size();
}

std::optional<std::shared_ptr<NSNumber>> StatisticsTableViewController::numberForPlot(ChartPlot*, uint64_t field,
                                                                                      uint64_t recordIndex)
{
    const auto n = int64_t(records_.size());
    const auto i = int64_t(recordIndex);
    if (field == ChartScatterPlotFieldY) {
        // The index is reversed, so recordIndex 0 reads the last total in the list.
        const int64_t j = n - 1 - i;   // the oldest record at the left
        // Indexes outside the records give 0 rather than reading out of range.
        if (j < 0 || j >= n) return NSDecimalNumber::decimalNumberWithDecimal(ChartDecimalFromInt(0));
        return NSNumber::numberWithInt(recordTotalReps_[size_t(j)]);
    }
    // X values start at 1, so with n records the points run from 1 to n inside the 0-based x
    // range. Any other field, or an index past the end, gives 0.
    if (field == ChartScatterPlotFieldX && i < n) return NSNumber::numberWithUnsignedInteger(recordIndex + 1);
    return NSDecimalNumber::decimalNumberWithDecimal(ChartDecimalFromInt(0));
}
