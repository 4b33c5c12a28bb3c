/*
 * Supplies the CGFloat period's three steps: reading the object's current value as the start,
 * interpolating linearly from start to end, and checking whether the object's value lies within
 * the two.
 */
#include "framework/Source/ChartAnimationCGFloatPeriod.h"

#include "framework/Source/ChartAnimatable.h"

ChartAnimationCGFloatPeriod::ChartAnimationCGFloatPeriod(std::optional<CGFloat> start, CGFloat end, double duration,
                                                         double delay)
    : ChartAnimationPeriod(start ? std::optional<ChartAnimationValue>(*start) : std::nullopt, end, duration, delay)
{
}

void ChartAnimationCGFloatPeriod::setStartValueFromObject(const ChartAnimatable& object, const std::string& getter)
{
    setStartValue(object.performGetterOfKind<CGFloat>(getter));
}

ChartAnimationValue ChartAnimationCGFloatPeriod::tweenedValueForProgress(CGFloat progress) const
{
    // Progress moves the value linearly, so with start 2, end 10 and progress 0.25 the result is
    // 4.
    return tween(startOfKind<CGFloat>(0.0), endOfKind<CGFloat>(0.0), progress);
}

bool ChartAnimationCGFloatPeriod::canStartWithValueFromObject(const ChartAnimatable& object,
                                                              const std::string& getter) const
{
    const CGFloat current = object.performGetterOfKind<CGFloat>(getter);
    return isBetween(current, startOfKind<CGFloat>(0.0), endOfKind<CGFloat>(0.0));
}
