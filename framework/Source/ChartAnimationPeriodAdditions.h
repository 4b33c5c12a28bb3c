#pragma once
// ChartAnimationPeriodAdditions: the requests of the animation engine by value kind. Each builds the
// period of its kind (ChartAnimationPeriod's typed factories: a start that counts as absent is read from
// the object when the animation starts) and hands it to ChartAnimation::animate, which queues the
// operation on a later pass of the run loop and returns it. Each kind comes in three forms:
//   (..., duration, delay, curve, delegate)
//   (..., duration, curve, delegate)          no delay
//   (..., duration)                           no delay, the default curve, no delegate
// The shorter forms take the values any full form takes (a mutable range, nullptr for a range). The
// delegate is held weakly. Main thread only.

#include <memory>
#include <string>

#include "framework/Source/ChartDefinitions.h"
#include "platform/foundation/NSDecimal.h"
#include "platform/graphics/CGGeometry.h"

class ChartAnimatable;
class ChartAnimationDelegate;
class ChartAnimationOperation;
class ChartPlotRange;

namespace ChartAnimationPeriodAdditions {

// The full forms, one per kind.
std::shared_ptr<ChartAnimationOperation> animate(const std::shared_ptr<ChartAnimatable>& object,
                                                 const std::string& property, CGFloat from, CGFloat to,
                                                 double duration, double delay, ChartAnimationCurve animationCurve,
                                                 const std::shared_ptr<ChartAnimationDelegate>& delegate);
std::shared_ptr<ChartAnimationOperation> animate(const std::shared_ptr<ChartAnimatable>& object,
                                                 const std::string& property, CGPoint fromPoint, CGPoint toPoint,
                                                 double duration, double delay, ChartAnimationCurve animationCurve,
                                                 const std::shared_ptr<ChartAnimationDelegate>& delegate);
std::shared_ptr<ChartAnimationOperation> animate(const std::shared_ptr<ChartAnimatable>& object,
                                                 const std::string& property, CGSize fromSize, CGSize toSize,
                                                 double duration, double delay, ChartAnimationCurve animationCurve,
                                                 const std::shared_ptr<ChartAnimationDelegate>& delegate);
std::shared_ptr<ChartAnimationOperation> animate(const std::shared_ptr<ChartAnimatable>& object,
                                                 const std::string& property, CGRect fromRect, CGRect toRect,
                                                 double duration, double delay, ChartAnimationCurve animationCurve,
                                                 const std::shared_ptr<ChartAnimationDelegate>& delegate);
std::shared_ptr<ChartAnimationOperation> animate(const std::shared_ptr<ChartAnimatable>& object,
                                                 const std::string& property, NSDecimal fromDecimal,
                                                 NSDecimal toDecimal, double duration, double delay, ChartAnimationCurve animationCurve,
                                                 const std::shared_ptr<ChartAnimationDelegate>& delegate);
std::shared_ptr<ChartAnimationOperation> animate(const std::shared_ptr<ChartAnimatable>& object,
                                                 const std::string& property,
                                                 const std::shared_ptr<ChartPlotRange>& fromPlotRange,
                                                 const std::shared_ptr<ChartPlotRange>& toPlotRange, double duration,
                                                 double delay, ChartAnimationCurve animationCurve,
                                                 const std::shared_ptr<ChartAnimationDelegate>& delegate);

// The shorter forms of every kind.
template <class From, class To>
std::shared_ptr<ChartAnimationOperation> animate(const std::shared_ptr<ChartAnimatable>& object,
                                                 const std::string& property, const From& from, const To& to,
                                                 double duration, ChartAnimationCurve animationCurve,
                                                 const std::shared_ptr<ChartAnimationDelegate>& delegate)
{
    return animate(object, property, from, to, duration, 0.0, animationCurve, delegate);
}

template <class From, class To>
std::shared_ptr<ChartAnimationOperation> animate(const std::shared_ptr<ChartAnimatable>& object,
                                                 const std::string& property, const From& from, const To& to,
                                                 double duration)
{
    return animate(object, property, from, to, duration, 0.0, ChartAnimationCurveDefault, nullptr);
}

}  // namespace ChartAnimationPeriodAdditions
