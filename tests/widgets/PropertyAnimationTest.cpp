/*
 * Tests the property animation engine by running the main run loop and recording every write it
 * makes to a dial's "level" property, with the clock time of each write. Each test builds
 * animations through the fixture's helper and begins them on a target. It then runs the loop for a
 * span of time and checks the written values and their times. It also checks the delegate's list
 * of finished animations, the manager's display ticker, and whether anything still holds the
 * target. A log capture lives for each test, so lines the engine logs can be compared exactly.
 */
#include "widgets/PropertyAnimation.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/CADisplayLink.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"
#include "widgets/PropertyAnimationManager.h"

namespace {

// An object with one animatable property, "level", that records every write.
class Dial : public NSKeyValueCoding {
public:
    // Tests may assign this directly; that bypasses setValue and so records nothing.
    double level = 0;
    // Parallel to writeTimes: writeTimes[i] is the clock time at which writes[i] was stored.
    std::vector<double> writes;
    std::vector<double> writeTimes;

    // "level" reads as a number, while "name" reads as the text "dial", which gives the engine a
    // non-numeric start value; other key paths go to the base class.
    Value valueForKeyPath(const std::string& keyPath) const override
    {
        if (keyPath == "level") return Value(level);
        if (keyPath == "name") return Value("dial");
        return NSKeyValueCoding::valueForKeyPath(keyPath);
    }
    void setValue(const Value& value, const std::string& keyPath) override
    {
        // Only "level" writes are recorded; other key paths are passed on unrecorded.
        if (keyPath != "level") return NSKeyValueCoding::setValue(value, keyPath);
        level = value.doubleValue();
        writes.push_back(level);
        writeTimes.push_back(Clock::now().secondsSinceReferenceDate);
    }
};

// Notes which animations finished (not holding them: they hold their delegate).
class Finish : public PropertyAnimationDelegate {
public:
    // Compared only by address against animation.get() in the tests; the pointers are never
    // followed.
    std::vector<const PropertyAnimation*> finished;
    void propertyAnimationDidFinish(const std::shared_ptr<PropertyAnimation>& animation) override
    {
        finished.push_back(animation.get());
    }
};

class PropertyAnimationTest : public TrxTest {
protected:
    void SetUp() override
    {
        TrxTest::SetUp();
        // The capture starts after the base setup and is reset before the base teardown, so it
        // covers exactly the test body.
        logs.emplace();
    }
    void TearDown() override
    {
        logs.reset();
        TrxTest::TearDown();
    }

    static std::shared_ptr<NSRunLoop> loop() { return NSRunLoop::mainRunLoop(); }
    static double now() { return Clock::now().secondsSinceReferenceDate; }

    // Returns an animation that has not begun. Timing defaults to linear here, unlike the engine's
    // ease-in-out default, so expected values lie on straight lines.
    std::shared_ptr<PropertyAnimation> animation(double from, double to, double duration,
                                                 int32_t timing = PropertyAnimationTimingLinear)
    {
        auto a = PropertyAnimation::propertyAnimationWithKeyPath("level");
        a->setFromValue(from);
        a->setToValue(to);
        a->setDuration(duration);
        a->setTiming(timing);
        return a;
    }

