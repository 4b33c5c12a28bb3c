/*
 * Tests the XY axis together with the XY graph, plot space and axis set it lives in: a new graph's
 * plot space and axes, mapping between plot values and plot-area points, where an axis lies given
 * its orthogonal coordinate or constraints, ticks, axis lines, alternating and limit bands, grid
 * lines, the default title location, a change of coordinate, the description, the border and
 * archiving. Drawing tests style one part in red on an otherwise bare graph, render it into a
 * white bitmap and sample pixels at plot-area points. A test changes ranges or styles first and
 * renders afterwards, because the rendering lays the graph out again.
 */
#include "framework/Source/ChartXYAxis.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/Source/ChartColor.h"
#include "framework/Source/ChartConstraints.h"
#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartLimitBand.h"
#include "framework/Source/ChartMutableLineStyle.h"
#include "framework/Source/ChartPlotArea.h"
#include "framework/Source/ChartPlotAreaFrame.h"
#include "framework/Source/ChartPlotRange.h"
#include "framework/Source/ChartXYAxisSet.h"
#include "framework/Source/ChartXYGraph.h"
#include "framework/Source/ChartXYPlotSpace.h"
#include "platform/foundation/NSLog.h"
#include "tests/framework/ChartDrawingSupport.h"
#include "tests/framework/ChartPlotRangeSupport.h"
#include "tests/support/RaisesException.h"

namespace {

using namespace chart_test;

// A line style of the given width in an opaque colour; the tests mostly pass red (1, 0, 0).
std::shared_ptr<ChartMutableLineStyle> axisLine(CGFloat width, CGFloat r, CGFloat g, CGFloat b)
{
    auto style = ChartMutableLineStyle::lineStyle();
    style->setLineWidth(width);
    style->setLineColor(ChartColor::colorWithComponentRed(r, g, b, 1));
    return style;
}

// A fill of one opaque colour.
std::shared_ptr<ChartFill> fillOf(CGFloat r, CGFloat g, CGFloat b)
{
    return ChartFill::fillWithColor(ChartColor::colorWithComponentRed(r, g, b, 1));
}

// A graph whose plot area is 200 x 100 points at (10, 10) of a white 220 x 120 graph, showing x and y
// from 0 to 10, with bare axes (no lines, no labels) to be styled by each test.
class ChartXYAxisTest : public ChartStyleTest {
protected:
    void SetUp() override
    {
        ChartStyleTest::SetUp();
        graph = ChartGraph::create<ChartXYGraph>(CGRectMake(0, 0, 220, 120));
        graph->setFill(ChartFill::fillWithColor(ChartColor::whiteColor()));
        // Calls each padding setter through a member pointer so all four sides get 10 points,
        // which leaves the plot area 200 x 100.
        for (auto setPadding : {&ChartLayer::setPaddingLeft, &ChartLayer::setPaddingTop, &ChartLayer::setPaddingRight,
                                &ChartLayer::setPaddingBottom})
            ((*graph).*setPadding)(10);
        space = std::static_pointer_cast<ChartXYPlotSpace>(graph->defaultPlotSpace());
        space->setXRange(R("0", "10"));
        space->setYRange(R("0", "10"));
        auto axisSet = std::static_pointer_cast<ChartXYAxisSet>(graph->axisSet());
        x = axisSet->xAxis();
        y = axisSet->yAxis();
        // With the provided-locations policy only the tick locations a test sets appear. Clearing
        // the formatter, axis line and tick styles leaves nothing drawn until a test sets it.
        for (const auto& axis : {x, y}) {
            axis->setLabelingPolicy(ChartAxisLabelingPolicyLocationsProvided);
            axis->setLabelFormatter(nullptr);
            axis->setAxisLineStyle(nullptr);
            axis->setMajorTickLineStyle(nullptr);
            axis->setMinorTickLineStyle(nullptr);
        }
        // Lays the graph out at once, so tests that map points without rendering see the plot area
        // at its final size.
        graph->layoutIfNeeded();
    }

