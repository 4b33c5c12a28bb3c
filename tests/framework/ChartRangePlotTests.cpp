// Range plots: bars from the gap out to the extents with cross bars, which records are drawn, the band,
// the hit test inside the nearest record's extents, the swatch, reloading, archives and a reference image.

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "framework/Source/ChartColor.h"
#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartLegend.h"
#include "framework/Source/ChartMutableLineStyle.h"
#include "framework/Source/ChartPlotSpaceAnnotation.h"
#include "framework/Source/ChartRangePlot.h"
#include "framework/Source/ChartRangePlotDataSource.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSNumber.h"
#include "tests/framework/ChartDrawingSupport.h"
#include "tests/framework/ChartPlotSupport.h"
#include "tests/framework/ChartPriceGraphSupport.h"
#include "tests/support/ReferenceImage.h"

namespace {

using namespace chart_test;

// NaN marks a missing field in a record: no high, no low, no extent, or no point at all.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// A sample counts as inked when its alpha is above 200, and as blank only when its alpha is
// exactly 0, so edge pixels with partial coverage satisfy neither.
bool inked(const CGContextRef& context, CGFloat x, CGFloat y) { return pixelAt(context, x, y).a > 200; }
bool blank(const CGContextRef& context, CGFloat x, CGFloat y) { return pixelAt(context, x, y).a == 0; }

class ChartRangePlotTest : public ChartStyleTest {
protected:
    // Records given straight to the cache: x, y, high, low, left, right.
    static void give(ChartRangePlot& plot, std::vector<std::vector<double>> fields)
    {
        // Each vector is one field across all records, in the order x, y, high, low, left, right.
        // Lengths are not checked here, and the archive test relies on that to give a short y
        // column.
        plot.setXValues(numbers(fields[0]));
        plot.setYValues(numbers(fields[1]));
        plot.setHighValues(numbers(fields[2]));
        plot.setLowValues(numbers(fields[3]));
        plot.setLeftValues(numbers(fields[4]));
        plot.setRightValues(numbers(fields[5]));
    }
};

TEST_F(ChartRangePlotTest, BarsRunFromTheGapToTheExtentsWithCrossBars)
{
    ChartRangePlot plot;
    const auto style = line(1, ChartColor::blueColor());
    auto context = bitmap(60, 60);
    // High 20 points up, no low, right 20 points out, no left; gap 4 high and 6 wide, cross bars 10 long.
    const ChartRangeViewPoint record{20.5, 20.5, 40.5, NaN, NaN, 40.5};
    // CGPointMake(3, 2) is half the gap (6 wide, 4 high) and 5 is half the cross bar. Traced in
    // context coordinates, the upper bar runs from y 22.5 to 40.5 and its cross bar from x 15.5 to
    // 25.5. The right bar runs from x 23.5 to 40.5.
    plot.drawRangeInContext(context, style.get(), record, CGPointMake(3, 2), 5, false);
    struct Case {
        const char* name;
        CGFloat x, y;
        bool ink;
    };
    const Case cases[] = {
        {"inside the gap above", 20.5, 21.5, false},  {"upper bar past the gap", 20.5, 23, true},
        {"no lower bar", 20.5, 10, false},          {"cross bar at the high", 24.5, 40.5, true},
        {"cross bar ends", 26.5, 40.5, false},      {"inside the gap beside", 22, 20.5, false},
        {"right bar past the gap", 24, 20.5, true}, {"cross bar at the right", 40.5, 24.5, true},
        {"no left bar", 10, 20.5, false},
    };
    // Each case names its sample so a failure says which part of the drawing went wrong.
    for (const Case& c : cases) EXPECT_EQ(c.ink ? inked(context, c.x, c.y) : blank(context, c.x, c.y), true) << "case " << c.name;

    // No style, or no point: nothing.
    auto untouched = bitmap(60, 60);
    // No line style means nothing is drawn.
    plot.drawRangeInContext(untouched, nullptr, record, CGPointMake(0, 0), 5, false);
    // A NaN x means nothing is drawn, even though every other field is present.
    plot.drawRangeInContext(untouched, style.get(), {NaN, 20.5, 40.5, 0.5, 0.5, 40.5}, CGPointMake(0, 0), 5, false);
    // The point (20.5, 30) would lie on an upper bar if either call had drawn one.
    EXPECT_TRUE(blank(untouched, 20.5, 30));
}

TEST_F(ChartRangePlotTest, OnlyRecordsInsideTheRangesAreDrawnUnlessTheBandIsFilled)
{
    PriceGraph scene;
    auto plot = std::make_shared<ChartRangePlot>();
    // The x range is 0 to 10 and the y range 0 to 100. Record 1 lies at x 10.5, record 2 at y 120,
    // and record 3 has no x. Record 1 is dropped even though its left extent of 1 would reach back
    // to x 9.5.
    give(*plot, {{2, 10.5, 5, NaN}, {50, 50, 120, 50}, {5, 5, 5, 5}, {5, 5, 5, 5}, {1, 1, 1, 1}, {1, 1, 1, 1}});
    scene.add(plot);
    bool flags[4];
    plot->calculatePointsToDraw(flags, 4, *scene.space, false);
    EXPECT_EQ(std::vector<bool>(flags, flags + 4), (std::vector<bool>{true, false, false, false}));
    // With only flag 0 set, the answer is index 0.
    EXPECT_EQ(ChartRangePlot::extremeDrawnPointIndexForFlags(flags, 4, false), 0u);
    plot->setAreaFill(ChartFill::fillWithColor(ChartColor::redColor()));
    plot->calculatePointsToDraw(flags, 4, *scene.space, false);
    // With the band filled every record is kept, including the one without an x.
    EXPECT_EQ(std::vector<bool>(flags, flags + 4), (std::vector<bool>(4, true)));
    const bool none[3] = {false, false, false};
    // When no flag is set the result is NSNotFound rather than an index.
    EXPECT_EQ(ChartRangePlot::extremeDrawnPointIndexForFlags(none, 3, true), NSNotFound);
}

TEST_F(ChartRangePlotTest, ATouchCountsOnlyInsideTheNearestRecordsExtents)
{
    PriceGraph scene;
    auto plot = std::make_shared<ChartRangePlot>();
    // Record 0 has a wide box reaching over record 1; record 2 has no right extent.
    give(*plot, {{2, 4, 8}, {50, 50, 50}, {20, 5, 10}, {20, 5, 10}, {1, 0.5, 1}, {3, 0.5, NaN}});
    scene.add(plot);
    struct Case {
        const char* name;
        double x, y;
        uint64_t expected;
    };
    const Case cases[] = {
        {"on a point", 2, 50, 0},
        {"inside the nearest box", 2.5, 65, 0},
        {"nearest to record 1, outside its box but inside record 0's", 4, 58, NSNotFound},
        {"right of a record without a right extent", 9.8, 50, 2},
        {"left of its left extent", 6.9, 50, NSNotFound},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plot->dataIndexFromInteractionPoint(scene.view(c.x, c.y)), c.expected) << "case " << c.name;
}

TEST_F(ChartRangePlotTest, TheSwatchDrawsASampleRecordWithItsBarsLimitedToTheRectangle)
{
    ChartRangePlot plot;
    plot.setBarLineStyle(line(1, ChartColor::blueColor()));
    plot.setBarWidth(30);
    auto context = bitmap(60, 40);
    ChartLegend legend;
    plot.drawSwatchForLegend(legend, 0, CGRectMake(10, 10, 20, 10), context);
    // Half bar width min(30, 20, 10) / 2 = 5: the cross bar at the top (aligned to the pixel row below
    // y 20) reaches from x 15 to 25.
    EXPECT_TRUE(inked(context, 24.5, 19.5));
    // x 26.5 lies past the cross bar's end at x 25.
    EXPECT_TRUE(blank(context, 26.5, 19.5));
    // The vertical bar runs through the rectangle's centre x of 20, and y 17 lies between the
    // centre and the top cross bar.
    EXPECT_TRUE(inked(context, 20.5, 17));
}

// Six fields record by record and a style for the odd records only.
class RangeSource : public ChartRangePlotDataSource {
public:
    std::shared_ptr<ChartLineStyle> odd = line(3, ChartColor::greenColor());
    uint64_t numberOfRecordsForPlot(ChartPlot*) override { return 3; }
    std::optional<double> doubleForPlot(ChartPlot*, uint64_t field, uint64_t index) override
    {
        // Each value encodes its field and record, so the right field (5) gives 50, 51 and 52.
        return double(field * 10 + index);
    }
    std::optional<ChartPlotCacheEntry> barLineStyleForRangePlot(ChartPlot*, uint64_t index) override
    {
        // Even records get an entry that holds an empty line style, which the plot replaces with
        // its own barLineStyle, as the next assertions show.
        return index % 2 ? ChartPlotCacheEntry(odd) : ChartPlotCacheEntry(std::shared_ptr<ChartLineStyle>());
    }
};

TEST_F(ChartRangePlotTest, ReloadingTakesSixFieldsAndTheStylesOrClearsTheFieldsWithoutASource)
{
    auto source = std::make_shared<RangeSource>();
    auto plot = std::make_shared<ChartRangePlot>();
    plot->setDataSource(source);
    plot->reloadData();
    EXPECT_EQ(cachedText(*plot, ChartRangePlotFieldRight), "50 51 52");
    EXPECT_EQ(plot->xValues().size(), 3u);
    EXPECT_EQ(plot->barLineStyleForIndex(0), plot->barLineStyle());
    EXPECT_EQ(plot->barLineStyleForIndex(1), source->odd);
    // A fill entry where a line style is expected gives no style at all.
    plot->setBarLineStyles({ChartPlotCacheEntry(ChartFill::fillWithColor(ChartColor::redColor()))});
    EXPECT_FALSE(plot->barLineStyleForIndex(0)) << "not a line style: no bars";

    plot->setDataSource(nullptr);
    plot->reloadData();
    // Without a source, reloading clears all six fields, and each then reads "-".
    for (uint64_t field = 0; field < 6; ++field) EXPECT_EQ(cachedText(*plot, field), "-") << "field " << field;

    // A coordinate that is neither X nor Y raises.
    EXPECT_THROW((void)plot->fieldIdentifiersForCoordinate(ChartCoordinate(2)), NSException);
    EXPECT_EQ(plot->fieldIdentifiersForCoordinate(ChartCoordinateY), (std::vector<uint64_t>{1}));
    EXPECT_EQ(plot->labelField(), uint64_t(ChartRangePlotFieldX));
}

TEST_F(ChartRangePlotTest, CopiesAndArchivesKeepLengthsAndStyles)
{
    auto plot = std::make_shared<ChartRangePlot>();
    plot->setBarWidth(6);
    plot->setGapHeight(4);
    plot->setGapWidth(2);
    plot->setAreaFill(ChartFill::fillWithColor(ChartColor::redColor()));
    plot->setAreaBorderLineStyle(line(2, ChartColor::blackColor()));
    // The copy shares the same fill object, because EXPECT_EQ on shared pointers compares
    // identity.
    const ChartRangePlot copy(*plot, ChartLayer::InitWithLayer{});
    EXPECT_EQ(copy.areaFill(), plot->areaFill());
    EXPECT_EQ(copy.gapHeight(), 4.0);
    EXPECT_EQ(copy.barWidth(), 6.0);
    const auto back = archivedAndDecoded<ChartRangePlot>(plot);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->barWidth(), 6.0);
    EXPECT_EQ(back->gapHeight(), 4.0);
    EXPECT_EQ(back->gapWidth(), 2.0);
    ASSERT_TRUE(back->areaFill() && back->areaBorderLineStyle());
    EXPECT_EQ(back->areaBorderLineStyle()->lineWidth(), 2.0);
    // Changing the gap width asks the layer to be redrawn.
    EXPECT_TRUE(ChartRangePlot::needsDisplayForKey("gapWidth"));

