#pragma once
// StatisticsTableViewController: the finished training days of one exercise, newest first, as a list
// (date, week and day, total repetitions, the sets) whose rows can be deleted by swiping or in editing
// mode, or as a line chart of the totals per day, oldest first; a segmented control on the toolbar
// switches between them. The chart is built again at every appearance (in either mode), in place of the
// previous one, and follows a deletion at once.
//
// A deleted row leaves the list only when the database has deleted its record; the exercise's records
// are then exported for the watch application at once.
//
// A storyboard scene (MainStoryboard): the scene makes the views, the prototype "Cell"
// (StatisticsCell), sets the outlets, wires the segmented control to segmentedControlChanged and makes
// this controller the table's data source and delegate. `training` is set by the presenting screen
// before the view loads. Make it with std::make_shared. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "app/model/TrainingRecord.h"
#include "app/screens/TrainingScreen.h"
#include "framework/Source/ChartPlotDataSource.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"

class ChartGraphHostingView;
class ChartXYGraph;
class UIControl;
class UILabel;
class UISegmentedControl;
class UIToolbar;

class StatisticsTableViewController : public UIViewController,
                                      public UITableViewDataSource,
                                      public UITableViewDelegate,
                                      public TrainingScreen,
                                      public ChartPlotDataSource {
public:
    StatisticsTableViewController() = default;

    // --- Outlets ---
    std::shared_ptr<UILabel> noRecordsLabel() const { return noRecordsLabel_.lock(); }
    void setNoRecordsLabel(const std::shared_ptr<UILabel>& v) { noRecordsLabel_ = v; }
    std::shared_ptr<UITableView> tableView() const { return tableView_.lock(); }
    void setTableView(const std::shared_ptr<UITableView>& v) { tableView_ = v; }
    std::shared_ptr<UIToolbar> toolbar() const { return toolbar_.lock(); }
    void setToolbar(const std::shared_ptr<UIToolbar>& v) { toolbar_ = v; }
    std::shared_ptr<UISegmentedControl> segmentedControl() const { return segmentedControl_.lock(); }
    void setSegmentedControl(const std::shared_ptr<UISegmentedControl>& v) { segmentedControl_ = v; }
    std::shared_ptr<UIView> chartView() const { return chartView_.lock(); }
    void setChartView(const std::shared_ptr<UIView>& v) { chartView_ = v; }

    // The exercise's records, newest first, and the total repetitions of each.
    const std::vector<TrainingRecord>& records() const { return records_; }
    const std::vector<int32_t>& recordTotalReps() const { return recordTotalReps_; }
    // The smallest total (-1 without records) and the largest (0 without records).
    int32_t minY() const { return minY_; }
    int32_t maxY() const { return maxY_; }

    // --- Chart ---
    // The chart's hosting view inside chartView; null before the first appearance.
    const std::shared_ptr<ChartGraphHostingView>& hostView() const { return hostView_; }
    // Builds the chart: a new hosting view (in place of the previous one) with an XY graph, one scatter
    // plot of the totals in the exercise's colour, and white axes.
    void initPlot();
    // The plot's records: one per finished day; x is the day's place from 1 (oldest) on, y its total.
    uint64_t numberOfRecordsForPlot(ChartPlot* plot) override;
    std::optional<std::shared_ptr<NSNumber>> numberForPlot(ChartPlot* plot, uint64_t field, uint64_t recordIndex) override;

    // --- Actions wired by the scene ---
    // Segment 0 shows the list, segment 1 the chart.
    void segmentedControlChanged(UIControl* sender);

    // Shows the chart (YES) or the list; the edit button is offered only in the list and only with
    // records.
    void showChartView(bool show);

    // --- UIViewController ---
    void viewDidLoad() override;
    // Builds the chart (initPlot).
    void viewDidAppear(bool animated) override;
    void viewDidUnload() override;
    void setEditing(bool editing, bool animated) override;

    // --- Table ---
    int64_t tableViewNumberOfRowsInSection(UITableView* tableView, int64_t section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    bool tableViewCanEditRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override { return true; }
    void tableViewCommitEditingStyleForRowAtIndexPath(UITableView* tableView, UITableViewCellEditingStyle editingStyle,
                                                      NSIndexPath indexPath) override;

private:
    // minY and maxY over recordTotalReps.
    void computeRange();
    void configureHost();
    void configureGraph();
    void configurePlots();
    void configureAxes();
    // The plot space's ranges from the records: x 0 to n + 1 (0 to 4 below three records), y 0 to
    // min(minY, 50) + maxY (0 to 50 when that is not above 0).
    void resetPlotRanges();
    // Widens the plot area's left and right padding (never below the chart's own) so that the widest
    // y label and the last x label, which the ranges' ends bound, lie inside the graph.
    void makeRoomForLabels();
    // The hosted graph; null before the first appearance.
    std::shared_ptr<ChartXYGraph> graph() const;

    std::weak_ptr<UILabel> noRecordsLabel_;
    std::weak_ptr<UITableView> tableView_;
    std::weak_ptr<UIToolbar> toolbar_;
    std::weak_ptr<UISegmentedControl> segmentedControl_;
    std::weak_ptr<UIView> chartView_;

    std::vector<TrainingRecord> records_;
    std::vector<int32_t> recordTotalReps_;
    int32_t minY_ { -1 };
    int32_t maxY_ { 0 };
    std::shared_ptr<ChartGraphHostingView> hostView_;
};
