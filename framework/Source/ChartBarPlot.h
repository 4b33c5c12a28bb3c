#pragma once
// ChartBarPlot: one bar per record, running along the value axis from a base value to the record's tip
// and centred, across it, on the record's location. Widths and offsets are plot units of the location
// coordinate or view points; the corners at the tip and at the base can be rounded apart; each bar may
// have its own fill, outline and legend entry (ChartBarPlotDataSource.h); a tap on a bar goes to the
// delegate (ChartBarPlotDelegate.h). Vertical by default (locations on x), horizontal on request.
//
// Locations the data source does not give are generated from the record index: evenly over plotRange
// when it is set, else 0, 1, 2, ... A change in the number of records regenerates all of them.
//
// Main thread only; the data source and delegate are not owned.

#include <cstdint>
#include <memory>
#include <string_view>

#include "framework/Source/ChartPlot.h"
#include "platform/graphics/CGPath.h"

class ChartBarPlotDataSource;
class ChartColor;
class ChartFill;
class ChartLineStyle;
class ChartMutablePlotRange;

enum ChartBarPlotField : uint64_t {
    ChartBarPlotFieldBarLocation = 0,
    ChartBarPlotFieldBarTip = 1,
    ChartBarPlotFieldBarBase = 2,
};

class ChartBarPlot : public ChartPlot {
public:
    ChartBarPlot() : ChartBarPlot(CGRectZero) {}
    // initWithFrame: -- black fill, default line style, width 0.5, offset 0, base 0, vertical; labels
    // show the tip, 10 points beyond it.
    explicit ChartBarPlot(CGRect newFrame);
    // initWithLayer: -- every field; the line style, fill and plot range shared.
    ChartBarPlot(const ChartBarPlot& layer, InitWithLayer tag);

    // Width 0.8 in plot units, tip corners of 2, a black outline of 1 and a gradient from the colour to
    // black (turned -90 degrees for horizontal bars).
    static std::shared_ptr<ChartBarPlot> tubularBarPlotWithColor(const std::shared_ptr<ChartColor>& color,
                                                                 bool horizontal);

    // --- Style ---
    const std::shared_ptr<ChartLineStyle>& lineStyle() const { return lineStyle_; }
    // Each keeps a copy, redisplays and asks the legend to redraw.
    void setLineStyle(const std::shared_ptr<ChartLineStyle>& newLineStyle);
    const std::shared_ptr<ChartFill>& fill() const { return fill_; }
    void setFill(const std::shared_ptr<ChartFill>& newFill);
    NSDecimal barWidth() const { return barWidth_; }
    void setBarWidth(NSDecimal newWidth);
    double barWidthScale() const { return barWidthScale_; }
    void setBarWidthScale(double newScale);
    bool barWidthsAreInViewCoordinates() const { return barWidthsAreInViewCoordinates_; }
    void setBarWidthsAreInViewCoordinates(bool newFlag) { barWidthsAreInViewCoordinates_ = newFlag; }
    // A change also places the labels again.
    NSDecimal barOffset() const { return barOffset_; }
    void setBarOffset(NSDecimal newOffset);
    double barOffsetScale() const { return barOffsetScale_; }
    void setBarOffsetScale(double newScale);
    // The absolute value is stored; a change redisplays and asks the legend to redraw.
    double barCornerRadius() const { return barCornerRadius_; }
    void setBarCornerRadius(double newRadius);
    double barBaseCornerRadius() const { return barBaseCornerRadius_; }
    void setBarBaseCornerRadius(double newRadius);
    NSDecimal baseValue() const { return baseValue_; }
    void setBaseValue(NSDecimal newBase);
    bool barsAreHorizontal() const { return barsAreHorizontal_; }
    void setBarsAreHorizontal(bool newHorizontal);
    // A change marks the data for reloading.
    bool barBasesVary() const { return barBasesVary_; }
    void setBarBasesVary(bool newVary);
    // Null: locations come from the data source (or 0, 1, 2, ...). Stored as a copy; takes effect at the
    // next reload.
    const std::shared_ptr<ChartPlotRange>& plotRange() const { return plotRange_; }
    void setPlotRange(const std::shared_ptr<ChartPlotRange>& newRange);

    // --- Cached fields ---
    ChartNumericData::NumberArray barLocations() const;
    void setBarLocations(const ChartPlotNumbers& numbers) { cacheNumbers(numbers, ChartBarPlotFieldBarLocation); }
    ChartNumericData::NumberArray barTips() const;
    void setBarTips(const ChartPlotNumbers& numbers) { cacheNumbers(numbers, ChartBarPlotFieldBarTip); }
    ChartNumericData::NumberArray barBases() const;
    void setBarBases(const ChartPlotNumbers& numbers) { cacheNumbers(numbers, ChartBarPlotFieldBarBase); }
    const std::vector<ChartPlotCacheEntry>* barFills() const { return cachedArrayForKey("barFills"); }
    void setBarFills(std::vector<ChartPlotCacheEntry> fills);
    const std::vector<ChartPlotCacheEntry>* barLineStyles() const { return cachedArrayForKey("barLineStyles"); }
    void setBarLineStyles(std::vector<ChartPlotCacheEntry> lineStyles);

