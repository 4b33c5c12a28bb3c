#pragma once
// ChartMutablePlotRange: a plot range (ChartPlotRange.h) that its users change in place: location and
// length, union, intersection, expansion about the middle, and shifts that bring it into another
// range. Every change goes through setLocation and setLength, so the doubles follow the decimals.

#include <memory>
#include <string>

#include "framework/Source/ChartPlotRange.h"

class ChartMutablePlotRange : public ChartPlotRange {
public:
    ChartMutablePlotRange() = default;
    ChartMutablePlotRange(NSDecimal location, NSDecimal length) : ChartPlotRange(location, length) {}
    explicit ChartMutablePlotRange(NSCoder& coder) : ChartPlotRange(coder) {}

    static std::shared_ptr<ChartMutablePlotRange> plotRangeWithLocation(NSDecimal location, NSDecimal length);

    // Each keeps the other field; a value equal to the stored one changes nothing.
    using ChartPlotRange::setLength;
    using ChartPlotRange::setLocation;

    // Becomes the smallest range covering both, running the way this one runs (a length >= 0 goes
    // up from the lower end, a negative one down from the upper end). Null changes nothing.
    void unionPlotRange(const ChartPlotRange* otherRange);
    // Narrows to the overlap with the other range, keeping this range's direction. Without overlap
    // the location stays and the length becomes 0. Null changes nothing.
    void intersectionPlotRange(const ChartPlotRange* otherRange);
    // Multiplies the length by the factor about the middle, which stays (2 doubles, 0.5 halves, a
    // negative factor reverses the range).
    void expandRangeByFactor(NSDecimal factor);
    // When the location lies below the other range it moves to the other's lower end, when above to
    // its upper end. The length stays. The range must not be null (parameter assertion "otherRange").
    void shiftLocationToFitInRange(const ChartPlotRange* otherRange);
    // The same test on the end: the location moves so that the end lies on the other's lower or
    // upper end. The length stays. The range must not be null.
    void shiftEndToFitInRange(const ChartPlotRange* otherRange);

    // Only another mutable range (or a subclass) can be equal to a mutable range.
    bool isEqual(const NSCoding* object) const override;

    // Defined beside the class's archive registration, so that a program making mutable ranges links
    // the registration too.
    std::string classForCoder() const override;

private:
    // Sets the range to run from lower to upper, in this range's direction.
    void setLimitsKeepingDirection(NSDecimal lower, NSDecimal upper);
};
