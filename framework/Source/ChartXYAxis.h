#pragma once
// ChartXYAxis: the axis of an XY plot space. ChartAxis decides where ticks and labels go; this class
// supplies where the axis lies across the plot area, the view point of a value along it, and all the
// drawing: the axis line with its end caps, the major and minor ticks, the grid lines across the plot
// area, the alternating background bands and the limit bands.
//
// The axis lies at orthogonalCoordinateDecimal along the other coordinate, or, with axisConstraints,
// at the position the constraints give within the view extent of the other coordinate's range (an axis
// held at an edge of the plot area whatever the ranges show).
//
// Every drawing pass relabels first, so ticks and grid lines are current. Lines are aligned to device
// pixels: to pixel corners when the layer is drawn at more than one pixel per point and the line width
// is whole, to pixel centres otherwise. Owned by its axis set; main thread only.

#include <memory>
#include <string>

#include "framework/Source/ChartAxis.h"

class ChartConstraints;
class ChartMutablePlotRange;

class ChartXYAxis : public ChartAxis {
public:
    ChartXYAxis() : ChartXYAxis(CGRectZero) {}
    // initWithFrame: -- at orthogonal coordinate 0, no constraints, ticks centred on the axis.
    explicit ChartXYAxis(CGRect newFrame);
    // initWithLayer: -- both fields of `layer` (the constraints shared).
    ChartXYAxis(const ChartXYAxis& layer, InitWithLayer tag);

    // The position of the axis along the other coordinate, in plot coordinates.
    NSDecimal orthogonalCoordinateDecimal() const { return orthogonalCoordinateDecimal_; }
    // A different value is stored; the axis redisplays and lays out again.
    void setOrthogonalCoordinateDecimal(NSDecimal newCoordinate);
    // Null: the axis lies at orthogonalCoordinateDecimal.
    const std::shared_ptr<ChartConstraints>& axisConstraints() const { return axisConstraints_; }
    // Stores the constraints unless equal to the current ones; the axis redisplays and lays out again.
    void setAxisConstraints(const std::shared_ptr<ChartConstraints>& newConstraints);

    // An unsupported coordinate (neither x nor y) raises NSInvalidArgumentException ("Invalid
    // coordinate: %lu") and leaves the axis as it was. A change makes a label alignment that does not
    // suit the new direction centred (x: left, center, right; y: top, middle, bottom).
    void setCoordinate(ChartCoordinate newCoordinate) override;

    // --- Geometry ---
    // The point of (orthogonal value, axis value) in this layer's coordinates; the zero point without a
    // plot space.
    CGPoint viewPointForOrthogonalCoordinateDecimal(NSDecimal orthogonalCoord, NSDecimal coordinateValue) const;
    // The view extent of the other coordinate's range across the axis (y for an x axis, x for a y
    // axis), as given by the range's ends: lower is the location's, upper the end's (NaN for another
    // coordinate). The plot space must have that range (assertion "The orthogonalRange was nil in
    // orthogonalCoordinateViewLowerBound:upperBound:").
    void orthogonalCoordinateViewLowerBound(CGFloat* lower, CGFloat* upper) const;
    // The point of a value on the axis, honouring the constraints. A coordinate that comes out NaN is
    // logged and taken as 0.
    CGPoint viewPointForCoordinateDecimalNumber(NSDecimal coordinateDecimalNumber) const override;
    // The middle of the plot range (the geometric middle on a logarithmic scale); 0 without a range.
    NSDecimal defaultTitleLocation() const override;

    // --- Drawing ---
    // Ticks at the locations (only those inside `range` when one is given), from the axis in the tick
    // direction; nothing without a line style of the kind.
    void drawTicksInContext(const CGContextRef& context, const ChartTickLocationSet& locations, CGFloat length,
                            const ChartPlotRange* range, bool major);
    // Minor ticks, major ticks, then the axis line and its caps over visibleAxisRange (or the plot
    // range); nothing while hidden.
    void renderAsVectorInContext(const CGContextRef& context) override;
    // Grid lines of the kind across gridLinesRange (or the other coordinate's range), drawn into the
    // context of the grid-line layer that asks.
    void drawGridLinesInContext(const CGContextRef& context, bool major) override;
    // In the plot area's coordinates: bands between the major ticks with the fills in turn (a null fill
    // leaves its band empty), and the limit bands within the plot range.
    void drawBackgroundBandsInContext(const CGContextRef& context) override;
    void drawBackgroundLimitsInContext(const CGContextRef& context) override;

    // "<layer description with range: {range} viewCoordinates: {x, y} to {x, y}>".
    std::string description() const override;

    // The axis keys, then "ChartXYAxis.orthogonalCoordinateDecimal" and "ChartXYAxis.axisConstraints".
    std::string classForCoder() const override { return "ChartXYAxis"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void initWithCoder(NSCoder& coder) override;

private:
    // The plot space's range for a coordinate as a new mutable range, limited to `limit` when given;
    // null without a plot space or range.
    std::shared_ptr<ChartMutablePlotRange> rangeForCoordinate(ChartCoordinate coordinate, const ChartPlotRange* limit) const;
    // The plot-area view point of (axis value, orthogonal value).
    CGPoint plotAreaPoint(NSDecimal coordinateValue, NSDecimal orthogonalValue) const;
    // Fills the band between two axis values across the orthogonal extent.
    void fillBand(const CGContextRef& context, const ChartFill& fill, NSDecimal from, NSDecimal to,
                  NSDecimal orthogonalStart, NSDecimal orthogonalEnd) const;
    void drawAxisLine(const CGContextRef& context, const ChartPlotRange* range);

    NSDecimal orthogonalCoordinateDecimal_{};
    std::shared_ptr<ChartConstraints> axisConstraints_;
};
