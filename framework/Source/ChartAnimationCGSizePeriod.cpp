/*
 * Animates a size property: the start can be taken from the object, width and height each move
 * linearly under the same progress, and the object may start only when both lie within their
 * ranges.
 */
#include "framework/Source/ChartAnimationCGSizePeriod.h"

#include "framework/Source/ChartAnimatable.h"

ChartAnimationCGSizePeriod::ChartAnimationCGSizePeriod(std::optional<CGSize> start, CGSize end, double duration,
                                                       double delay)
    : ChartAnimationPeriod(start ? std::optional<ChartAnimationValue>(*start) : std::nullopt, end, duration, delay)
{
}

void ChartAnimationCGSizePeriod::setStartValueFromObject(const ChartAnimatable& object, const std::string& getter)
{
    setStartValue(object.performGetterOfKind<CGSize>(getter));
}

ChartAnimationValue ChartAnimationCGSizePeriod::tweenedValueForProgress(CGFloat progress) const
{
    const CGSize start = startOfKind<CGSize>(CGSizeZero);
    const CGSize end = endOfKind<CGSize>(CGSizeZero);
    // An absent start or end is a zero size, so going from 0x0 to 40x20 at progress 0.25 gives
    // 10x5.
    return CGSize{tween(start.width, end.width, progress), tween(start.height, end.height, progress)};
}

bool ChartAnimationCGSizePeriod::canStartWithValueFromObject(const ChartAnimatable& object,
                                                             const std::string& getter) const
{
    const CGSize current = object.performGetterOfKind<CGSize>(getter);
    const CGSize start = startOfKind<CGSize>(CGSizeZero);
    const CGSize end = endOfKind<CGSize>(CGSizeZero);
    // Both tests are inclusive and work in either direction, so a shrinking size also passes.
    return isBetween(current.width, start.width, end.width) && isBetween(current.height, start.height, end.height);
}
