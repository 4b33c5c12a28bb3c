/*
 * Tests the statistics screen for one exercise through its visible cells, chart and database. The
 * fixture opens the controller from the storyboard for an exercise and seeds push-up and dip
 * records through the shared DataController. It reads back what is shown, swipes rows away with
 * simulated touches and reads the chart's plot space as text. The tests cover the empty state,
 * newest-first order, switching between list and chart, and deletion with its export to the app
 * group. They also cover chart ranges and plot values, rebuilding the chart on each appearance,
 * and a deletion the database refuses.
 */
#include <gtest/gtest.h>

#include "app/model/DataController.h"
#include "app/screens/StatisticsCell.h"
#include "app/screens/StatisticsTableViewController.h"
#include "framework/Source/ChartPlotRange.h"
#include "framework/Source/ChartScatterPlot.h"
#include "framework/Source/ChartUtilities.h"
#include "framework/Source/ChartXYGraph.h"
#include "framework/Source/ChartXYPlotSpace.h"
#include "framework/iPhoneOnly/ChartGraphHostingView.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UISegmentedControl.h"
#include "platform/ui/UIToolbar.h"
#include "tests/app/model/RawDatabase.h"
#include "tests/app/screens/AppGroup.h"
#include "tests/app/screens/ScreenTestSupport.h"

namespace {

// One visible cell's four label texts; the defaulted equality and the stream operator let
// EXPECT_EQ compare whole vectors of rows and print them when they differ.
struct Row {
    std::string date, day, total, sets;
    friend bool operator==(const Row&, const Row&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Row& r)
    {
        return os << "{" << r.date << " | " << r.day << " | " << r.total << " | " << r.sets << "}";
    }
};

class StatisticsScreenTest : public ScreenTest {
protected:
    void open(int32_t training = kPushups)
    {
        // A failed cast leaves screen null, and ASSERT_TRUE then returns only from this helper, so
        // the calling test goes on unless it checks too.
        screen = std::dynamic_pointer_cast<StatisticsTableViewController>(
            storyboard->instantiateViewControllerWithIdentifier("StatisticsTableViewController"));
        ASSERT_TRUE(screen);
        // The exercise is set before show, so the screen loads that exercise's records when it
        // appears.
        screen->setTraining(training);
        show(screen);
    }

    // Three days of push-ups, a day apart, and one of dips.
    static void addRecords()
    {
        DataController& data = DataController::instance();
        // The records are inserted out of date order (day 1, day 3, day 2), so the newest-first
        // list checks sorting by date rather than insertion order.
        ASSERT_TRUE(data.createTrainingRecord(TrainingRecord(day(1), 3, "10, 12, 8"), kPushups));
        ASSERT_TRUE(data.createTrainingRecord(TrainingRecord(day(3), 4, "12, 14, 10, 10, 15"), kPushups));
        ASSERT_TRUE(data.createTrainingRecord(TrainingRecord(day(2), 5, "5"), kPushups));
        // The dip record shares day 2 with a push-up record and must not appear on the push-up
        // screen or be touched by its deletions.
        ASSERT_TRUE(data.createTrainingRecord(TrainingRecord(day(2), 0, "7, 7"), kDips));
    }
    // Days before the tests' start.
    static NSDate day(int n) { return NSDate{startDate().timeIntervalSinceReferenceDate() - (5 - n) * 86400.0}; }
    static std::string dateText(int n)
    {
        // Medium date style and short time style, the same text the cell's date label is expected
        // to hold.
        return NSDateFormatter::localizedStringFromDate(day(n), NSDateFormatterMediumStyle, NSDateFormatterShortStyle);
    }

    std::vector<Row> shownRows()
    {
        std::vector<Row> rows;
        // Only rows currently on screen are read; cells that are not StatisticsCell are skipped.
        for (const auto& cell : screen->tableView()->visibleCells()) {
            auto row = std::dynamic_pointer_cast<StatisticsCell>(cell);
            if (!row) continue;
            rows.push_back({row->labelDate()->text(), row->labelDay()->text(), row->labelTotalReps()->text(),
                            row->labelSets()->text()});
        }
        return rows;
    }

