/*
 * Implements the six full forms of ChartAnimationPeriodAdditions::animate, one per value kind.
 * Each builds its period with the typed factory for that kind, so the engine gets the subclass
 * that reads, tests and tweens that kind. It then passes the period with the curve and delegate to
 * ChartAnimation::animate and returns that operation as it comes. The period is made at this call,
 * so its startOffset, and any delay, count from here; the header's shorter forms reach these with
 * a delay of 0.
 */
#include "framework/Source/ChartAnimationPeriodAdditions.h"

#include "framework/Source/ChartAnimation.h"
#include "framework/Source/ChartAnimationPeriod.h"

namespace ChartAnimationPeriodAdditions {

std::shared_ptr<ChartAnimationOperation> animate(const std::shared_ptr<ChartAnimatable>& object,
                                                 const std::string& property, CGFloat from, CGFloat to,
                                                 double duration, double delay, ChartAnimationCurve animationCurve,
                                                 const std::shared_ptr<ChartAnimationDelegate>& delegate)
{
    // A NaN from leaves the start absent, to be read from the object when the animation starts; a
    // NaN delay makes the operation wait until the object's value lies between from and to.
    auto period = ChartAnimationPeriod::periodWithStart(from, to, duration, delay);
    return ChartAnimation::animate(object, property, period, animationCurve, delegate);
}

std::shared_ptr<ChartAnimationOperation> animate(const std::shared_ptr<ChartAnimatable>& object,
                                                 const std::string& property, CGPoint fromPoint, CGPoint toPoint,
                                                 double duration, double delay, ChartAnimationCurve animationCurve,
                                                 const std::shared_ptr<ChartAnimationDelegate>& delegate)
{
    // Either coordinate being NaN makes the whole start point absent: a from of (NaN, 3) reads
    // both numbers from the object, not only x.
    auto period = ChartAnimationPeriod::periodWithStartPoint(fromPoint, toPoint, duration, delay);
    return ChartAnimation::animate(object, property, period, animationCurve, delegate);
}

std::shared_ptr<ChartAnimationOperation> animate(const std::shared_ptr<ChartAnimatable>& object,
                                                 const std::string& property, CGSize fromSize, CGSize toSize,
                                                 double duration, double delay, ChartAnimationCurve animationCurve,
                                                 const std::shared_ptr<ChartAnimationDelegate>& delegate)
{
    auto period = ChartAnimationPeriod::periodWithStartSize(fromSize, toSize, duration, delay);
    return ChartAnimation::animate(object, property, period, animationCurve, delegate);
}

std::shared_ptr<ChartAnimationOperation> animate(const std::shared_ptr<ChartAnimatable>& object,
                                                 const std::string& property, CGRect fromRect, CGRect toRect,
                                                 double duration, double delay, ChartAnimationCurve animationCurve,
                                                 const std::shared_ptr<ChartAnimationDelegate>& delegate)
{
    // The null rectangle, or any NaN among its four numbers, makes the start absent.
    auto period = ChartAnimationPeriod::periodWithStartRect(fromRect, toRect, duration, delay);
    return ChartAnimation::animate(object, property, period, animationCurve, delegate);
}

std::shared_ptr<ChartAnimationOperation> animate(const std::shared_ptr<ChartAnimatable>& object,
                                                 const std::string& property, NSDecimal fromDecimal,
                                                 NSDecimal toDecimal, double duration, double delay, ChartAnimationCurve animationCurve,
                                                 const std::shared_ptr<ChartAnimationDelegate>& delegate)
{
    // Only the decimal NaN counts as an absent start here; a zero decimal is a real start.
    auto period = ChartAnimationPeriod::periodWithStartDecimal(fromDecimal, toDecimal, duration, delay);
    return ChartAnimation::animate(object, property, period, animationCurve, delegate);
}

std::shared_ptr<ChartAnimationOperation> animate(const std::shared_ptr<ChartAnimatable>& object,
                                                 const std::string& property,
                                                 const std::shared_ptr<ChartPlotRange>& fromPlotRange,
                                                 const std::shared_ptr<ChartPlotRange>& toPlotRange, double duration,
                                                 double delay, ChartAnimationCurve animationCurve,
                                                 const std::shared_ptr<ChartAnimationDelegate>& delegate)
{
    // The factory copies both ranges, so changing fromPlotRange or toPlotRange after this call
    // does not move the animation; a null fromPlotRange makes the start absent.
    auto period = ChartAnimationPeriod::periodWithStartPlotRange(fromPlotRange, toPlotRange, duration, delay);
    return ChartAnimation::animate(object, property, period, animationCurve, delegate);
}

}  // namespace ChartAnimationPeriodAdditions
