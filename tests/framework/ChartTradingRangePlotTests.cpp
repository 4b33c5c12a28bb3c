// Trading range plots: candlestick and open-high-low-close geometry, styles and their fallbacks, the
// hit test, labels, per-record arrays from the data source, archives, and a reference image.

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/Source/ChartColor.h"
#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartLegend.h"
#include "framework/Source/ChartMutableLineStyle.h"
#include "framework/Source/ChartPlotSpaceAnnotation.h"
#include "framework/Source/ChartTextLayer.h"
#include "framework/Source/ChartTradingRangePlot.h"
#include "framework/Source/ChartTradingRangePlotDataSource.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSNumber.h"
#include "tests/framework/ChartDrawingSupport.h"
#include "tests/framework/ChartPlotSupport.h"
#include "tests/framework/ChartPriceGraphSupport.h"
#include "tests/support/ReferenceImage.h"

namespace {

using namespace chart_test;

// A missing price; the tests pass it wherever a record or a wick has no value.
constexpr double kPriceNaN = std::numeric_limits<double>::quiet_NaN();

// True only where nothing at all was drawn at that point.
bool transparent(const CGContextRef& context, CGFloat x, CGFloat y) { return pixelAt(context, x, y).a == 0; }

class ChartTradingRangePlotTest : public ChartStyleTest {
protected:
    // A plot whose records are given straight to its cache: x, open, high, low, close.
    static void give(ChartTradingRangePlot& plot, std::vector<double> x, std::vector<double> open, std::vector<double> high,
                     std::vector<double> low, std::vector<double> close)
    {
        plot.setXValues(numbers(std::move(x)));
        plot.setOpenValues(numbers(std::move(open)));
        plot.setHighValues(numbers(std::move(high)));
        plot.setLowValues(numbers(std::move(low)));
        plot.setCloseValues(numbers(std::move(close)));
    }
};

TEST_F(ChartTradingRangePlotTest, DefaultsFieldsAndTheInvalidCoordinate)
{
    ChartTradingRangePlot plot;
    // A new plot draws open-high-low-close bars 5 points wide with 3-point sticks and square
    // corners, and labels its close price.
    EXPECT_EQ(plot.plotStyle(), ChartTradingRangePlotStyleOHLC);
    EXPECT_EQ(plot.barWidth(), 5.0);
    EXPECT_EQ(plot.stickLength(), 3.0);
    EXPECT_EQ(plot.barCornerRadius(), 0.0);
    EXPECT_EQ(plot.labelField(), uint64_t(ChartTradingRangePlotFieldClose));
    // With no increase line style set, the per-record increase and decrease styles fall back to
    // the plain line style.
    EXPECT_FALSE(plot.increaseLineStyle());
    EXPECT_EQ(plot.increaseLineStyleForIndex(0), plot.lineStyle());
    EXPECT_EQ(plot.decreaseLineStyleForIndex(0), plot.lineStyle());
    // The order of field identifiers the plot reports; the y list leaves out identifier 0, which
    // is the x field.
    EXPECT_EQ(plot.fieldIdentifiers(), (std::vector<uint64_t>{0, 1, 4, 2, 3}));
    EXPECT_EQ(plot.fieldIdentifiersForCoordinate(ChartCoordinateY), (std::vector<uint64_t>{1, 3, 2, 4}));
    try {
        (void)plot.fieldIdentifiersForCoordinate(ChartCoordinate(2));
        ADD_FAILURE() << "nothing raised";
    } catch (const NSException& e) {
        EXPECT_EQ(e.name(), ChartException);
        EXPECT_EQ(e.reason(), "Invalid coordinate passed to fieldIdentifiersForCoordinate:");
    }

    // Rising candles white, falling ones black.
    auto context = bitmap(40, 40);
    // Arguments after the index are x, open, close, high and low; with NaN high and low no wicks
    // are drawn, so the pixel at the body's middle shows only the default fill.
    plot.drawCandleStickInContext(context, 0, 10, 10, 30, kPriceNaN, kPriceNaN, false);
    plot.drawCandleStickInContext(context, 0, 30, 30, 10, kPriceNaN, kPriceNaN, false);
    // Rising from 10 to 30 gives a white body, falling from 30 to 10 a black one.
    EXPECT_TRUE(nearPixel(pixelAt(context, 10, 20), pixelOf(1, 1, 1)));
    EXPECT_TRUE(nearPixel(pixelAt(context, 30, 20), pixelOf(0, 0, 0)));
}

TEST_F(ChartTradingRangePlotTest, CandleBodiesAreRoundedOnTheirCloseSideOnly)
{
    struct Case {
        const char* name;
        CGFloat barWidth, open, close;
        CGPoint filled;   // offsets from (x, open) that the body covers ...
        CGPoint empty;    // ... and that its rounded corner leaves out
    };
    // barCornerRadius 8 throughout; x = 20.
    const Case cases[] = {
        // r = min(8, 5, 20) = 5: the corners at the close (y 40) are cut, those at the open are square.
        {"radius limited by half the bar", 10, 20, 40, {4.5, 0.5}, {4.5, 19.5}},
        // r = min(8, 10, 3) = 3: a larger radius would cut the pixel at the open's corner.
        {"radius limited by the body", 20, 20, 23, {9.5, 0.5}, {9.5, 2.5}},
        // Falling: the close is below, so the bottom corners are the round ones.
        {"falling candle", 10, 40, 20, {4.5, -0.5}, {4.5, -19.5}},
    };
    for (const Case& c : cases) {
        ChartTradingRangePlot plot;
        // With no line style only the fill is drawn, and both fills are red, so rising and falling
        // cases read the same.
        plot.setLineStyle(nullptr);
        plot.setIncreaseFill(ChartFill::fillWithColor(ChartColor::redColor()));
        plot.setDecreaseFill(ChartFill::fillWithColor(ChartColor::redColor()));
        plot.setBarWidth(c.barWidth);
        plot.setBarCornerRadius(8);
        auto context = bitmap(40, 60);
        // High and low are NaN, so no wick covers the pixels being tested.
        plot.drawCandleStickInContext(context, 0, 20, c.open, c.close, kPriceNaN, kPriceNaN, false);
        // Edge pixels are partly covered: mostly in, or mostly out.
        for (CGFloat side : {1.0, -1.0}) {
            EXPECT_GT(pixelAt(context, 20 + side * c.filled.x, c.open + c.filled.y).a, 200) << "case " << c.name;
            EXPECT_LT(pixelAt(context, 20 + side * c.empty.x, c.open + c.empty.y).a, 60) << "case " << c.name;
        }
        // The pixel half a point past the body's right edge must be empty, e.g. for barWidth 10 at
        // x 20.5 + 5 = 25.5, so the body is no wider than barWidth.
        EXPECT_TRUE(transparent(context, 20 + c.barWidth / 2 + 0.5, c.open + c.filled.y)) << "case " << c.name;
    }
}

TEST_F(ChartTradingRangePlotTest, EqualPricesWicksAndMissingPrices)
{
    ChartTradingRangePlot plot;
    // A 2-point blue outline and a 10-point body, so every drawn pixel checked below is blue.
    plot.setLineStyle(line(2, ChartColor::blueColor()));
    plot.setBarWidth(10);
    const CGPixel blue = pixelOf(0, 0, 1);

    auto context = bitmap(100, 60);
    // Equal open and close: a body two points high, filled with the line colour and outlined.
    plot.drawCandleStickInContext(context, 0, 10, 30, 30, kPriceNaN, kPriceNaN, false);
    // The 2-point body lies from 29 to 31 and its outline reaches one point further, so 31.5 is
    // covered and 32.5 is not.
    EXPECT_TRUE(nearPixel(pixelAt(context, 10, 30.5), blue));
    EXPECT_TRUE(nearPixel(pixelAt(context, 10, 29.5), blue));
    EXPECT_TRUE(nearPixel(pixelAt(context, 10, 31.5), blue));
    EXPECT_TRUE(transparent(context, 10, 32.5));
    // High below the body's top and low above its bottom: no wicks; a high above it: an upper wick.
    plot.drawCandleStickInContext(context, 0, 30, 20, 40, 35, 25, false);
    // Sampled half a point to the right of x, still inside the body's width; nothing is drawn
    // above 40 or below 20.
    EXPECT_TRUE(transparent(context, 30.5, 45));
    EXPECT_TRUE(transparent(context, 30.5, 15));
    plot.drawCandleStickInContext(context, 0, 50, 20, 40, 50, kPriceNaN, false);
    // The upper wick runs from the close at 40 to the high at 50, so y 45 is on it; the low is
    // NaN, so y 15 stays empty.
    EXPECT_TRUE(nearPixel(pixelAt(context, 50, 45), blue));
    EXPECT_TRUE(transparent(context, 50, 15));
    // A NaN open draws no candle at all.
    plot.drawCandleStickInContext(context, 0, 70, kPriceNaN, 40, 50, 10, false);
    // The close, high and low are all set here, so only the NaN open stops the candle being drawn.
    for (CGFloat y : {15.0, 30.0, 45.0}) EXPECT_TRUE(transparent(context, 70, y)) << y;
    // A bar with a NaN open: the stick and the close tick, no open tick.
    plot.drawOHLCInContext(context, 0, 90, kPriceNaN, 30, 50, 10, false);
    // The stick from low 10 to high 50 passes y 20; the close tick at y 30 extends right of x, and
    // the open tick's place on the left stays empty.
    EXPECT_TRUE(nearPixel(pixelAt(context, 90, 20), blue));
    EXPECT_TRUE(nearPixel(pixelAt(context, 92, 30), blue));
    EXPECT_TRUE(transparent(context, 88, 30.5));
}

TEST_F(ChartTradingRangePlotTest, ATapHitsOnlyInsideTheBoxOfTheNearestBar)
{
    PriceGraph scene;
    auto plot = std::make_shared<ChartTradingRangePlot>();
    // Three records at x 2, 5 and 8; the middle one, index 1, is the one aimed at.
    give(*plot, {2, 5, 8}, {40, 50, 60}, {70, 80, 90}, {20, 30, 40}, {60, 70, 80});
    scene.add(plot);
    // The view point of price 55 at x 5 lies within record 1's box, between its low of 30 and its
    // high of 80.
    const CGPoint candle = scene.view(5, 55);   // within the middle record's box, nearest its open

    struct Case {
        const char* name;
        ChartTradingRangePlotStyle style;
        CGFloat barWidth, stickLength;
        CGFloat dx, dy;
        uint64_t expected;
    };
    // A candle 5 wide reaches only 2.5 points from x, so 4 points beside it misses; a bar with
    // 5-point sticks still reaches 4 points; a point above the high of 80 misses in either style.
    const Case cases[] = {
        {"on the candle", ChartTradingRangePlotStyleCandleStick, 5, 3, 0, 0, 1},
        {"4 points beside a candle", ChartTradingRangePlotStyleCandleStick, 5, 3, 4, 0, NSNotFound},
        {"4 points beside a bar with sticks of 5", ChartTradingRangePlotStyleOHLC, 5, 5, 4, 0, 1},
        {"above the high", ChartTradingRangePlotStyleOHLC, 5, 5, 0, scene.view(5, 81).y - candle.y, NSNotFound},
    };
    for (const Case& c : cases) {
        plot->setPlotStyle(c.style);
        plot->setBarWidth(c.barWidth);
        plot->setStickLength(c.stickLength);
        // The result is the record index, or NSNotFound when the point lies outside the nearest
        // record's box.
        EXPECT_EQ(plot->dataIndexFromInteractionPoint(CGPointMake(candle.x + c.dx, candle.y + c.dy)), c.expected)
            << "case " << c.name;
    }
    // A style value that is not one of the named styles makes both the hit test and drawing raise.
    plot->setPlotStyle(ChartTradingRangePlotStyle(7));
    EXPECT_THROW((void)plot->dataIndexFromInteractionPoint(candle), NSException);
    EXPECT_THROW(plot->renderAsVectorInContext(bitmap(10, 10)), NSException);

    // Two open values against three of every other field: drawing must raise rather than read past
    // the shorter array.
    plot->setOpenValues(numbers({1, 2}));
    plot->setPlotStyle(ChartTradingRangePlotStyleOHLC);
    try {
        plot->renderAsVectorInContext(bitmap(10, 10));
        ADD_FAILURE() << "nothing raised";
    } catch (const NSException& e) {
        EXPECT_EQ(e.reason(), "Mismatching number of data values in trading range plot");
    }
}

TEST_F(ChartTradingRangePlotTest, LabelsSitAboveTheHighestPriceOrBelowTheLowestOnAReversedRange)
{
    struct Case {
        const char* name;
        double yLocation, yLength;
        double expectedY;
        CGFloat displacement;
        bool hidden;
    };
    // Record prices: open NaN, high 80, low 30, close 70 (the NaN never wins the comparison).
    const Case cases[] = {
        {"upright y range", 0, 100, 80, 4, false},
        {"reversed y range", 100, -100, 30, -4, false},
    };
    for (const Case& c : cases) {
        PriceGraph scene;
        scene.setRanges(0, 10, c.yLocation, c.yLength);
        auto plot = std::make_shared<ChartTradingRangePlot>();
        give(*plot, {5}, {kPriceNaN}, {80}, {30}, {70});
        plot->setLabelOffset(4);
        scene.add(plot);
        auto annotation = std::make_shared<ChartPlotSpaceAnnotation>(scene.space, ChartPlotSpaceAnnotation::PlotPoint{});
        // The annotation needs a content layer so that positioning can show or hide it.
        annotation->setContentLayer(std::make_shared<ChartTextLayer>(std::string("x"), nullptr));
        plot->positionLabelAnnotation(*annotation, 0);
        ASSERT_EQ(annotation->anchorPlotPoint().size(), 2u) << "case " << c.name;
        // Index 1 of the anchor is the y value; index 0 is the record's x.
        EXPECT_EQ(annotation->anchorPlotPoint()[1]->doubleValue(), c.expectedY) << "case " << c.name;
        EXPECT_EQ(annotation->displacement().y, c.displacement) << "case " << c.name;
        EXPECT_EQ(annotation->contentLayer()->isHidden(), c.hidden) << "case " << c.name;
    }
    // Every price NaN: no label.
    PriceGraph scene;
    auto plot = std::make_shared<ChartTradingRangePlot>();
    // With every price NaN there is no y to anchor the label, so its layer is hidden.
    give(*plot, {5}, {kPriceNaN}, {kPriceNaN}, {kPriceNaN}, {kPriceNaN});
    scene.add(plot);
    auto annotation = std::make_shared<ChartPlotSpaceAnnotation>(scene.space, ChartPlotSpaceAnnotation::PlotPoint{});
    annotation->setContentLayer(std::make_shared<ChartTextLayer>(std::string("x"), nullptr));
    plot->positionLabelAnnotation(*annotation, 0);
    EXPECT_TRUE(annotation->contentLayer()->isHidden());
}

// Prices from a table, fills through the range form and line styles record by record.
class PriceSource : public ChartTradingRangePlotDataSource {
public:
    // Indexed first by field identifier and then by record, so the rows must follow the plot's
    // identifiers 0 to 4.
    std::vector<std::vector<double>> fields;   // x, open, high, low, close
    std::vector<ChartPlotCacheEntry> rangeFills;
    std::shared_ptr<ChartLineStyle> oddStyle = line(3, ChartColor::greenColor());

