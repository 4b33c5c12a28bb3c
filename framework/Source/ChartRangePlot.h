#pragma once
// ChartRangePlot: for each record a point (x, y) with extents above (high), below (low), left and right
// of it, in plot units: bars from a gap around the point out to each extent with short cross bars at
// their ends, like error bars. Optionally the band between the upper and lower extents of all records
// is filled as one area with a border. A NaN extent is not drawn and does not bound the hit test.
//
// The base (ChartPlot.h) holds the data source, the cache and the labels; this kind adds six fields
// (0 x, 1 y, 2 high, 3 low, 4 left, 5 right), per-record bar styles (ChartRangePlotDataSource.h),
// reports selections to a ChartRangePlotDelegate and draws its legend swatch. Main thread only.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/Source/ChartPlot.h"

class ChartFill;
class ChartLineStyle;
class ChartXYPlotSpace;

enum ChartRangePlotField : uint64_t {
    ChartRangePlotFieldX = 0,
    ChartRangePlotFieldY = 1,
    ChartRangePlotFieldHigh = 2,
    ChartRangePlotFieldLow = 3,
    ChartRangePlotFieldLeft = 4,
    ChartRangePlotFieldRight = 5,
};

// One record in view coordinates: the point, the view y of its upper and lower extents and the view x
// of its left and right ones; NaN where there is none.
struct ChartRangeViewPoint {
    CGFloat x = 0, y = 0, high = 0, low = 0, left = 0, right = 0;
};

class ChartRangePlot : public ChartPlot {
public:
    ChartRangePlot() : ChartRangePlot(CGRectZero) {}
    // initWithFrame: -- a default bar line style, zero bar width and gaps, no area; labels show x.
    explicit ChartRangePlot(CGRect newFrame);
    // initWithLayer: -- the three styles of `layer` (the same objects), its bar width and gaps.
    ChartRangePlot(const ChartRangePlot& layer, InitWithLayer tag);

    // --- Styles: the style setters ignore the same object, keep a copy, redisplay and post
    // ChartLegendNeedsRedrawForPlotNotification; the lengths (points) only redisplay on a change. ---
    const std::shared_ptr<ChartLineStyle>& barLineStyle() const { return barLineStyle_; }
    void setBarLineStyle(const std::shared_ptr<ChartLineStyle>& newStyle);
    // Null: no band.
    const std::shared_ptr<ChartFill>& areaFill() const { return areaFill_; }
    void setAreaFill(const std::shared_ptr<ChartFill>& newFill);
    const std::shared_ptr<ChartLineStyle>& areaBorderLineStyle() const { return areaBorderLineStyle_; }
    void setAreaBorderLineStyle(const std::shared_ptr<ChartLineStyle>& newStyle);
    // Length of the cross bars.
    CGFloat barWidth() const { return barWidth_; }
    void setBarWidth(CGFloat newWidth);
    // Total height and width of the gap left open around the point.
    CGFloat gapHeight() const { return gapHeight_; }
    void setGapHeight(CGFloat newHeight);
    CGFloat gapWidth() const { return gapWidth_; }
    void setGapWidth(CGFloat newWidth);

    // --- Cached data: x and y as number objects (null where a record has none), the extents as buffers ---
    ChartNumericData::NumberArray xValues() const { return numberArrayForField(ChartRangePlotFieldX); }
    void setXValues(const ChartNumericData::NumberArray& values) { cacheNumbers(values, ChartRangePlotFieldX); }
    ChartNumericData::NumberArray yValues() const { return numberArrayForField(ChartRangePlotFieldY); }
    void setYValues(const ChartNumericData::NumberArray& values) { cacheNumbers(values, ChartRangePlotFieldY); }
    std::shared_ptr<ChartMutableNumericData> highValues() const { return cachedNumbersForField(ChartRangePlotFieldHigh); }
    void setHighValues(const ChartPlotNumbers& values) { cacheNumbers(values, ChartRangePlotFieldHigh); }
    std::shared_ptr<ChartMutableNumericData> lowValues() const { return cachedNumbersForField(ChartRangePlotFieldLow); }
    void setLowValues(const ChartPlotNumbers& values) { cacheNumbers(values, ChartRangePlotFieldLow); }
    std::shared_ptr<ChartMutableNumericData> leftValues() const { return cachedNumbersForField(ChartRangePlotFieldLeft); }
    void setLeftValues(const ChartPlotNumbers& values) { cacheNumbers(values, ChartRangePlotFieldLeft); }
    std::shared_ptr<ChartMutableNumericData> rightValues() const { return cachedNumbersForField(ChartRangePlotFieldRight); }
    void setRightValues(const ChartPlotNumbers& values) { cacheNumbers(values, ChartRangePlotFieldRight); }
    // The per-record styles under "barLineStyles"; setting caches them and redisplays.
    const std::vector<ChartPlotCacheEntry>* barLineStyles() const { return cachedArrayForKey("barLineStyles"); }
    void setBarLineStyles(std::vector<ChartPlotCacheEntry> styles);
    // The record's own style (not missing or nil-data; an entry of another kind gives null, drawing no
    // bars), else barLineStyle.
    std::shared_ptr<ChartLineStyle> barLineStyleForIndex(uint64_t index) const;

