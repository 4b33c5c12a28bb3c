/*
 * Tests a pie chart plot: slice widths normalized into its cache, fractions turned into angles
 * along a directed span, labels placed outside the rim, taps hit-tested through a graph, fills and
 * offsets taken from a data source and kept in step with edits, settings that survive archiving
 * and copying, and drawing checked against a reference image. SliceSource answers every
 * data-source query from public vectors that each test edits before reloading or inserting.
 * SliceTaps records which records the chart reports as selected. The fixture builds a
 * padding-free, axis-free graph so plot-area points are graph points, and `tap` converts polar
 * positions into graph coordinates.
 */
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/Source/ChartAxisSet.h"
#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartFillColor.h"
#include "framework/Source/ChartLegend.h"
#include "framework/Source/ChartLegendEntry.h"
#include "framework/Source/ChartMutableLineStyle.h"
#include "framework/Source/ChartMutableTextStyle.h"
#include "framework/Source/ChartPieChart.h"
#include "framework/Source/ChartPieChartDataSource.h"
#include "framework/Source/ChartPieChartDelegate.h"
#include "framework/Source/ChartPlotArea.h"
#include "framework/Source/ChartPlotAreaFrame.h"
#include "framework/Source/ChartPlotSpaceAnnotation.h"
#include "framework/Source/ChartXYGraph.h"
#include "platform/graphics/MainScreen.h"
#include "platform/graphics/UIImage.h"
#include "tests/framework/ChartDrawingSupport.h"
#include "tests/framework/ChartPlotSupport.h"
#include "tests/support/RaisesException.h"
#include "tests/support/ReferenceImage.h"

namespace {

using namespace chart_test;
constexpr double kPi = std::numbers::pi;

// Answers from its vectors, which must be at least as long as `widths` once set, since `at` throws
// on a short vector. An empty `offsets` or `fills` answers nothing, leaving the chart to its own
// defaults.
class SliceSource : public ChartPieChartDataSource {
public:
    std::vector<double> widths;
    std::vector<CGFloat> offsets;
    // Per-slice fills when set (a null colour answers nil: the default colour).
    std::vector<std::shared_ptr<ChartColor>> fills;
    uint64_t numberOfRecordsForPlot(ChartPlot*) override { return widths.size(); }
    // Every field is answered with the width, NaN included, so NaN slices reach the chart
    // unchanged.
    std::optional<double> doubleForPlot(ChartPlot*, uint64_t, uint64_t index) override { return widths.at(index); }
    std::optional<CGFloat> radialOffsetForPieChart(ChartPieChart*, uint64_t index) override
    {
        if (offsets.empty()) return std::nullopt;
        return offsets.at(index);
    }
    std::optional<std::shared_ptr<ChartFill>> sliceFillForPieChart(ChartPieChart*, uint64_t index) override
    {
        if (fills.empty()) return std::nullopt;
        const auto& color = fills.at(index);
        // Only a non-empty `fills` gets here, so a null colour yields an engaged optional holding
        // no fill, unlike the empty-vector case above.
        return color ? ChartFill::fillWithColor(color) : nullptr;
    }
    std::optional<std::optional<std::string>> legendTitleForPieChart(ChartPieChart*, uint64_t index) override
    {
        // The legend test below expects "slice 1" for record 1, which comes from this title.
        return "slice " + std::to_string(index);
    }
    bool answersLegendTitleForPieChart() const override { return true; }
};

// Reports every selection as handled, so `tap` returns true exactly when an index was recorded.
class SliceTaps : public ChartPieChartDelegate {
public:
    std::vector<uint64_t> seen;
    bool pieChartSliceWasSelectedAtRecordIndex(ChartPieChart*, uint64_t index) override
    {
        seen.push_back(index);
        return true;
    }
};

class ChartPieChartTest : public ChartStyleTest {
protected:
    // A scale of 1 makes the snapshot's pixels equal points for the reference-image comparison.
    // With no padding on the graph or its plot-area frame, the plot area fills the 240×120 graph,
    // so its centre is (120, 60), the default centre `tap` uses. Removing the axes leaves only the
    // pie charts to draw and to receive taps.
    void SetUp() override
    {
        ChartStyleTest::SetUp();
        MainScreen::setScale(1);
        graph = ChartGraph::create<ChartXYGraph>(CGRectMake(0, 0, 240, 120));
        // Both layers are cast to the common base so the braced list has one element type.
        for (ChartLayer* layer : {static_cast<ChartLayer*>(graph.get()), static_cast<ChartLayer*>(graph->plotAreaFrame().get())}) {
            layer->setPaddingLeft(0);
            layer->setPaddingTop(0);
            layer->setPaddingRight(0);
            layer->setPaddingBottom(0);
        }
        graph->axisSet()->setAxes({});
        graph->layoutIfNeeded();
    }