    // A finger swipes the row to the left, and the row's delete button is tapped.
    void swipeAndDelete(int64_t row)
    {
        auto table = screen->tableView();
        // Passing nullptr converts the row's rectangle to window coordinates, the space the
        // simulated touches use.
        const CGRect frame = table->convertRectToView(table->rectForRowAtIndexPath({0, row}), nullptr);
        auto app = UIApplication::sharedApplication();
        UITouchInput input(window, [app](UIEvent& event) { app->sendEvent(event); });
        // A leftward drag from x 300 to x 120 at the row's vertical middle, the gesture that
        // reveals the row's delete button.
        input.drag(CGPointMake(300, CGRectGetMidY(frame)), CGPointMake(120, CGRectGetMidY(frame)));
        run(0.5);
        // The row must show its delete confirmation before "Delete" is tapped, so a missed swipe
        // fails here instead of tapping some other button.
        ASSERT_EQ(table->indexPathForRowShowingDeleteConfirmation(), (NSIndexPath{0, row}));
        tapText("Delete");
        run(0.5);
    }

    // "x 0+4 y 0+100": the chart's plot ranges as location+length.
    std::string chartRanges()
    {
        auto graph = screen->hostView() ? screen->hostView()->hostedGraph() : nullptr;
        auto space = graph ? std::dynamic_pointer_cast<ChartXYPlotSpace>(graph->defaultPlotSpace()) : nullptr;
        // A missing host view, graph or XY plot space gives "no chart", so a comparison fails with
        // readable text instead of dereferencing null.
        if (!space) return "no chart";
        auto text = [](const ChartPlotRange& r) {
            // Location and length are written as whole numbers joined by "+", for example location
            // 0 and length 66 give "0+66".
            return std::to_string(ChartDecimalInt32Value(r.location())) + "+" + std::to_string(ChartDecimalInt32Value(r.length()));
        };
        return "x " + text(*space->xRange()) + " y " + text(*space->yRange());
    }
    std::shared_ptr<ChartScatterPlot> chartPlot()
    {
        auto graph = screen->hostView()->hostedGraph();
        // at(0) throws if the graph has no plots, which surfaces as a test failure.
        return std::dynamic_pointer_cast<ChartScatterPlot>(graph->allPlots().at(0));
    }

    // Editing counts as offered only when the right bar item is the controller's own edit button,
    // compared by pointer.
    bool offersEditing() { return screen->navigationItem()->rightBarButtonItem() == screen->editButtonItem(); }
    // Counts push-up records in the store, whatever the screen shows.
    size_t storedRecords() { return DataController::instance().selectTrainingRecordsByTraining(kPushups).size(); }

    std::shared_ptr<StatisticsTableViewController> screen;
};

TEST_F(StatisticsScreenTest, WithoutRecordsItSaysSoWithoutToolbarOrEditButton)
{
    open();
    EXPECT_EQ(screen->title(), "Statistics");
    EXPECT_TRUE(showsText("No finished days yet"));
    EXPECT_TRUE(screen->toolbar()->isHidden());
    EXPECT_FALSE(screen->navigationItem()->rightBarButtonItem());
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 0);
    // With no records the screen reports minY -1 and maxY 0.
    EXPECT_EQ(screen->minY(), -1);
    EXPECT_EQ(screen->maxY(), 0);
}

TEST_F(StatisticsScreenTest, TheRecordsAreListedNewestFirstWithTheirTotals)
{
    addRecords();
    open();
    EXPECT_FALSE(showsText("No finished days yet"));
    EXPECT_FALSE(screen->toolbar()->isHidden());
    EXPECT_TRUE(showsText("List"));
    EXPECT_TRUE(showsText("Chart"));
    EXPECT_TRUE(offersEditing());
    // Totals: 12+14+10+10+15 = 61, 5, and 10+12+8 = 30. Record days 3, 4 and 5 show as "Week 2 ·
    // Day 1", "Day 2" and "Day 3".
    EXPECT_EQ(shownRows(), (std::vector<Row>{
                               {dateText(3), "Week 2 · Day 2", "Total: 61 reps", "Sets: 12, 14, 10, 10, 15"},
                               {dateText(2), "Week 2 · Day 3", "Total: 5 reps", "Sets: 5"},
                               {dateText(1), "Week 2 · Day 1", "Total: 30 reps", "Sets: 10, 12, 8"},
                           }));
    EXPECT_EQ(screen->recordTotalReps(), (std::vector<int32_t>{61, 5, 30}));
    // The smallest and largest totals of 61, 5 and 30.
    EXPECT_EQ(screen->minY(), 5);
    EXPECT_EQ(screen->maxY(), 61);
}

TEST_F(StatisticsScreenTest, ACellFilledAgainKeepsItsOneSeparator)
{
    addRecords();
    open();
    // Reloading makes the table fill reused cells again; each cell must still end up with exactly
    // one separator.
    for (int i = 0; i < 4; ++i) {
        screen->tableView()->reloadData();
        run(0.1);
    }
    const auto cells = screen->tableView()->visibleCells();
    ASSERT_EQ(cells.size(), 3u);
    for (size_t row = 0; row < cells.size(); ++row) EXPECT_EQ(ScreenTestSupport::separatorsOf(*cells[row]), 1) << "row " << row;
}

