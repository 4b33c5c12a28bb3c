/*
 * Tests the scatter plot in several areas: which records it keeps for drawing, the path built for
 * each interpolation and at NaN breaks, curve control points, hit testing with delegate calls,
 * symbols from the data source, fields and labels, archiving, and reference images. PointsSource
 * serves two columns of doubles, offers symbols in a range form, a per-record form or neither, and
 * logs each symbol call. The fixture's makeGraph builds a white XY graph with 10 points of
 * padding, then adds a new plot to its default space, reloads it and lays the graph out. setPoints
 * replaces the columns and reloads, so makeGraph must run before setPoints or drawFlags.
 */
#include "framework/Source/ChartScatterPlot.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <tuple>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/Source/ChartColor.h"
#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartLegend.h"
#include "framework/Source/ChartMutableLineStyle.h"
#include "framework/Source/ChartPlotArea.h"
#include "framework/Source/ChartPlotAreaFrame.h"
#include "framework/Source/ChartPlotRange.h"
#include "framework/Source/ChartPlotSpaceAnnotation.h"
#include "framework/Source/ChartPlotSymbol.h"
#include "framework/Source/ChartScatterPlotDataSource.h"
#include "framework/Source/ChartScatterPlotDelegate.h"
#include "framework/Source/ChartTextLayer.h"
#include "framework/Source/ChartXYGraph.h"
#include "framework/Source/ChartXYPlotSpace.h"
#include "platform/foundation/NSException.h"
#include "platform/graphics/MainScreen.h"
#include "platform/graphics/UIImage.h"
#include "tests/framework/ChartDrawingSupport.h"
#include "tests/support/ReferenceImage.h"

namespace {

using namespace chart_test;

// NaN stands for a missing coordinate, and the plot treats it as a break in the line.
constexpr double kScatterNaN = std::numeric_limits<double>::quiet_NaN();

// Records from two columns of doubles, and symbols by the range form, the per-record form or neither.
class PointsSource : public ChartScatterPlotDataSource {
public:
    // xs answers field 0 and ys answers any other field.
    std::vector<double> xs, ys;
    enum class Symbols { none, range, perRecord } symbolForm = Symbols::none;
    std::vector<std::shared_ptr<ChartPlotSymbol>> symbols;   // null: the plot's own
    // Each symbol call is logged so a test can check which form the plot used and with what range
    // or index.
    std::vector<std::string> calls;

