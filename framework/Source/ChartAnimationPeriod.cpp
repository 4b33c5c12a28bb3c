/*
 * Provides the base period, which holds an optional start and end value, a duration, a delay and
 * the engine clock reading at creation. Factories choose the typed subclass for each kind of
 * value, and each factory turns an unusable start (NaN, a null range, the null rect) into an
 * absent start while passing the end on as given. The base versions of the three per-type steps
 * raise an exception. The static helpers supply the linear interpolation and the inclusive,
 * direction-free range tests that the subclasses share.
 */
#include "framework/Source/ChartAnimationPeriod.h"

#include <cmath>

#include "framework/Source/ChartAnimation.h"
#include "framework/Source/ChartAnimationCGFloatPeriod.h"
#include "framework/Source/ChartAnimationCGPointPeriod.h"
#include "framework/Source/ChartAnimationCGRectPeriod.h"
#include "framework/Source/ChartAnimationCGSizePeriod.h"
#include "framework/Source/ChartAnimationNSDecimalPeriod.h"
#include "framework/Source/ChartAnimationPlotRangePeriod.h"
#include "framework/Source/ChartPlotRange.h"
#include "framework/Source/ChartUtilities.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/NSString.h"

namespace {

// An absent value prints as "(null)" in description.
std::string describe(const std::optional<ChartAnimationValue>& value)
{
    return value ? ChartAnimationValueDescription(*value) : "(null)";
}

}  // namespace

ChartAnimationPeriod::ChartAnimationPeriod() : ChartAnimationPeriod(std::nullopt, std::nullopt, 0.0, 0.0) {}

// startOffset_ records the shared engine's clock when the period is made, so making a period also
// creates the shared engine if none exists yet.
ChartAnimationPeriod::ChartAnimationPeriod(std::optional<ChartAnimationValue> startValue,
                                           std::optional<ChartAnimationValue> endValue, double duration, double delay)
    : startValue_(std::move(startValue)),
      endValue_(std::move(endValue)),
      duration_(duration),
      delay_(delay),
      startOffset_(ChartAnimation::sharedInstance()->timeOffset())
{
}

std::shared_ptr<ChartAnimationPeriod> ChartAnimationPeriod::periodWithStartValue(
    std::optional<ChartAnimationValue> startValue, std::optional<ChartAnimationValue> endValue, double duration,
    double delay)
{
    // Keeps both values as given, with no NaN check, in a base period whose per-type steps raise.
    return std::make_shared<ChartAnimationPeriod>(std::move(startValue), std::move(endValue), duration, delay);
}

std::shared_ptr<ChartAnimationPeriod> ChartAnimationPeriod::periodWithStart(CGFloat aStart, CGFloat anEnd,
                                                                            double duration, double delay)
{
    std::optional<CGFloat> start;
    // A NaN start is left absent, while the end is stored whatever it is.
    if (!std::isnan(aStart)) start = aStart;
    return std::make_shared<ChartAnimationCGFloatPeriod>(start, anEnd, duration, delay);
}

std::shared_ptr<ChartAnimationPeriod> ChartAnimationPeriod::periodWithStartPoint(CGPoint aStartPoint,
                                                                                 CGPoint anEndPoint, double duration,
                                                                                 double delay)
{
    std::optional<CGPoint> start;
    // If either coordinate is NaN the whole start is left absent, so (NaN, 3) gives no start.
    if (!std::isnan(aStartPoint.x) && !std::isnan(aStartPoint.y)) start = aStartPoint;
    return std::make_shared<ChartAnimationCGPointPeriod>(start, anEndPoint, duration, delay);
}

std::shared_ptr<ChartAnimationPeriod> ChartAnimationPeriod::periodWithStartSize(CGSize aStartSize, CGSize anEndSize,
                                                                                double duration, double delay)
{
    std::optional<CGSize> start;
    if (!std::isnan(aStartSize.width) && !std::isnan(aStartSize.height)) start = aStartSize;
    return std::make_shared<ChartAnimationCGSizePeriod>(start, anEndSize, duration, delay);
}

std::shared_ptr<ChartAnimationPeriod> ChartAnimationPeriod::periodWithStartRect(CGRect aStartRect, CGRect anEndRect,
                                                                                double duration, double delay)
{
    std::optional<CGRect> start;
    const bool hasNaN = std::isnan(aStartRect.origin.x) || std::isnan(aStartRect.origin.y) ||
                        std::isnan(aStartRect.size.width) || std::isnan(aStartRect.size.height);
    // The null rectangle, or a NaN in any of its four components, leaves the start absent.
    if (!CGRectIsNull(aStartRect) && !hasNaN) start = aStartRect;
    return std::make_shared<ChartAnimationCGRectPeriod>(start, anEndRect, duration, delay);
}

