#pragma once
// ChartPieChart: one slice of a circle or ring per record, the slices sharing the pie's angular range in
// proportion to their widths (field 0). The centre is a fraction of the plot area's bounds and the size a
// radius in points; the plot space's ranges play no part. Slices may have their own fills and radial
// offsets (ChartPieChartDataSource.h), a border and an overlay fill, labels outside the rim, one legend
// entry each, and report taps to the delegate (ChartPieChartDelegate.h).
//
// Angles are radians in the layer's drawing coordinates (0 along +x, growing toward +y). Slices run
// clockwise or counter-clockwise from startAngle over the directed span to endAngle (NaN, or a span of
// 0, meaning a full turn): clockwise (start - end) mod 2 pi, counter-clockwise (end - start) mod 2 pi.
//
// Main thread only; the data source and delegate are not owned.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "framework/Source/ChartPlot.h"
#include "platform/graphics/CGPath.h"

class ChartColor;
class ChartFill;
class ChartLineStyle;
class ChartPieChartDataSource;

enum ChartPieDirection : int32_t {
    ChartPieDirectionClockwise = 0,
    ChartPieDirectionCounterClockwise = 1,
};

enum ChartPieChartField : uint64_t {
    ChartPieChartFieldSliceWidth = 0,
    ChartPieChartFieldSliceWidthNormalized = 1,
    ChartPieChartFieldSliceWidthSum = 2,
};

class ChartPieChart : public ChartPlot {
public:
    ChartPieChart() : ChartPieChart(CGRectZero) {}
    // initWithFrame: -- radius 0.8 x half the smaller side of the frame, from pi/2 clockwise over a full
    // turn, centred; labels show the width, 10 points beyond the rim.
    explicit ChartPieChart(CGRect newFrame);
    ChartPieChart(const ChartPieChart& layer, InitWithLayer tag);

    // Row (index mod 10) of the ten default colours, each component raised by 0.1 per ten (not clamped).
    static std::shared_ptr<ChartColor> defaultPieSliceColorForIndex(uint64_t index);

    // --- Geometry and style (the radii store absolute values) ---
    CGFloat pieRadius() const { return pieRadius_; }
    void setPieRadius(CGFloat newRadius);
    CGFloat pieInnerRadius() const { return pieInnerRadius_; }
    void setPieInnerRadius(CGFloat newRadius);
    CGFloat startAngle() const { return startAngle_; }
    void setStartAngle(CGFloat newAngle);
    CGFloat endAngle() const { return endAngle_; }
    void setEndAngle(CGFloat newAngle);
    ChartPieDirection sliceDirection() const { return sliceDirection_; }
    void setSliceDirection(ChartPieDirection newDirection);
    CGPoint centerAnchor() const { return centerAnchor_; }
    void setCenterAnchor(CGPoint newAnchor);
    const std::shared_ptr<ChartLineStyle>& borderLineStyle() const { return borderLineStyle_; }
    // Stored as a copy; redisplays and asks the legend to redraw.
    void setBorderLineStyle(const std::shared_ptr<ChartLineStyle>& newStyle);
    // Stored as a copy; no redisplay of its own.
    const std::shared_ptr<ChartFill>& overlayFill() const { return overlayFill_; }
    void setOverlayFill(const std::shared_ptr<ChartFill>& newFill);
    bool labelRotationRelativeToRadius() const { return labelRotationRelativeToRadius_; }
    void setLabelRotationRelativeToRadius(bool newFlag);
    void setLabelRotation(CGFloat newRotation) override;

    // --- Slices ---
    ChartNumericData::NumberArray sliceWidths() const;
    // Caches the widths as field 0 and normalizes them.
    void setSliceWidths(const ChartPlotNumbers& widths);
    const std::vector<ChartPlotCacheEntry>* sliceFills() const { return cachedArrayForKey("sliceFills"); }
    void setSliceFills(std::vector<ChartPlotCacheEntry> fills);
    // Points each slice is pushed out along its median angle (missing: 0). Loaded with the records and
    // moved with insertions and deletions; setting them redisplays and relayouts the labels.
    const std::vector<CGFloat>& sliceRadialOffsets() const { return radialOffsets_; }
    void setSliceRadialOffsets(std::vector<CGFloat> offsets);
    // The slice's own fill, else one of its default colour.
    std::shared_ptr<ChartFill> sliceFillForIndex(uint64_t index) const;