    // The record count comes from xs alone, so a ys column of a different length goes unnoticed
    // here.
    uint64_t numberOfRecordsForPlot(ChartPlot*) override { return xs.size(); }
    std::optional<std::span<const double>> doublesForPlot(ChartPlot*, uint64_t field, NSRange range) override
    {
        const std::vector<double>& column = field == 0 ? xs : ys;
        // The span starts at range.location and covers range.length values, so the range must lie
        // inside the column.
        return std::span<const double>(column.data() + range.location, range.length);
    }
    std::optional<std::vector<ChartPlotCacheEntry>> symbolsForScatterPlot(ChartScatterPlot*, NSRange range) override
    {
        // nullopt declines this form. With the per-record form set, the plot then falls back to
        // symbolForScatterPlot.
        if (symbolForm != Symbols::range) return std::nullopt;
        calls.push_back("range " + std::to_string(range.location) + "+" + std::to_string(range.length));
        std::vector<ChartPlotCacheEntry> entries;
        for (uint64_t i = range.location; i < NSMaxRange(range); ++i)
            entries.push_back(symbols[i] ? ChartPlotCacheEntry(symbols[i]) : ChartPlot::nilData());
        return entries;
    }
    std::optional<std::shared_ptr<ChartPlotSymbol>> symbolForScatterPlot(ChartScatterPlot*, uint64_t index) override
    {
        if (symbolForm != Symbols::perRecord) return std::nullopt;
        calls.push_back("one " + std::to_string(index));
        // This may hand back an empty pointer, which the symbol test expects to find cached as nil
        // data.
        return symbols[index];
    }
};

std::shared_ptr<ChartPlotRange> scatterRange(double location, double length)
{
    return ChartPlotRange::plotRangeWithLocation(ChartDecimalFromDouble(location), ChartDecimalFromDouble(length));
}

std::shared_ptr<ChartMutableLineStyle> scatterLine(CGFloat width, std::shared_ptr<ChartColor> color)
{
    auto style = ChartMutableLineStyle::lineStyle();
    style->setLineWidth(width);
    style->setLineColor(std::move(color));
    return style;
}

// The symbol passed in is changed in place and returned: it gets the given size and fill and a
// 1-point black outline.
std::shared_ptr<ChartPlotSymbol> filledSymbol(std::shared_ptr<ChartPlotSymbol> symbol, CGSize size,
                                              std::shared_ptr<ChartColor> color)
{
    symbol->setSize(size);
    symbol->setFill(ChartFill::fillWithColor(color));
    symbol->setLineStyle(scatterLine(1, ChartColor::blackColor()));
    return symbol;
}

// "M0,0 L10,0 C.. Z": the path's elements, coordinates to 3 significant digits.
std::string describePath(const CGPathRef& path)
{
    std::string text;
    for (const CGPath::Element& element : path->elements()) {
        // The letter is picked by the element type's value, in the order move, line, quad, curve,
        // close.
        static const char* letters[] = {"M", "L", "Q", "C", "Z"};
        text += (text.empty() ? "" : " ") + std::string(letters[element.type]);
        // A curve prints three points, close prints none, and every other element prints one.
        const int count = element.type == kCGPathElementAddCurveToPoint ? 3 : element.type == kCGPathElementCloseSubpath ? 0 : 1;
        for (int i = 0; i < count; ++i)
            text += (i ? "," : "") + std::to_string(element.points[i].x).substr(0, 4) + ";" +
                    std::to_string(element.points[i].y).substr(0, 4);
    }
    return text;
}

std::string flagsText(const bool* flags, uint64_t n)
{
    std::string text;
    // A '1' marks a record kept, so "011" means the first record is dropped.
    for (uint64_t i = 0; i < n; ++i) text += flags[i] ? '1' : '0';
    return text;
}

class ChartScatterPlotTest : public ChartStyleTest {
protected:
    void SetUp() override
    {
        ChartStyleTest::SetUp();
        // A scale of 1 puts one pixel on each point, which the picture tests rely on unless they
        // set a scale of 2.
        MainScreen::setScale(1);
    }

    // A plain graph (white, no axes drawn in the way) of the size with the plot in its default space.
    void makeGraph(CGRect frame, std::shared_ptr<ChartPlotRange> x, std::shared_ptr<ChartPlotRange> y)
    {
        graph = ChartGraph::create<ChartXYGraph>(frame, ChartScaleTypeLinear, ChartScaleTypeLinear);
        graph->setFill(ChartFill::fillWithColor(ChartColor::whiteColor()));
        // Padding of 10 on each side leaves the plot area 20 points smaller than the frame: 100 by
        // 100 for a 120-point frame.
        graph->setPaddingLeft(10), graph->setPaddingRight(10), graph->setPaddingTop(10), graph->setPaddingBottom(10);
        // makeGraph assumes the default space is an XY space, because the cast is not checked.
        space = std::static_pointer_cast<ChartXYPlotSpace>(graph->defaultPlotSpace());
        space->setXRange(std::move(x));
        space->setYRange(std::move(y));
        plot = std::make_shared<ChartScatterPlot>();
        plot->setDataSource(source);
        // The source is set before the plot is added, and the layout at the end gives the plot
        // area its size before drawFlags or a hit test uses it.
        graph->addPlot(plot, space);
        plot->reloadData();
        graph->layoutIfNeeded();
    }

    void setPoints(std::vector<double> xs, std::vector<double> ys)
    {
        source->xs = std::move(xs);
        source->ys = std::move(ys);
        plot->reloadData();
    }

    std::string drawFlags(bool visibleOnly)
    {
        // The count comes from the cache, so drawFlags reflects the last reload.
        const uint64_t n = plot->cachedDataCount();
        // The trailing () zero-fills the flags, so any flag the plot does not set reads as not
        // drawn.
        std::unique_ptr<bool[]> flags(new bool[n]());
        // Unlike the range plot's call, the count comes last here, after the space and the
        // visibleOnly choice.
        plot->calculatePointsToDraw(flags.get(), *space, visibleOnly, n);
        return flagsText(flags.get(), n);
    }

    CGImageRef image() { return ChartPlatformSpecificLayerExtensions::imageOfLayer(*graph)->CGImage(); }

