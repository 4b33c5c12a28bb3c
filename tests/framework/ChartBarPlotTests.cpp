/*
 * Exercises ChartBarPlot on a ChartXYGraph with no padding, so plot coordinates map to known
 * points: X 0 to 10 and Y -5 to 20 over 200 points each. BarSource answers tips, optional
 * locations, bases, per-bar fills and legend titles, and records each field number it is asked
 * for. The tests cover locations made from the plot range, corner radii in bar paths, ranges and
 * errors, taps resolved to a bar, legend entries and archiving. The last test renders bars in both
 * directions and compares them with a reference image.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/Source/ChartAxisSet.h"
#include "framework/Source/ChartBarPlot.h"
#include "framework/Source/ChartBarPlotDataSource.h"
#include "framework/Source/ChartBarPlotDelegate.h"
#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartLegend.h"
#include "framework/Source/ChartLegendEntry.h"
#include "framework/Source/ChartMutableLineStyle.h"
#include "framework/Source/ChartMutablePlotRange.h"
#include "framework/Source/ChartPlotArea.h"
#include "framework/Source/ChartPlotAreaFrame.h"
#include "framework/Source/ChartPlotSpaceAnnotation.h"
#include "framework/Source/ChartTextStyle.h"
#include "framework/Source/ChartXYGraph.h"
#include "framework/Source/ChartXYPlotSpace.h"
#include "platform/graphics/MainScreen.h"
#include "platform/graphics/UIImage.h"
#include "tests/framework/ChartDrawingSupport.h"
#include "tests/framework/ChartPlotRangeSupport.h"
#include "tests/framework/ChartPlotSupport.h"
#include "tests/support/RaisesException.h"
#include "tests/support/ReferenceImage.h"

namespace {

using namespace chart_test;

// "-" stands for no range, otherwise "{location, length}" in decimal text.
std::string barRangeText(const std::shared_ptr<ChartPlotRange>& range)
{
    return range ? "{" + S(range->location()) + ", " + S(range->length()) + "}" : "-";
}

// Tips (and bases) per record; locations only when `locations` is set. Fills per bar when `fills` is set.
class BarSource : public ChartBarPlotDataSource {
public:
    std::vector<double> locations, tips, bases;
    std::vector<std::shared_ptr<ChartColor>> fills;
    std::vector<std::string> asked;

    uint64_t numberOfRecordsForPlot(ChartPlot*) override { return tips.size(); }
    // With no locations the answer is NaN. Base and tip values are read with at, so an index past
    // the vector throws.
    std::optional<double> doubleForPlot(ChartPlot*, uint64_t field, uint64_t index) override
    {
        asked.push_back(std::to_string(field));
        if (field == ChartBarPlotFieldBarLocation) return locations.empty() ? NAN : locations.at(index);
        return field == ChartBarPlotFieldBarTip ? tips.at(index) : bases.at(index);
    }
    // Colours are reused by index modulo their count, so two colours alternate over three bars;
    // with no colours there is no answer.
    std::optional<std::shared_ptr<ChartFill>> barFillForBarPlot(ChartBarPlot*, uint64_t index) override
    {
        if (fills.empty()) return std::nullopt;
        return ChartFill::fillWithColor(fills.at(index % fills.size()));
    }
    std::optional<std::optional<std::string>> legendTitleForBarPlot(ChartBarPlot*, uint64_t index) override
    {
        if (fills.empty()) return std::nullopt;
        return "bar " + std::to_string(index);
    }
    // Both answers depend on having fills, so clearing them turns off per-bar fills and legend
    // titles together.
    bool answersBarFillForBarPlot() const override { return !fills.empty(); }
    bool answersLegendTitleForBarPlot() const override { return !fills.empty(); }
};

class ChartBarPlotTest : public ChartStyleTest {
protected:
    void SetUp() override
    {
        ChartStyleTest::SetUp();
        // A scale of 1 makes points equal pixels, which the pixel probes and the reference image
        // rely on.
        MainScreen::setScale(1);
        graph = ChartGraph::create<ChartXYGraph>(CGRectMake(0, 0, 200, 200));
        // With zero padding on both the graph and its plot area frame, the plot area fills the
        // whole 200 by 200.
        for (ChartLayer* layer : {static_cast<ChartLayer*>(graph.get()), static_cast<ChartLayer*>(graph->plotAreaFrame().get())}) {
            layer->setPaddingLeft(0);
            layer->setPaddingTop(0);
            layer->setPaddingRight(0);
            layer->setPaddingBottom(0);
        }
        space()->setXRange(R("0", "10"));   // 20 points per unit
        space()->setYRange(R("-5", "20"));  // 10 points per unit
        graph->layoutIfNeeded();
    }

    std::shared_ptr<ChartXYPlotSpace> space() { return std::dynamic_pointer_cast<ChartXYPlotSpace>(graph->defaultPlotSpace()); }

    // The data is stored in the shared source before reloadData, so the first load reads the new
    // records.
    std::shared_ptr<ChartBarPlot> addPlot(std::vector<double> tips, std::vector<double> locations = {})
    {
        source->tips = std::move(tips);
        source->locations = std::move(locations);
        auto plot = std::make_shared<ChartBarPlot>();
        plot->setDataSource(source);
        graph->addPlot(plot);
        plot->reloadData();
        return plot;
    }

    std::shared_ptr<ChartXYGraph> graph;
    std::shared_ptr<BarSource> source = std::make_shared<BarSource>();
};

TEST_F(ChartBarPlotTest, LocationsAreGeneratedOverThePlotRangeFromTheRecordIndex)
{
    auto plot = std::make_shared<ChartBarPlot>();
    // Location 10 and length 4, with three records and no source locations, gives a step of 4/(3 -
    // 1) = 2: 10, 12, 14.
    plot->setPlotRange(R("10", "4"));
    source->tips = {1, 3, -2};
    plot->setDataSource(source);
    graph->addPlot(plot);
    plot->reloadData();
    EXPECT_EQ("10 12 14", cachedText(*plot, ChartBarPlotFieldBarLocation));
    EXPECT_EQ("1 3 -2", cachedText(*plot, ChartBarPlotFieldBarTip));
    // No bases are cached while bar bases do not vary.
    EXPECT_EQ("-", cachedText(*plot, ChartBarPlotFieldBarBase));
    // Each asked field is checked against 0, so this catches any ask for field 0.
    for (const auto& field : source->asked) EXPECT_NE("0", field) << "the locations are not asked for";

    // A record inserted in the middle: every location follows the new count.
    source->tips = {1, 5, 3, -2};
    // Four records change the step to 4/3: 10, 11.3333, 12.6667, 14. With one record left no step
    // is needed and the location is 10.
    plot->insertDataAtIndex(1, 1);
    EXPECT_EQ("10 11.3333 12.6667 14", cachedText(*plot, ChartBarPlotFieldBarLocation));
    plot->deleteDataInIndexRange(NSRange{0, 3});
    EXPECT_EQ("10", cachedText(*plot, ChartBarPlotFieldBarLocation)) << "one record: step 1";

    // The data label of the downward bar sits below its tip.
    source->tips = {1, 3, -2};
    plot->reloadData();
    auto twelve = std::make_shared<ChartTextStyle>();
    plot->setLabelTextStyle(twelve);
    plot->relabel();
    ASSERT_TRUE(plot->labelAnnotations() && plot->labelAnnotations()->size() == 3);
    // The label moves 10 points down from a downward bar's tip and 10 points up from an upward
    // bar's.
    EXPECT_EQ(CGPointMake(0, -10), (*plot->labelAnnotations())[2]->displacement());
    EXPECT_EQ(CGPointMake(0, 10), (*plot->labelAnnotations())[0]->displacement());
}

TEST_F(ChartBarPlotTest, BarOutlinesRoundTheirCornersAndKeepTheTipSide)
{
    auto plot = addPlot({1});
    plot->setBarWidthsAreInViewCoordinates(true);
    plot->setBarWidth(D("8"));
    // A negative radius is stored as its absolute value.
    plot->setBarCornerRadius(-3);
    EXPECT_EQ(3, plot->barCornerRadius()) << "the absolute value is kept";

    struct Case {
        const char* name;
        double tipRadius, baseRadius;
        CGPoint base, tip;
        std::vector<CGPoint> inside, outside;
    };
    // A bar from y 20 to 70, x 96 to 104 (half a pixel right and down once aligned); probes 0.7 in from
    // each corner, and the middle.
    const CGPoint topLeft = CGPointMake(96.7, 69.3), topRight = CGPointMake(103.3, 69.3);
    const CGPoint bottomLeft = CGPointMake(96.7, 20.7), bottomRight = CGPointMake(103.3, 20.7), middle = CGPointMake(100, 45);
    const CGPoint up[2] = {CGPointMake(100, 20), CGPointMake(100, 70)};
    const CGPoint down[2] = {CGPointMake(100, 70), CGPointMake(100, 20)};
    // An 8-point-wide bar allows corners of at most half its width, so 20 is clamped to 4. A
    // downward bar draws its tip corners at the bottom end.
    const Case cases[] = {
        {"tip radius 20 clamped to 4", 20, 0, up[0], up[1], {bottomLeft, bottomRight, middle}, {topLeft, topRight}},
        {"base radius", 0, 4, up[0], up[1], {topLeft, topRight, middle}, {bottomLeft, bottomRight}},
        {"both radii", 4, 4, up[0], up[1], {middle}, {topLeft, topRight, bottomLeft, bottomRight}},
        {"square corners", 0, 0, up[0], up[1], {topLeft, topRight, bottomLeft, bottomRight}, {}},
        {"a downward bar keeps its tip at the bottom", 4, 0, down[0], down[1], {topLeft, topRight}, {bottomLeft, bottomRight}},
    };
    CGContextRef context = bitmap(200, 200);
    for (const Case& c : cases) {
        plot->setBarCornerRadius(c.tipRadius);
        plot->setBarBaseCornerRadius(c.baseRadius);
        const CGContextRef* const contexts[] = {nullptr, &context};
        // Each case runs unaligned and aligned to the context; aligned paths shift by half a
        // pixel, so the probes are shifted the same way.
        for (const CGContextRef* aligned : contexts) {
            CGMutablePathRef path = plot->newBarPath(aligned, c.base, c.tip);
            auto shifted = [&](CGPoint p) { return aligned ? CGPointMake(p.x + 0.5, p.y - 0.5) : p; };
            for (CGPoint p : c.inside)
                EXPECT_TRUE(CGPathContainsPoint(path, nullptr, shifted(p), false)) << "case " << c.name << " " << ChartStringFromPoint(p);
            for (CGPoint p : c.outside)
                EXPECT_FALSE(CGPathContainsPoint(path, nullptr, shifted(p), false)) << "case " << c.name << " " << ChartStringFromPoint(p);
        }
    }
}

TEST_F(ChartBarPlotTest, RangesHoldTheBaseAndTheWholeBars)
{
    auto plot = addPlot({2, 7, 4}, {0, 2, 4});
    // The Y range runs from base 0 up to the highest tip, 7; X spans the locations 0 to 4.
    EXPECT_EQ("{0, 7}", barRangeText(plot->plotRangeForCoordinate(ChartCoordinateY)));
    EXPECT_EQ("{0, 4}", barRangeText(plot->plotRangeForCoordinate(ChartCoordinateX)));
    plot->setBarOffset(D("0.25"));
    auto enclosing = plot->plotRangeEnclosingBars();
    EXPECT_EQ("0", S(enclosing->location()));
    EXPECT_EQ("4.5", S(enclosing->length()));

    source->bases = {2, 3, 4};
    // With varying bases the Y range runs from the lowest base, 2, to the highest tip, 7.
    plot->setBarBasesVary(true);
    plot->reloadData();
    EXPECT_EQ("{2, 5}", barRangeText(plot->plotRangeForCoordinate(ChartCoordinateY))) << "2 to 7";

    // Coordinate 2 is neither X nor Y, so asking for its fields raises.
    EXPECT_TRUE(raisesException([&] { (void)plot->fieldIdentifiersForCoordinate(ChartCoordinate(2)); }, ChartException,
                                "Invalid coordinate passed to fieldIdentifiersForCoordinate:"));
    // Two tips against three locations raises only when drawing. The data already cached stays in
    // place.
    plot->setBarTips(ChartNumericData::NumberArray{NSNumber::numberWithDouble(1), NSNumber::numberWithDouble(2)});
    CGContextRef context = bitmap(200, 200);
    EXPECT_TRUE(raisesException([&] { plot->renderAsVectorInContext(context); }, ChartException,
                                "Number of bar locations and lengths do not match"));
    EXPECT_EQ("0 2 4", cachedText(*plot, ChartBarPlotFieldBarLocation)) << "the plot keeps its data";
}

class BarTaps : public ChartBarPlotDelegate {
public:
    std::vector<std::string> seen;
    bool barPlotBarWasSelectedAtRecordIndex(ChartBarPlot*, uint64_t index) override
    {
        seen.push_back(std::to_string(index));
        return true;
    }
    bool barPlotBarWasSelectedAtRecordIndexWithEvent(ChartBarPlot*, uint64_t index, UIEvent*) override
    {
        seen.push_back(std::to_string(index) + "+event");
        return true;
    }
};

TEST_F(ChartBarPlotTest, TapsThroughTheGraphSelectTheLowestBarThatHoldsThem)
{
    // At x 2.15 both bars hold the point and the lower record index, 0, wins. At 2.5 only bar 1
    // does, and 6 at y 13 is above the third tip of 12.
    auto plot = addPlot({10, 5, 12}, {2, 2.3, 6});   // the first two overlap from x 1.75 to 2.55
    BarTaps taps;
    plot->setDelegate(&taps);
    struct Case {
        const char* name;
        double x, y;   // plot coordinates
        std::vector<std::string> seen;
    };
    const Case cases[] = {
        {"the overlap", 2.15, 3, {"0", "0+event"}},
        {"the second bar above the first's reach", 2.5, 4, {"1", "1+event"}},
        {"the third bar", 6.1, 11, {"2", "2+event"}},
        {"above a tip", 6, 13, {}},
    };
    for (const Case& c : cases) {
        taps.seen.clear();
        double point[2] = {c.x, c.y};
        // Plot coordinates go to the plot area's view, then to graph coordinates, since the
        // graph's down event takes graph points.
        const CGPoint inArea = space()->plotAreaViewPointForDoublePrecisionPlotPoint(point, 2);
        const CGPoint inGraph = graph->plotAreaFrame()->plotArea()->convertPointToLayer(inArea, graph.get());
        // The down event returns true exactly when a bar was hit, and then both delegate forms are
        // called.
        EXPECT_EQ(!c.seen.empty(), graph->pointingDeviceDownEvent(nullptr, inGraph)) << "case " << c.name;
        EXPECT_EQ(c.seen, taps.seen) << "case " << c.name;
    }
    plot->setDelegate(nullptr);
}

TEST_F(ChartBarPlotTest, BarsWithTheirOwnFillsGiveOneLegendEntryEach)
{
    source->fills = {ChartColor::redColor(), ChartColor::greenColor()};
    auto plot = addPlot({1, 2, 3});
    // Per-bar fills with titles give one legend entry per bar, titled "bar N".
    auto legend = ChartLegend::legendWithPlots({plot});
    ASSERT_EQ(3u, legend->legendEntries().size());
    EXPECT_EQ(std::optional<std::string>("bar 2"), legend->legendEntries()[2]->title());
    source->fills.clear();
    // Once the fills are cleared the source stops answering, and the plot falls back to a single
    // entry.
    EXPECT_EQ(1u, plot->numberOfLegendEntries());

    // Decoding a horizontal tubular plot brings back its direction, a corner radius of 2, a width
    // of 0.8 and a line width of 1.
    auto decoded = archivedAndDecoded<ChartBarPlot>(ChartBarPlot::tubularBarPlotWithColor(ChartColor::blueColor(), true));
    ASSERT_NE(nullptr, decoded);
    EXPECT_TRUE(decoded->barsAreHorizontal());
    EXPECT_EQ(2, decoded->barCornerRadius());
    EXPECT_EQ("0.8", S(decoded->barWidth()));
    EXPECT_EQ(1, decoded->lineStyle()->lineWidth());
}

TEST_F(ChartBarPlotTest, DrawsVerticalAndHorizontalBarsWithTheirCorners)
{
    // Removing the axes leaves only the bars in the image.
    graph->axisSet()->setAxes({});   // the bars alone
    auto vertical = addPlot({12, 8, 14, -4}, {1, 2, 3, 4});
    // The vertical plot rounds both ends and includes a downward bar at -4, so rounded tips are
    // drawn in both directions.
    vertical->setBarCornerRadius(6);   // both corners
    vertical->setBarBaseCornerRadius(2);
    vertical->setFill(ChartFill::fillWithColor(ChartColor::colorWithComponentRed(0.3, 0.5, 0.9, 1)));
    vertical->setBarWidth(D("0.6"));

    auto tipSource = std::make_shared<BarSource>();   // tip corners only
    tipSource->tips = {4, 2, 5};
    tipSource->locations = {6, 7, 8};
    auto tipOnly = std::make_shared<ChartBarPlot>();
    tipOnly->setBarCornerRadius(6);
    tipOnly->setFill(ChartFill::fillWithColor(ChartColor::colorWithComponentRed(0.3, 0.7, 0.3, 1)));
    tipOnly->setDataSource(tipSource);
    graph->addPlot(tipOnly);
    tipOnly->reloadData();

    auto horizontalSource = std::make_shared<BarSource>();   // base corners only
    horizontalSource->tips = {9, 6.5, 8};
    horizontalSource->locations = {9, 11.5, 14};
    auto horizontal = ChartBarPlot::tubularBarPlotWithColor(ChartColor::orangeColor(), true);
    // Horizontal bars grow from a base of 5 and round only their base corners.
    horizontal->setBaseValue(D("5"));
    horizontal->setBarCornerRadius(0);
    horizontal->setBarBaseCornerRadius(6);
    horizontal->setBarWidth(D("1.6"));
    horizontal->setDataSource(horizontalSource);
    graph->addPlot(horizontal);
    horizontal->reloadData();

    graph->layoutIfNeeded();
    // The whole graph is rendered to an image and compared with the stored reference.
    EXPECT_TRUE(matchesReferenceImage(ChartPlatformSpecificLayerExtensions::imageOfLayer(*graph)->CGImage(),
                                      "framework/barplot.png"));
}

}  // namespace