    // --- Angles ---
    // The directed span the slices share (2 pi for a NaN end or an empty span; 0 for an unknown direction).
    CGFloat angularSpan() const;
    // The angle a fraction of the total width reaches.
    CGFloat radiansForPieSliceValue(CGFloat fraction) const;
    // The slice containing the angle, the widths counted as fractions of a whole turn whatever the end
    // angle; NSNotFound when none.
    uint64_t pieSliceIndexAtAngle(CGFloat angle);
    // The middle angle of the slice; NaN for a NaN width or no records. An index past the records raises
    // NSInternalInconsistencyException ("idx < sampleCount").
    CGFloat medianAngleForPieSliceIndex(uint64_t index);
    // The angle as a fraction of a turn in [0, 1).
    static CGFloat normalizedPosition(CGFloat angle);
    // Whether the fraction a lies between s and e in the slice direction (fractions of a turn).
    bool angleBetween(CGFloat a, CGFloat s, CGFloat e) const;
    // Recomputes the normalized and cumulative widths, then marks every record for relabelling.
    void updateNormalizedData();
    // Appends one slice outline about the centre (the caller closes it).
    void addSliceToPath(const CGMutablePathRef& path, CGPoint center, CGFloat startingAngle, CGFloat finishingAngle) const;

    // --- ChartPlot ---
    void reloadData() override;
    void insertDataAtIndex(uint64_t index, uint64_t numberOfRecords) override;
    void deleteDataInIndexRange(NSRange indexRange) override;
    uint64_t numberOfFields() const override { return 1; }
    std::vector<uint64_t> fieldIdentifiers() const override { return {0}; }
    std::vector<uint64_t> fieldIdentifiersForCoordinate(ChartCoordinate) const override { return {}; }
    uint64_t numberOfLegendEntries() override;
    std::optional<std::string> titleForLegendEntryAtIndex(uint64_t index) override;
    std::shared_ptr<NSAttributedString> attributedTitleForLegendEntryAtIndex(uint64_t index) override;
    void drawSwatchForLegend(ChartLegend& legend, uint64_t index, CGRect rect, const CGContextRef& context) override;
    void positionLabelAnnotation(ChartPlotSpaceAnnotation& annotation, uint64_t index) override;
    // The slice under the point (plot-area coordinates); NSNotFound when none.
    uint64_t dataIndexFromInteractionPoint(CGPoint point) override;
    bool pointingDeviceDownEvent(UIEvent* event, CGPoint interactionPoint) override;

    void renderAsVectorInContext(const CGContextRef& context) override;
    // "pieRadius", "pieInnerRadius", "startAngle", "endAngle", "centerAnchor", else the plot's answer.
    static bool needsDisplayForKey(std::string_view key);

    std::string classForCoder() const override { return "ChartPieChart"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void initWithCoder(NSCoder& coder) override;

protected:
    void reloadDataInIndexRange(NSRange indexRange) override;

private:
    ChartPieChartDataSource* pieDataSource() const;
    // The centre in the plot area's coordinates (nullopt without a plot area).
    std::optional<CGPoint> plotAreaCenter() const;
    CGFloat radialOffset(uint64_t index) const { return index < radialOffsets_.size() ? radialOffsets_[index] : 0.0; }
    void drawOverlayOverWholePie(const CGContextRef& context, CGPoint center) const;

    CGFloat pieRadius_ = 0.0;
    CGFloat pieInnerRadius_ = 0.0;
    CGFloat startAngle_ = 1.5707963267948966;
    CGFloat endAngle_ = NAN;
    ChartPieDirection sliceDirection_ = ChartPieDirectionClockwise;
    CGPoint centerAnchor_ = CGPointMake(0.5, 0.5);
    std::shared_ptr<ChartLineStyle> borderLineStyle_;
    std::shared_ptr<ChartFill> overlayFill_;
    bool labelRotationRelativeToRadius_ = false;
    // One per record; not archived.
    std::vector<CGFloat> radialOffsets_;
};
