#pragma once
// Helpers for the chart animation tests: an animatable object with one property of each kind (and some
// that are incomplete or fail), a delegate that writes what it is told into a shared log, and a fixture
// that steps the engine tick by tick on the manual clock.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/Source/ChartAnimatable.h"
#include "framework/Source/ChartAnimation.h"
#include "framework/Source/ChartAnimationDelegate.h"
#include "framework/Source/ChartAnimationOperation.h"
#include "framework/Source/ChartPlotRange.h"
#include "framework/Source/ChartUtilities.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSTimer.h"
#include "tests/support/TestSupport.h"

namespace chart_test {

// What happened, in order: values set ("width = 2.5") and delegate messages ("didStart A").
using EventLog = std::vector<std::string>;

class AnimatedObject : public ChartAnimatable {
public:
    explicit AnimatedObject(std::shared_ptr<EventLog> log = std::make_shared<EventLog>()) : log_(std::move(log))
    {
        addAnimatableProperty("width", &AnimatedObject::width, &AnimatedObject::setWidth);
        addAnimatableProperty("origin", &AnimatedObject::origin, &AnimatedObject::setOrigin);
        addAnimatableProperty("size", &AnimatedObject::size, &AnimatedObject::setSize);
        addAnimatableProperty("frame", &AnimatedObject::frame, &AnimatedObject::setFrame);
        addAnimatableProperty("amount", &AnimatedObject::amount, &AnimatedObject::setAmount);
        addAnimatableProperty("xRange", &AnimatedObject::xRange, &AnimatedObject::setXRange);
        // Half a property each, and a setter that refuses values above 5.
        addGetter("readOnlyWidth", &AnimatedObject::width);
        addSetter("setWriteOnlyWidth:", &AnimatedObject::setWidth);
        addAnimatableProperty("fragileWidth", &AnimatedObject::width, &AnimatedObject::setFragileWidth);
    }

    CGFloat width() const { return width_; }
    void setWidth(CGFloat width)
    {
        width_ = width;
        log_->push_back("width = " + std::to_string(width));
    }
    void setFragileWidth(CGFloat width)
    {
        if (width > 5) throw std::runtime_error("too wide");
        setWidth(width);
    }
    CGPoint origin() const { return origin_; }
    void setOrigin(CGPoint origin) { origin_ = origin; }
    CGSize size() const { return size_; }
    void setSize(CGSize size) { size_ = size; }
    CGRect frame() const { return frame_; }
    void setFrame(CGRect frame) { frame_ = frame; }
    NSDecimal amount() const { return amount_; }
    void setAmount(NSDecimal amount) { amount_ = amount; }
    const std::shared_ptr<ChartPlotRange>& xRange() const { return xRange_; }
    void setXRange(std::shared_ptr<ChartPlotRange> range) { xRange_ = std::move(range); }

    const std::shared_ptr<EventLog>& log() const { return log_; }

private:
    std::shared_ptr<EventLog> log_;
    CGFloat width_ = 0;
    CGPoint origin_;
    CGSize size_;
    CGRect frame_;
    NSDecimal amount_;
    std::shared_ptr<ChartPlotRange> xRange_;
};

// Writes "<message> <name>" for each message; with `object`, "willUpdate" also notes the width the
// object has when the message arrives. A message named in `failOn` raises after being logged.
class RecordingDelegate : public ChartAnimationDelegate {
public:
    RecordingDelegate(std::string name, std::shared_ptr<EventLog> log, std::shared_ptr<AnimatedObject> object = nullptr)
        : name_(std::move(name)), log_(std::move(log)), object_(std::move(object))
    {
    }

    std::string failOn;

    void animationDidStart(const std::shared_ptr<ChartAnimationOperation>&) override { note("didStart"); }
    void animationWillUpdate(const std::shared_ptr<ChartAnimationOperation>&) override
    {
        note(object_ ? "willUpdate (width " + std::to_string(object_->width()) + ")" : "willUpdate");
    }
    void animationDidUpdate(const std::shared_ptr<ChartAnimationOperation>&) override { note("didUpdate"); }
    void animationDidFinish(const std::shared_ptr<ChartAnimationOperation>&) override { note("didFinish"); }
    void animationCancelled(const std::shared_ptr<ChartAnimationOperation>&) override { note("cancelled"); }

private:
    void note(const std::string& message)
    {
        log_->push_back(message + " " + name_);
        if (message.starts_with(failOn) && !failOn.empty()) throw std::runtime_error("delegate failed");
    }

    std::string name_;
    std::shared_ptr<EventLog> log_;
    std::shared_ptr<AnimatedObject> object_;
};

inline std::string widthText(CGFloat width) { return "width = " + std::to_string(width); }

class ChartAnimationTest : public TrxTest {
protected:
    static std::shared_ptr<ChartAnimation> engine() { return ChartAnimation::sharedInstance(); }

    // One pass of the main loop at the current time: queues requests and delivers messages.
    static void settle() { NSRunLoop::mainRunLoop()->runFor(0); }

    // Runs the main loop up to the engine timer's next firing: one tick and the messages it sends.
    static void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            const std::shared_ptr<NSTimer> timer = engine()->timer();
            ASSERT_TRUE(timer) << "no timer before tick " << i + 1;
            NSRunLoop::mainRunLoop()->runUntilDate(timer->fireDate());
        }
    }

    // Ticks until the timer stops (at most `limit` ticks).
    static int tickUntilIdle(int limit = 1000)
    {
        int ticks = 0;
        while (engine()->timer() && ticks < limit) {
            tick();
            ++ticks;
        }
        return ticks;
    }

    std::shared_ptr<EventLog> log_ = std::make_shared<EventLog>();
    std::shared_ptr<AnimatedObject> object_ = std::make_shared<AnimatedObject>(log_);
};

}  // namespace chart_test