    // Two x values but one y value: the mismatch is only detected when the plot renders.
    give(*plot, {{1, 2}, {1}, {1}, {1}, {1}, {1}});
    try {
        plot->renderAsVectorInContext(bitmap(10, 10));
        ADD_FAILURE() << "nothing raised";
    } catch (const NSException& e) {
        EXPECT_EQ(e.reason(), "Number of x and y values do not match");
    }
}

TEST_F(ChartRangePlotTest, GapsCrossBarsMissingExtentsAndTheBandMatchTheirReference)
{
    PriceGraph scene;
    scene.graph->setFill(ChartFill::fillWithColor(ChartColor::whiteColor()));
    auto plot = std::make_shared<ChartRangePlot>();
    // Record 1 has no high (the band's upper edge passes through its point), record 3 no low or left.
    give(*plot, {{1, 3, 5, 7, 9},
                 {40, 60, 50, 70, 45},
                 {15, NaN, 20, 10, 25},
                 {10, 20, 15, NaN, 20},
                 {0.5, 0.8, 0.5, NaN, 0.6},
                 {0.5, 0.8, 0.5, 0.4, 0.6}});
    plot->setBarLineStyle(line(2, ChartColor::blueColor()));
    plot->setBarWidth(10);
    plot->setGapHeight(8);
    plot->setGapWidth(6);
    plot->setAreaFill(ChartFill::fillWithColor(ChartColor::colorWithComponentRed(1, 0.8, 0.3, 0.6)));
    plot->setAreaBorderLineStyle(line(1, ChartColor::colorWithComponentRed(0.8, 0.4, 0, 1)));
    scene.add(plot);
    const CGImageRef image = scene.image();
    EXPECT_TRUE(matchesReferenceImage(image, "framework/rangeplot.png"));
}

}  // namespace