    std::shared_ptr<Dial> dial = std::make_shared<Dial>();
    std::optional<LogCapture> logs;
};

TEST_F(PropertyAnimationTest, AnAnimationStartsWithTheEngineDefaults)
{
    auto a = PropertyAnimation::propertyAnimationWithKeyPath("level");
    EXPECT_EQ("level", a->keyPath());
    EXPECT_EQ(PropertyAnimationTimingEaseInOut, a->timing());
    EXPECT_EQ(0.5, a->duration());
    EXPECT_EQ(0.0, a->startDelay());
    EXPECT_EQ(0.0, a->startTime());
    EXPECT_TRUE(a->fromValue().isNull());
    EXPECT_EQ(nullptr, a->target());
}

TEST_F(PropertyAnimationTest, TimingCurvesEaseTheElapsedFraction)
{
    struct Case { int32_t timing; double t, eased; };
    // Each case is timing code, elapsed fraction, expected eased fraction. For example, ease in at
    // 0.5 gives 0.25 and ease out at 0.5 gives 0.75. Ease in and out gives 0.125 at 0.25 and 0.875
    // at 0.75, and unknown codes 7 and -1 behave as linear.
    const std::vector<Case> cases {
        { 0, 0.25, 0.25 },  { 0, 0.8, 0.8 },      { 7, 0.3, 0.3 },  { -1, 0.6, 0.6 },   // linear, and unknown codes
        { 1, 0.5, 0.25 },   { 1, 1.0, 1.0 },                                          // ease in
        { 2, 0.5, 0.75 },   { 2, 0.0, 0.0 },      { 2, 1.0, 1.0 },                    // ease out
        { 3, 0.25, 0.125 }, { 3, 0.5, 0.5 },      { 3, 0.75, 0.875 }, { 3, 1.0, 1.0 }, // ease in and out
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.eased, PropertyAnimation::easedValue(c.timing, c.t)) << c.timing << " at " << c.t;
}

TEST_F(PropertyAnimationTest, StepsOnEveryDisplayFrameUntilTheEndValueThenLetsEverythingGo)
{
    auto a = animation(10, 40, 0.5);
    a->beginWithTarget(dial);
    const double begun = a->startTime();
    // The start time is the clock reading at the moment of beginWithTarget.
    EXPECT_EQ(now(), begun);
    auto link = PropertyAnimationManager::manager()->timer();
    ASSERT_NE(nullptr, link);
    EXPECT_TRUE(link->isValid());

    // 0.5 s at 60 frames per second gives the 30 writes expected below.
    loop()->runFor(1.0);
    // 30 frames of 1/60 s; each writes the value of its own time.
    ASSERT_EQ(30u, dial->writes.size());
    for (size_t i = 0; i < dial->writes.size(); ++i) {
        // Worked: a write 0.25 s after begun gives t = 0.5 and expects 10 + 30 × 0.5 = 25; the min
        // keeps a late final frame at the end value 40.
        const double t = std::min(1.0, (dial->writeTimes[i] - begun) / 0.5);
        EXPECT_NEAR(10 + 30 * t, dial->writes[i], 1e-9) << i;
    }
    EXPECT_EQ(40.0, dial->level);
    EXPECT_NEAR(begun + 0.5, dial->writeTimes.back(), 1e-6);

    // Finished: removed, the ticker stopped, and nothing holds the target any more.
    EXPECT_FALSE(link->isValid());
    EXPECT_TRUE(PropertyAnimation::allPropertyAnimationsForTarget(dial.get()).empty());
    a.reset();
    // After the test drops its own animation, the fixture's pointer is the only owner left, so
    // neither the engine nor the ticker keeps the target.
    EXPECT_EQ(1, dial.use_count());
}

TEST_F(PropertyAnimationTest, AStartDelayLeavesThePropertyAloneButTheFromValueIsReadAtBegin)
{
    dial->level = 5;
    auto a = PropertyAnimation::propertyAnimationWithKeyPath("level");
    a->setToValue(105);
    a->setStartDelay(0.3);
    a->setTiming(PropertyAnimationTimingLinear);
    a->beginWithTarget(dial);
    // With no from value set, beginWithTarget reads the current 5 straight away, not when the
    // delay ends.
    EXPECT_EQ(Value(5.0), a->fromValue());

    dial->level = 80;   // changed during the delay: the animation still starts from 5
    loop()->runFor(0.29);
    // 0.29 s is still inside the 0.3 s delay, so no step has written yet.
    EXPECT_TRUE(dial->writes.empty());
    loop()->runFor(0.04);
    ASSERT_FALSE(dial->writes.empty());
    EXPECT_GE(dial->writeTimes.front(), a->startTime() + 0.3);
    // The first step comes about one frame after the delay, so linear 5→105 over 0.5 s gives
    // roughly 5 + 100 × 0.03 ≈ 8. That is far below the 80 assigned during the delay.
    EXPECT_LT(dial->writes.front(), 10.0);
    loop()->runFor(1.0);
    EXPECT_EQ(105.0, dial->level);
    // Delay 0.3 plus duration 0.5 puts the last write 0.8 s after start, within one frame.
    EXPECT_NEAR(a->startTime() + 0.8, dial->writeTimes.back(), 1.0 / 60);
}

// A duration of 0 would divide 0 by 0 and write NaN; it ends at once with the end value instead.
TEST_F(PropertyAnimationTest, ANonPositiveDurationJumpsToTheEndValueOnTheFirstStep)
{
    for (double duration : {0.0, -0.5}) {
        auto finish = std::make_shared<Finish>();
        auto target = std::make_shared<Dial>();
        auto a = animation(0, 7, duration, PropertyAnimationTimingEaseInOut);
        a->setDelegate(finish);
        a->beginWithTarget(target);
        loop()->runFor(0.1);
        // Exactly one write, the end value, and then the animation finishes and the ticker is
        // dropped.
        ASSERT_EQ(1u, target->writes.size()) << duration;
        EXPECT_EQ(7.0, target->writes.front()) << duration;
        EXPECT_FALSE(std::isnan(target->level));
        EXPECT_EQ(1u, finish->finished.size());
        EXPECT_EQ(nullptr, PropertyAnimationManager::manager()->timer());
    }
}

TEST_F(PropertyAnimationTest, TwoAnimationsOfOneKeyPathBothWriteAndTheLaterWinsWithinAStep)
{
    auto up = animation(0, 60, 1.0);
    auto down = animation(0, -60, 1.0);
    up->beginWithTarget(dial);
    down->beginWithTarget(dial);
    auto other = std::make_shared<Dial>();
    animation(0, 1, 1.0)->beginWithTarget(other);

    // The other dial's animation is excluded, and the two on this dial come back in the order they
    // began.
    const auto running = PropertyAnimation::allPropertyAnimationsForTarget(dial.get());
    ASSERT_EQ(2u, running.size());
    EXPECT_EQ(up, running[0]);
    EXPECT_EQ(down, running[1]);

    loop()->runFor(1.0 / 60);
    ASSERT_EQ(2u, dial->writes.size());
    // Worked: 0→60 over 1 s at 1/60 s gives 1, and 0→-60 gives -1. They are written in begin
    // order, so the last write, -1, stays.
    EXPECT_NEAR(1.0, dial->writes[0], 1e-6);
    EXPECT_NEAR(-1.0, dial->writes[1], 1e-6);
    EXPECT_NEAR(-1.0, dial->level, 1e-6);
}

TEST_F(PropertyAnimationTest, ANonNumericFromValueLogsEveryStepAndStillFinishes)
{
    auto a = PropertyAnimation::propertyAnimationWithKeyPath("name");
    a->setToValue("robot");
    a->setDuration(0.1);
    auto finish = std::make_shared<Finish>();
    a->setDelegate(finish);
    a->beginWithTarget(dial);   // reads "dial", a text
    loop()->runFor(0.5);

    EXPECT_TRUE(dial->writes.empty());
    // Duration 0.1 s ends at the sixth frame, and that finishing step logs too.
    ASSERT_EQ(6u, logs->lines().size());   // frames at 1/60 ... 6/60 s
    for (const auto& line : logs->lines()) EXPECT_EQ("Unsupported property type NSString", line);
    EXPECT_EQ(1u, finish->finished.size());
    EXPECT_TRUE(PropertyAnimation::allPropertyAnimationsForTarget(dial.get()).empty());
}

TEST_F(PropertyAnimationTest, CancellingTheLastAnimationStopsTheTickerAndTheNextStartsANewOne)
{
    auto finish = std::make_shared<Finish>();
    auto a = animation(0, 100, 1.0);
    auto next = animation(100, 0, 1.0);
    next->setTarget(dial);
    a->setDelegate(finish);
    a->setChainedAnimation(next);
    a->beginWithTarget(dial);
    auto firstLink = PropertyAnimationManager::manager()->timer();
    loop()->runFor(0.2);
    const size_t written = dial->writes.size();

    // Cancelling the only running animation invalidates the ticker and clears the manager's timer
    // at once. It also skips the delegate and the chained animation.
    a->cancel();
    EXPECT_FALSE(firstLink->isValid());
    EXPECT_EQ(nullptr, PropertyAnimationManager::manager()->timer());
    loop()->runFor(2.0);
    EXPECT_EQ(written, dial->writes.size());   // no more steps, no delegate, no chain
    EXPECT_TRUE(finish->finished.empty());
    // The chained animation never began, so its start time is still the default 0.
    EXPECT_EQ(0.0, next->startTime());

    animation(0, 1, 0.1)->beginWithTarget(dial);
    auto secondLink = PropertyAnimationManager::manager()->timer();
    ASSERT_NE(nullptr, secondLink);
    // A new begin after the list emptied creates a fresh ticker object, not the invalidated one.
    EXPECT_NE(firstLink, secondLink);
    loop()->runFor(0.5);
    EXPECT_EQ(1.0, dial->level);
}

TEST_F(PropertyAnimationTest, AChainedAnimationBeginsOnTheStepThatFinishesItsPredecessor)
{
    auto finish = std::make_shared<Finish>();
    auto first = animation(0, 10, 0.25);
    auto second = animation(10, 20, 0.25);
    second->setTarget(dial);
    first->setDelegate(finish);
    first->setChainedAnimation(second);
    first->beginWithTarget(dial);
    auto link = PropertyAnimationManager::manager()->timer();

    // 0.3 s covers the first animation's 0.25 s and a few frames of the second.
    loop()->runFor(0.3);
    ASSERT_EQ(1u, finish->finished.size());
    EXPECT_EQ(first.get(), finish->finished.front());
    // The second started on the step at which the first wrote its end value.
    const auto end = std::find(dial->writes.begin(), dial->writes.end(), 10.0);
    ASSERT_NE(dial->writes.end(), end);
    // The second's start time equals the time of the step that wrote the first's end value 10.
    EXPECT_EQ(dial->writeTimes[size_t(end - dial->writes.begin())], second->startTime());
    EXPECT_GT(dial->level, 10.0);
    // The chain kept the list from running empty: the same ticker and manager go on.
    EXPECT_TRUE(link->isValid());
    EXPECT_EQ(link, PropertyAnimationManager::manager()->timer());

    loop()->runFor(0.5);
    EXPECT_EQ(20.0, dial->level);
    EXPECT_FALSE(link->isValid());
}

TEST_F(PropertyAnimationTest, StepsPauseWhileTheRunLoopRunsInAnotherMode)
{
    animation(0, 1, 0.5)->beginWithTarget(dial);
    // Stepping in the tracking mode gives the ticker no frames, so no step writes.
    loop()->runFor(0.3, UITrackingRunLoopMode);
    EXPECT_TRUE(dial->writes.empty());
    loop()->runFor(0.1);
    ASSERT_FALSE(dial->writes.empty());
    // The elapsed fraction is measured from start time, so the first step at about 0.3 s or later
    // gives linear 0→1 above 0.6.
    EXPECT_GT(dial->writes.front(), 0.6);   // the time has moved on meanwhile
}

}  // namespace
