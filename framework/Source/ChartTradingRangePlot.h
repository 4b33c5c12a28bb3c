#pragma once
// ChartTradingRangePlot: for each record a price bar at its x value from four prices, open, high, low
// and close, as an open-high-low-close bar (a stick from low to high, a tick left at the open and right
// at the close) or as a candlestick (a body between open and close, filled and outlined by whether the
// price rose or fell, rounded at its close side, with wicks out to high and low). Bar width, tick length
// and corner radius are in points. NaN prices leave out what needs them; a NaN x the whole record.
//
// The base (ChartPlot.h) holds the data source, the cache and the labels; this kind adds five fields
// and five per-record arrays of fills and styles (ChartTradingRangePlotDataSource.h), reports bar
// selections to a ChartTradingRangePlotDelegate and draws its legend swatch. Main thread only.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/Source/ChartPlot.h"

class ChartFill;
class ChartLineStyle;
class ChartPlotSpace;

enum ChartTradingRangePlotStyle : int32_t {
    ChartTradingRangePlotStyleOHLC = 0,
    ChartTradingRangePlotStyleCandleStick = 1,
};

enum ChartTradingRangePlotField : uint64_t {
    ChartTradingRangePlotFieldX = 0,
    ChartTradingRangePlotFieldOpen = 1,
    ChartTradingRangePlotFieldHigh = 2,
    ChartTradingRangePlotFieldLow = 3,
    ChartTradingRangePlotFieldClose = 4,
};

class ChartTradingRangePlot : public ChartPlot {
public:
    ChartTradingRangePlot() : ChartTradingRangePlot(CGRectZero) {}
    // initWithFrame: -- a default line style, white rising and black falling bodies, open-high-low-close
    // style, bar width 5, stick length 3, no corner radius; labels show the close.
    explicit ChartTradingRangePlot(CGRect newFrame);
    // initWithLayer: -- the nine fields of `layer`, the same objects.
    ChartTradingRangePlot(const ChartTradingRangePlot& layer, InitWithLayer tag);

    // --- Styles. Each setter ignores the same value (objects by identity), keeps a copy, redisplays and
    // posts ChartLegendNeedsRedrawForPlotNotification; setBarCornerRadius only redisplays. ---
    // Bars, equal-price candles, and the fallback of the two styles below. Null draws no outline.
    const std::shared_ptr<ChartLineStyle>& lineStyle() const { return lineStyle_; }
    void setLineStyle(const std::shared_ptr<ChartLineStyle>& newStyle);
    // Outline and wicks of rising (open below close) and falling candles; null: lineStyle.
    const std::shared_ptr<ChartLineStyle>& increaseLineStyle() const { return increaseLineStyle_; }
    void setIncreaseLineStyle(const std::shared_ptr<ChartLineStyle>& newStyle);
    const std::shared_ptr<ChartLineStyle>& decreaseLineStyle() const { return decreaseLineStyle_; }
    void setDecreaseLineStyle(const std::shared_ptr<ChartLineStyle>& newStyle);
    // Bodies of rising and falling candles; null leaves them unfilled.
    const std::shared_ptr<ChartFill>& increaseFill() const { return increaseFill_; }
    void setIncreaseFill(const std::shared_ptr<ChartFill>& newFill);
    const std::shared_ptr<ChartFill>& decreaseFill() const { return decreaseFill_; }
    void setDecreaseFill(const std::shared_ptr<ChartFill>& newFill);
    // Any other value than the two styles is stored and raises "ChartException" when drawing or hit testing.
    ChartTradingRangePlotStyle plotStyle() const { return plotStyle_; }
    void setPlotStyle(ChartTradingRangePlotStyle newStyle);
    CGFloat barWidth() const { return barWidth_; }
    void setBarWidth(CGFloat newWidth);
    CGFloat stickLength() const { return stickLength_; }
    void setStickLength(CGFloat newLength);
    CGFloat barCornerRadius() const { return barCornerRadius_; }
    void setBarCornerRadius(CGFloat newRadius);

    // --- Cached data ---
    std::shared_ptr<ChartMutableNumericData> xValues() const { return cachedNumbersForField(ChartTradingRangePlotFieldX); }
    std::shared_ptr<ChartMutableNumericData> openValues() const { return cachedNumbersForField(ChartTradingRangePlotFieldOpen); }
    std::shared_ptr<ChartMutableNumericData> highValues() const { return cachedNumbersForField(ChartTradingRangePlotFieldHigh); }
    std::shared_ptr<ChartMutableNumericData> lowValues() const { return cachedNumbersForField(ChartTradingRangePlotFieldLow); }
    std::shared_ptr<ChartMutableNumericData> closeValues() const { return cachedNumbersForField(ChartTradingRangePlotFieldClose); }
    void setXValues(const ChartPlotNumbers& values) { cacheNumbers(values, ChartTradingRangePlotFieldX); }
    void setOpenValues(const ChartPlotNumbers& values) { cacheNumbers(values, ChartTradingRangePlotFieldOpen); }
    void setHighValues(const ChartPlotNumbers& values) { cacheNumbers(values, ChartTradingRangePlotFieldHigh); }
    void setLowValues(const ChartPlotNumbers& values) { cacheNumbers(values, ChartTradingRangePlotFieldLow); }
    void setCloseValues(const ChartPlotNumbers& values) { cacheNumbers(values, ChartTradingRangePlotFieldClose); }
    // The per-record arrays under "increaseFills", "decreaseFills", "lineStyles", "increaseLineStyles"
    // and "decreaseLineStyles"; setting one caches it and redisplays.
    const std::vector<ChartPlotCacheEntry>* increaseFills() const { return cachedArrayForKey("increaseFills"); }
    void setIncreaseFills(std::vector<ChartPlotCacheEntry> entries) { setArray(std::move(entries), "increaseFills"); }
    const std::vector<ChartPlotCacheEntry>* decreaseFills() const { return cachedArrayForKey("decreaseFills"); }
    void setDecreaseFills(std::vector<ChartPlotCacheEntry> entries) { setArray(std::move(entries), "decreaseFills"); }
    const std::vector<ChartPlotCacheEntry>* lineStyles() const { return cachedArrayForKey("lineStyles"); }
    void setLineStyles(std::vector<ChartPlotCacheEntry> entries) { setArray(std::move(entries), "lineStyles"); }
    const std::vector<ChartPlotCacheEntry>* increaseLineStyles() const { return cachedArrayForKey("increaseLineStyles"); }
    void setIncreaseLineStyles(std::vector<ChartPlotCacheEntry> entries) { setArray(std::move(entries), "increaseLineStyles"); }
    const std::vector<ChartPlotCacheEntry>* decreaseLineStyles() const { return cachedArrayForKey("decreaseLineStyles"); }
    void setDecreaseLineStyles(std::vector<ChartPlotCacheEntry> entries) { setArray(std::move(entries), "decreaseLineStyles"); }