    // The source is kept in `sources` so tests can edit it after the chart is built. `anchor`
    // places the pie centre as a fraction of the plot area, e.g. (0.25, 0.5) puts it at (60, 60).
    std::shared_ptr<ChartPieChart> addChart(std::vector<double> widths, CGPoint anchor = CGPointMake(0.5, 0.5))
    {
        auto source = std::make_shared<SliceSource>();
        source->widths = std::move(widths);
        sources.push_back(source);
        auto chart = std::make_shared<ChartPieChart>(CGRectMake(0, 0, 200, 100));
        chart->setCenterAnchor(anchor);
        chart->setDataSource(source);
        graph->addPlot(chart);
        chart->reloadData();
        return chart;
    }

    // A tap at the polar point about the centre of the plot area, through the graph.
    bool tap(CGFloat distance, CGFloat angle, CGPoint center = CGPointMake(120, 60))
    {
        // For example, distance 30 at angle -π/4 gives (141.21, 38.79) in plot-area coordinates.
        const CGPoint inArea = CGPointMake(center.x + distance * std::cos(angle), center.y + distance * std::sin(angle));
        // The return value says whether any layer handled the press; no event object is needed by
        // these tests.
        return graph->pointingDeviceDownEvent(nullptr,
                                              graph->plotAreaFrame()->plotArea()->convertPointToLayer(inArea, graph.get()));
    }