std::shared_ptr<ChartAnimationPeriod> ChartAnimationPeriod::periodWithStartDecimal(NSDecimal aStartDecimal,
                                                                                   NSDecimal anEndDecimal,
                                                                                   double duration, double delay)
{
    std::optional<NSDecimal> start;
    if (!NSDecimalIsNotANumber(&aStartDecimal)) start = aStartDecimal;
    return std::make_shared<ChartAnimationNSDecimalPeriod>(start, anEndDecimal, duration, delay);
}

std::shared_ptr<ChartAnimationPeriod> ChartAnimationPeriod::periodWithStartPlotRange(
    const std::shared_ptr<ChartPlotRange>& aStartPlotRange, const std::shared_ptr<ChartPlotRange>& anEndPlotRange,
    double duration, double delay)
{
    std::shared_ptr<ChartPlotRange> start;
    // A null range, or one whose location or length as a double is NaN, leaves the start absent;
    // the end range is passed on even when it is null.
    if (aStartPlotRange && !std::isnan(aStartPlotRange->locationDouble()) &&
        !std::isnan(aStartPlotRange->lengthDouble()))
        start = aStartPlotRange;
    return std::make_shared<ChartAnimationPlotRangePeriod>(start, anEndPlotRange, duration, delay);
}

void ChartAnimationPeriod::setStartValueFromObject(const ChartAnimatable&, const std::string&)
{
    // This is reached only by a period without a typed override, and raising stops the caller
    // instead of giving it a start value.
    NSException::raise(NSGenericException,
                       "The -initializeStartValue method must be implemented by ChartAnimationPeriod subclasses.");
}

ChartAnimationValue ChartAnimationPeriod::tweenedValueForProgress(CGFloat) const
{
    NSException::raise(NSGenericException,
                       "The -tweenedValueForProgress: method must be implemented by ChartAnimationPeriod subclasses.");
}

bool ChartAnimationPeriod::canStartWithValueFromObject(const ChartAnimatable&, const std::string&) const
{
    NSException::raise(NSGenericException, "The -canStartWithValueFromObject:propertyGetter: method must be "
                                           "implemented by ChartAnimationPeriod subclasses.");
}

std::string ChartAnimationPeriod::description() const
{
    // Prints the type and address, both values through describe, and the duration and delay in %g
    // form, such as "duration: 0.5".
    return NSString::format("<%@ from: %@; to: %@; duration: %g, delay: %g>", NSObjectDescription(typeid(*this), this),
                            describe(startValue_), describe(endValue_), duration_, delay_);
}

CGFloat ChartAnimationPeriod::tween(CGFloat start, CGFloat end, CGFloat progress)
{
    // Progress 0 gives start and 1 gives end, so start 2, end 10 at progress 0.25 gives 4. Nothing
    // clamps progress, so values outside 0 to 1 extrapolate.
    return start + (end - start) * progress;
}

NSDecimal ChartAnimationPeriod::tweenDecimal(NSDecimal start, NSDecimal end, CGFloat progress)
{
    // Progress is first turned into a decimal, then start + progress × (end − start) is computed;
    // start 10, end 20 at progress 0.5 gives 15.
    const NSDecimal difference = ChartDecimalSubtract(end, start);
    return ChartDecimalAdd(start, ChartDecimalMultiply(ChartDecimalFromCGFloat(progress), difference));
}

bool ChartAnimationPeriod::isBetween(CGFloat current, CGFloat start, CGFloat end)
{
    // The test is inclusive and order-free: current 5 with start 10 and end 0 fails the first
    // clause but passes the second. A NaN in any argument makes every comparison false.
    return (current >= start && current <= end) || (current >= end && current <= start);
}

bool ChartAnimationPeriod::isDecimalBetween(NSDecimal current, NSDecimal start, NSDecimal end)
{
    if (NSDecimalIsNotANumber(&current)) return false;
    // This is the same two-way inclusive test as isBetween, but the values are compared as
    // decimals instead of being converted to CGFloat.
    return (ChartDecimalGreaterThanOrEqualTo(current, start) && ChartDecimalLessThanOrEqualTo(current, end)) ||
           (ChartDecimalGreaterThanOrEqualTo(current, end) && ChartDecimalLessThanOrEqualTo(current, start));
}
