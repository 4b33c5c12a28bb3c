/*
 * Animates a rectangle property as four separate linear tweens, of origin x, origin y, width and
 * height, all driven by one progress value. A start can be read from the object, and the object
 * may start only when each of the four components lies between its start and end.
 */
#include "framework/Source/ChartAnimationCGRectPeriod.h"

#include "framework/Source/ChartAnimatable.h"

ChartAnimationCGRectPeriod::ChartAnimationCGRectPeriod(std::optional<CGRect> start, CGRect end, double duration,
                                                       double delay)
    : ChartAnimationPeriod(start ? std::optional<ChartAnimationValue>(*start) : std::nullopt, end, duration, delay)
{
}

void ChartAnimationCGRectPeriod::setStartValueFromObject(const ChartAnimatable& object, const std::string& getter)
{
    setStartValue(object.performGetterOfKind<CGRect>(getter));
}

ChartAnimationValue ChartAnimationCGRectPeriod::tweenedValueForProgress(CGFloat progress) const
{
    const CGRect start = startOfKind<CGRect>(CGRectZero);
    const CGRect end = endOfKind<CGRect>(CGRectZero);
    // Each component moves on its own, so from (0,0,10,10) to (10,0,30,10) at progress 0.5 the
    // rectangle is (5,0,20,10).
    return CGRectMake(tween(start.origin.x, end.origin.x, progress), tween(start.origin.y, end.origin.y, progress),
                      tween(start.size.width, end.size.width, progress),
                      tween(start.size.height, end.size.height, progress));
}

bool ChartAnimationCGRectPeriod::canStartWithValueFromObject(const ChartAnimatable& object,
                                                             const std::string& getter) const
{
    const CGRect current = object.performGetterOfKind<CGRect>(getter);
    const CGRect start = startOfKind<CGRect>(CGRectZero);
    const CGRect end = endOfKind<CGRect>(CGRectZero);
    // A single component out of range fails the whole test, for example a width of 40 against a
    // range of 10 to 30.
    return isBetween(current.origin.x, start.origin.x, end.origin.x) &&
           isBetween(current.origin.y, start.origin.y, end.origin.y) &&
           isBetween(current.size.width, start.size.width, end.size.width) &&
           isBetween(current.size.height, start.size.height, end.size.height);
}
