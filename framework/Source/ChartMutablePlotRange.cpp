/*
 * Registers the mutable range for archiving and implements its in-place edits. Union and
 * intersection compare the min and max limits of both ranges. setLimitsKeepingDirection then
 * writes the result back as a location and a length running in this range's direction. The two
 * shifts use the other range's compareToDecimal to decide where the location goes.
 */
#include "framework/Source/ChartMutablePlotRange.h"

#include "framework/Source/ChartUtilities.h"
#include "platform/foundation/NSException.h"

namespace {

const NSCodingRegistrar<ChartMutablePlotRange> registrarOfChartMutablePlotRange("ChartMutablePlotRange");

}  // namespace

std::shared_ptr<ChartMutablePlotRange> ChartMutablePlotRange::plotRangeWithLocation(NSDecimal location, NSDecimal length)
{
    return std::make_shared<ChartMutablePlotRange>(location, length);
}

std::string ChartMutablePlotRange::classForCoder() const { return "ChartMutablePlotRange"; }

bool ChartMutablePlotRange::isEqual(const NSCoding* object) const
{
    if (object == this) return true;
    // Any object that is not a mutable range casts to null, and that null is what isEqualToRange
    // receives.
    return isEqualToRange(dynamic_cast<const ChartMutablePlotRange*>(object));
}

void ChartMutablePlotRange::setLimitsKeepingDirection(NSDecimal lower, NSDecimal upper)
{
    // The direction is read from the current length, and a length of 0 counts as upward. Example:
    // location 5, length -3, with limits 1 and 6, becomes location 6, length -5.
    if (ChartDecimalGreaterThanOrEqualTo(length(), ChartDecimalFromInt(0))) {
        setLocation(lower);
        setLength(ChartDecimalSubtract(upper, lower));
    } else {
        setLocation(upper);
        setLength(ChartDecimalSubtract(lower, upper));
    }
}

void ChartMutablePlotRange::unionPlotRange(const ChartPlotRange* otherRange)
{
    if (!otherRange) return;
    const NSDecimal ownMin = minLimit(), ownMax = maxLimit();
    const NSDecimal otherMin = otherRange->minLimit(), otherMax = otherRange->maxLimit();
    // Example: own limits 0..4 and other limits 2..10 give 0..10.
    const NSDecimal lower = ChartDecimalLessThan(ownMin, otherMin) ? ownMin : otherMin;
    const NSDecimal upper = ChartDecimalGreaterThan(ownMax, otherMax) ? ownMax : otherMax;
    setLimitsKeepingDirection(lower, upper);
}

void ChartMutablePlotRange::intersectionPlotRange(const ChartPlotRange* otherRange)
{
    if (!otherRange) return;
    const NSDecimal ownMin = minLimit(), ownMax = maxLimit();
    const NSDecimal otherMin = otherRange->minLimit(), otherMax = otherRange->maxLimit();
    const NSDecimal lower = ChartDecimalGreaterThan(ownMin, otherMin) ? ownMin : otherMin;
    const NSDecimal upper = ChartDecimalLessThan(ownMax, otherMax) ? ownMax : otherMax;
    // Example: 0..2 against 5..8 gives lower 5 above upper 2, so there is no overlap.
    if (ChartDecimalLessThan(upper, lower)) {
        // No overlap: callers rely on the location staying where it was.
        setLength(ChartDecimalFromInt(0));
        return;
    }
    setLimitsKeepingDirection(lower, upper);
}

void ChartMutablePlotRange::expandRangeByFactor(NSDecimal factor)
{
    const NSDecimal oldLength = length();
    const NSDecimal newLength = ChartDecimalMultiply(oldLength, factor);
    // Half the change in length moves the location, so the middle stays put. Example: location 0,
    // length 10, factor 2 gives length 20, shift -5, location -5, and the middle stays at 5.
    const NSDecimal shift = ChartDecimalDivide(ChartDecimalSubtract(oldLength, newLength), ChartDecimalFromInt(2));
    setLocation(ChartDecimalAdd(location(), shift));
    setLength(newLength);
}

void ChartMutablePlotRange::shiftLocationToFitInRange(const ChartPlotRange* otherRange)
{
    NSParameterAssert(otherRange);
    switch (otherRange->compareToDecimal(location())) {
    // Example: against 0..10, location -3 moves to 0 and location 14 moves to 10.
    case ChartNumberBelowRange: setLocation(otherRange->minLimit()); break;
    case ChartNumberAboveRange: setLocation(otherRange->maxLimit()); break;
    case ChartNumberInRange: break;
    }
}

void ChartMutablePlotRange::shiftEndToFitInRange(const ChartPlotRange* otherRange)
{
    NSParameterAssert(otherRange);
    switch (otherRange->compareToDecimal(end())) {
    // Example: length 4 against 0..10 with its end at 12 moves the location to 6, which puts the
    // end at 10.
    case ChartNumberBelowRange: setLocation(ChartDecimalSubtract(otherRange->minLimit(), length())); break;
    case ChartNumberAboveRange: setLocation(ChartDecimalSubtract(otherRange->maxLimit(), length())); break;
    case ChartNumberInRange: break;
    }
}