    // The graph drawn into a white bitmap (y up, as the chart's coordinates).
    CGContextRef render(CGFloat scale = 1.0)
    {
        CGContextRef context = whiteBitmap(220, 120, scale);
        graph->layoutAndRenderInContext(context);
        return context;
    }
    // A pixel of the rendered graph at a point of the plot area.
    static CGPixel at(const CGContextRef& context, CGFloat px, CGFloat py, CGFloat scale = 1.0)
    {
        // Adds the 10-point padding to reach the plot area, then multiplies by the scale to reach
        // device pixels.
        return pixelAt(context, (10 + px) * scale, (10 + py) * scale);
    }

    std::shared_ptr<ChartXYGraph> graph;
    std::shared_ptr<ChartXYPlotSpace> space;
    std::shared_ptr<ChartXYAxis> x;
    std::shared_ptr<ChartXYAxis> y;
};

// Expected colours of the unpainted background and of the parts the tests style red.
const CGPixel kWhitePixel = pixelOf(1, 1, 1);
const CGPixel kRedPixel = pixelOf(1, 0, 0);

TEST_F(ChartXYAxisTest, AnXYGraphStartsWithOnePlotSpaceAndTwoAxesOnIt)
{
    auto fresh = ChartGraph::create<ChartXYGraph>(CGRectMake(0, 0, 100, 100));
    // A new graph has one linear plot space whose x range has length 1, with both axes on it and
    // their ticks pointing negative; a bare axis points none.
    ASSERT_EQ(fresh->allPlotSpaces().size(), 1u);
    auto plotSpace = std::dynamic_pointer_cast<ChartXYPlotSpace>(fresh->defaultPlotSpace());
    ASSERT_TRUE(plotSpace);
    EXPECT_EQ(plotSpace->xScaleType(), ChartScaleTypeLinear);
    EXPECT_EQ(S(plotSpace->xRange()->length()), "1");
    auto axisSet = std::dynamic_pointer_cast<ChartXYAxisSet>(fresh->axisSet());
    ASSERT_TRUE(axisSet && axisSet->xAxis() && axisSet->yAxis());
    EXPECT_EQ(axisSet->axes().size(), 2u);
    EXPECT_EQ(axisSet->xAxis()->plotSpace(), plotSpace);
    EXPECT_EQ(axisSet->yAxis()->plotSpace(), plotSpace);
    EXPECT_EQ(axisSet->xAxis()->coordinate(), ChartCoordinateX);
    EXPECT_EQ(axisSet->yAxis()->coordinate(), ChartCoordinateY);
    EXPECT_EQ(axisSet->xAxis()->tickDirection(), ChartSignNegative);
    EXPECT_EQ(axisSet->yAxis()->tickDirection(), ChartSignNegative);
    EXPECT_EQ(ChartXYAxis().tickDirection(), ChartSignNone);

    // The scale types given at creation reach the default plot space and every later one.
    auto logarithmic = ChartGraph::create<ChartXYGraph>(CGRectMake(0, 0, 100, 100), ChartScaleTypeLinear, ChartScaleTypeLog);
    EXPECT_EQ(logarithmic->defaultPlotSpace()->scaleTypeForCoordinate(ChartCoordinateY), ChartScaleTypeLog);
    EXPECT_EQ(logarithmic->newPlotSpace()->scaleTypeForCoordinate(ChartCoordinateY), ChartScaleTypeLog);
    EXPECT_EQ(logarithmic->newPlotSpace()->scaleTypeForCoordinate(ChartCoordinateX), ChartScaleTypeLinear);
}

TEST_F(ChartXYAxisTest, ThePlotSpaceMapsOntoThePlotArea)
{
    NSDecimal decimals[2] = {D("2.5"), D("5")};
    // With 0 to 10 on 200 x 100 points, x 2.5 maps to 2.5 / 10 * 200 = 50 and y 5 to 5 / 10 * 100
    // = 50.
    EXPECT_EQ(space->plotAreaViewPointForPlotPoint(decimals, 2), CGPointMake(50, 50));
    double doubles[2] = {10, 2.5};
    EXPECT_EQ(space->plotAreaViewPointForDoublePrecisionPlotPoint(doubles), CGPointMake(200, 25));
    // The inverse: view (50, 25) gives back 2.5 and 2.5, and (100, 100) gives 5 and 10.
    space->plotPoint(decimals, CGPointMake(50, 25));
    EXPECT_EQ(S(decimals[0]), "2.5");
    EXPECT_EQ(S(decimals[1]), "2.5");
    space->doublePrecisionPlotPoint(doubles, 2, CGPointMake(100, 100));
    EXPECT_EQ(doubles[0], 5.0);
    EXPECT_EQ(doubles[1], 10.0);
    EXPECT_EQ(space->viewCoordinateForRange(R("2", "6").get(), ChartCoordinateX, true), 160.0);
    EXPECT_EQ(space->viewCoordinateForRange(R("2", "6").get(), ChartCoordinateY, false), 20.0);

    // An unsupported scale type fails when its coordinate is converted (x first).
    space->setYScaleType(ChartScaleType(5));
    EXPECT_TRUE(raisesException([&] { (void)space->plotAreaViewPointForPlotPoint(decimals, 2); }, "ChartException",
                                "Scale type not supported in ChartXYPlotSpace"));
    space->setXScaleType(ChartScaleType(-1));
    EXPECT_TRUE(raisesException([&] { space->doublePrecisionPlotPoint(doubles, 2, CGPointZero); }, "ChartException",
                                "Scale type not supported in ChartXYPlotSpace"));
}

// One axis placement case: which axis, its orthogonal coordinate, its constraints, the x range to
// set, and the expected view point of the value 5.
struct ViewPointCase {
    const char* name;
    bool yAxis;
    const char* orthogonal;
    std::shared_ptr<ChartConstraints> constraints;
    std::shared_ptr<ChartPlotRange> xRange;
    CGPoint expected;   // of the value 5
};

TEST_F(ChartXYAxisTest, TheAxisLiesAtItsOrthogonalCoordinateOrWhereItsConstraintsHoldIt)
{
    // A lower or upper offset holds the y axis at the left edge 0 or the right edge 200 even when
    // 0 lies outside the x range. A relative offset of 0.25 puts it at 50 whatever the orthogonal
    // coordinate or the range's direction. An upper offset of 10 puts the x axis at 100 - 10 = 90.
    const ViewPointCase cases[] = {
        {"x axis at 0", false, "0", nullptr, R("0", "10"), {100, 0}},
        {"x axis at 5", false, "5", nullptr, R("0", "10"), {100, 50}},
        {"y axis at 0", true, "0", nullptr, R("0", "10"), {0, 50}},
        {"y axis at 0 after the x range moved", true, "0", nullptr, R("3", "10"), {-60, 50}},
        {"y axis held at the left edge", true, "0", ChartConstraints::constraintWithLowerOffset(0), R("3", "10"), {0, 50}},
        {"y axis held at the right edge", true, "0", ChartConstraints::constraintWithUpperOffset(0), R("3", "10"), {200, 50}},
        {"y axis a quarter in", true, "7", ChartConstraints::constraintWithRelativeOffset(0.25), R("0", "10"), {50, 50}},
        {"a quarter in on a reversed x range", true, "7", ChartConstraints::constraintWithRelativeOffset(0.25),
         R("10", "-10"), {50, 50}},
        {"x axis held at the top", false, "0", ChartConstraints::constraintWithUpperOffset(10), R("0", "10"), {100, 90}},
    };
    // Each case ends by clearing the constraints and moving the axis back to 0, so the next case
    // starts from the fixture's placement. The x range is not restored, so each case sets its own.
    for (const ViewPointCase& c : cases) {
        auto axis = c.yAxis ? y : x;
        space->setXRange(c.xRange);
        axis->setOrthogonalCoordinateDecimal(D(c.orthogonal));
        axis->setAxisConstraints(c.constraints);
        EXPECT_EQ(axis->viewPointForCoordinateDecimalNumber(D("5")), c.expected) << "case " << c.name;
        axis->setAxisConstraints(nullptr);
        axis->setOrthogonalCoordinateDecimal(D("0"));
    }
}

// Whether red is expected 5 points below and 5 points above the x axis line.
struct TickCase {
    const char* name;
    ChartSign direction;
    bool below, above;
};

TEST_F(ChartXYAxisTest, TicksPointByTheirDirection)
{
    const TickCase cases[] = {
        {"positive", ChartSignPositive, false, true},
        {"none", ChartSignNone, true, true},
        {"negative", ChartSignNegative, true, false},
    };
    x->setOrthogonalCoordinateDecimal(D("5"));   // the x axis across the middle, at y 50
    x->setMajorTickLocations({D("5")});
    x->setMajorTickLineStyle(axisLine(2, 1, 0, 0));
    x->setMajorTickLength(20);
    for (const TickCase& c : cases) {
        x->setTickDirection(c.direction);
        CGContextRef context = render();
        EXPECT_TRUE(nearPixel(at(context, 100, 45), c.below ? kRedPixel : kWhitePixel)) << "case " << c.name;
        EXPECT_TRUE(nearPixel(at(context, 100, 55), c.above ? kRedPixel : kWhitePixel)) << "case " << c.name;
        // Sampled 25 points from the axis, past the 20-point tick length, so no direction may
        // reach it.
        EXPECT_TRUE(nearPixel(at(context, 100, 25), kWhitePixel)) << "case " << c.name;   // no longer than 20
    }
    // With a range the locations come from (policy: provided), a tick outside the plot range is not drawn.
    x->setTickDirection(ChartSignPositive);
    x->setMajorTickLocations({D("7")});
    space->setXRange(R("2", "10"));   // 7 in the middle
    EXPECT_TRUE(nearPixel(at(render(), 100, 55), kRedPixel));
    space->setXRange(R("0", "5"));
    // 7 is not in this range, so no tick may appear at 140 either.
    EXPECT_TRUE(nearPixel(at(render(), 140, 55), kWhitePixel));
}

TEST_F(ChartXYAxisTest, TheAxisLineRunsOverTheVisibleAxisRange)
{
    x->setOrthogonalCoordinateDecimal(D("5"));
    // A 3-point red line across the middle at y 50; with no visible range it crosses the plot
    // area.
    x->setAxisLineStyle(axisLine(3, 1, 0, 0));
    EXPECT_TRUE(nearPixel(at(render(), 100, 50), kRedPixel));
    // With a visible range the line covers only that span: red at 60, white at 30 and at 100.
    x->setVisibleAxisRange(R("2", "2"));
    CGContextRef context = render();
    EXPECT_TRUE(nearPixel(at(context, 60, 50), kRedPixel));
    EXPECT_TRUE(nearPixel(at(context, 30, 50), kWhitePixel));
    EXPECT_TRUE(nearPixel(at(context, 100, 50), kWhitePixel));
}

TEST_F(ChartXYAxisTest, WholeWidthLinesLieOnPixelCornersAtTwoPixelsAPoint)
{
    y->setOrthogonalCoordinateDecimal(D("5"));   // the y axis at x 100
    y->setAxisLineStyle(axisLine(1, 1, 0, 0));
    y->setContentsScale(2);
    // At scale 2 the y axis at plot x 100 lies at device x (10 + 100) * 2 = 220, a pixel corner,
    // and plot y 50 lies at device y 120.
    CGContextRef context = render(2);
    // A one-point line on a pixel corner covers two whole device pixels, crisp.
    EXPECT_TRUE(nearPixel(devicePixel(context, 219, 120), kRedPixel, 8));
    EXPECT_TRUE(nearPixel(devicePixel(context, 220, 120), kRedPixel, 8));
    EXPECT_TRUE(nearPixel(devicePixel(context, 218, 120), kWhitePixel, 8));
    EXPECT_TRUE(nearPixel(devicePixel(context, 221, 120), kWhitePixel, 8));
}

// One band case: the fills, which the axis cycles through, and the colour expected in each of the
// five two-unit bands.
struct BandCase {
    const char* name;
    std::vector<std::shared_ptr<NSCoding>> fills;
    std::vector<bool> painted;   // the bands 0-2, 2-4, 4-6, 6-8, 8-10
    std::vector<CGPixel> colors;
};

TEST_F(ChartXYAxisTest, AlternatingBandsRunBetweenTheMajorTicks)
{
    const CGPixel blue = pixelOf(0, 0, 1);
    const BandCase cases[] = {
        {"two fills", {fillOf(1, 0, 0), fillOf(0, 0, 1)}, {}, {kRedPixel, blue, kRedPixel, blue, kRedPixel}},
        {"a null fill leaves its bands empty", {fillOf(1, 0, 0), nullptr}, {}, {kRedPixel, kWhitePixel, kRedPixel, kWhitePixel, kRedPixel}},
    };
    // A tick on the range's start opens no empty band; the closing band takes the next fill.
    y->setMajorTickLocations({D("0"), D("2"), D("4"), D("6"), D("8")});
    for (const BandCase& c : cases) {
        y->setAlternatingBandFills(c.fills);
        CGContextRef context = render();
        // y 10, 30, ..., 90 are the midpoints of the bands 0 to 2 through 8 to 10, at 20 points
        // per band.
        for (size_t band = 0; band < 5; ++band)
            EXPECT_TRUE(nearPixel(at(context, 100, 10 + 20 * CGFloat(band)), c.colors[band]))
                << "case " << c.name << ", band " << band;
    }
    // A reversed range sorts the ticks from its location downwards.
    space->setYRange(R("10", "-10"));
    y->setAlternatingBandFills(cases[0].fills);
    CGContextRef context = render();
    EXPECT_TRUE(nearPixel(at(context, 100, 90), kRedPixel));   // 10 to 8
    EXPECT_TRUE(nearPixel(at(context, 100, 70), blue));   // 8 to 6
}

TEST_F(ChartXYAxisTest, LimitBandsAreCutToThePlotRange)
{
    // The second band has no fill and must draw nothing.
    x->addBackgroundLimitBand(ChartLimitBand::limitBandWithRange(R("8", "5"), fillOf(1, 0, 0)));
    x->addBackgroundLimitBand(ChartLimitBand::limitBandWithRange(R("1", "1"), nullptr));
    space->setXRange(R("0", "10"));
    CGContextRef context = render();
    EXPECT_TRUE(nearPixel(at(context, 190, 50), kRedPixel));
    EXPECT_TRUE(nearPixel(at(context, 150, 50), kWhitePixel));
    EXPECT_TRUE(nearPixel(at(context, 30, 50), kWhitePixel));   // no fill: nothing
    // 215 lies in the right padding, past the plot area's right edge at 210, so the band must stop
    // there.
    EXPECT_TRUE(nearPixel(pixelAt(context, 215, 60), kWhitePixel));   // not beyond the plot area
}

TEST_F(ChartXYAxisTest, GridLinesCrossThePlotAreaWithinTheirRange)
{
    // A red grid line at 5. The tick at 11 lies outside the x range and draws nothing.
    x->setMajorTickLocations({D("5"), D("11")});
    x->setMajorGridLineStyle(axisLine(2, 1, 0, 0));
    x->setGridLinesRange(R("0", "5"));
    CGContextRef context = render();
    // Red inside the grid lines' range, white past it.
    EXPECT_TRUE(nearPixel(at(context, 100, 25), kRedPixel));
    EXPECT_TRUE(nearPixel(at(context, 100, 75), kWhitePixel));   // beyond the grid lines' range
}

struct TitleCase {
    const char* name;
    std::shared_ptr<ChartPlotRange> range;
    ChartScaleType scale;
    const char* location;
};

TEST_F(ChartXYAxisTest, TheDefaultTitleSitsInTheMiddleOfTheRange)
{
    // On a log scale the title goes to the geometric middle of 1 to 99, which is 10; when the
    // range starts at 0 it falls back to the plain middle, 50.
    const TitleCase cases[] = {
        {"linear", R("2", "6"), ChartScaleTypeLinear, "5"},
        {"reversed", R("10", "-4"), ChartScaleTypeLinear, "8"},
        {"logarithmic: the geometric middle", R("1", "99"), ChartScaleTypeLog, "10"},
        {"logarithmic from 0: the plain middle", R("0", "100"), ChartScaleTypeLog, "50"},
    };
    for (const TitleCase& c : cases) {
        space->setXRange(c.range);
        space->setXScaleType(c.scale);
        EXPECT_EQ(S(x->defaultTitleLocation()), c.location) << "case " << c.name;
    }
    // With no plot space the title location is 0.
    x->setPlotSpace(nullptr);
    EXPECT_EQ(S(x->defaultTitleLocation()), "0");
}

struct AlignmentCase {
    const char* name;
    ChartCoordinate to;
    ChartAlignment before, after;
};

TEST_F(ChartXYAxisTest, ANewCoordinateKeepsOnlyLabelAlignmentsThatSuitIt)
{
    const AlignmentCase cases[] = {
        {"to y, center", ChartCoordinateY, ChartAlignmentCenter, ChartAlignmentMiddle},
        {"to y, bottom stays", ChartCoordinateY, ChartAlignmentBottom, ChartAlignmentBottom},
        {"to x, top", ChartCoordinateX, ChartAlignmentTop, ChartAlignmentCenter},
        {"to x, right stays", ChartCoordinateX, ChartAlignmentRight, ChartAlignmentRight},
    };
    // Each case sets its alignment under the other coordinate and then switches. Center becomes
    // Middle for y, Top becomes Center for x, and Bottom and Right are kept.
    for (const AlignmentCase& c : cases) {
        ChartXYAxis axis;
        axis.setCoordinate(c.to == ChartCoordinateX ? ChartCoordinateY : ChartCoordinateX);
        axis.setLabelAlignment(c.before);
        axis.setCoordinate(c.to);
        EXPECT_EQ(axis.labelAlignment(), c.after) << "case " << c.name;
    }
    // An unsupported coordinate raises and changes nothing.
    ChartXYAxis axis;
    axis.setCoordinate(ChartCoordinateY);
    axis.setLabelAlignment(ChartAlignmentTop);
    // The failing call must leave both the coordinate and the alignment as they were.
    EXPECT_TRUE(raisesException([&] { axis.setCoordinate(ChartCoordinate(2)); }, NSInvalidArgumentException,
                                "Invalid coordinate: 2"));
    EXPECT_EQ(axis.coordinate(), ChartCoordinateY);
    EXPECT_EQ(axis.labelAlignment(), ChartAlignmentTop);
}

TEST_F(ChartXYAxisTest, TheDescriptionNamesTheRangeAndItsViewEnds)
{
    // The x axis lies at y 0 and runs from view x 0 to 200.
    const std::string text = x->description();
    EXPECT_NE(text.find(" with range: <"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("{0, 10}> viewCoordinates: {0, 0} to {200, 0}>")) << text;
}

TEST_F(ChartXYAxisTest, AnAxisSetStrokesThePlotAreasBorder)
{
    // Only the border is styled: red, 2 points wide.
    graph->axisSet()->setBorderLineStyle(axisLine(2, 1, 0, 0));
    CGContextRef context = render();
    // On pixel centres: the left edge covers whole pixels, the right one (clipped by the frame) half.
    EXPECT_TRUE(nearPixel(pixelAt(context, 10, 60), kRedPixel));
    // The right edge is only half covered, so the pixel blends red with white.
    EXPECT_TRUE(nearPixel(pixelAt(context, 209, 60), pixelOf(1, 0.5, 0.5)));
    EXPECT_TRUE(nearPixel(pixelAt(context, 10, 100), kRedPixel));
    // The inside of the plot area stays white: only the border is stroked.
    EXPECT_TRUE(nearPixel(pixelAt(context, 110, 60), kWhitePixel));
}

TEST_F(ChartXYAxisTest, ArchivesKeepThePositionConstraintsAndScaleTypes)
{
    x->setOrthogonalCoordinateDecimal(D("2.5"));
    x->setAxisConstraints(ChartConstraints::constraintWithUpperOffset(3));
    // An archived and decoded axis keeps its orthogonal coordinate and equal constraints.
    auto axis = archivedAndDecoded<ChartXYAxis>(x);
    ASSERT_TRUE(axis);
    EXPECT_EQ(S(axis->orthogonalCoordinateDecimal()), "2.5");
    ASSERT_TRUE(axis->axisConstraints());
    EXPECT_TRUE(axis->axisConstraints()->isEqualToConstraint(x->axisConstraints().get()));

    auto logarithmic = ChartGraph::create<ChartXYGraph>(CGRectMake(0, 0, 50, 50), ChartScaleTypeLog, ChartScaleTypeLinear);
    // The graph archive stores the x scale type under its own key, and the decoded graph keeps
    // both scale types.
    Value archive = archiveOf(logarithmic);
    EXPECT_TRUE(rootEntries(archive).get("ChartXYGraph.xScaleType"));
    auto copy = decoded<ChartXYGraph>(archive);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->xScaleType(), ChartScaleTypeLog);
    EXPECT_EQ(copy->yScaleType(), ChartScaleTypeLinear);
}

}  // namespace