    // The record count is taken from the x row alone.
    uint64_t numberOfRecordsForPlot(ChartPlot*) override { return fields[0].size(); }
    std::optional<double> doubleForPlot(ChartPlot*, uint64_t field, uint64_t index) override { return fields[field][index]; }
    // The whole list is returned whatever range is asked for, so this source only serves reloads
    // of all records from index 0.
    Entries increaseFillsForTradingRangePlot(ChartPlot*, NSRange) override { return rangeFills; }
    Entry lineStyleForTradingRangePlot(ChartPlot*, uint64_t index) override
    {
        // Odd records get oddStyle; even ones get an entry holding a null style pointer.
        return index % 2 ? ChartPlotCacheEntry(oddStyle) : ChartPlotCacheEntry(std::shared_ptr<ChartLineStyle>());
    }
};

TEST_F(ChartTradingRangePlotTest, PerRecordStylesComeFromTheDataSourceAndFallBack)
{
    auto source = std::make_shared<PriceSource>();
    // Three records; the last row holds the close prices 12, 22 and 32.
    source->fields = {{1, 2, 3}, {10, 20, 30}, {15, 25, 35}, {5, 15, 25}, {12, 22, 32}};
    auto red = ChartFill::fillWithColor(ChartColor::redColor());
    // Record 0 gets a fill, record 1 nil data, and record 2 a line style where a fill is expected.
    source->rangeFills = {ChartPlotCacheEntry(red), ChartTradingRangePlot::nilData(),
                          ChartPlotCacheEntry(line(1, ChartColor::redColor()))};
    ChartTradingRangePlot plot;
    plot.setDataSource(source);
    plot.reloadData();
    EXPECT_EQ(cachedText(plot, ChartTradingRangePlotFieldClose), "12 22 32");
    EXPECT_EQ(plot.increaseFillForIndex(0), red);
    // Nil data falls back to the plot's own increase fill.
    EXPECT_EQ(plot.increaseFillForIndex(1), plot.increaseFill()) << "nil data: the plot's own";
    // An entry of the wrong kind gives no fill at all instead of falling back.
    EXPECT_FALSE(plot.increaseFillForIndex(2)) << "not a fill: nothing";
    // The null style the source returns for record 0 is treated as nil data, so the plot's line
    // style is used.
    EXPECT_EQ(plot.lineStyleForIndex(0), plot.lineStyle()) << "a nil answer becomes nil data";
    EXPECT_EQ(plot.lineStyleForIndex(1), source->oddStyle);
    // With no increase line style on the plot, the rising style follows the record's own line
    // style.
    EXPECT_EQ(plot.increaseLineStyleForIndex(1), source->oddStyle);
    auto falling = line(1, ChartColor::blackColor());
    plot.setDecreaseLineStyle(falling);
    // Compares pointers: the setter keeps a copy, not the object passed in.
    EXPECT_NE(plot.decreaseLineStyle(), falling) << "kept as a copy";
    // Once set, the plot's decrease line style is used for record 1 even though the data source
    // gives it a style.
    EXPECT_EQ(plot.decreaseLineStyleForIndex(1), plot.decreaseLineStyle());

    plot.setDataSource(nullptr);
    plot.reloadData();
    // Reloading with no data source leaves the x cache with nothing to print.
    EXPECT_EQ(cachedText(plot, ChartTradingRangePlotFieldX), "-");
}

TEST_F(ChartTradingRangePlotTest, ArchivesKeepTheStyles)
{
    auto plot = std::make_shared<ChartTradingRangePlot>();
    plot->setPlotStyle(ChartTradingRangePlotStyleCandleStick);
    plot->setBarWidth(9);
    plot->setStickLength(4);
    plot->setBarCornerRadius(2);
    plot->setIncreaseLineStyle(line(2, ChartColor::greenColor()));
    const auto back = archivedAndDecoded<ChartTradingRangePlot>(plot);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->plotStyle(), ChartTradingRangePlotStyleCandleStick);
    EXPECT_EQ(back->barWidth(), 9.0);
    EXPECT_EQ(back->stickLength(), 4.0);
    EXPECT_EQ(back->barCornerRadius(), 2.0);
    ASSERT_TRUE(back->increaseLineStyle());
    EXPECT_EQ(back->increaseLineStyle()->lineWidth(), 2.0);
    // A decrease line style that was never set stays null after decoding, while the default
    // decrease fill is kept.
    EXPECT_FALSE(back->decreaseLineStyle());
    ASSERT_TRUE(back->decreaseFill());
    // Changing either property marks the layer for redrawing.
    EXPECT_TRUE(ChartTradingRangePlot::needsDisplayForKey("barCornerRadius"));
    EXPECT_TRUE(ChartTradingRangePlot::needsDisplayForKey("labelOffset"));
}

