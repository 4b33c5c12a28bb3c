#pragma once
// ChartAnimationPeriod: the value side of one chart animation -- where it starts and ends, how long it
// runs and how long it waits, and the engine-clock time at which it was made. A private subclass per
// value kind (CGFloat, point, size, rectangle, decimal, plot range) reads the property's current value,
// tells whether it lies between start and end, and computes the in-between values; the typed factories
// below make the subclass of their kind. This base class alone cannot animate: its three per-kind
// operations raise.
//
// A period is made with the shared engine's clock (ChartAnimation::sharedInstance()->timeOffset(),
// making the engine if need be), so its delay counts from when it was made, not from when an animation
// takes it up. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "framework/Source/ChartAnimationValue.h"

class ChartAnimatable;

class ChartAnimationPeriod {
public:
    // init: no values, duration 0, delay 0.
    ChartAnimationPeriod();
    // initWithStartValue:endValue:duration:withDelay: -- an absent start is read from the animated
    // object when the animation starts. A NaN delay waits until the object's value lies between start
    // and end (canStartWithValueFromObject).
    ChartAnimationPeriod(std::optional<ChartAnimationValue> startValue, std::optional<ChartAnimationValue> endValue,
                         double duration, double delay);
    virtual ~ChartAnimationPeriod() = default;
    ChartAnimationPeriod(const ChartAnimationPeriod&) = delete;
    ChartAnimationPeriod& operator=(const ChartAnimationPeriod&) = delete;

    // A period of this base class with the values as given.
    static std::shared_ptr<ChartAnimationPeriod> periodWithStartValue(std::optional<ChartAnimationValue> startValue,
                                                                      std::optional<ChartAnimationValue> endValue,
                                                                      double duration, double delay);
    // Periods of the six kinds. A start counts as absent (read from the object at the start) when it is
    // NaN; for points and sizes when either number is NaN; for rectangles when it is the null rectangle
    // or any number is NaN; for decimals when it is the decimal NaN; for plot ranges when it is null or
    // its location or length reads as NaN. The end is kept as given; ranges are copied.
    static std::shared_ptr<ChartAnimationPeriod> periodWithStart(CGFloat aStart, CGFloat anEnd, double duration,
                                                                 double delay);
    static std::shared_ptr<ChartAnimationPeriod> periodWithStartPoint(CGPoint aStartPoint, CGPoint anEndPoint,
                                                                      double duration, double delay);
    static std::shared_ptr<ChartAnimationPeriod> periodWithStartSize(CGSize aStartSize, CGSize anEndSize,
                                                                     double duration, double delay);
    static std::shared_ptr<ChartAnimationPeriod> periodWithStartRect(CGRect aStartRect, CGRect anEndRect,
                                                                     double duration, double delay);
    static std::shared_ptr<ChartAnimationPeriod> periodWithStartDecimal(NSDecimal aStartDecimal,
                                                                        NSDecimal anEndDecimal, double duration,
                                                                        double delay);
    static std::shared_ptr<ChartAnimationPeriod> periodWithStartPlotRange(
        const std::shared_ptr<ChartPlotRange>& aStartPlotRange, const std::shared_ptr<ChartPlotRange>& anEndPlotRange,
        double duration, double delay);

    // Empty: not given (the start is then read from the object when the animation starts).
    const std::optional<ChartAnimationValue>& startValue() const { return startValue_; }
    const std::optional<ChartAnimationValue>& endValue() const { return endValue_; }
    // Seconds.
    double duration() const { return duration_; }
    double delay() const { return delay_; }
    // The engine sets the delay of a waiting animation (NaN) to the wait it had, when it starts.
    void setDelay(double delay) { delay_ = delay; }
    // The engine clock when the period was made.
    double startOffset() const { return startOffset_; }

    // Reads the object's current value through the getter and keeps it as the start. The getter must
    // answer the period's kind (NSInvalidArgumentException otherwise).
    virtual void setStartValueFromObject(const ChartAnimatable& object, const std::string& getter);
    // The value at `progress` (0 start, 1 end, beyond either for overshooting curves): start + (end -
    // start) x progress, of the period's kind.
    virtual ChartAnimationValue tweenedValueForProgress(CGFloat progress) const;
    // Whether the object's current value lies between start and end, both included, in either order;
    // NaN never does.
    virtual bool canStartWithValueFromObject(const ChartAnimatable& object, const std::string& getter) const;

    // "<ClassName: 0x...> from: 5; to: 10; duration: 1, delay: 0>" -- "(null)" for an absent value.
    std::string description() const;

protected:
    void setStartValue(std::optional<ChartAnimationValue> startValue) { startValue_ = std::move(startValue); }

    // The start or the end as kind T; `absent` when there is none.
    template <ChartAnimationKind T>
    T startOfKind(T absent) const { return startValue_ ? std::get<T>(*startValue_) : absent; }
    template <ChartAnimationKind T>
    T endOfKind(T absent) const { return endValue_ ? std::get<T>(*endValue_) : absent; }

    // s + (e - s) x p.
    static CGFloat tween(CGFloat start, CGFloat end, CGFloat progress);
    // The same in decimal arithmetic, with the progress taken to six places (ChartDecimalFromCGFloat).
    static NSDecimal tweenDecimal(NSDecimal start, NSDecimal end, CGFloat progress);
    // (c >= s and c <= e) or (c >= e and c <= s); false for NaN.
    static bool isBetween(CGFloat current, CGFloat start, CGFloat end);
    static bool isDecimalBetween(NSDecimal current, NSDecimal start, NSDecimal end);

private:
    std::optional<ChartAnimationValue> startValue_;
    std::optional<ChartAnimationValue> endValue_;
    double duration_ = 0.0;
    double delay_ = 0.0;
    double startOffset_ = 0.0;
};
