#pragma once
// ChartScatterPlot: draws records (x in field 0, y in field 1) as a data line, up to two filled areas
// between that line and a base value, and a plot symbol at each drawn record.
//
// Drawing converts only the records it needs: those inside the plot space's ranges and, for a segment
// that crosses the edge of the visible area, both of its ends. Area fills, a dashed line, a filled line
// and curved interpolation draw every record. A record whose x or y is NaN breaks the line (and each
// area) into separate pieces.
//
// Symbols: a record's own symbol (asked of a ChartScatterPlotDataSource and cached under "plotSymbols"),
// else `plotSymbol`. With useFastRendering each symbol is stamped from its cached layer; otherwise drawn
// as vectors.
//
// The plot owns copies of its styles, fills and symbol; not its data source or delegate (a
// ChartScatterPlotDelegate hears of touched symbols). Main thread only.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "framework/Source/ChartPlot.h"
#include "framework/Source/ChartUtilities.h"
#include "platform/graphics/CGPath.h"

class ChartFill;
class ChartLineStyle;
class ChartPlotSymbol;
class ChartXYPlotSpace;

// How consecutive records are joined.
enum ChartScatterPlotInterpolation : int32_t {
    ChartScatterPlotInterpolationLinear = 0,      // straight lines
    ChartScatterPlotInterpolationStepped = 1,     // along x at the earlier y, then up or down
    ChartScatterPlotInterpolationHistogram = 2,   // steps half way between the two x
    ChartScatterPlotInterpolationCurved = 3,      // cubic Beziers through the points
};

enum ChartScatterPlotField : uint64_t {
    ChartScatterPlotFieldX = 0,
    ChartScatterPlotFieldY = 1,
};

class ChartScatterPlot : public ChartPlot {
public:
    ChartScatterPlot() : ChartScatterPlot(CGRectZero) {}
    // initWithFrame: -- linear, a default line style, nothing else drawn; labels show field 1 (y).
    explicit ChartScatterPlot(CGRect newFrame);
    // initWithLayer: -- the same style, symbol and fill objects; the values copied.
    ChartScatterPlot(const ChartScatterPlot& layer, InitWithLayer tag);

    // --- Appearance. The object setters keep a copy; a change redisplays and posts
    // ChartLegendNeedsRedrawForPlotNotification (the same object again does nothing). ---
    int32_t interpolation() const { return interpolation_; }
    // Any value is kept; one above 3 raises when a line joins two records (see newDataLinePath).
    void setInterpolation(int32_t newInterpolation);
    // Null: no line.
    const std::shared_ptr<ChartLineStyle>& dataLineStyle() const { return dataLineStyle_; }
    void setDataLineStyle(const std::shared_ptr<ChartLineStyle>& newStyle);
    // Drawn at every record without a symbol of its own; null: none.
    const std::shared_ptr<ChartPlotSymbol>& plotSymbol() const { return plotSymbol_; }
    void setPlotSymbol(const std::shared_ptr<ChartPlotSymbol>& newSymbol);
    // Fills between the line and the base value (y, in plot coordinates); either one NaN or null: none.
    const std::shared_ptr<ChartFill>& areaFill() const { return areaFill_; }
    void setAreaFill(const std::shared_ptr<ChartFill>& newFill);
    const std::shared_ptr<ChartFill>& areaFill2() const { return areaFill2_; }
    void setAreaFill2(const std::shared_ptr<ChartFill>& newFill);
    NSDecimal areaBaseValue() const { return areaBaseValue_; }
    void setAreaBaseValue(NSDecimal newValue);
    NSDecimal areaBaseValue2() const { return areaBaseValue2_; }
    void setAreaBaseValue2(NSDecimal newValue);
    // Points added on each side of a symbol when testing a touch against it.
    CGFloat plotSymbolMarginForHitDetection() const { return plotSymbolMarginForHitDetection_; }
    void setPlotSymbolMarginForHitDetection(CGFloat margin) { plotSymbolMarginForHitDetection_ = margin; }

    // --- Per-record data ---
    // The cached per-record symbols (null when none); set caches the array and redisplays.
    const std::vector<ChartPlotCacheEntry>* plotSymbols() const { return cachedArrayForKey("plotSymbols"); }
    void setPlotSymbols(std::vector<ChartPlotCacheEntry> newSymbols);
    // The record's own symbol; plotSymbol when it has none (missing or nil-data). May be null.
    std::shared_ptr<ChartPlotSymbol> plotSymbolForRecordIndex(uint64_t index) const;
    // The cached x (y) numbers as number objects; set replaces the field.
    ChartNumericData::NumberArray xValues() const { return valuesOfField(ChartScatterPlotFieldX); }
    void setXValues(const ChartNumericData::NumberArray& values) { cacheNumbers(values, ChartScatterPlotFieldX); }
    ChartNumericData::NumberArray yValues() const { return valuesOfField(ChartScatterPlotFieldY); }
    void setYValues(const ChartNumericData::NumberArray& values) { cacheNumbers(values, ChartScatterPlotFieldY); }

    // --- Fields ---
    uint64_t numberOfFields() const override { return 2; }
    std::vector<uint64_t> fieldIdentifiers() const override { return {ChartScatterPlotFieldX, ChartScatterPlotFieldY}; }
    // {0} for x, {1} for y; another coordinate raises "ChartException" ("Invalid coordinate passed to
    // fieldIdentifiersForCoordinate:").
    std::vector<uint64_t> fieldIdentifiersForCoordinate(ChartCoordinate coordinate) const override;

