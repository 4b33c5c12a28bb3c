/*
 * Implements the plot-range period by keeping its own copies of ranges and splitting each into a
 * decimal location and length, which are tweened separately; the start test looks at locations
 * only.
 */
#include "framework/Source/ChartAnimationPlotRangePeriod.h"

#include "framework/Source/ChartAnimatable.h"
#include "framework/Source/ChartPlotRange.h"
#include "framework/Source/ChartUtilities.h"

namespace {

using Range = std::shared_ptr<ChartPlotRange>;

std::optional<ChartAnimationValue> copied(const Range& range)
{
    // A null range becomes an absent value, not a value holding null, so startValue() stays empty
    // and the engine reads the start later.
    if (!range) return std::nullopt;
    return ChartAnimationValue(range->copy());
}

NSDecimal locationOf(const Range& range) { return range ? range->location() : ChartDecimalFromInteger(0); }
NSDecimal lengthOf(const Range& range) { return range ? range->length() : ChartDecimalFromInteger(0); }

}  // namespace

// A null end is kept as a value holding a null range, so endValue() is never empty; tweening and
// the start test then treat it as location 0, length 0.
ChartAnimationPlotRangePeriod::ChartAnimationPlotRangePeriod(const Range& start, const Range& end, double duration,
                                                             double delay)
    : ChartAnimationPeriod(copied(start), end ? ChartAnimationValue(end->copy()) : ChartAnimationValue(Range()),
                           duration, delay)
{
}

void ChartAnimationPlotRangePeriod::setStartValueFromObject(const ChartAnimatable& object, const std::string& getter)
{
    setStartValue(copied(object.performGetterOfKind<Range>(getter)));
}

ChartAnimationValue ChartAnimationPlotRangePeriod::tweenedValueForProgress(CGFloat progress) const
{
    const Range start = startOfKind<Range>(nullptr);
    const Range end = endOfKind<Range>(nullptr);
    // For example, start (location 0, length 10) and end (10, 20) at progress 0.5 give a new range
    // (5, 15).
    return ChartPlotRange::plotRangeWithLocation(tweenDecimal(locationOf(start), locationOf(end), progress),
                                                 tweenDecimal(lengthOf(start), lengthOf(end), progress));
}

bool ChartAnimationPlotRangePeriod::canStartWithValueFromObject(const ChartAnimatable& object,
                                                                const std::string& getter) const
{
    const Range current = object.performGetterOfKind<Range>(getter);
    return isDecimalBetween(locationOf(current), locationOf(startOfKind<Range>(nullptr)),
                            locationOf(endOfKind<Range>(nullptr)));
}