TEST_F(StatisticsScreenTest, TheChartSegmentHidesTheListAndItsEditButton)
{
    addRecords();
    open();
    tapText("Chart");
    EXPECT_TRUE(screen->tableView()->isHidden());
    EXPECT_FALSE(screen->chartView()->isHidden());
    EXPECT_FALSE(screen->navigationItem()->rightBarButtonItem());
    EXPECT_FALSE(showsText("Total: 61 reps"));

    tapText("List");
    EXPECT_FALSE(screen->tableView()->isHidden());
    EXPECT_TRUE(screen->chartView()->isHidden());
    EXPECT_TRUE(offersEditing());

    // The edit button puts the list into editing mode and back.
    tapText("Edit");
    EXPECT_TRUE(screen->isEditing());
    EXPECT_TRUE(screen->tableView()->isEditing());
    tapText("Done");
    EXPECT_FALSE(screen->tableView()->isEditing());
}

TEST_F(StatisticsScreenTest, DeletingARowDeletesItsRecordAndExportsTheRestForTheWatch)
{
    addRecords();
    open();
    // Row 1 in the newest-first list is the 5-rep day.
    swipeAndDelete(1);
    EXPECT_EQ(storedRecords(), 2u);
    EXPECT_EQ(shownRows().size(), 2u);
    EXPECT_FALSE(showsText("Total: 5 reps"));
    EXPECT_EQ(screen->recordTotalReps(), (std::vector<int32_t>{61, 30}));
    // With 5 gone, the lowest remaining total is 30.
    EXPECT_EQ(screen->minY(), 30);
    EXPECT_EQ(screen->maxY(), 61);
    const std::optional<Value> exported = AppGroup::entry("exportDBs", kPushups);
    ASSERT_TRUE(exported);
    // The exported text must match a fresh export of the remaining push-up records, and
    // "dbNewTraining" names the exercise that changed.
    EXPECT_EQ(exported->stringValue(), DataController::instance().exportRecords(kPushups));
    EXPECT_EQ(AppGroup::stored("dbNewTraining"), Value(kPushups));

    // The last records go: the screen says so and offers neither editing nor the toolbar.
    swipeAndDelete(0);
    swipeAndDelete(0);
    EXPECT_EQ(storedRecords(), 0u);
    EXPECT_TRUE(showsText("No finished days yet"));
    EXPECT_TRUE(screen->toolbar()->isHidden());
    EXPECT_FALSE(screen->navigationItem()->rightBarButtonItem());
    EXPECT_EQ(screen->minY(), -1);
    EXPECT_EQ(screen->maxY(), 0);
    // Once no records remain, the export entry is an empty string rather than missing.
    EXPECT_EQ(AppGroup::entry("exportDBs", kPushups), Value(""));
    // Other exercises keep theirs.
    EXPECT_EQ(DataController::instance().selectTrainingRecordsByTraining(kDips).size(), 1u);
}

TEST_F(StatisticsScreenTest, TheChartRangesFollowTheRecords)
{
    struct Case {
        const char* name;
        // The totals per case are 0 and 0; 20; 20 and 30; 20, 50 and 80; and 60 to 90.
        std::vector<std::string> sets;   // one record per entry, oldest first
        std::string ranges;
    } cases[] = {
        {"no records: y up to 50", {}, "x 0+4 y 0+50"},
        {"only empty days", {"0", "0"}, "x 0+4 y 0+50"},
        {"one record", {"12, 8"}, "x 0+4 y 0+40"},
        {"two records", {"20", "30"}, "x 0+4 y 0+50"},
        {"three records, 20 to 80", {"20", "50", "80"}, "x 0+4 y 0+100"},
        {"five records, 60 to 90", {"60", "70", "90", "80", "75"}, "x 0+6 y 0+140"},
    };
    // Each case deletes all push-up records by ID, inserts its own on consecutive days from
    // day(0), and opens a fresh screen.
    for (const Case& c : cases) {
        DataController& data = DataController::instance();
        for (const TrainingRecord& record : data.selectTrainingRecordsByTraining(kPushups))
            ASSERT_TRUE(data.deleteTrainingRecordsByTraining(kPushups, record.recordID()));
        for (size_t i = 0; i < c.sets.size(); ++i)
            ASSERT_TRUE(data.createTrainingRecord(TrainingRecord(day(int(i)), int32_t(i), c.sets[i]), kPushups));
        open();
        EXPECT_EQ(chartRanges(), c.ranges) << "case " << c.name;
    }
}