    // --- Per-record lookups: the record's own entry (not null or nil-data), else the plot's value; an
    // entry of another kind gives null (nothing filled or stroked). The increase and decrease styles fall
    // back to lineStyleForIndex. ---
    std::shared_ptr<ChartFill> increaseFillForIndex(uint64_t index) const;
    std::shared_ptr<ChartFill> decreaseFillForIndex(uint64_t index) const;
    std::shared_ptr<ChartLineStyle> lineStyleForIndex(uint64_t index) const;
    std::shared_ptr<ChartLineStyle> increaseLineStyleForIndex(uint64_t index) const;
    std::shared_ptr<ChartLineStyle> decreaseLineStyleForIndex(uint64_t index) const;

    // --- Drawing one record (prices are view y coordinates; the align flag moves end points to pixels) ---
    void drawCandleStickInContext(const CGContextRef& context, uint64_t index, CGFloat x, CGFloat open, CGFloat close,
                                  CGFloat high, CGFloat low, bool alignPoints);
    void drawOHLCInContext(const CGContextRef& context, uint64_t index, CGFloat x, CGFloat open, CGFloat close,
                           CGFloat high, CGFloat low, bool alignPoints);

    // --- ChartPlot ---
    uint64_t numberOfFields() const override { return 5; }
    // x, open, close, high, low.
    std::vector<uint64_t> fieldIdentifiers() const override;
    // x: [x]; y: [open, low, high, close]; another coordinate raises "ChartException" ("Invalid coordinate
    // passed to fieldIdentifiersForCoordinate:").
    std::vector<uint64_t> fieldIdentifiersForCoordinate(ChartCoordinate coordinate) const override;
    // At the highest price not NaN (the lowest on a reversed y range), displaced by labelOffset away
    // from the bar; hidden when the plot is hidden or x or every price is NaN.
    void positionLabelAnnotation(ChartPlotSpaceAnnotation& annotation, uint64_t index) override;
    // The record with the price nearest to the point (plot-area coordinates; records and prices outside
    // the plot ranges skipped; the earlier record on a tie), when the point lies within that record's box:
    // its prices' span, half a bar width (candles) or a stick length (bars) to either side. NSNotFound
    // otherwise.
    uint64_t dataIndexFromInteractionPoint(CGPoint point) override;
    // A touch on a bar (graph coordinates) goes to a ChartTradingRangePlotDelegate, plain form first,
    // and is handled when it takes either; otherwise the base decides.
    bool pointingDeviceDownEvent(UIEvent* event, CGPoint interactionPoint) override;
    // The base swatch, then a rising bar of the plot style across the rectangle.
    void drawSwatchForLegend(ChartLegend& legend, uint64_t index, CGRect rect, const CGContextRef& context) override;
    // Mismatching field lengths raise "ChartException" ("Mismatching number of data values in trading
    // range plot"); an invalid plot style raises "Invalid plot style in renderAsVectorInContext".
    void renderAsVectorInContext(const CGContextRef& context) override;
    // "barWidth", "stickLength", "barCornerRadius", then the base's keys.
    static bool needsDisplayForKey(std::string_view key);

    // --- Archiving: the base's keys, then "ChartTradingRangePlot.*" (never the data) ---
    std::string classForCoder() const override { return "ChartTradingRangePlot"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void initWithCoder(NSCoder& coder) override;

protected:
    // Loads the five fields and the five arrays of the range.
    void reloadDataInIndexRange(NSRange indexRange) override;

private:
    struct ViewPrices;
    void setArray(std::vector<ChartPlotCacheEntry> entries, const std::string& key);
    void reloadArraysInIndexRange(NSRange indexRange);
    // The view point of (x, price) of the record; NaN for a NaN value.
    CGPoint viewPointForRecord(ChartPlotSpace& space, uint64_t index, uint64_t field) const;
    ViewPrices viewPricesForRecord(ChartPlotSpace& space, uint64_t index) const;
    void styleChanged();

    std::shared_ptr<ChartLineStyle> lineStyle_;
    std::shared_ptr<ChartLineStyle> increaseLineStyle_;
    std::shared_ptr<ChartLineStyle> decreaseLineStyle_;
    std::shared_ptr<ChartFill> increaseFill_;
    std::shared_ptr<ChartFill> decreaseFill_;
    ChartTradingRangePlotStyle plotStyle_ = ChartTradingRangePlotStyleOHLC;
    CGFloat barWidth_ = 5.0;
    CGFloat stickLength_ = 3.0;
    CGFloat barCornerRadius_ = 0.0;
};
