/*
 * Animates a decimal property without going through CGFloat for the values. The start can be read
 * from the object, in-between values come from tweenDecimal, and the range test uses
 * isDecimalBetween, where only progress is a CGFloat.
 */
#include "framework/Source/ChartAnimationNSDecimalPeriod.h"

#include "framework/Source/ChartAnimatable.h"
#include "framework/Source/ChartUtilities.h"

ChartAnimationNSDecimalPeriod::ChartAnimationNSDecimalPeriod(std::optional<NSDecimal> start, NSDecimal end,
                                                             double duration, double delay)
    : ChartAnimationPeriod(start ? std::optional<ChartAnimationValue>(*start) : std::nullopt, end, duration, delay)
{
}

void ChartAnimationNSDecimalPeriod::setStartValueFromObject(const ChartAnimatable& object,
                                                            const std::string& getter)
{
    setStartValue(object.performGetterOfKind<NSDecimal>(getter));
}

ChartAnimationValue ChartAnimationNSDecimalPeriod::tweenedValueForProgress(CGFloat progress) const
{
    const NSDecimal zero = ChartDecimalFromInteger(0);
    // With start 0, end 100 and progress 0.3 the result is 30, worked out as 0 + 0.3 × 100 in
    // decimals.
    return tweenDecimal(startOfKind<NSDecimal>(zero), endOfKind<NSDecimal>(zero), progress);
}

bool ChartAnimationNSDecimalPeriod::canStartWithValueFromObject(const ChartAnimatable& object,
                                                                const std::string& getter) const
{
    const NSDecimal current = object.performGetterOfKind<NSDecimal>(getter);
    const NSDecimal zero = ChartDecimalFromInteger(0);
    // A current value that is not a number fails this test whatever the bounds are.
    return isDecimalBetween(current, startOfKind<NSDecimal>(zero), endOfKind<NSDecimal>(zero));
}
