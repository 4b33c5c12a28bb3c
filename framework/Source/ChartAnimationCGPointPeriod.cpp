/*
 * Animates a point property as two separate CGFloat tweens of x and y, both driven by the same
 * progress. The start can be read from the object, and the object may start only when both of its
 * coordinates lie in range.
 */
#include "framework/Source/ChartAnimationCGPointPeriod.h"

#include "framework/Source/ChartAnimatable.h"

ChartAnimationCGPointPeriod::ChartAnimationCGPointPeriod(std::optional<CGPoint> start, CGPoint end, double duration,
                                                         double delay)
    : ChartAnimationPeriod(start ? std::optional<ChartAnimationValue>(*start) : std::nullopt, end, duration, delay)
{
}

void ChartAnimationCGPointPeriod::setStartValueFromObject(const ChartAnimatable& object, const std::string& getter)
{
    setStartValue(object.performGetterOfKind<CGPoint>(getter));
}

ChartAnimationValue ChartAnimationCGPointPeriod::tweenedValueForProgress(CGFloat progress) const
{
    const CGPoint start = startOfKind<CGPoint>(CGPointZero);
    const CGPoint end = endOfKind<CGPoint>(CGPointZero);
    // From (0,0) to (10,20) at progress 0.5 this gives (5,10), and an absent start or end is taken
    // as the origin.
    return CGPoint{tween(start.x, end.x, progress), tween(start.y, end.y, progress)};
}

bool ChartAnimationCGPointPeriod::canStartWithValueFromObject(const ChartAnimatable& object,
                                                              const std::string& getter) const
{
    const CGPoint current = object.performGetterOfKind<CGPoint>(getter);
    const CGPoint start = startOfKind<CGPoint>(CGPointZero);
    const CGPoint end = endOfKind<CGPoint>(CGPointZero);
    return isBetween(current.x, start.x, end.x) && isBetween(current.y, start.y, end.y);
}