    // --- Steps of drawing and hit testing (n records; the caller owns the arrays) ---
    // Sets each record's flag: every one with an area fill, else those whose x and y lie inside the
    // plot space's ranges and are numbers. The last argument changes nothing.
    void calculatePointsToDraw(bool* pointDrawFlags, uint64_t numberOfPoints, ChartXYPlotSpace& plotSpace,
                               bool includeVisiblePointsOnly);
    // The view record of each flagged record with x and y; x = y = NaN for the others.
    void calculateViewPoints(ChartRangeViewPoint* viewPoints, const bool* drawPointFlags, uint64_t numberOfPoints);
    // Moves the flagged records' points and extents to device pixels (centres with a bar line width
    // above 0, corners otherwise).
    void alignViewPointsToUserSpace(ChartRangeViewPoint* viewPoints, const CGContextRef& context,
                                    const bool* drawPointFlags, uint64_t numberOfPoints);
    // The first (lowerBound) or last flagged index; NSNotFound when none is flagged.
    static uint64_t extremeDrawnPointIndexForFlags(const bool* pointDrawFlags, uint64_t numberOfPoints,
                                                   bool extremeNumIsLowerBound);
    // Strokes one record's bars and cross bars with the style; nothing for a null style or a record
    // without a point. halfGapSize: half the gap's width (x) and height (y).
    void drawRangeInContext(const CGContextRef& context, const ChartLineStyle* lineStyle, const ChartRangeViewPoint& viewPoint,
                            CGPoint halfGapSize, CGFloat halfBarWidth, bool alignPoints);

    // --- ChartPlot ---
    uint64_t numberOfFields() const override { return 6; }
    std::vector<uint64_t> fieldIdentifiers() const override { return {0, 1, 2, 3, 4, 5}; }
    // x: [0]; y: [1]; another coordinate raises "ChartException" ("Invalid coordinate passed to
    // fieldIdentifiersForCoordinate:").
    std::vector<uint64_t> fieldIdentifiersForCoordinate(ChartCoordinate coordinate) const override;
    // At (x, y), displaced by labelOffset away from it; hidden when the plot is hidden or x or y is NaN.
    void positionLabelAnnotation(ChartPlotSpaceAnnotation& annotation, uint64_t index) override;
    // The visible record nearest to the point (plot-area coordinates; the lower index on a tie) when the
    // point lies within its extents; NSNotFound otherwise.
    uint64_t dataIndexFromInteractionPoint(CGPoint point) override;
    // A touch on a record (graph coordinates) goes to a ChartRangePlotDelegate, plain form first, and is
    // handled when it takes either; otherwise the base decides.
    bool pointingDeviceDownEvent(UIEvent* event, CGPoint interactionPoint) override;
    // The base swatch, the band's colours, then a sample record across the rectangle.
    void drawSwatchForLegend(ChartLegend& legend, uint64_t index, CGRect rect, const CGContextRef& context) override;
    // Different numbers of x and y values raise "ChartException" ("Number of x and y values do not match").
    void renderAsVectorInContext(const CGContextRef& context) override;
    // "barWidth", "gapHeight", "gapWidth", then the base's keys.
    static bool needsDisplayForKey(std::string_view key);

    // --- Archiving: the base's keys, then "ChartRangePlot.*" (never the data) ---
    std::string classForCoder() const override { return "ChartRangePlot"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void initWithCoder(NSCoder& coder) override;

protected:
    // Loads the six fields and the bar styles of the range; without a data source clears the fields.
    void reloadDataInIndexRange(NSRange indexRange) override;

private:
    ChartNumericData::NumberArray numberArrayForField(uint64_t field) const;
    void reloadBarLineStylesInIndexRange(NSRange indexRange);
    struct Records;
    // The flags and view records of every cached record; no records without an XY plot space.
    Records viewPointsOfRecords();
    void fillBand(const CGContextRef& context, const std::vector<ChartRangeViewPoint>& viewPoints, uint64_t first,
                  uint64_t last);
    void styleChanged();

    std::shared_ptr<ChartLineStyle> barLineStyle_;
    CGFloat barWidth_ = 0.0;
    CGFloat gapHeight_ = 0.0;
    CGFloat gapWidth_ = 0.0;
    std::shared_ptr<ChartFill> areaFill_;
    std::shared_ptr<ChartLineStyle> areaBorderLineStyle_;
};