    std::shared_ptr<ChartXYGraph> graph;
    std::vector<std::shared_ptr<SliceSource>> sources;
};

TEST_F(ChartPieChartTest, WidthsAreNormalizedInTheCachePrecision)
{
    struct Case {
        const char* name;
        std::vector<double> widths;
        ChartPlotCachePrecision precision;
        const char* normalized;
        const char* cumulative;
    };
    const Case cases[] = {
        {"1, 1, 2", {1, 1, 2}, ChartPlotCachePrecisionDouble, "0.25 0.25 0.5", "0.25 0.5 1"},
        {"a NaN width", {1, NAN, 3}, ChartPlotCachePrecisionDouble, "0.25 nan 0.75", "0.25 0.25 1"},
        {"decimals", {1, NAN, 3}, ChartPlotCachePrecisionDecimal, "0.25 nan 0.75", "0.25 0.25 1"},
        {"all decimal widths 0", {0, 0}, ChartPlotCachePrecisionDecimal, "nan nan", "nan nan"},
    };
    for (const Case& c : cases) {
        // These charts are not added to a graph; every case still expects a radius of 40 whatever
        // its data.
        auto chart = std::make_shared<ChartPieChart>(CGRectMake(0, 0, 200, 100));
        chart->setCachePrecision(c.precision);
        auto source = std::make_shared<SliceSource>();
        source->widths = c.widths;
        chart->setDataSource(source);
        chart->reloadData();
        EXPECT_EQ(c.normalized, cachedText(*chart, ChartPieChartFieldSliceWidthNormalized)) << "case " << c.name;
        EXPECT_EQ(c.cumulative, cachedText(*chart, ChartPieChartFieldSliceWidthSum)) << "case " << c.name;
        EXPECT_EQ(40, chart->pieRadius()) << "case " << c.name;
    }
}

// With widths 1, NaN, 3, the angle is start plus fraction times the directed span. Clockwise
// subtracts: π/2 − 2π·0.25 = 0. Clockwise from 0 to π/2 takes the long way, −1.5π.
// Counter-clockwise from π to 0 runs π + 0.5π = 1.5π. Equal ends mean a full turn, 1 + 0.5·2π. An
// unknown direction stays at the start angle.
TEST_F(ChartPieChartTest, AnglesFollowTheDirectedSpan)
{
    auto chart = addChart({1, NAN, 3});
    struct Case {
        const char* name;
        ChartPieDirection direction;
        double start, end, fraction, angle;
    };
    const Case cases[] = {
        {"full turn clockwise from pi/2", ChartPieDirectionClockwise, kPi / 2, NAN, 0.25, 0},
        {"clockwise pi/2 to 0 covers a quarter", ChartPieDirectionClockwise, kPi / 2, 0, 1, 0},
        {"clockwise 0 to pi/2 covers three quarters", ChartPieDirectionClockwise, 0, kPi / 2, 1, -1.5 * kPi},
        {"counter-clockwise 0 to pi", ChartPieDirectionCounterClockwise, 0, kPi, 0.5, kPi / 2},
        {"counter-clockwise pi to 0 goes on through -y", ChartPieDirectionCounterClockwise, kPi, 0, 0.5, 1.5 * kPi},
        {"equal ends: a full turn", ChartPieDirectionCounterClockwise, 1, 1, 0.5, 1 + kPi},
        {"unknown direction", ChartPieDirection(7), 1, 2, 0.5, 1},
    };
    for (const Case& c : cases) {
        chart->setSliceDirection(c.direction);
        chart->setStartAngle(c.start);
        chart->setEndAngle(c.end);
        EXPECT_NEAR(c.angle, chart->radiansForPieSliceValue(c.fraction), 1e-12) << "case " << c.name;
    }
    chart->setSliceDirection(ChartPieDirectionClockwise);
    chart->setStartAngle(kPi / 2);
    chart->setEndAngle(NAN);
    // Slice 2 spans cumulative 0.25 to 1, median 0.625, so π/2 − 2π·0.625 = −0.75π.
    EXPECT_NEAR(-0.75 * kPi, chart->medianAngleForPieSliceIndex(2), 1e-12) << "the third slice starts where the first ended";
    EXPECT_TRUE(std::isnan(chart->medianAngleForPieSliceIndex(1)));
    // Angle π equals −π, which is fraction 0.75 clockwise from π/2 and lies within slice 2's
    // 0.25–1.
    EXPECT_EQ(2u, chart->pieSliceIndexAtAngle(kPi));
    // Index 3 equals the record count and is rejected by an assertion, not answered with NaN.
    EXPECT_TRUE(raisesException([&] { (void)chart->medianAngleForPieSliceIndex(3); }, NSInternalInconsistencyException,
                                "Invalid parameter not satisfying: idx < sampleCount"));
    EXPECT_EQ("0.25 nan 0.75", cachedText(*chart, ChartPieChartFieldSliceWidthNormalized)) << "the chart keeps its data";

    // Default colour 13 has components above 1, and the test expects them unchanged.
    EXPECT_TRUE(nearColor(ChartPieChart::defaultPieSliceColorForIndex(13)->cgColor(), ChartRGBAColor{1.1, 1.1, 0.1, 1.0}))
        << "default colour 13, not clamped";
}

TEST_F(ChartPieChartTest, LabelsSitBeyondTheRimAndTurnWithTheirSlices)
{
    auto chart = addChart({1, 1, 2});
    // Labels are built only once a text style is set, so `relabel` must follow it.
    chart->setLabelTextStyle(std::make_shared<ChartTextStyle>());
    chart->relabel();
    ASSERT_TRUE(chart->labelAnnotations() && chart->labelAnnotations()->size() == 3);
    struct Case {
        const char* name;
        bool relative;
        CGFloat rotation;
        uint64_t index;
        CGPoint displacement;
        CGFloat labelRotation;
    };
    // The labels sit at radius 40 plus the default label offset of 10, i.e. 50; along π/4 each
    // component is 50/√2 ≈ 35.36.
    const double r = 50 / std::sqrt(2.0);
    // Slice 2's median is −π, so the label sits at (−50, 0), and its radial rotation of −π is
    // turned back to 0 to stay upright. Slice 1's median is −π/4, and adding its own π/2 rotation
    // gives π/4.
    const Case cases[] = {
        {"first slice, upright", false, 0, 0, CGPointMake(r, r), 0},
        {"first slice along its radius", true, 0, 0, CGPointMake(r, r), kPi / 4},
        {"the big slice turns back past a quarter", true, 0, 2, CGPointMake(-50, 0), 0},
        {"with a rotation of its own", true, kPi / 2, 1, CGPointMake(r, -r), kPi / 4},
    };
    for (const Case& c : cases) {
        chart->setLabelRotationRelativeToRadius(c.relative);
        chart->setLabelRotation(c.rotation);
        chart->repositionAllLabelAnnotations();
        const auto& annotation = (*chart->labelAnnotations())[c.index];
        EXPECT_NEAR(c.displacement.x, annotation->displacement().x, 1e-9) << "case " << c.name;
        EXPECT_NEAR(c.displacement.y, annotation->displacement().y, 1e-9) << "case " << c.name;
        if (c.relative) {
            // Rotation is compared only in radius-relative mode; the upright case checks position
            // alone.
            EXPECT_NEAR(c.labelRotation, annotation->rotation(), 1e-9) << "case " << c.name;
        }
    }
}

// With inner radius 20 and radius 40, both rims count as hits, while 10 and 41 miss. Angles π/4,
// −π/4 and π fall at fractions 0.125, 0.375 and 0.75, one in each slice of the 0.25/0.5/1
// cumulative split.
TEST_F(ChartPieChartTest, TapsThroughTheGraphHitTheRingUnderThem)
{
    auto chart = addChart({1, 1, 2});
    chart->setPieInnerRadius(20);
    SliceTaps taps;
    chart->setDelegate(&taps);
    struct Case {
        const char* name;
        CGFloat distance, angle;
        std::vector<uint64_t> seen;
    };
    const Case cases[] = {
        {"inside the hole", 10, kPi / 4, {}},   {"on the inner rim", 20, kPi / 4, {0}},
        {"in the ring", 30, -kPi / 4, {1}},     {"on the outer rim", 40, kPi, {2}},
        {"outside", 41, kPi, {}},
    };
    for (const Case& c : cases) {
        taps.seen.clear();
        EXPECT_EQ(!c.seen.empty(), tap(c.distance, c.angle)) << "case " << c.name;
        EXPECT_EQ(c.seen, taps.seen) << "case " << c.name;
    }

    // Counter-clockwise over the half on the +y side: the other half holds nothing.
    chart->setSliceDirection(ChartPieDirectionCounterClockwise);
    chart->setStartAngle(0);
    chart->setEndAngle(kPi);
    taps.seen.clear();
    EXPECT_FALSE(tap(30, -kPi / 2));
    EXPECT_TRUE(tap(30, kPi / 2 + 0.1));
    EXPECT_EQ(std::vector<uint64_t>{2}, taps.seen);

    // Clockwise from pi/2 to 0 is the quarter between them, not the other three.
    chart->setSliceDirection(ChartPieDirectionClockwise);
    chart->setStartAngle(kPi / 2);
    chart->setEndAngle(0);
    taps.seen.clear();
    EXPECT_FALSE(tap(30, -kPi / 4));
    EXPECT_FALSE(tap(30, kPi));
    EXPECT_TRUE(tap(30, kPi / 16));
    EXPECT_EQ(std::vector<uint64_t>{2}, taps.seen) << "the last half of the quarter";

    // An exploded slice is hit where it was moved to; its old place holds nothing.
    chart->setEndAngle(NAN);
    chart->setPieInnerRadius(0);
    sources.back()->offsets = {10, 0, 0};
    // Offsets are read only when data is loaded, so the edit needs a reload.
    chart->reloadData();
    taps.seen.clear();
    EXPECT_TRUE(tap(45, kPi / 4)) << "beyond the rim, within the moved slice";
    EXPECT_FALSE(tap(5, kPi / 4)) << "behind the moved slice";
    EXPECT_EQ(std::vector<uint64_t>{0}, taps.seen);
    // `taps` is a local, so the chart's delegate is cleared before it goes out of scope.
    chart->setDelegate(nullptr);
}

TEST_F(ChartPieChartTest, SlicesTakeFillsAndOffsetsFromTheSourceAndFollowEdits)
{
    // The chart starts empty; the source is filled and reloaded afterwards, so the legend below
    // sees three entries.
    auto chart = addChart({});
    SliceSource& source = *sources.back();
    source.widths = {1, 1, 2};
    source.offsets = {0, 5, 0};
    source.fills = {ChartColor::blueColor(), nullptr, ChartColor::blueColor()};
    chart->reloadData();
    auto legend = ChartLegend::legendWithPlots({chart});
    ASSERT_EQ(3u, legend->legendEntries().size());

    // Answers null when the slice has no fill or a fill that is not a plain colour.
    auto colorOf = [&](uint64_t index) -> std::shared_ptr<ChartColor> {
        auto fill = std::dynamic_pointer_cast<ChartFillColor>(chart->sliceFillForIndex(index));
        return fill ? fill->fillColor() : nullptr;
    };
    ASSERT_NE(nullptr, colorOf(1));
    EXPECT_TRUE(nearColor(colorOf(1)->cgColor(), ChartRGBAColor{0, 1, 0, 1})) << "nil: the default colour of slice 1";
    EXPECT_TRUE(nearColor(colorOf(2)->cgColor(), ChartRGBAColor{0, 0, 1, 1}));
    EXPECT_EQ((std::vector<CGFloat>{0, 5, 0}), chart->sliceRadialOffsets());

    // A record inserted before the offset one: offsets, widths and the legend move with it.
    source.widths = {1, 4, 1, 2};
    source.offsets = {0, 0, 5, 0};
    source.fills = {ChartColor::blueColor(), ChartColor::redColor(), nullptr, ChartColor::blueColor()};
    // Only record 1 is re-read, and the cached offsets shift to make room. The new widths sum to
    // 8, giving 0.125 0.5 0.125 0.25.
    chart->insertDataAtIndex(1, 1);
    EXPECT_EQ((std::vector<CGFloat>{0, 0, 5, 0}), chart->sliceRadialOffsets());
    EXPECT_EQ("0.125 0.5 0.125 0.25", cachedText(*chart, ChartPieChartFieldSliceWidthNormalized));
    EXPECT_EQ(4u, legend->legendEntries().size());

    source.widths = {1, 2};
    // Removing records 1 and 2 drops them from the cache without re-reading the others; offsets 0
    // 0 5 0 become 0 0, and widths 1 and 2 give 1/3 and 2/3.
    chart->deleteDataInIndexRange(NSRange{1, 2});
    EXPECT_EQ((std::vector<CGFloat>{0, 0}), chart->sliceRadialOffsets());
    EXPECT_EQ("0.333333 0.666667", cachedText(*chart, ChartPieChartFieldSliceWidthNormalized));
    EXPECT_EQ("0.333333 1", cachedText(*chart, ChartPieChartFieldSliceWidthSum));
    EXPECT_EQ(2u, legend->legendEntries().size());

    // Widths given directly are normalized too; an entry that is no fill leaves its slice unfilled.
    chart->setSliceWidths(ChartNumericData::NumberArray{NSNumber::numberWithDouble(3), NSNumber::numberWithDouble(1)});
    EXPECT_EQ("0.75 0.25", cachedText(*chart, ChartPieChartFieldSliceWidthNormalized));
    // The line style is not a fill, so slice 0 gets none, while the nil entry for slice 1 falls
    // back to its default colour.
    chart->setSliceFills({ChartMutableLineStyle::lineStyle(), ChartPlot::nilData()});
    EXPECT_EQ(nullptr, chart->sliceFillForIndex(0));
    EXPECT_NE(nullptr, colorOf(1));

    // The pie reports no data range on either coordinate.
    EXPECT_EQ(nullptr, chart->plotRangeForCoordinate(ChartCoordinateX));
    EXPECT_EQ(nullptr, chart->plotRangeForCoordinate(ChartCoordinateY));
}

TEST_F(ChartPieChartTest, ArchivesAndCopiesItsSettings)
{
    auto chart = std::make_shared<ChartPieChart>(CGRectMake(0, 0, 50, 50));
    // Negative radii are stored as their absolute values, as the check below confirms.
    chart->setPieRadius(-30);
    chart->setPieInnerRadius(-12);
    chart->setStartAngle(0.5);
    chart->setEndAngle(2.5);
    chart->setSliceDirection(ChartPieDirectionCounterClockwise);
    chart->setCenterAnchor(CGPointMake(0.25, 0.75));
    auto border = ChartMutableLineStyle::lineStyle();
    border->setLineWidth(3);
    chart->setBorderLineStyle(border);
    chart->setOverlayFill(ChartFill::fillWithColor(ChartColor::redColor()));
    chart->setLabelRotationRelativeToRadius(true);
    EXPECT_EQ(30, chart->pieRadius()) << "radii are stored as absolute values";

    auto decoded = archivedAndDecoded<ChartPieChart>(chart);
    ASSERT_NE(nullptr, decoded);
    // The layer-copy constructor must carry the same settings as archiving, so both are checked in
    // one loop.
    const ChartPieChart copy(*chart, CALayer::InitWithLayer{});
    for (const ChartPieChart* c : std::vector<const ChartPieChart*>{decoded.get(), &copy}) {
        EXPECT_EQ(30, c->pieRadius());
        EXPECT_EQ(12, c->pieInnerRadius());
        EXPECT_EQ(0.5, c->startAngle());
        EXPECT_EQ(2.5, c->endAngle());
        EXPECT_EQ(ChartPieDirectionCounterClockwise, c->sliceDirection());
        EXPECT_EQ(CGPointMake(0.25, 0.75), c->centerAnchor());
        ASSERT_NE(nullptr, c->borderLineStyle());
        EXPECT_EQ(3, c->borderLineStyle()->lineWidth());
        EXPECT_NE(nullptr, c->overlayFill());
        EXPECT_TRUE(c->labelRotationRelativeToRadius());
        // The label offset was never set, so its default of 10 must survive both paths.
        EXPECT_EQ(10, c->labelOffset());
    }
    // Anchor and label-offset changes ask for a redraw; a direction change does not.
    EXPECT_TRUE(ChartPieChart::needsDisplayForKey("centerAnchor"));
    EXPECT_TRUE(ChartPieChart::needsDisplayForKey("labelOffset"));
    EXPECT_FALSE(ChartPieChart::needsDisplayForKey("sliceDirection"));
}

TEST_F(ChartPieChartTest, DrawsARingAnExplodedSliceUnderTheOverlayAndLabels)
{
    // Two charts share the plot area, centred at a quarter and three quarters of its width.
    auto ring = addChart({2, 1, 3, 2}, CGPointMake(0.25, 0.5));
    ring->setPieInnerRadius(18);
    ring->setPieRadius(38);
    auto border = ChartMutableLineStyle::lineStyle();
    border->setLineColor(ChartColor::whiteColor());
    ring->setBorderLineStyle(border);
    ring->setOverlayFill(ChartFill::fillWithGradient(ChartGradient::gradientWithBeginningColor(
        *ChartColor::colorWithComponentRed(1, 1, 1, 0.4), *ChartColor::colorWithComponentRed(0, 0, 0, 0.3))));

    auto pie = addChart({1, NAN, 2, 1}, CGPointMake(0.75, 0.5));   // the NaN slice is left out
    // These offsets are set after `addChart` already loaded, so `pie->reloadData()` below is what
    // applies them.
    sources.back()->offsets = {8, 0, 0, 0};
    pie->setPieRadius(36);
    pie->setOverlayFill(ChartFill::fillWithGradient(ChartGradient::gradientWithBeginningColor(
        *ChartColor::colorWithComponentRed(1, 1, 1, 0.5), *ChartColor::colorWithComponentRed(0, 0, 0, 0.5))));
    auto small = ChartMutableTextStyle::textStyle();
    small->setFontSize(9);
    pie->setLabelOffset(4);
    pie->setLabelTextStyle(small);
    pie->reloadData();
    // Layout runs before the snapshot so labels and layers are in place when the image is taken.
    graph->layoutIfNeeded();
    EXPECT_TRUE(matchesReferenceImage(ChartPlatformSpecificLayerExtensions::imageOfLayer(*graph)->CGImage(),
                                      "framework/piechart.png"));

    // One legend entry per slice, the NaN one included.
    auto legend = ChartLegend::legendWithPlots({pie});
    // The legend counts records, not drawn slices, so the NaN slice still has an entry.
    ASSERT_EQ(4u, legend->legendEntries().size());
    EXPECT_EQ("slice 1", legend->legendEntries()[1]->title());
}

}  // namespace
