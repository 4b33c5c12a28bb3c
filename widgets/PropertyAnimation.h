#pragma once
// PropertyAnimation: animates one numeric property of an object, named by a key path, from a value to
// a value over a duration, after an optional delay, along a timing curve. Running animations are
// stepped by the shared PropertyAnimationManager on the main run loop's display link; each step writes
// the intermediate value into the target through key-value coding.
//
// Main thread only. A running animation is held by the manager, and with it its target, delegate and
// chained animation, until it finishes or is cancelled.

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/Value.h"
#include "widgets/NSKeyValueCoding.h"

class PropertyAnimation;

// Timing codes of PropertyAnimation::timing(); any other code is linear.
enum PropertyAnimationTiming : int32_t {
    PropertyAnimationTimingLinear = 0,
    PropertyAnimationTimingEaseIn = 1,
    PropertyAnimationTimingEaseOut = 2,
    PropertyAnimationTimingEaseInOut = 3,
};

// Told when an animation has written its end value.
class PropertyAnimationDelegate {
public:
    virtual ~PropertyAnimationDelegate() = default;
    virtual void propertyAnimationDidFinish(const std::shared_ptr<PropertyAnimation>& animation) = 0;
};

class PropertyAnimation : public std::enable_shared_from_this<PropertyAnimation> {
public:
    // Timing ease-in-and-out, duration 0.5 s, no delay. Make it with std::make_shared (or the factory):
    // begin() hands the manager a shared reference to it.
    explicit PropertyAnimation(std::string keyPath) : keyPath_(std::move(keyPath)) {}
    static std::shared_ptr<PropertyAnimation> propertyAnimationWithKeyPath(const std::string& keyPath);

    // The running animations whose target is that very object, in the order they were begun.
    static std::vector<std::shared_ptr<PropertyAnimation>> allPropertyAnimationsForTarget(const NSKeyValueCoding* target);

    // Sets startTime to now, reads the from-value from the target when none is set, and hands the
    // animation to the shared manager. The target must be set.
    void begin();
    void beginWithTarget(std::shared_ptr<NSKeyValueCoding> target);
    // Stops it where it is: the delegate is not told and the chained animation does not begin.
    void cancel();

    const std::shared_ptr<NSKeyValueCoding>& target() const { return target_; }
    void setTarget(std::shared_ptr<NSKeyValueCoding> target) { target_ = std::move(target); }
    const std::shared_ptr<PropertyAnimationDelegate>& delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<PropertyAnimationDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::string& keyPath() const { return keyPath_; }

    // Seconds. A duration of 0 or less ends the animation at its first step.
    double duration() const { return duration_; }
    void setDuration(double duration) { duration_ = duration; }
    double startDelay() const { return startDelay_; }
    void setStartDelay(double delay) { startDelay_ = delay; }

    // The values animated between; a null Value is "not set". Only number values animate.
    const Value& fromValue() const { return fromValue_; }
    void setFromValue(Value value) { fromValue_ = std::move(value); }
    const Value& toValue() const { return toValue_; }
    void setToValue(Value value) { toValue_ = std::move(value); }

    int32_t timing() const { return timing_; }
    void setTiming(int32_t timing) { timing_ = timing; }

    // Begun when this one finishes; it must have its own target by then.
    const std::shared_ptr<PropertyAnimation>& chainedAnimation() const { return chainedAnimation_; }
    void setChainedAnimation(std::shared_ptr<PropertyAnimation> next) { chainedAnimation_ = std::move(next); }

    // Seconds since the reference date, set by begin(); 0 before.
    NSTimeInterval startTime() const { return startTime_; }

    // The eased fraction of the curve `timing` at the elapsed fraction t (0...1).
    static double easedValue(int32_t timing, double t);

private:
    std::shared_ptr<NSKeyValueCoding> target_;
    std::shared_ptr<PropertyAnimationDelegate> delegate_;
    std::string keyPath_;
    double duration_ { 0.5 };
    double startDelay_ { 0.0 };
    Value fromValue_;
    Value toValue_;
    int32_t timing_ { PropertyAnimationTimingEaseInOut };
    std::shared_ptr<PropertyAnimation> chainedAnimation_;
    NSTimeInterval startTime_ { 0 };
};