TEST_F(StatisticsScreenTest, ThePlotShowsTheTotalsOldestFirstAndFollowsADeletion)
{
    addRecords();
    open();
    auto plot = chartPlot();
    ASSERT_TRUE(plot);
    plot->reloadDataIfNeeded();
    // Newest first in the list (61, 5, 30): the oldest at x = 1.
    EXPECT_EQ(plot->xValues().size(), 3u);
    // Field 0 is x and field 1 is y; the oldest record (30) is at x 1 and the newest (61) at x 3.
    EXPECT_EQ(plot->cachedDoubleForField(0, 0), 1);
    EXPECT_EQ(plot->cachedDoubleForField(0, 2), 3);
    EXPECT_EQ(plot->cachedDoubleForField(1, 0), 30);
    EXPECT_EQ(plot->cachedDoubleForField(1, 2), 61);
    // Past the records, and other fields, answer zero.
    EXPECT_EQ(screen->numberForPlot(plot.get(), 1, 3).value()->doubleValue(), 0);
    EXPECT_EQ(screen->numberForPlot(plot.get(), 0, 3).value()->doubleValue(), 0);
    EXPECT_EQ(screen->numberForPlot(plot.get(), 2, 0).value()->doubleValue(), 0);
    // The y range for a largest total of 61.
    EXPECT_EQ(chartRanges(), "x 0+4 y 0+66");

    swipeAndDelete(0);   // the 61
    plot->reloadDataIfNeeded();
    // After 61 is removed, the largest total is 30.
    EXPECT_EQ(chartRanges(), "x 0+4 y 0+35");
    EXPECT_EQ(plot->cachedDataCount(), 2u);
    // Remaining oldest first are 30 and 5, so index 1 holds 5.
    EXPECT_EQ(plot->cachedDoubleForField(1, 1), 5);
    swipeAndDelete(0);
    swipeAndDelete(0);
    // An emptied list gives the same ranges as the "no records" case.
    EXPECT_EQ(chartRanges(), "x 0+4 y 0+50");
    EXPECT_EQ(plot->cachedDataCount(), 0u);
}

TEST_F(StatisticsScreenTest, EachAppearanceReplacesTheChart)
{
    addRecords();
    open();
    auto first = screen->hostView();
    ASSERT_TRUE(first);
    // A weak reference, so the test can check that the first graph is released and not kept alive
    // by the screen.
    std::weak_ptr<ChartGraph> firstGraph = first->hostedGraph();
    for (int i = 0; i < 3; ++i) {
        screen->viewDidAppear(false);
        run(0.1);
    }
    EXPECT_NE(screen->hostView(), first);
    EXPECT_EQ(screen->chartView()->subviews().size(), 1u);
    EXPECT_EQ(screen->chartView()->subviews().front(), screen->hostView());
    EXPECT_TRUE(firstGraph.expired()) << "the old graph is gone";
    // The new host view fills the chart view, and it is the chart view's only subview.
    EXPECT_EQ(screen->hostView()->frame(), screen->chartView()->bounds());
}

TEST_F(StatisticsScreenTest, ARecordTheDatabaseCannotDeleteStaysInTheList)
{
    addRecords();
    open();
    {
        // The raw connection is closed at the end of this block, before the swipe, so the screen's
        // own database access runs with the trigger in place.
        RawDatabase raw;
        // The trigger aborts every DELETE on STATISTICS, and its message text is expected inside
        // the alert below.
        raw.exec("CREATE TRIGGER keep_records BEFORE DELETE ON STATISTICS BEGIN SELECT RAISE(ABORT, 'disk is read-only'); END");
    }
    swipeAndDelete(1);
    EXPECT_EQ(storedRecords(), 3u);
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 3);
    EXPECT_TRUE(showsText("Total: 5 reps"));
    EXPECT_EQ(screen->records().size(), 3u);
    EXPECT_EQ(screen->minY(), 5);
    // A refused deletion must write no export for the watch.
    EXPECT_FALSE(AppGroup::stored("exportDBs"));   // nothing changed for the watch
    EXPECT_TRUE(offersEditing());
    const auto alerts = UIAlertView::visibleAlertViews();
    ASSERT_EQ(alerts.size(), 1u) << "the user hears why";
    // The alert names the database file's path and the database's error text.
    EXPECT_EQ(alerts[0]->message(), "The training day could not be deleted: the training database " + RawDatabase::path().string() +
                                        " could not be written (disk is read-only). It stays in the statistics.");
}

}  // namespace
