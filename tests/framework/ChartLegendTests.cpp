/*
 * Checks ChartLegend: grid sizing, the row-by-row placement of entries taken from plots, the
 * measured size from paddings, swatches, titles and margins, and entry updates driven by plot
 * notifications. It also covers the exceptions for bad plot changes, tap selection through a graph
 * with delegate callbacks, archiving, and drawing against reference images. TitledPlot supplies
 * titled items and posts reload notifications, and cells() reduces a legend to "title@row,column"
 * strings for comparison. Tests that set stack-allocated delegates clear them again before
 * returning.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/Source/ChartBarPlot.h"
#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartLegend.h"
#include "framework/Source/ChartLegendDelegate.h"
#include "framework/Source/ChartLegendEntry.h"
#include "framework/Source/ChartMutableLineStyle.h"
#include "framework/Source/ChartMutableTextStyle.h"
#include "framework/Source/ChartPieChart.h"
#include "framework/Source/ChartPieChartDataSource.h"
#include "framework/Source/ChartPlot.h"
#include "framework/Source/ChartPlotDelegate.h"
#include "framework/Source/ChartXYGraph.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/graphics/MainScreen.h"
#include "platform/graphics/UIImage.h"
#include "tests/framework/ChartDrawingSupport.h"
#include "tests/support/ReferenceImage.h"

namespace {

using namespace chart_test;

// A plot with one legend item per title; an empty title leaves its item out of the legend.
class TitledPlot : public ChartPlot {
public:
    // titles is public so tests can change the items and then call reloadEntries to announce the
    // change.
    explicit TitledPlot(std::vector<std::optional<std::string>> titles) : titles(std::move(titles)) {}
    std::vector<std::optional<std::string>> titles;

    uint64_t numberOfLegendEntries() override { return titles.size(); }
    // at() throws for an index past the titles.
    std::optional<std::string> titleForLegendEntryAtIndex(uint64_t index) override { return titles.at(index); }
    // Posts the reload notification with this plot as sender; a legend holding this plot relays it
    // out, as the notification test shows.
    void reloadEntries() { NSNotificationCenter::defaultCenter()->postNotificationName(
        ChartLegendNeedsReloadEntriesForPlotNotification, static_cast<const ChartPlot*>(this)); }
};

// "title@row,column" for each entry, in order.
std::vector<std::string> cells(const ChartLegend& legend)
{
    std::vector<std::string> result;
    // value_or("?") marks an entry whose title is absent.
    for (const auto& entry : legend.legendEntries()) {
        result.push_back(entry->title().value_or("?") + "@" + std::to_string(entry->row()) + "," +
                         std::to_string(entry->column()));
    }
    return result;
}

class ChartLegendTest : public ChartStyleTest {
protected:
    // fruit has four items with the third untitled, so it gives three entries; veg gives two.
    std::shared_ptr<TitledPlot> fruit = std::make_shared<TitledPlot>(
        std::vector<std::optional<std::string>>{"a", "b", std::nullopt, "c"});
    std::shared_ptr<TitledPlot> veg = std::make_shared<TitledPlot>(std::vector<std::optional<std::string>>{"d", "e"});
};

TEST_F(ChartLegendTest, GridSizesFollowTheFixedCountsOrTheSquareRoot)
{
    struct Case {
        const char* name;
        uint64_t entries, fixedRows, fixedColumns, rows, columns;
    };
    // Automatic sizes use columns = ceil(√n) and rows = ceil(n / columns): 5 → 3 columns, 2 rows;
    // 7 → 3 and 3; 4 → 2 and 2; 0 → 0 × 0. One fixed count sets the other to ceil(n / fixed), as
    // in 5 over 2 rows → 3 columns. Two fixed counts are kept even when they hold fewer cells than
    // entries. Counts above kMostRowsOrColumns are clamped to it, and the other side becomes
    // ceil(5 / kMostRowsOrColumns) = 1.
    const Case cases[] = {
        {"five automatic", 5, 0, 0, 2, 3},  {"four automatic", 4, 0, 0, 2, 2}, {"none", 0, 0, 0, 0, 0},
        {"seven automatic", 7, 0, 0, 3, 3}, {"two rows fixed", 5, 2, 0, 2, 3}, {"two columns fixed", 5, 0, 2, 3, 2},
        {"both fixed", 5, 1, 2, 1, 2},
        // Counts an archive may hold are taken as the most a grid has.
        {"2^40 rows", 5, uint64_t(1) << 40, 0, ChartLegend::kMostRowsOrColumns, 1},
        {"2^64 - 1 columns", 5, 0, ~uint64_t(0), 1, ChartLegend::kMostRowsOrColumns},
        {"both huge", 5, ~uint64_t(0), uint64_t(1) << 40, ChartLegend::kMostRowsOrColumns, ChartLegend::kMostRowsOrColumns},
        {"the most rows", 5, ChartLegend::kMostRowsOrColumns, 0, ChartLegend::kMostRowsOrColumns, 1},
    };
    for (const Case& c : cases) {
        const auto [rows, columns] = ChartLegend::gridSize(c.entries, c.fixedRows, c.fixedColumns);
        EXPECT_EQ(c.rows, rows) << "case " << c.name;
        EXPECT_EQ(c.columns, columns) << "case " << c.name;
    }
}

TEST_F(ChartLegendTest, EntriesComeFromThePlotsAndFillTheGridRowByRow)
{
    auto legend = ChartLegend::legendWithPlots({fruit, veg});
    // Three plus two entries give a 2 × 3 grid, filled across each row before the next.
    legend->recalculateLayout();
    EXPECT_EQ((std::vector<std::string>{"a@0,0", "b@0,1", "c@0,2", "d@1,0", "e@1,1"}), cells(*legend))
        << "the item without a title has no entry";

    // A fixed grid of 1 x 2: the walk stops when it is full, the rest keep the cell they had.
    legend->setNumberOfRows(1);
    legend->setNumberOfColumns(2);
    legend->recalculateLayout();
    EXPECT_EQ((std::vector<std::string>{"a@0,0", "b@0,1", "c@0,2", "d@1,0", "e@1,1"}), cells(*legend));
    // The measured rows and columns follow the fixed 1 × 2 grid, not the entries.
    EXPECT_EQ(1u, legend->rowHeightsThatFit().size());
    EXPECT_EQ(2u, legend->columnWidthsThatFit().size());
}

TEST_F(ChartLegendTest, SizeIsPaddingsSwatchesTitlesAndMargins)
{
    auto twelve = ChartMutableTextStyle::textStyle();
    twelve->setFontSize(12);
    // Two short titles, asserted below to fit, so the set column widths of 40 decide the widths.
    auto pair = std::make_shared<TitledPlot>(std::vector<std::optional<std::string>>{"x", "y"});
    auto legend = ChartLegend::legendWithPlots({pair});
    legend->setTextStyle(twelve);
    ASSERT_LE(legend->legendEntries()[0]->titleSize().width, 40) << "short titles";
    ASSERT_LE(legend->legendEntries()[0]->titleSize().height, 18);
    legend->setColumnWidths(Value::Array{Value(40.0), Value(40.0)});

    struct Case {
        const char* name;
        std::function<void(ChartLegend&)> change;
        CGSize size;
        std::vector<CGFloat> heights, widths;
    };
    // The width is 5 + 5 of padding, the column widths, 18 + 5 per column for the swatch and its
    // gap, and 10 between the two columns: 5 + 5 + 80 + 46 + 10 = 146. The height is 5 + 5 plus
    // the 18-point row. With equal columns both take the widest, 60, while columnWidthsThatFit
    // still reports 40 and 60. The default border adds 1 to each side length once, and a zero font
    // size gives 15-point swatches, so 15 + 5 per column.
    const Case cases[] = {
        {"two entries, 18-point swatches", [](ChartLegend&) {}, CGSizeMake(146, 28), {18}, {40, 40}},
        {"a first row at least 30 high", [](ChartLegend& l) { l.setRowHeights(Value::Array{Value(30.0), Value("x")}); },
         CGSizeMake(146, 40), {30}, {40, 40}},
        {"equal columns", [](ChartLegend& l) { l.setColumnWidths(Value::Array{Value(40.0), Value(60.0)}); l.setEqualColumns(true); },
         CGSizeMake(5 + 5 + 2 * 60 + 2 * 23 + 10, 28), {18}, {40, 60}},
        {"a border adds its width once", [](ChartLegend& l) { l.setBorderLineStyle(ChartMutableLineStyle::lineStyle()); },
         CGSizeMake(147, 29), {18}, {40, 40}},
        {"a text style without size: 15-point swatches",
         [](ChartLegend& l) { auto none = ChartMutableTextStyle::textStyle(); none->setFontSize(0); l.setTextStyle(none); },
         CGSizeMake(5 + 5 + 80 + 2 * 20 + 10, 25), {15}, {40, 40}},
    };
    for (const Case& c : cases) {
        // A fresh legend for each case, so no change carries over to the next.
        auto copy = ChartLegend::legendWithPlots({pair});
        copy->setTextStyle(twelve);
        copy->setColumnWidths(Value::Array{Value(40.0), Value(40.0)});
        c.change(*copy);
        copy->recalculateLayout();
        EXPECT_EQ(c.size, copy->bounds().size) << "case " << c.name;
        EXPECT_EQ(c.heights, copy->rowHeightsThatFit()) << "case " << c.name;
        EXPECT_EQ(c.widths, copy->columnWidthsThatFit()) << "case " << c.name;
    }

    // With no entries the size is only the 5-point padding on each side.
    auto empty = std::make_shared<ChartLegend>();
    empty->recalculateLayout();
    EXPECT_EQ(CGSizeMake(10, 10), empty->bounds().size) << "no entries: the paddings";

    // A fixed grid of 2^40 rows by 2^64 - 1 columns (counts an archive may hold) is laid out as the
    // largest grid; its entries keep their cells.
    auto huge = ChartLegend::legendWithPlots({pair});
    huge->setNumberOfRows(uint64_t(1) << 40);
    huge->setNumberOfColumns(~uint64_t(0));
    huge->recalculateLayout();
    EXPECT_EQ(ChartLegend::kMostRowsOrColumns, huge->rowHeightsThatFit().size());
    EXPECT_EQ(ChartLegend::kMostRowsOrColumns, huge->columnWidthsThatFit().size());
    EXPECT_EQ((std::vector<std::string>{"x@0,0", "y@0,1"}), cells(*huge));
    // The earlier 12-point legend has 18 × 18 swatches.
    EXPECT_EQ(CGSizeMake(18, 18), legend->swatchSize());
}

TEST_F(ChartLegendTest, PlotNotificationsKeepTheEntriesCurrent)
{
    auto third = std::make_shared<TitledPlot>(std::vector<std::optional<std::string>>{"f"});
    auto legend = ChartLegend::legendWithPlots({fruit, veg, third});
    legend->recalculateLayout();
    ASSERT_FALSE(legend->layoutChanged());

    // Reloading the middle plot's entries keeps them in their place.
    veg->titles = {"d2", std::nullopt, "e2"};
    veg->reloadEntries();
    EXPECT_TRUE(legend->layoutChanged());
    legend->recalculateLayout();
    // Six entries make a 2 × 3 grid; veg's entries stay between fruit's and third's.
    EXPECT_EQ((std::vector<std::string>{"a@0,0", "b@0,1", "c@0,2", "d2@1,0", "e2@1,1", "f@1,2"}), cells(*legend));

    // A new title relayouts; a redraw request does not.
    fruit->setTitle("renamed");
    EXPECT_TRUE(legend->layoutChanged());
    legend->recalculateLayout();
    // A redraw request from a plot does not mark the layout as changed.
    NSNotificationCenter::defaultCenter()->postNotificationName(ChartLegendNeedsRedrawForPlotNotification,
                                                               static_cast<const ChartPlot*>(fruit.get()));
    EXPECT_FALSE(legend->layoutChanged());

    // A removed plot is no longer heard.
    legend->removePlot(veg);
    legend->recalculateLayout();
    // After removal veg's reload notification is no longer observed.
    veg->reloadEntries();
    EXPECT_FALSE(legend->layoutChanged());
    // Four entries now make a 2 × 2 grid, so c moves down to row 1.
    EXPECT_EQ((std::vector<std::string>{"a@0,0", "b@0,1", "c@1,0", "f@1,1"}), cells(*legend));

    // Inserted before the last plot: its entries go before that plot's.
    legend->insertPlot(veg, 1);
    legend->recalculateLayout();
    EXPECT_EQ((std::vector<std::string>{"a@0,0", "b@0,1", "c@0,2", "d2@1,0", "e2@1,1", "f@1,2"}), cells(*legend));
}

TEST_F(ChartLegendTest, BadPlotChangesRaiseAndLeaveTheLegendAsItWas)
{
    auto legend = ChartLegend::legendWithPlots({fruit});
    const auto before = cells(*legend);
    // Both bad calls must raise and leave the plots and entries as they were, as checked below.
    try {
        legend->removePlot(veg);
        ADD_FAILURE() << "removing an unknown plot raised nothing";
    } catch (const NSException& e) {
        EXPECT_EQ(std::string(ChartException), e.name());
        EXPECT_EQ("Tried to remove ChartPlot which did not exist.", e.reason());
    }
    try {
        // Index 2 exceeds the single plot the legend holds.
        legend->insertPlot(veg, 2);
        ADD_FAILURE() << "inserting past the plots raised nothing";
    } catch (const NSException& e) {
        EXPECT_EQ(std::string(NSInternalInconsistencyException), e.name());
        EXPECT_NE(std::string::npos, e.reason().find("index greater than the number of plots"));
    }
    EXPECT_EQ(1u, legend->allPlots().size());
    EXPECT_EQ(before, cells(*legend));
    legend->removePlotWithIdentifier(Value("nobody"));   // does nothing
    EXPECT_EQ(1u, legend->allPlots().size());

    // A border of the same width does not relayout; another width does.
    legend->recalculateLayout();
    // Laid out again after adding the default border so layoutChanged starts clear.
    legend->setBorderLineStyle(ChartMutableLineStyle::lineStyle());
    legend->recalculateLayout();
    auto sameWidth = ChartMutableLineStyle::lineStyle();
    sameWidth->setLineColor(ChartColor::redColor());
    // Only the colour differs from the current border, so the width, and the layout, stay the
    // same.
    legend->setBorderLineStyle(sameWidth);
    EXPECT_FALSE(legend->layoutChanged());
    // Removing the border drops its width, which needs a new layout.
    legend->setBorderLineStyle(nullptr);
    EXPECT_TRUE(legend->layoutChanged());
}

class SelectionDelegate : public ChartPlotDelegate, public ChartLegendDelegate {
public:
    std::vector<std::string> seen;
    // Both callbacks record the title; each selection is expected to call this one first, then the
    // one with the event.
    bool legendEntryForPlotWasSelectedAtIndex(ChartLegend*, ChartPlot* plot, uint64_t index) override
    {
        seen.push_back(*plot->titleForLegendEntryAtIndex(index));
        return true;
    }
    bool legendEntryForPlotWasSelectedAtIndexWithEvent(ChartLegend*, ChartPlot* plot, uint64_t index, UIEvent*) override
    {
        seen.push_back(*plot->titleForLegendEntryAtIndex(index) + "+event");
        return true;
    }
};

TEST_F(ChartLegendTest, TapsThroughTheGraphSelectTheEntryWhoseCellHoldsThem)
{
    // The graph holds both plots, and legendWithGraph takes its entries from them.
    auto graph = ChartGraph::create<ChartXYGraph>(CGRectMake(0, 0, 400, 300));
    graph->addPlot(fruit);
    graph->addPlot(veg);
    auto legend = ChartLegend::legendWithGraph(*graph);
    legend->setColumnWidths(Value::Array{Value(40.0), Value(40.0), Value(40.0)});
    legend->setRowHeights(Value::Array{Value(20.0), Value(20.0)});
    legend->setEntryPaddingLeft(4);
    legend->setEntryPaddingTop(4);
    legend->setEntryPaddingBottom(4);
    SelectionDelegate delegate;
    legend->setDelegate(&delegate);
    // Laying out the graph lays the legend out and gives it its bounds.
    graph->setLegend(legend);
    EXPECT_EQ(graph, legend->graph());
    graph->layoutIfNeeded();

    // Cells: x from 5, each 4 + 18 + 5 + 40 + 1 wide, one every 77; the top row from the top padding down
    // 28 points, the second after a 5-point margin.
    const CGFloat top = legend->bounds().size.height - 5;
    struct Case {
        const char* name;
        CGPoint point;   // in the legend
        std::vector<std::string> seen;
    };
    // Each row is 4 + 20 + 4 = 28 high. (6, top − 1) is one point into the first cell's left and
    // top padding. top − 30 falls in the 5-point gap below the first row. top − 60 is 27 into the
    // second row, inside its 4-point bottom padding. x = 77 lies in the gap between the first two
    // columns. The sixth cell of the 2 × 3 grid has no entry, so nothing is selected.
    const Case cases[] = {
        {"the first cell's left padding", CGPointMake(6, top - 1), {"a", "a+event"}},
        {"the third cell", CGPointMake(5 + 2 * 78 + 30, top - 14), {"c", "c+event"}},
        {"the second row's bottom padding", CGPointMake(100, top - 28 - 5 - 27), {"e", "e+event"}},
        {"between the rows", CGPointMake(30, top - 30), {}},
        {"between the columns", CGPointMake(5 + 68 + 4, top - 10), {}},
        {"the empty last cell", CGPointMake(5 + 2 * 78 + 30, top - 40), {}},
    };
    for (const Case& c : cases) {
        delegate.seen.clear();
        const CGPoint inGraph = legend->convertPointToLayer(c.point, graph.get());
        // The graph reports the event handled exactly when an entry was selected.
        EXPECT_EQ(!c.seen.empty(), graph->pointingDeviceDownEvent(nullptr, inGraph)) << "case " << c.name;
        EXPECT_EQ(c.seen, delegate.seen) << "case " << c.name;
    }

    // With a fixed grid of 1 x 2, the entries past it are neither drawn nor hit: a tap where a third
    // column would be finds nothing.
    legend->setNumberOfRows(1);
    legend->setNumberOfColumns(2);
    graph->layoutIfNeeded();
    // Width 5 + 2 × 67 + 10 + 5 = 154, with no third column; height 5 + 28 + 5 = 38.
    EXPECT_EQ(CGSizeMake(5 + 2 * (4 + 18 + 5 + 40) + 10 + 5, 38), legend->bounds().size);
    for (const Case& c : {Case{"first cell", CGPointMake(6, 10), {"a", "a+event"}},
                          Case{"past the grid", CGPointMake(5 + 2 * 78 + 2, 10), {}}}) {
        delegate.seen.clear();
        graph->pointingDeviceDownEvent(nullptr, legend->convertPointToLayer(c.point, graph.get()));
        EXPECT_EQ(c.seen, delegate.seen) << "case " << c.name;
    }
    // Clears the legend's pointer to the stack-allocated delegate before the test returns.
    legend->setDelegate(nullptr);
}

TEST_F(ChartLegendTest, ArchivesItsFieldsAndTheDecodedLegendFollowsItsPlots)
{
    auto plot = std::make_shared<ChartPlot>();
    plot->setTitle("Reps");
    auto legend = ChartLegend::legendWithPlots({plot});
    legend->setNumberOfColumns(3);
    // Non-default values are set so the archive round trip shows each of them.
    legend->setEqualRows(false);
    legend->setRowHeights(Value::Array{Value(30.0)});
    legend->setEntryPaddingLeft(2);
    legend->setSwatchCornerRadius(3);
    legend->setEntryFill(ChartFill::fillWithColor(ChartColor::redColor()));
    legend->recalculateLayout();

    auto copy = archivedAndDecoded<ChartLegend>(legend);
    ASSERT_NE(nullptr, copy);
    ASSERT_EQ(1u, copy->allPlots().size());
    ASSERT_EQ(1u, copy->legendEntries().size());
    auto decodedPlot = copy->plotAtIndex(0);
    // The decoded entry points at the decoded plot, not the original.
    EXPECT_EQ(decodedPlot, copy->legendEntries()[0]->plot());
    EXPECT_EQ(3u, copy->numberOfColumns());
    EXPECT_FALSE(copy->equalRows());
    EXPECT_EQ(legend->rowHeights(), copy->rowHeights());
    EXPECT_EQ(legend->rowHeightsThatFit(), copy->rowHeightsThatFit());
    EXPECT_EQ(2, copy->entryPaddingLeft());
    EXPECT_EQ(3, copy->swatchCornerRadius());
    EXPECT_NE(nullptr, copy->entryFill());
    EXPECT_EQ(CGSizeMake(18, 18), copy->swatchSize()) << "the effective size is written";

    // Renaming the decoded plot marks the decoded legend for layout and updates the entry's title.
    decodedPlot->setTitle("Sets");
    EXPECT_TRUE(copy->layoutChanged()) << "the decoded legend hears its plot";
    EXPECT_EQ(std::optional<std::string>("Sets"), copy->legendEntries()[0]->title());
}

// Colours the swatch of each item of the plot from a list.
class PaletteDelegate : public ChartPlotDelegate, public ChartLegendDelegate {
public:
    std::vector<std::shared_ptr<ChartColor>> colors;
    // Picks each swatch colour from the list by index, wrapping with the modulo so any index maps
    // to a colour.
    std::optional<std::shared_ptr<ChartFill>> legendFillForSwatchAtIndexForPlot(ChartLegend*, uint64_t index,
                                                                               ChartPlot*) override
    {
        return ChartFill::fillWithColor(colors.at(index % colors.size()));
    }
};

TEST_F(ChartLegendTest, DrawsEntryFillsBordersSwatchesAndTitles)
{
    // Screen scale 1 keeps the rendered pixels comparable with the reference image.
    MainScreen::setScale(1);
    auto legend = ChartLegend::legendWithPlots({fruit, veg});
    legend->setFill(ChartFill::fillWithColor(ChartColor::colorWithGenericGray(0.95)));
    auto border = ChartMutableLineStyle::lineStyle();
    border->setLineWidth(2);
    legend->setBorderLineStyle(border);
    legend->setCornerRadius(6);
    legend->setEntryFill(ChartFill::fillWithColor(ChartColor::colorWithComponentRed(0.85, 0.9, 1, 1)));
    auto entryBorder = ChartMutableLineStyle::lineStyle();
    entryBorder->setLineColor(ChartColor::blueColor());
    legend->setEntryBorderLineStyle(entryBorder);
    legend->setEntryCornerRadius(4);
    legend->setEntryPaddingLeft(3);
    legend->setEntryPaddingRight(3);
    legend->setEntryPaddingTop(2);
    legend->setEntryPaddingBottom(2);
    legend->setSwatchBorderLineStyle(ChartMutableLineStyle::lineStyle());
    legend->setSwatchFill(ChartFill::fillWithColor(ChartColor::grayColor()));
    PaletteDelegate palette;
    palette.colors = {ChartColor::redColor(), ChartColor::greenColor(), ChartColor::blueColor(), ChartColor::orangeColor()};
    fruit->setDelegate(&palette);   // veg keeps the legend's own swatch fill
    legend->layoutIfNeeded();
    EXPECT_EQ(2u, legend->rowHeightsThatFit().size());
    EXPECT_TRUE(matchesReferenceImage(ChartPlatformSpecificLayerExtensions::imageOfLayer(*legend)->CGImage(),
                                      "framework/legend.png"));
    // Clears the plot's pointer to the stack-allocated palette.
    fruit->setDelegate(nullptr);
}

// Four titled slices.
class SlicesSource : public ChartPieChartDataSource {
public:
    uint64_t numberOfRecordsForPlot(ChartPlot*) override { return 4; }
    // Values 1 to 4 for indexes 0 to 3.
    std::optional<double> doubleForPlot(ChartPlot*, uint64_t, uint64_t index) override { return double(index + 1); }
    std::optional<std::optional<std::string>> legendTitleForPieChart(ChartPieChart*, uint64_t index) override
    {
        return "slice " + std::to_string(index);
    }
    // Declares that the source gives legend titles, so the pie's entries are titled "slice 0" to
    // "slice 3".
    bool answersLegendTitleForPieChart() const override { return true; }
};

TEST_F(ChartLegendTest, DrawsTheSwatchesOfABarPlotAndOfPieSlices)
{
    MainScreen::setScale(1);
    auto bars = ChartBarPlot::tubularBarPlotWithColor(ChartColor::colorWithComponentRed(0.2, 0.6, 0.3, 1), false);
    bars->setTitle("bars");
    bars->setBarCornerRadius(5);
    auto slices = std::make_shared<SlicesSource>();
    auto pie = std::make_shared<ChartPieChart>();
    pie->setDataSource(slices);
    auto border = ChartMutableLineStyle::lineStyle();
    border->setLineColor(ChartColor::darkGrayColor());
    border->setLineWidth(2);
    pie->setBorderLineStyle(border);

    auto legend = ChartLegend::legendWithPlots({bars, pie});
    legend->setFill(ChartFill::fillWithColor(ChartColor::whiteColor()));
    legend->setBorderLineStyle(ChartMutableLineStyle::lineStyle());
    legend->setEntryFill(ChartFill::fillWithColor(ChartColor::colorWithComponentRed(1, 0.95, 0.8, 1)));
    auto entryBorder = ChartMutableLineStyle::lineStyle();
    entryBorder->setLineColor(ChartColor::brownColor());
    legend->setEntryBorderLineStyle(entryBorder);
    legend->setEntryCornerRadius(3);
    legend->setEntryPaddingLeft(2);
    legend->setEntryPaddingRight(2);
    legend->setEntryPaddingTop(2);
    legend->setEntryPaddingBottom(2);
    legend->setSwatchSize(CGSizeMake(16, 16));
    legend->setSwatchCornerRadius(4);
    legend->layoutIfNeeded();
    // The bar plot gives one entry and the pie one per slice: five entries in a 2 × 3 grid.
    EXPECT_EQ((std::vector<std::string>{"bars@0,0", "slice 0@0,1", "slice 1@0,2", "slice 2@1,0", "slice 3@1,1"}),
              cells(*legend));
    EXPECT_TRUE(matchesReferenceImage(ChartPlatformSpecificLayerExtensions::imageOfLayer(*legend)->CGImage(),
                                      "framework/legend-plots.png"));
}

}  // namespace