    std::shared_ptr<PointsSource> source = std::make_shared<PointsSource>();
    std::shared_ptr<ChartXYGraph> graph;
    std::shared_ptr<ChartXYPlotSpace> space;
    std::shared_ptr<ChartScatterPlot> plot;
};

TEST_F(ChartScatterPlotTest, DrawingKeepsTheVisibleRecordsAndBothEndsOfSegmentsCrossingTheEdge)
{
    makeGraph(CGRectMake(0, 0, 120, 120), scatterRange(0, 10), scatterRange(0, 10));
    struct Case {
        const char* name;
        std::vector<double> xs, ys;
        std::string drawing, visible;
    } cases[] = {
        {"far left, then inside", {-100, 5}, {5, 5}, "11", "01"},
        {"two left, then inside", {-5, -3, 5}, {5, 5, 5}, "011", "001"},
        {"two left, below and above y", {-5, -3}, {-50, 50}, "00", "00"},
        {"inside, then below", {2, 3, 4}, {5, 5, -20}, "111", "110"},
        {"below, then above", {2, 3}, {-20, 40}, "11", "00"},
        {"a NaN breaks the segment", {-5, 5, 6}, {5, kScatterNaN, 5}, "001", "001"},
        {"both right", {5, 20, 30}, {5, 5, 5}, "110", "100"},
    };
    for (const Case& c : cases) {
        setPoints(c.xs, c.ys);
        EXPECT_EQ(drawFlags(false), c.drawing) << "case " << c.name;
        EXPECT_EQ(drawFlags(true), c.visible) << "case " << c.name;
    }

    // Fills, a dashed or filled line and curves draw every record, whatever the ranges.
    setPoints({-5, -3, 20}, {5, 5, 5});
    plot->setInterpolation(ChartScatterPlotInterpolationCurved);
    EXPECT_EQ(drawFlags(false), "111") << "curved";
    plot->setInterpolation(ChartScatterPlotInterpolationLinear);
    plot->setAreaFill(ChartFill::fillWithColor(ChartColor::redColor()));
    EXPECT_EQ(drawFlags(false), "111") << "area fill";
    plot->setAreaFill(nullptr);
    auto dashed = scatterLine(1, ChartColor::blackColor());
    dashed->setDashPattern(ChartLineStyle::DashPattern{{NSNumber::numberWithDouble(2)}});
    plot->setDataLineStyle(dashed);
    // The dashed line keeps all three records even with visibleOnly set.
    EXPECT_EQ(drawFlags(true), "111") << "dashed";
    plot->setDataLineStyle(scatterLine(1, ChartColor::blackColor()));
    // The segment from -3 to 20 at y 5 runs across the whole view, so only record 0's segment lies
    // fully outside.
    EXPECT_EQ(drawFlags(false), "011") << "plain again: the last segment crosses the view";
}

TEST_F(ChartScatterPlotTest, PathsJoinPointsByTheInterpolationAndBreakAtNaN)
{
    ChartScatterPlot plot;
    // Two points for the simple cases, and five points with a NaN in the middle to split the runs.
    const CGPoint two[] = {{0, 0}, {10, 5}};
    const CGPoint gap[] = {{0, 2}, {1, 3}, {kScatterNaN, kScatterNaN}, {3, 4}, {4, 5}};
    struct Case {
        const char* name;
        int32_t interpolation;
        const CGPoint* points;
        NSRange range;
        CGFloat baseline;
        std::string path;
    } cases[] = {
        {"linear", 0, two, {0, 2}, kScatterNaN, "M0.00;0.00 L10.0;5.00"},
        {"stepped", 1, two, {0, 2}, kScatterNaN, "M0.00;0.00 L10.0;0.00 L10.0;5.00"},
        {"histogram", 2, two, {0, 2}, kScatterNaN, "M0.00;0.00 L5.00;0.00 L5.00;5.00 L10.0;5.00"},
        {"curved, two points", 3, two, {0, 2}, kScatterNaN, "M0.00;0.00 C0.00;0.00,10.0;5.00,10.0;5.00"},
        {"NaN gap", 0, gap, {0, 5}, kScatterNaN, "M0.00;2.00 L1.00;3.00 M3.00;4.00 L4.00;5.00"},
        {"NaN gap over a baseline", 0, gap, {0, 5}, 1,
         "M0.00;2.00 L1.00;3.00 L1.00;1.00 L0.00;1.00 Z M3.00;4.00 L4.00;5.00 L4.00;1.00 L3.00;1.00 Z"},
        {"part of the points", 0, gap, {3, 2}, kScatterNaN, "M3.00;4.00 L4.00;5.00"},
    };
    for (const Case& c : cases) {
        plot.setInterpolation(c.interpolation);
        EXPECT_EQ(describePath(plot.newDataLinePathForViewPoints(c.points, c.range, c.baseline)), c.path) << "case " << c.name;
    }

    // Interpolation 4 matches none of the four cases.
    plot.setInterpolation(4);
    // The range {2, 2} holds the NaN and one real point, so the path is a single move with nothing
    // to join. The unsupported interpolation is never reached, and nothing raises.
    EXPECT_EQ(describePath(plot.newDataLinePathForViewPoints(gap, {2, 2}, kScatterNaN)), "M3.00;4.00") << "no join, no raise";
    EXPECT_THROW(
        try { (void)plot.newDataLinePathForViewPoints(two, {0, 2}, kScatterNaN); } catch (const NSException& e) {
            EXPECT_EQ(e.reason(), "Interpolation method not supported in scatter plot.");
            throw;
        },
        NSException);
}

TEST_F(ChartScatterPlotTest, ControlPointsSolveTheTridiagonalSystemPerRun)
{
    // Two runs split by a NaN: (0,0) (1,1) (2,0), then two points that keep their ends.
    const CGPoint points[] = {{0, 0}, {1, 1}, {2, 0}, {kScatterNaN, kScatterNaN}, {5, 5}, {6, 7}};
    std::vector<CGPoint> cp1(6, CGPointZero), cp2(6, CGPointZero);
    // Each run is computed by its own call. The entry at index i holds the controls for the
    // segment from point i-1 to point i, and index 0 is left untouched.
    ChartScatterPlot::computeControlPoints(cp1.data(), cp2.data(), points, {0, 3});
    // The two-point run starts at index 4, so its only segment is stored at index 5.
    ChartScatterPlot::computeControlPoints(cp1.data(), cp2.data(), points, {4, 2});
    struct Case {
        const char* name;
        CGPoint actual, expected;
    } cases[] = {
        {"first segment cp1", cp1[1], {1.0 / 3, 0.5}}, {"first segment cp2", cp2[1], {2.0 / 3, 1}},
        {"second segment cp1", cp1[2], {4.0 / 3, 1}},  {"second segment cp2", cp2[2], {5.0 / 3, 0.5}},
        {"two points cp1", cp1[5], {5, 5}},             {"two points cp2", cp2[5], {6, 7}},
        {"nothing before a run", cp1[0], {0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.actual.x, c.expected.x, 1e-12) << "case " << c.name;
        EXPECT_NEAR(c.actual.y, c.expected.y, 1e-12) << "case " << c.name;
    }

    ChartScatterPlot plot;
    plot.setInterpolation(ChartScatterPlotInterpolationCurved);
    EXPECT_EQ(describePath(plot.newCurvedDataLinePathForViewPoints(points, {0, 6}, kScatterNaN)),
              "M0.00;0.00 C0.33;0.50,0.66;1.00,1.00;1.00 C1.33;1.00,1.66;0.50,2.00;0.00 M5.00;5.00 C5.00;5.00,6.00;7.00,6.00;7.00");
    // An empty range gives an empty path.
    EXPECT_EQ(describePath(plot.newCurvedDataLinePathForViewPoints(points, {0, 0}, kScatterNaN)), "");
}

class SymbolDelegate : public ChartScatterPlotDelegate {
public:
    std::vector<std::string> calls;
    // Both forms log and return true, so a hit can be counted as two calls.
    bool scatterPlotPlotSymbolWasSelectedAtRecordIndex(ChartScatterPlot*, uint64_t index) override
    {
        calls.push_back("plain " + std::to_string(index));
        return true;
    }
    bool scatterPlotPlotSymbolWasSelectedAtRecordIndexWithEvent(ChartScatterPlot*, uint64_t index, UIEvent*) override
    {
        calls.push_back("with event " + std::to_string(index));
        return true;
    }
};

TEST_F(ChartScatterPlotTest, ATouchFindsTheNearestVisibleSymbolWithinItsMargin)
{
    // 100 x 100 plot area: one unit of x or y is 10 points.
    makeGraph(CGRectMake(0, 0, 120, 120), scatterRange(0, 10), scatterRange(0, 10));
    setPoints({2, 4, 6, 20}, {5, 5, 5, 5});
    plot->setPlotSymbol(filledSymbol(ChartPlotSymbol::ellipsePlotSymbol(), CGSizeMake(4, 4), ChartColor::redColor()));
    // With a 4-point symbol and a margin of 3, a hit reaches 5 points from the centre, and records
    // sit 20 points apart along y 50.
    plot->setPlotSymbolMarginForHitDetection(3);   // hits within 5 points of the centre

    struct Case {
        const char* name;
        CGPoint point;   // in the plot area
        uint64_t nearest;
        bool hit;
    } cases[] = {
        {"on the second", {40, 50}, 1, true},
        {"half way: the lower index", {30, 50}, 0, false},
        {"just inside the margin", {44.9, 54.9}, 1, true},
        {"just outside the margin", {45.1, 50}, 1, false},
        {"far right: only visible records count", {200, 50}, 2, false},
    };
    SymbolDelegate delegate;
    plot->setDelegate(&delegate);
    const auto area = graph->plotAreaFrame()->plotArea();
    for (const Case& c : cases) {
        EXPECT_EQ(plot->indexOfVisiblePointClosestToPlotAreaPoint(c.point), c.nearest) << "case " << c.name;
        EXPECT_EQ(plot->dataIndexFromInteractionPoint(c.point), c.nearest) << "case " << c.name;
        delegate.calls.clear();
        // The touch is given in graph coordinates, so the plot-area point is converted first.
        const CGPoint inGraph = area->convertPointToLayer(c.point, graph.get());
        EXPECT_EQ(plot->pointingDeviceDownEvent(nullptr, inGraph), c.hit) << "case " << c.name;
        // A hit calls both delegate forms, which gives two entries.
        EXPECT_EQ(delegate.calls.size(), c.hit ? 2u : 0u) << "case " << c.name;
    }
    // The index is mapped even though record 3 lies outside the ranges.
    EXPECT_EQ(plot->plotAreaPointOfVisiblePointAtIndex(3).x, 200) << "outside the range, still mapped";
    // Index 4 is past the four cached records and raises.
    EXPECT_THROW((void)plot->plotAreaPointOfVisiblePointAtIndex(4), NSException);
    plot->setHidden(true);
    // A hidden plot ignores a touch that would otherwise hit record 1.
    EXPECT_FALSE(plot->pointingDeviceDownEvent(nullptr, area->convertPointToLayer(CGPointMake(40, 50), graph.get())));
    // The delegate is cleared because it is a local that is destroyed at the end of the test.
    plot->setDelegate(nullptr);

    setPoints({20, 30}, {5, 5});
    // Both records lie outside the x range, so no visible record exists and the answer is
    // NSNotFound.
    EXPECT_EQ(plot->indexOfVisiblePointClosestToPlotAreaPoint(CGPointMake(40, 50)), NSNotFound);
}

TEST_F(ChartScatterPlotTest, SymbolsComeFromTheDataSourceAndFallBackToThePlotSymbol)
{
    makeGraph(CGRectMake(0, 0, 120, 120), scatterRange(0, 10), scatterRange(0, 10));
    auto own = ChartPlotSymbol::starPlotSymbol();
    // Records 0 and 2 get the star symbol and record 1 gets null, which stands for the plot's own
    // symbol.
    source->symbols = {own, nullptr, own};
    source->xs = {1, 2, 3};
    source->ys = {1, 2, 3};
    auto fallback = ChartPlotSymbol::ellipsePlotSymbol();
    plot->setPlotSymbol(fallback);

    for (auto form : {PointsSource::Symbols::range, PointsSource::Symbols::perRecord}) {
        source->symbolForm = form;
        source->calls.clear();
        plot->reloadData();
        const bool ranged = form == PointsSource::Symbols::range;
        const std::vector<std::string> expected =
            ranged ? std::vector<std::string>{"range 0+3"} : std::vector<std::string>{"one 0", "one 1", "one 2"};
        EXPECT_EQ(source->calls, expected);
        ASSERT_NE(plot->plotSymbols(), nullptr);
        EXPECT_TRUE(ChartCacheEntryIsNilData((*plot->plotSymbols())[1])) << (ranged ? "range" : "per record");
        EXPECT_EQ(plot->plotSymbolForRecordIndex(0), own);
        EXPECT_EQ(plot->plotSymbolForRecordIndex(1)->symbolType(), fallback->symbolType()) << "nil: the plot's own";
    }
    source->symbolForm = PointsSource::Symbols::none;
    // The first entry is a fill, not a symbol, and the second is nil data.
    plot->setPlotSymbols({ChartFill::fillWithColor(ChartColor::redColor()), ChartPlot::nilData()});
    plot->reloadDataIfNeeded();
    EXPECT_EQ(plot->plotSymbolForRecordIndex(0), nullptr) << "not a symbol: none";
    // An index past the array falls back to plotSymbol.
    EXPECT_EQ(plot->plotSymbolForRecordIndex(5), plot->plotSymbol()) << "past the array";
}

TEST_F(ChartScatterPlotTest, FieldsLabelsAndArchiving)
{
    makeGraph(CGRectMake(0, 0, 120, 120), scatterRange(0, 10), scatterRange(0, 10));
    setPoints({1, 2}, {3, kScatterNaN});
    EXPECT_EQ(plot->fieldIdentifiersForCoordinate(ChartCoordinateY), std::vector<uint64_t>{1});
    EXPECT_THROW((void)plot->fieldIdentifiersForCoordinate(ChartCoordinate(2)), NSException);
    // Labels are read from the y field, which is field 1.
    EXPECT_EQ(plot->labelField(), 1u);

    plot->setLabelOffset(4);
    for (const auto& [yRange, displacement, index, hidden] :
         {std::tuple{scatterRange(0, 10), 4.0, 0, false}, {scatterRange(10, -10), -4.0, 0, false}, {scatterRange(0, 10), 4.0, 1, true}}) {
        space->setYRange(yRange);
        auto annotation = std::make_shared<ChartPlotSpaceAnnotation>(space, ChartPlotSpaceAnnotation::PlotPoint{});
        annotation->setContentLayer(std::make_shared<ChartTextLayer>(std::string("x")));
        plot->positionLabelAnnotation(*annotation, uint64_t(index));
        EXPECT_EQ(annotation->displacement().y, displacement);
        EXPECT_EQ(annotation->contentLayer()->isHidden(), hidden);
        ASSERT_EQ(annotation->anchorPlotPoint().size(), 2u);
        // The anchor's x is the record's x value, which is 1 and 2 for indexes 0 and 1.
        EXPECT_EQ(annotation->anchorPlotPoint()[0]->doubleValue(), index + 1);
    }

    plot->setInterpolation(ChartScatterPlotInterpolationHistogram);
    plot->setAreaFill2(ChartFill::fillWithColor(ChartColor::blueColor()));
    plot->setAreaBaseValue2(ChartDecimalFromInt(3));
    plot->setPlotSymbol(ChartPlotSymbol::diamondPlotSymbol());
    plot->setPlotSymbolMarginForHitDetection(2.5);
    auto decoded = archivedAndDecoded<ChartScatterPlot>(plot);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->interpolation(), ChartScatterPlotInterpolationHistogram);
    EXPECT_EQ(decoded->plotSymbol()->symbolType(), 3);
    EXPECT_NE(decoded->areaFill2(), nullptr);
    // Only the second fill was set, so the first stays null after decoding.
    EXPECT_EQ(decoded->areaFill(), nullptr);
    EXPECT_TRUE(ChartDecimalEquals(decoded->areaBaseValue2(), ChartDecimalFromInt(3)));
    // The base is copied into a local because NSDecimalIsNotANumber takes a pointer. The base was
    // never set and reads as NaN.
    NSDecimal base = decoded->areaBaseValue();
    EXPECT_TRUE(NSDecimalIsNotANumber(&base));
    EXPECT_EQ(decoded->plotSymbolMarginForHitDetection(), 2.5);
    EXPECT_EQ(decoded->dataLineStyle()->lineWidth(), plot->dataLineStyle()->lineWidth());
}

TEST_F(ChartScatterPlotTest, UnequalXAndYCountsRaiseWhenDrawn)
{
    makeGraph(CGRectMake(0, 0, 120, 120), scatterRange(0, 10), scatterRange(0, 10));
    setPoints({1, 2}, {1, 2});
    // One field is replaced with a single value while the other still holds two, so rendering
    // finds the counts unequal.
    plot->cacheNumbers(ChartNumericData::NumberArray{NSNumber::numberWithDouble(1)}, 1);
    CGContextRef context = bitmap(120, 120);
    EXPECT_THROW(plot->renderAsVectorInContext(context), NSException);
}

// --- Pictures ---------------------------------------------------------------------------------------------

TEST_F(ChartScatterPlotTest, EachInterpolationThroughTheSamePoints)
{
    // The names are indexed by the interpolation value, so they must stay in the order 0 to 3.
    const char* names[] = {"linear", "stepped", "histogram", "curved"};
    for (int32_t interpolation = 0; interpolation < 4; ++interpolation) {
        // Each pass builds a new graph and plot, so no style carries over between interpolations.
        makeGraph(CGRectMake(0, 0, 220, 160), scatterRange(0, 8), scatterRange(0, 6));
        setPoints({1, 2, 3, 4, 5, 6, 7}, {1, 4, 2, 5, 5, 1, 3});
        plot->setInterpolation(interpolation);
        plot->setDataLineStyle(scatterLine(2, ChartColor::blueColor()));
        plot->setPlotSymbol(filledSymbol(ChartPlotSymbol::ellipsePlotSymbol(), CGSizeMake(7, 7), ChartColor::redColor()));
        EXPECT_TRUE(matchesReferenceImage(image(), std::string("framework/scatter-") + names[interpolation] + ".png"))
            << "case " << names[interpolation];
    }
}

TEST_F(ChartScatterPlotTest, SymbolsStampedOrAsVectorsAtScaleTwoAlike)
{
    // 20 points per unit and points left where they fall: every symbol's box lies on whole pixels, where
    // a stamp and the vectors agree.
    MainScreen::setScale(2);
    for (bool fast : {false, true}) {
        makeGraph(CGRectMake(0, 0, 140, 100), scatterRange(0, 6), scatterRange(0, 4));
        // With pixel alignment off, the points stay exactly where the 20-points-per-unit mapping
        // puts them.
        plot->setAlignsPointsToPixels(false);
        setPoints({1, 2, 3, 4, 5}, {1, 3, 2, 3, 1});
        plot->setDataLineStyle(scatterLine(1, ChartColor::grayColor()));
        auto triangle = filledSymbol(ChartPlotSymbol::trianglePlotSymbol(), CGSizeMake(9, 9), ChartColor::greenColor());
        triangle->setAnchorPoint(CGPointMake(0.5, 0));   // standing on its point
        // Records 1 and 3 use the triangle, and the null entries fall back to the diamond set
        // below.
        source->symbols = {nullptr, triangle, nullptr, triangle, nullptr};
        source->symbolForm = PointsSource::Symbols::perRecord;
        plot->setPlotSymbol(filledSymbol(ChartPlotSymbol::diamondPlotSymbol(), CGSizeMake(8, 8), ChartColor::orangeColor()));
        plot->reloadData();
        // The layer's scale matches the screen's scale of 2, so a stamp and the vectors are drawn
        // at the same resolution.
        plot->setContentsScale(2);
        // fast selects stamped symbols. Both passes compare against the same reference.
        plot->setUseFastRendering(fast);
        EXPECT_TRUE(matchesReferenceImage(image(), "framework/scatter-symbols.png")) << (fast ? "stamped" : "vectors");
    }
}

// A long opaque line is stroked in pieces, each starting with the last segment of the one before. It looks
// like one stroke of the whole scatterLine (drawn here through a colour a hair short of opaque, which is stroked
// at once): no pixel differs by more than the quarter of full coverage that an edge pixel of a segment
// painted twice can gain; a missing join or segment where two pieces meet would differ by far more.
TEST_F(ChartScatterPlotTest, ALongLineInPiecesLooksLikeOneStroke)
{
    // The process id in the file name keeps concurrent test runs from overwriting each other's
    // file.
    const std::filesystem::path whole = std::filesystem::temp_directory_path() /
                                        ("scatter-whole-" + std::to_string(getpid()) + ".png");
    // The nearly opaque pass must run first: it writes the whole-stroke image that the opaque pass
    // is then compared against.
    for (const CGFloat alpha : {0.9999, 1.0}) {
        // 140 points a zigzag of sharp corners, about 12 pixels apart: pieces meet at two of them.
        makeGraph(CGRectMake(0, 0, 1700, 160), scatterRange(0, 142), scatterRange(0, 10));
        std::vector<double> xs, ys;
        for (int i = 0; i < 140; ++i) {
            xs.push_back(1 + i);
            // Odd records sit near y 6 and even records near y 4, with small offsets from i % 3
            // and i % 4. So neighbours alternate up and down and every point is a sharp corner.
            ys.push_back(i % 2 ? 6.2 - (i % 3) * 0.2 : 3.8 + (i % 4) * 0.2);
        }
        setPoints(xs, ys);
        plot->setDataLineStyle(scatterLine(3, ChartColor::colorWithComponentRed(0, 0, 1, alpha)));
        if (alpha < 1) {
            ASSERT_TRUE(CGImageWritePNGToFile(image(), whole));
            // The nearly opaque pass only writes the file and skips the comparison.
            continue;
        }
        EXPECT_TRUE(matchesReferenceImage(image(), whole.string(), 70, 0.0));
    }
    std::filesystem::remove(whole);
}

TEST_F(ChartScatterPlotTest, ANaNGapUnderTwoAreaFills)
{
    makeGraph(CGRectMake(0, 0, 220, 160), scatterRange(0, 10), scatterRange(0, 10));
    // The NaN at index 3 splits the data into two runs, so each fill is drawn as two separate
    // shapes with a gap between them.
    setPoints({1, 2, 3, 4, 5, 6, 7, 8, 9}, {4, 6, 5, kScatterNaN, 7, 8, 6, 7, 5});
    plot->setDataLineStyle(scatterLine(2, ChartColor::blackColor()));
    plot->setAreaFill(ChartFill::fillWithColor(ChartColor::colorWithComponentRed(0.2, 0.5, 1, 0.5)));
    // The first fill reaches down to y 2 and the second up to y 9, so both cover the line from
    // opposite sides.
    plot->setAreaBaseValue(ChartDecimalFromInt(2));
    plot->setAreaFill2(ChartFill::fillWithColor(ChartColor::colorWithComponentRed(1, 0.6, 0.1, 0.5)));
    plot->setAreaBaseValue2(ChartDecimalFromInt(9));
    EXPECT_TRUE(matchesReferenceImage(image(), "framework/scatter-areas.png"));
}

TEST_F(ChartScatterPlotTest, LegendSwatches)
{
    CGContextRef context = bitmap(200, 30);
    CGContextSetFillColorWithColor(context, ChartColor::whiteColor()->cgColor());
    // The white background gives every pixel a known colour before the swatches are drawn.
    CGContextFillRect(context, CGRectMake(0, 0, 200, 30));
    auto legend = std::make_shared<ChartLegend>();
    auto withLine = std::make_shared<ChartScatterPlot>();
    withLine->setDataLineStyle(scatterLine(2, ChartColor::blueColor()));
    withLine->setPlotSymbol(filledSymbol(ChartPlotSymbol::ellipsePlotSymbol(), CGSizeMake(8, 8), ChartColor::redColor()));
    withLine->drawSwatchForLegend(*legend, 0, CGRectMake(10, 5, 40, 20), context);
    // The second base stays at 5 while the first moves from 0 (below it) to 10 (above it), so the
    // two swatches show the fills in both orders.
    for (int order = 0; order < 2; ++order) {
        auto fills = std::make_shared<ChartScatterPlot>();
        fills->setDataLineStyle(nullptr);
        fills->setAreaFill(ChartFill::fillWithColor(ChartColor::redColor()));
        fills->setAreaFill2(ChartFill::fillWithColor(ChartColor::blueColor()));
        fills->setAreaBaseValue(ChartDecimalFromInt(order == 0 ? 0 : 10));
        fills->setAreaBaseValue2(ChartDecimalFromInt(5));
        fills->drawSwatchForLegend(*legend, 0, CGRectMake(60 + 50 * order, 5, 40, 20), context);
    }
    auto one = std::make_shared<ChartScatterPlot>();
    one->setDataLineStyle(nullptr);
    one->setAreaFill(ChartFill::fillWithColor(ChartColor::greenColor()));
    // With only one fill and no line, this swatch shows just the fill.
    one->drawSwatchForLegend(*legend, 0, CGRectMake(160, 5, 30, 20), context);
    // The whole bitmap, with four swatches side by side, is compared as one image.
    EXPECT_TRUE(matchesReferenceImage(CGBitmapContextCreateImage(context), "framework/scatter-swatches.png"));
}

}  // namespace
