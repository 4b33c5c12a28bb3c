#pragma once
// ChartAnimation: the chart library's property animator. One shared engine changes properties of
// animatable objects (ChartAnimatable.h) step by step from a start value to an end value, each request
// being a ChartAnimationOperation bound to a ChartAnimationPeriod and a curve.
//
// The engine keeps its own clock, timeOffset, which advances by exactly 1/60 s per tick of a repeating
// 1/60 s timer on the main run loop in its default mode: when the main thread is late, animations slow
// down rather than skip values, and they pause while the loop runs in another mode. The timer exists
// exactly while operations are queued (it is made by the first queueing and ended by the first tick
// that leaves the queue empty). Requests join the queue, and delegate messages are delivered, on a later
// pass of the run loop than the call that caused them.
//
// Main thread only. The shared instance lives until Environment::resetAll() (tests), which drops it;
// the next sharedInstance() call makes a fresh one.

#include <memory>
#include <string>
#include <vector>

#include "framework/Source/ChartAnimationTimingFunctions.h"
#include "framework/Source/ChartAnimationValue.h"
#include "framework/Source/ChartDefinitions.h"
#include "platform/foundation/Value.h"

class ChartAnimatable;
class ChartAnimationDelegate;
class ChartAnimationOperation;
class ChartAnimationPeriod;
class NSTimer;

// The engine's step, both the timer's interval and the clock's advance per tick.
inline constexpr double ChartAnimationFrameInterval = 1.0 / 60.0;

class ChartAnimation : public std::enable_shared_from_this<ChartAnimation> {
public:
    static std::shared_ptr<ChartAnimation> sharedInstance();

    // A fresh engine: clock 0, nothing queued, default curve linear. Use the shared instance; tests
    // start from a fresh one through Environment::resetAll().
    ChartAnimation() = default;
    // Each queued operation's delegate is told animationCancelled (on a later pass); the timer ends.
    ~ChartAnimation();
    ChartAnimation(const ChartAnimation&) = delete;
    ChartAnimation& operator=(const ChartAnimation&) = delete;

    // A new operation of the period and curve with the delegate (held weakly), bound to the object's
    // getter `property` and setter setterFromProperty(property) -- or left unbound when the object is
    // null or lacks either. It joins the shared engine's queue on a later pass of the run loop
    // (addAnimationOperation), so removing it before then does nothing.
    static std::shared_ptr<ChartAnimationOperation> animate(const std::shared_ptr<ChartAnimatable>& object,
                                                            const std::string& property,
                                                            const std::shared_ptr<ChartAnimationPeriod>& period,
                                                            ChartAnimationCurve animationCurve,
                                                            const std::shared_ptr<ChartAnimationDelegate>& delegate);
    // "set" + the property with its first character capitalised + ":" ("xRange" gives "setXRange:").
    static std::string setterFromProperty(const std::string& property);

    // Queues the operation and starts the timer if none runs; returns the operation either way. Refused
    // (not queued): an operation that could never run -- no bound object, no period, or a curve without
    // timing function -- whose delegate is then told animationCancelled; and an operation without
    // delegate whose start value equals its end value.
    std::shared_ptr<ChartAnimationOperation> addAnimationOperation(
        const std::shared_ptr<ChartAnimationOperation>& animationOperation);
    // Cancels a queued operation: its delegate is told animationCancelled. Nothing for an operation
    // that is not queued.
    void removeAnimationOperation(const std::shared_ptr<ChartAnimationOperation>& animationOperation);
    // Cancels every queued operation, telling their delegates in queue order.
    void removeAllAnimationOperations();
    // The first queued operation whose identifier equals this one; null when none does (an operation
    // without identifier never matches).
    std::shared_ptr<ChartAnimationOperation> operationWithIdentifier(const Value& identifier) const;

    // One tick: advances the clock by one step and moves every due operation (the timer's action).
    void update();

    // The timing function of the curve (ChartAnimationCurveDefault: of defaultAnimationCurve); null for
    // a curve outside 1 to 31.
    ChartAnimationTimingFunction timingFunctionForAnimationCurve(ChartAnimationCurve animationCurve) const;

    // The queue, in order of addition; the operations that have started; those to drop at the end of
    // the tick.
    const std::vector<std::shared_ptr<ChartAnimationOperation>>& animationOperations() const
    {
        return animationOperations_;
    }
    const std::vector<std::shared_ptr<ChartAnimationOperation>>& runningAnimationOperations() const
    {
        return runningAnimationOperations_;
    }
    const std::vector<std::shared_ptr<ChartAnimationOperation>>& expiredAnimationOperations() const
    {
        return expiredAnimationOperations_;
    }
    // The tick timer; null while nothing is queued.
    const std::shared_ptr<NSTimer>& timer() const { return timer_; }
    // The engine clock in seconds: 0 at first, moved only by ticks.
    double timeOffset() const { return timeOffset_; }
    // The curve of operations whose curve is ChartAnimationCurveDefault; linear at first.
    ChartAnimationCurve defaultAnimationCurve() const { return defaultAnimationCurve_; }
    void setDefaultAnimationCurve(ChartAnimationCurve curve) { defaultAnimationCurve_ = curve; }

    // "<ChartAnimation: 0x...> timeOffset: 0.5; 2 active and 0 expired operations>".
    std::string description() const;

private:
    using Message = void (ChartAnimationDelegate::*)(const std::shared_ptr<ChartAnimationOperation>&);

    bool canRun(const ChartAnimationOperation& operation) const;
    void stepOperation(const std::shared_ptr<ChartAnimationOperation>& operation, double now);
    void startOperation(const std::shared_ptr<ChartAnimationOperation>& operation);
    void applyValue(const std::shared_ptr<ChartAnimationOperation>& operation, const ChartAnimationValue& value,
                    bool finished);
    void expire(const std::shared_ptr<ChartAnimationOperation>& operation);
    void dropExpiredOperations();
    void sendDeferred(const std::shared_ptr<ChartAnimationOperation>& operation, Message message);

    std::vector<std::shared_ptr<ChartAnimationOperation>> animationOperations_;
    std::vector<std::shared_ptr<ChartAnimationOperation>> runningAnimationOperations_;
    std::vector<std::shared_ptr<ChartAnimationOperation>> expiredAnimationOperations_;
    std::shared_ptr<NSTimer> timer_;
    double timeOffset_ = 0.0;
    ChartAnimationCurve defaultAnimationCurve_ = ChartAnimationCurveLinear;
};