    // --- Geometry ---
    // A length along the location axis in view points.
    double lengthInView(NSDecimal length) const;
    // A length along the location axis in plot units (as a double, or as a decimal).
    double doubleLengthInPlotCoordinates(NSDecimal length) const;
    NSDecimal lengthInPlotCoordinates(NSDecimal length) const;
    // The view points of the bar's foot and tip, offset along the location axis; false when a value of
    // the record is missing.
    [[nodiscard]] bool barAtRecordIndex(uint64_t index, CGPoint* basePoint, CGPoint* tipPoint) const;
    // The bar's outline (pixel-aligned when a context is given and the plot aligns points); owned by the
    // caller; null when the record has no bar.
    CGMutablePathRef newBarPath(const CGContextRef* context, uint64_t recordIndex) const;
    CGMutablePathRef newBarPath(const CGContextRef* context, CGPoint basePoint, CGPoint tipPoint) const;
    // Whether the bar's extent along the location axis meets the plot area.
    bool barIsVisibleWithBasePoint(CGPoint basePoint) const;
    // The record's own fill or line style, else the plot's.
    std::shared_ptr<ChartFill> barFillForIndex(uint64_t index) const;
    std::shared_ptr<ChartLineStyle> barLineStyleForIndex(uint64_t index) const;
    void drawBarInContext(const CGContextRef& context, uint64_t index) const;
    // The location range widened by the bar width and shifted by the offset (its scale left out).
    std::shared_ptr<ChartMutablePlotRange> plotRangeEnclosingBars();

    // --- ChartPlot ---
    uint64_t numberOfFields() const override { return 3; }
    std::vector<uint64_t> fieldIdentifiers() const override { return {0, 1, 2}; }
    // A coordinate other than x and y raises "ChartException" ("Invalid coordinate passed to
    // fieldIdentifiersForCoordinate:").
    std::vector<uint64_t> fieldIdentifiersForCoordinate(ChartCoordinate coordinate) const override;
    // The value coordinate's range widened to hold the common base.
    std::shared_ptr<ChartPlotRange> plotRangeForCoordinate(ChartCoordinate coordinate) override;
    // One per bar when the data source gives legend titles or per-bar fills; else one.
    uint64_t numberOfLegendEntries() override;
    std::optional<std::string> titleForLegendEntryAtIndex(uint64_t index) override;
    std::shared_ptr<NSAttributedString> attributedTitleForLegendEntryAtIndex(uint64_t index) override;
    // The base swatch, then the bar's own fill and outline rounded by the larger radius.
    void drawSwatchForLegend(ChartLegend& legend, uint64_t index, CGRect rect, const CGContextRef& context) override;
    void positionLabelAnnotation(ChartPlotSpaceAnnotation& annotation, uint64_t index) override;
    // The lowest record whose bar holds the point (plot-area coordinates); NSNotFound when none.
    uint64_t dataIndexFromInteractionPoint(CGPoint point) override;
    bool pointingDeviceDownEvent(UIEvent* event, CGPoint interactionPoint) override;
    // Regenerated locations follow the new record count.
    void insertDataAtIndex(uint64_t index, uint64_t numberOfRecords) override;
    void deleteDataInIndexRange(NSRange indexRange) override;

    // --- Layer ---
    // Raises "ChartException" when the cached fields differ in length; all bars in one transparency layer.
    void renderAsVectorInContext(const CGContextRef& context) override;
    // "barCornerRadius", "barBaseCornerRadius", "barOffsetScale", "barWidthScale", else the plot's answer.
    static bool needsDisplayForKey(std::string_view key);

    std::string classForCoder() const override { return "ChartBarPlot"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void initWithCoder(NSCoder& coder) override;

protected:
    void reloadDataInIndexRange(NSRange indexRange) override;

private:
    ChartBarPlotDataSource* barDataSource() const;
    ChartCoordinate locationCoordinate() const { return barsAreHorizontal_ ? ChartCoordinateY : ChartCoordinateX; }
    // Caches generated locations for every cached record (the data source gives none).
    void generateLocations(uint64_t count);
    bool generatesLocations() const;
    void reloadBarStylesInIndexRange(NSRange indexRange);
    // The rectangle of the bar, pixel-aligned when asked, keeping the tip side.
    CGRect barRect(const CGContextRef* context, CGPoint basePoint, CGPoint tipPoint) const;
    static void addRoundedBarPath(const CGMutablePathRef& path, CGRect rect, CGFloat tipRadius, CGFloat baseRadius,
                                  bool horizontal);

    std::shared_ptr<ChartLineStyle> lineStyle_;
    std::shared_ptr<ChartFill> fill_;
    NSDecimal barWidth_;
    double barWidthScale_ = 1.0;
    bool barWidthsAreInViewCoordinates_ = false;
    NSDecimal barOffset_;
    double barOffsetScale_ = 1.0;
    double barCornerRadius_ = 0.0;
    double barBaseCornerRadius_ = 0.0;
    NSDecimal baseValue_;
    bool barsAreHorizontal_ = false;
    bool barBasesVary_ = false;
    std::shared_ptr<ChartPlotRange> plotRange_;
};
