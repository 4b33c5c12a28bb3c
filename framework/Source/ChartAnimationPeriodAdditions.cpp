#include "framework/Source/ChartAnimationPeriodAdditions.h"

#include "framework/Source/ChartAnimation.h"
#include "framework/Source/ChartAnimationPeriod.h"

namespace ChartAnimationPeriodAdditions {

std::shared_ptr<ChartAnimationOperation> animate(const std::shared_ptr<ChartAnimatable>& object,
                                                 const std::string& property, CGFloat from, CGFloat to,
                                                 double duration, double delay, ChartAnimationCurve animationCurve,
                                                 const std::shared_ptr<ChartAnimationDelegate>& delegate)
{
    return ChartAnimation::animate(object, property, ChartAnimationPeriod::periodWithStart(from, to, duration, delay),
                                   animationCurve, delegate);
}

std::shared_ptr<ChartAnimationOperation> animate(const std::shared_ptr<ChartAnimatable>& object,
                                                 const std::string& property, CGFloat from, CGFloat to,
                                                 double duration, ChartAnimationCurve animationCurve,
                                                 const std::shared_ptr<ChartAnimationDelegate>& delegate)
{
    return animate(object, property, from, to, duration, 0.0, animationCurve, delegate);
}

std::shared_ptr<ChartAnimationOperation> animate(const std::shared_ptr<ChartAnimatable>& object,
                                                 const std::string& property, CGFloat from, CGFloat to,
                                                 double duration)
{
    return animate(object, property, from, to, duration, 0.0, ChartAnimationCurveDefault, nullptr);
}

std::shared_ptr<ChartAnimationOperation> animate(const std::shared_ptr<ChartAnimatable>& object,
                                                 const std::string& property, CGPoint fromPoint, CGPoint toPoint,
                                                 double duration, double delay, ChartAnimationCurve animationCurve,
                                                 const std::shared_ptr<ChartAnimationDelegate>& delegate)
{
    return ChartAnimation::animate(object, property, ChartAnimationPeriod::periodWithStartPoint(fromPoint, toPoint, duration, delay),
                                   animationCurve, delegate);
}

std::shared_ptr<ChartAnimationOperation> animate(const std::shared_ptr<ChartAnimatable>& object,
                                                 const std::string& property, CGPoint fromPoint, CGPoint toPoint,
                                                 double duration, ChartAnimationCurve animationCurve,
                                                 const std::shared_ptr<ChartAnimationDelegate>& delegate)
{
    return animate(object, property, fromPoint, toPoint, duration, 0.0, animationCurve, delegate);
}

std::shared_ptr<ChartAnimationOperation> animate(const std::shared_ptr<ChartAnimatable>& object,
                                                 const std::string& property, CGPoint fromPoint, CGPoint toPoint,
                                                 double duration)
{
    return animate(object, property, fromPoint, toPoint, duration, 0.0, ChartAnimationCurveDefault, nullptr);
}

std::shared_ptr<ChartAnimationOperation> animate(const std::shared_ptr<ChartAnimatable>& object,
                                                 const std::string& property, CGSize fromSize, CGSize toSize,
                                                 double duration, double delay, ChartAnimationCurve animationCurve,
                                                 const std::shared_ptr<ChartAnimationDelegate>& delegate)
{
    return ChartAnimation::animate(object, property, ChartAnimationPeriod::periodWithStartSize(fromSize, toSize, duration, delay),
                                   animationCurve, delegate);
}

std::shared_ptr<ChartAnimationOperation> animate(const std::shared_ptr<ChartAnimatable>& object,
                                                 const std::string& property, CGSize fromSize, CGSize toSize,
                                                 double duration, ChartAnimationCurve animationCurve,
                                                 const std::shared_ptr<ChartAnimationDelegate>& delegate)
{
    return animate(object, property, fromSize, toSize, duration, 0.0, animationCurve, delegate);
}

std::shared_ptr<ChartAnimationOperation> animate(const std::shared_ptr<ChartAnimatable>& object,
                                                 const std::string& property, CGSize fromSize, CGSize toSize,
                                                 double duration)
{
    return animate(object, property, fromSize, toSize, duration, 0.0, ChartAnimationCurveDefault, nullptr);
}

std::shared_ptr<ChartAnimationOperation> animate(const std::shared_ptr<ChartAnimatable>& object,
                                                 const std::string& property, CGRect fromRect, CGRect toRect,
                                                 double duration, double delay, ChartAnimationCurve animationCurve,
                                                 const std::shared_ptr<ChartAnimationDelegate>& delegate)
{
    return ChartAnimation::animate(object, property, ChartAnimationPeriod::periodWithStartRect(fromRect, toRect, duration, delay),
                                   animationCurve, delegate);
}

std::shared_ptr<ChartAnimationOperation> animate(const std::shared_ptr<ChartAnimatable>& object,
                                                 const std::string& property, CGRect fromRect, CGRect toRect,
                                                 double duration, ChartAnimationCurve animationCurve,
                                                 const std::shared_ptr<ChartAnimationDelegate>& delegate)
{
    return animate(object, property, fromRect, toRect, duration, 0.0, animationCurve, delegate);
}

std::shared_ptr<ChartAnimationOperation> animate(const std::shared_ptr<ChartAnimatable>& object,
                                                 const std::string& property, CGRect fromRect, CGRect toRect,
                                                 double duration)
{
    return animate(object, property, fromRect, toRect, duration, 0.0, ChartAnimationCurveDefault, nullptr);
}

std::shared_ptr<ChartAnimationOperation> animate(const std::shared_ptr<ChartAnimatable>& object,
                                                 const std::string& property, NSDecimal fromDecimal, NSDecimal toDecimal,
                                                 double duration, double delay, ChartAnimationCurve animationCurve,
                                                 const std::shared_ptr<ChartAnimationDelegate>& delegate)
{
    return ChartAnimation::animate(object, property, ChartAnimationPeriod::periodWithStartDecimal(fromDecimal, toDecimal, duration, delay),
                                   animationCurve, delegate);
}

std::shared_ptr<ChartAnimationOperation> animate(const std::shared_ptr<ChartAnimatable>& object,
                                                 const std::string& property, NSDecimal fromDecimal, NSDecimal toDecimal,
                                                 double duration, ChartAnimationCurve animationCurve,
                                                 const std::shared_ptr<ChartAnimationDelegate>& delegate)
{
    return animate(object, property, fromDecimal, toDecimal, duration, 0.0, animationCurve, delegate);
}

std::shared_ptr<ChartAnimationOperation> animate(const std::shared_ptr<ChartAnimatable>& object,
                                                 const std::string& property, NSDecimal fromDecimal, NSDecimal toDecimal,
                                                 double duration)
{
    return animate(object, property, fromDecimal, toDecimal, duration, 0.0, ChartAnimationCurveDefault, nullptr);
}

std::shared_ptr<ChartAnimationOperation> animate(const std::shared_ptr<ChartAnimatable>& object,
                                                 const std::string& property,
                                                 const std::shared_ptr<ChartPlotRange>& fromPlotRange,
                                                 const std::shared_ptr<ChartPlotRange>& toPlotRange, double duration,
                                                 double delay, ChartAnimationCurve animationCurve,
                                                 const std::shared_ptr<ChartAnimationDelegate>& delegate)
{
    auto period = ChartAnimationPeriod::periodWithStartPlotRange(fromPlotRange, toPlotRange, duration, delay);
    return ChartAnimation::animate(object, property, period, animationCurve, delegate);
}

std::shared_ptr<ChartAnimationOperation> animate(const std::shared_ptr<ChartAnimatable>& object,
                                                 const std::string& property,
                                                 const std::shared_ptr<ChartPlotRange>& fromPlotRange,
                                                 const std::shared_ptr<ChartPlotRange>& toPlotRange, double duration,
                                                 ChartAnimationCurve animationCurve,
                                                 const std::shared_ptr<ChartAnimationDelegate>& delegate)
{
    return animate(object, property, fromPlotRange, toPlotRange, duration, 0.0, animationCurve, delegate);
}

std::shared_ptr<ChartAnimationOperation> animate(const std::shared_ptr<ChartAnimatable>& object,
                                                 const std::string& property,
                                                 const std::shared_ptr<ChartPlotRange>& fromPlotRange,
                                                 const std::shared_ptr<ChartPlotRange>& toPlotRange, double duration)
{
    return animate(object, property, fromPlotRange, toPlotRange, duration, 0.0, ChartAnimationCurveDefault, nullptr);
}

}  // namespace ChartAnimationPeriodAdditions