TEST_F(ChartTradingRangePlotTest, CandlesticksAndBarsMatchTheirReference)
{
    PriceGraph scene;
    scene.graph->setFill(ChartFill::fillWithColor(ChartColor::colorWithGenericGray(0.85)));
    // Candles: rising, falling, equal, one without a lower wick, one without prices.
    auto candles = std::make_shared<ChartTradingRangePlot>();
    // Rising, falling and flat candles, one whose low of 45 lies above its body so it has no lower
    // wick, and one with a NaN open that draws nothing.
    give(*candles, {1, 2, 3, 4, 4.5}, {30, 70, 50, 40, kPriceNaN}, {80, 90, 60, 75, 60}, {10, 30, 40, 45, 20}, {60, 40, 50, 65, 50});
    candles->setPlotStyle(ChartTradingRangePlotStyleCandleStick);
    candles->setBarWidth(14);
    candles->setBarCornerRadius(5);
    candles->setLineStyle(line(1.5, ChartColor::darkGrayColor()));
    candles->setIncreaseFill(ChartFill::fillWithColor(ChartColor::greenColor()));
    candles->setDecreaseFill(ChartFill::fillWithColor(ChartColor::redColor()));
    candles->setDecreaseLineStyle(line(1.5, ChartColor::redColor()));
    // Bars: one with a NaN open, one with every price.
    auto bars = std::make_shared<ChartTradingRangePlot>();
    // Two bars: the first has a NaN open, so it draws no open tick.
    give(*bars, {6.5, 8}, {kPriceNaN, 35}, {85, 70}, {20, 25}, {60, 55});
    bars->setLineStyle(line(2, ChartColor::blueColor()));
    bars->setStickLength(8);
    scene.add(candles);
    scene.add(bars);

    // The legend swatches are drawn into a bitmap of their own, apart from the scene image.
    auto context = bitmap(60, 30);
    ChartLegend legend;
    candles->drawSwatchForLegend(legend, 0, CGRectMake(5, 5, 20, 20), context);
    bars->drawSwatchForLegend(legend, 0, CGRectMake(35, 5, 20, 20), context);
    // The candle plot's swatch is a rising candle, so its centre shows the green increase fill.
    EXPECT_TRUE(nearPixel(pixelAt(context, 15, 15), pixelOf(0, 1, 0))) << "a rising candle in the swatch";

    // Compared with the default tolerance, unlike the text style reference, which passes its own.
    EXPECT_TRUE(matchesReferenceImage(scene.image(), "framework/tradingrange.png"));
}

}  // namespace