    // --- Points: n is cachedDataCount; every array holds n entries ---
    // Which records to draw: with visibleOnly, those inside both ranges (and not NaN); otherwise also
    // both ends of every segment that leaves or enters the visible area. Every record when fills, a
    // dashed or filled line or curved interpolation are set.
    void calculatePointsToDraw(bool* drawPointFlags, ChartXYPlotSpace& plotSpace, bool visibleOnly, uint64_t n);
    // The plot-area view point of each flagged record; (NaN, NaN) for the others and for NaN values.
    void calculateViewPoints(CGPoint* viewPoints, const bool* drawPointFlags, uint64_t n);
    // With alignsPointsToPixels, moves the flagged points to pixel centres (a line of positive width) or
    // corners.
    void alignViewPointsToUserSpace(CGPoint* viewPoints, const CGContextRef& context, const bool* drawPointFlags,
                                    uint64_t n) const;
    // The first (lowerBound) or last flagged index; NSNotFound when none.
    static uint64_t extremeDrawnPointIndexForFlags(const bool* drawPointFlags, uint64_t n, bool lowerBound);
    // The nearest record inside the ranges to a point of the plot area (a tie: the lower index);
    // NSNotFound when none is visible.
    uint64_t indexOfVisiblePointClosestToPlotAreaPoint(CGPoint viewPoint);
    // The record's view point (not aligned). The index must be below cachedDataCount (assertion
    // "idx < self.cachedDataCount").
    CGPoint plotAreaPointOfVisiblePointAtIndex(uint64_t index);

    // --- Paths (new paths the caller owns) ---
    // The line through the points of the range by the interpolation; with a baseline (not NaN) each
    // piece is closed down to it. An interpolation above 3 raises "ChartException" ("Interpolation
    // method not supported in scatter plot.") when two valid points are joined.
    CGMutablePathRef newDataLinePathForViewPoints(const CGPoint* viewPoints, NSRange indexRange,
                                                  CGFloat baselineYValue) const;
    CGMutablePathRef newCurvedDataLinePathForViewPoints(const CGPoint* viewPoints, NSRange indexRange,
                                                        CGFloat baselineYValue) const;
    // The Bezier control points of one run of valid points; the segment ending at record i stores its
    // two at index i of the arrays (which hold at least NSMaxRange(indexRange) entries).
    static void computeControlPoints(CGPoint* cp1, CGPoint* cp2, const CGPoint* viewPoints, NSRange indexRange);

    // --- Plot and layer ---
    uint64_t dataIndexFromInteractionPoint(CGPoint point) override;
    // A touch within a visible record's symbol (grown by the margin) goes to a ChartScatterPlotDelegate;
    // handled when it answers either message. Otherwise the base decides.
    bool pointingDeviceDownEvent(UIEvent* event, CGPoint interactionPoint) override;
    // Anchors the label at the record's (x, y), displaced by labelOffset up (down for a reversed y range).
    void positionLabelAnnotation(ChartPlotSpaceAnnotation& annotation, uint64_t index) override;
    // The base swatch, then the line across the middle and the symbol at the centre; with neither, the
    // area fill(s).
    void drawSwatchForLegend(ChartLegend& legend, uint64_t index, CGRect rect, const CGContextRef& context) override;
    // Fills, then the line, then the symbols. Raises "ChartException" ("Number of x and y values do not
    // match") when the x and y caches differ in length.
    void renderAsVectorInContext(const CGContextRef& context) override;
    static bool needsDisplayForKey(std::string_view key) { return ChartPlot::needsDisplayForKey(key); }

    std::string classForCoder() const override { return "ChartScatterPlot"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void initWithCoder(NSCoder& coder) override;

protected:
    // Loads x and y (unless the base loaded every field at once), then the data source's symbols.
    void reloadDataInIndexRange(NSRange indexRange) override;

private:
    // Points of the data line stroked at once when it is long (see strokeDataLine).
    static constexpr uint64_t kDataLinePiece = 32;

    class CachedPoints;
    // The record's plot-area point through the plot space; (NaN, NaN) for a NaN value or no plot space.
    CGPoint viewPointOfRecord(const CachedPoints& points, uint64_t index) const;
    ChartNumericData::NumberArray valuesOfField(uint64_t field) const;
    void drawAreaFill(const CGContextRef& context, const std::shared_ptr<ChartFill>& fill, NSDecimal baseValue,
                      const CGPoint* viewPoints, NSRange drawnRange, uint64_t firstIndex);
    // The data line over the drawn records, stroked in pieces where that looks the same.
    void strokeDataLine(const CGContextRef& context, const CGPoint* viewPoints, NSRange drawnRange);
    bool strokesDataLineInPieces(uint64_t drawnPoints) const;
    void drawSymbols(const CGContextRef& context, const CGPoint* viewPoints, const bool* flags, NSRange drawnRange);
    void drawSwatchAreaFills(ChartLegend& legend, CGRect rect, const CGContextRef& context) const;
    void reloadPlotSymbolsInIndexRange(NSRange indexRange);
    // Stores a changed object, redisplays and tells the legend.
    template <class T>
    void setAppearance(std::shared_ptr<T>& field, const std::shared_ptr<T>& newValue);

    int32_t interpolation_ = ChartScatterPlotInterpolationLinear;
    std::shared_ptr<ChartLineStyle> dataLineStyle_;
    std::shared_ptr<ChartPlotSymbol> plotSymbol_;
    std::shared_ptr<ChartFill> areaFill_;
    std::shared_ptr<ChartFill> areaFill2_;
    NSDecimal areaBaseValue_ = ChartDecimalNaN();
    NSDecimal areaBaseValue2_ = ChartDecimalNaN();
    CGFloat plotSymbolMarginForHitDetection_ = 0.0;
};
