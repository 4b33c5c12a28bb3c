/*
 * Tests of the shared chart animation engine, driven step by step on the manual clock through the
 * fixture's settle and tick helpers. Each test makes requests with animate, lets one pass of the
 * main loop queue them, then ticks and checks the object's values, the engine's queue, running and
 * expired lists, its timer and clock, and the order of entries in the shared log. The setter logs
 * each value and the delegates log each message into the same log, so a test can see that a value
 * comes before the messages about it. Several tests first run another animation to idle so that
 * the engine clock no longer stands at 0.
 */
#include "framework/Source/ChartAnimation.h"

#include <cmath>
#include <limits>
#include <regex>

#include <gtest/gtest.h>

#include "framework/Source/ChartAnimationPeriod.h"
#include "framework/Source/ChartAnimationPeriodAdditions.h"
#include "platform/foundation/Clock.h"
#include "tests/framework/ChartAnimationSupport.h"

namespace {

using namespace chart_test;
using ChartAnimationPeriodAdditions::animate;

// Passed as a period's delay, NaN makes the period wait until the bound value lies between its
// start and end values; the waiting test shows the delay being replaced by a real time once it
// starts.
constexpr double kEngineNaN = std::numeric_limits<double>::quiet_NaN();

// An empty subclass gives these tests their own suite name while keeping the fixture's helpers and
// its shared log and object.
class ChartAnimationEngine : public ChartAnimationTest {};

TEST_F(ChartAnimationEngine, ARequestJoinsTheQueueOnALaterPassAndTheTimerRunsWhileItIsQueued)
{
    EXPECT_EQ(engine()->timeOffset(), 0.0);
    // Start 0, end 60, duration 1 s; with no curve given, the test expects the default curve, and
    // the property name resolves to the getter "width" and the setter "setWidth:".
    auto operation = animate(object_, "width", 0.0, 60.0, 1.0);
    EXPECT_EQ(operation->boundObject(), object_);
    EXPECT_EQ(operation->boundGetter(), "width");
    EXPECT_EQ(operation->boundSetter(), "setWidth:");
    EXPECT_EQ(operation->animationCurve(), ChartAnimationCurveDefault);
    EXPECT_TRUE(engine()->animationOperations().empty());
    EXPECT_FALSE(engine()->timer());

    // Not queued yet: removing it does nothing, and it is queued all the same.
    engine()->removeAnimationOperation(operation);
    // The request made above joins the queue only on this pass, which is also when the timer is
    // created.
    settle();
    ASSERT_EQ(engine()->animationOperations().size(), 1u);
    EXPECT_EQ(engine()->animationOperations()[0], operation);
    ASSERT_TRUE(engine()->timer());
    // 0.016666666666666666 is 1/60 as a double, one frame per tick.
    EXPECT_EQ(engine()->timer()->timeInterval(), 0.016666666666666666);

    // One second at 1/60 s per tick takes exactly 60 ticks, and the timer is gone after the last
    // one.
    EXPECT_EQ(tickUntilIdle(), 60);
    EXPECT_EQ(object_->width(), 60.0);
    EXPECT_FALSE(engine()->timer());
    EXPECT_TRUE(engine()->runningAnimationOperations().empty());
    EXPECT_TRUE(engine()->expiredAnimationOperations().empty());
}

TEST_F(ChartAnimationEngine, TheFirstValueComesOneFrameAfterTheRequestAndEveryMessageAfterItsValue)
{
    // Another animation moves the engine clock away from 0 first.
    animate(object_, "origin", CGPoint{0, 0}, CGPoint{1, 1}, 0.1);
    settle();
    tickUntilIdle();
    // A nonzero starting clock shows that the next check measures one step from here, not a value
    // counted from zero.
    const double requestedAt = engine()->timeOffset();
    ASSERT_GT(requestedAt, 0.0);

    auto delegate = std::make_shared<RecordingDelegate>("A", log_, object_);
    animate(object_, "width", 0.0, 60.0, 1.0, ChartAnimationCurveLinear, delegate);
    settle();
    log_->clear();
    const NSDate queuedAt = Clock::now();
    tick();

    // The manual clock moves one frame interval per tick.
    EXPECT_NEAR(Clock::now().timeIntervalSinceDate(queuedAt), 1.0 / 60, 1e-6);
    EXPECT_EQ(engine()->timeOffset(), requestedAt + ChartAnimationFrameInterval);
    // Progress for 1/60 s elapsed, not 0; the delegate hears of the value after it was set.
    EXPECT_NEAR(object_->width(), 1.0, 1e-9);
    EXPECT_EQ(*log_, (EventLog{widthText(1.0), "didStart A", "willUpdate (width 1.000000) A", "didUpdate A"}));

    log_->clear();
    tick();
    EXPECT_NEAR(object_->width(), 2.0, 1e-9);
    EXPECT_EQ(*log_, (EventLog{widthText(2.0), "willUpdate (width 2.000000) A", "didUpdate A"}));
}

TEST_F(ChartAnimationEngine, ADurationOfZeroFinishesInItsFirstTickAndTheClockKeepsItsTime)
{
    auto delegate = std::make_shared<RecordingDelegate>("A", log_);
    // With a duration of zero, the start value 2 is never set; the first tick goes straight to the
    // end value 8 and finishes.
    animate(object_, "width", 2.0, 8.0, 0.0, ChartAnimationCurveQuadraticIn, delegate);
    settle();
    tick();
    EXPECT_EQ(object_->width(), 8.0);
    EXPECT_EQ(*log_, (EventLog{widthText(8.0), "didStart A", "willUpdate A", "didUpdate A", "didFinish A"}));
    EXPECT_TRUE(engine()->animationOperations().empty());
    EXPECT_FALSE(engine()->timer());

    // Idle time does not move the engine clock; the next animation goes on from where it stood.
    const double stoppedAt = engine()->timeOffset();
    // One tick from a clock at 0 leaves it at exactly one frame interval.
    EXPECT_EQ(stoppedAt, ChartAnimationFrameInterval);
    // Five seconds of idle loop time with no timer running must leave the engine clock where it
    // stopped.
    NSRunLoop::mainRunLoop()->runFor(5.0);
    EXPECT_EQ(engine()->timeOffset(), stoppedAt);
    animate(object_, "width", 0.0, 1.0, 1.0);
    settle();
    tick();
    EXPECT_EQ(engine()->timeOffset(), stoppedAt + ChartAnimationFrameInterval);
}

TEST_F(ChartAnimationEngine, TheClockMovesOneStepPerTickWhateverTimePassed)
{
    animate(object_, "width", 0.0, 60.0, 1.0);
    settle();
    // The timer pauses while the loop runs in another mode, then fires once.
    NSRunLoop::mainRunLoop()->runFor(1.0, UITrackingRunLoopMode);
    EXPECT_EQ(engine()->timeOffset(), 0.0);
    EXPECT_EQ(object_->width(), 0.0);
    // Back in the default mode the timer fires once, and the clock moves a single step, not the
    // second that passed.
    settle();
    EXPECT_EQ(engine()->timeOffset(), ChartAnimationFrameInterval);
    EXPECT_NEAR(object_->width(), 1.0, 1e-9);
}

TEST_F(ChartAnimationEngine, ANewerAnimationOfTheSamePropertyExpiresTheOlderOneSilently)
{
    auto older = std::make_shared<RecordingDelegate>("A", log_, object_);
    auto newer = std::make_shared<RecordingDelegate>("B", log_, object_);
    auto first = animate(object_, "width", 0.0, 60.0, 1.0, ChartAnimationCurveLinear, older);
    auto unrelated = animate(object_, "size", CGSize{0, 0}, CGSize{60, 60}, 1.0);
    settle();
    // After two ticks the older animation stands at 2 and keeps running alongside the size
    // animation.
    tick(2);
    auto second = animate(object_, "width", 100.0, 160.0, 1.0, ChartAnimationCurveLinear, newer);
    settle();
    log_->clear();
    // In this tick the older one sets 3, the newer one starts at 100 and reaches 101 after one
    // frame, and only then do the messages go out. That is why delegate A reports 101, and why A
    // gets no "cancelled".
    tick();

    // The older one set its value earlier in the same tick, before the newer one started.
    EXPECT_EQ(*log_, (EventLog{widthText(3.0), widthText(101.0), "willUpdate (width 101.000000) A", "didUpdate A",
                               "didStart B", "willUpdate (width 101.000000) B", "didUpdate B"}));
    // Only the older width animation leaves the queue; the unrelated size animation stays ahead of
    // the newer one.
    EXPECT_EQ(engine()->animationOperations(), (std::vector{unrelated, second}));
    EXPECT_EQ(engine()->runningAnimationOperations(), (std::vector{unrelated, second}));

    log_->clear();
    tickUntilIdle();
    EXPECT_EQ(object_->width(), 160.0);
    EXPECT_EQ(object_->size(), CGSizeMake(60, 60));
    for (const std::string& entry : *log_) EXPECT_FALSE(entry.ends_with(" A")) << entry;
    EXPECT_EQ(log_->back(), "didFinish B");
}

// One row per request: bound says whether animate resolves an object and a setter, and queued says
// whether the engine accepts the request on the next pass.
struct QueueingCase {
    const char* name;
    const char* property;
    CGFloat start;
    CGFloat end;
    ChartAnimationCurve curve;
    bool withDelegate;
    bool bound;
    bool queued;
};

TEST_F(ChartAnimationEngine, OperationsThatCouldNeverRunAreRefusedAndTheirDelegateHearsOfIt)
{
    // Equal start and end values are refused when nobody listens, but accepted when a delegate is
    // there to hear the messages. "writeOnlyWidth" has a setter but no getter, "readOnlyWidth" has
    // a getter but no setter, and curve 32 is a curve with no function, which binds but is never
    // queued.
    const QueueingCase cases[] = {
        {"bound", "width", 0, 1, ChartAnimationCurveLinear, false, true, true},
        {"equal values", "width", 1, 1, ChartAnimationCurveLinear, false, true, false},
        {"equal values, delegate", "width", 1, 1, ChartAnimationCurveLinear, true, true, true},
        {"no setter", "readOnlyWidth", 0, 1, ChartAnimationCurveLinear, false, false, false},
        {"no setter, delegate", "readOnlyWidth", 0, 1, ChartAnimationCurveLinear, true, false, false},
        {"no getter, delegate", "writeOnlyWidth", 0, 1, ChartAnimationCurveLinear, true, false, false},
        {"unknown property, delegate", "height", 0, 1, ChartAnimationCurveLinear, true, false, false},
        {"curve without function", "width", 0, 1, ChartAnimationCurve(32), false, true, false},
        {"curve without function, delegate", "width", 0, 1, ChartAnimationCurve(32), true, true, false},
    };
    // Each case starts empty: ticking to idle flushes any pending messages from the last case and
    // stops its timer before the log is cleared.
    for (const QueueingCase& c : cases) {
        ChartAnimation::sharedInstance()->removeAllAnimationOperations();
        tickUntilIdle();
        log_->clear();
        auto delegate = std::make_shared<RecordingDelegate>("X", log_);
        auto operation = animate(object_, c.property, c.start, c.end, 1.0, c.curve,
                                 c.withDelegate ? delegate : nullptr);
        EXPECT_EQ(operation->boundObject() != nullptr, c.bound) << "case " << c.name;
        EXPECT_EQ(operation->boundSetter().empty(), !c.bound) << "case " << c.name;
        settle();
        EXPECT_EQ(engine()->animationOperations().size(), c.queued ? 1u : 0u) << "case " << c.name;
        EXPECT_EQ(engine()->timer() != nullptr, c.queued) << "case " << c.name;
        // A delegate hears "cancelled" only when one was given and the request was refused;
        // accepted requests send nothing during settle.
        const bool told = c.withDelegate && !c.queued;
        EXPECT_EQ(*log_, told ? EventLog{"cancelled X"} : EventLog{}) << "case " << c.name;
    }
    // Without an object nothing is bound either.
    log_->clear();
    auto delegate = std::make_shared<RecordingDelegate>("Y", log_);
    // With a null object the request cannot bind, so it is refused and its delegate is told.
    animate(nullptr, "width", 0.0, 1.0, 1.0, ChartAnimationCurveLinear, delegate);
    settle();
    EXPECT_EQ(*log_, EventLog{"cancelled Y"});
}

TEST_F(ChartAnimationEngine, CancellingOneOrAllTellsTheDelegatesAndTheTimerStopsAtTheNextTick)
{
    auto a = std::make_shared<RecordingDelegate>("A", log_);
    auto b = std::make_shared<RecordingDelegate>("B", log_);
    auto c = std::make_shared<RecordingDelegate>("C", log_);
    auto first = animate(object_, "width", 0.0, 60.0, 1.0, ChartAnimationCurveLinear, a);
    auto second = animate(object_, "origin", CGPoint{0, 0}, CGPoint{60, 60}, 1.0, ChartAnimationCurveLinear, b);
    auto third = animate(object_, "size", CGSize{0, 0}, CGSize{60, 60}, 1.0, ChartAnimationCurveLinear, c);
    settle();
    tick();
    log_->clear();

    // Removing a queued operation takes it out of the queue at once and places it in the expired
    // list.
    engine()->removeAnimationOperation(second);
    EXPECT_EQ(engine()->animationOperations(), (std::vector{first, third}));
    EXPECT_EQ(engine()->expiredAnimationOperations(), (std::vector{second}));
    EXPECT_TRUE(log_->empty());   // the message comes on a later pass
    settle();
    EXPECT_EQ(*log_, EventLog{"cancelled B"});
    // It leaves the running list at the end of the next tick and sets nothing more.
    tick();
    EXPECT_EQ(engine()->runningAnimationOperations(), (std::vector{first, third}));
    EXPECT_NEAR(object_->origin().x, 1.0, 1e-9);
    // Removing an operation that is no longer queued changes nothing.
    engine()->removeAnimationOperation(second);   // no longer queued: nothing

    log_->clear();
    // Clearing everything empties the queue at once, but the timer lives until the next tick,
    // which sends the cancellations in queue order and sets no value.
    engine()->removeAllAnimationOperations();
    EXPECT_TRUE(engine()->animationOperations().empty());
    EXPECT_TRUE(engine()->timer());
    const CGFloat width = object_->width();
    tick();
    EXPECT_EQ(*log_, (EventLog{"cancelled A", "cancelled C"}));
    EXPECT_EQ(object_->width(), width);
    EXPECT_FALSE(engine()->timer());
    EXPECT_TRUE(engine()->runningAnimationOperations().empty());
}

TEST_F(ChartAnimationEngine, OperationsAreFoundByTheirIdentifierInQueueOrder)
{
    auto untagged = animate(object_, "width", 0.0, 1.0, 1.0);
    auto first = animate(object_, "origin", CGPoint{0, 0}, CGPoint{1, 1}, 1.0);
    auto second = animate(object_, "size", CGSize{0, 0}, CGSize{1, 1}, 1.0);
    first->setIdentifier(Value("scroll"));
    second->setIdentifier(Value("scroll"));
    // Lookups search only the queue, so operations not yet settled into it are not found.
    EXPECT_EQ(engine()->operationWithIdentifier(Value("scroll")), nullptr);   // not queued yet
    settle();
    // Two operations share "scroll", and the one earlier in queue order wins.
    EXPECT_EQ(engine()->operationWithIdentifier(Value("scroll")), first);
    EXPECT_EQ(engine()->operationWithIdentifier(Value("bounce")), nullptr);
    // An empty Value never matches, even though the untagged operation has no identifier.
    EXPECT_EQ(engine()->operationWithIdentifier(Value()), nullptr);   // no identifier never matches
    engine()->removeAnimationOperation(first);
    EXPECT_EQ(engine()->operationWithIdentifier(Value("scroll")), second);
}

TEST_F(ChartAnimationEngine, DescriptionsNameTheClockTheCountsAndWhatIsAnimated)
{
    auto operation = animate(object_, "width", 0.0, 60.0, 1.5);
    settle();
    // Two ticks put the clock at 2/60 ≈ 0.0333333, the value the description must show.
    tick(2);
    // After removal the counts read 0 active and 1 expired, because the removed operation stays in
    // the expired list until a later tick.
    engine()->removeAnimationOperation(operation);
    EXPECT_TRUE(std::regex_match(engine()->description(),
                                 std::regex("<<ChartAnimation: 0x[0-9a-f]+> timeOffset: 0\\.0333333; 0 active and 1 "
                                            "expired operations>")))
        << engine()->description();
    EXPECT_TRUE(std::regex_match(operation->description(),
                                 std::regex("<<ChartAnimationOperation: 0x[0-9a-f]+> animate <chart_test::AnimatedObject: "
                                            "0x[0-9a-f]+> width with period <<ChartAnimationCGFloatPeriod: 0x[0-9a-f]+> "
                                            "from: 0; to: 60; duration: 1\\.5, delay: 0>>")))
        << operation->description();
    // A default-constructed operation has no object, property or period, and each one prints as
    // (null).
    EXPECT_TRUE(ChartAnimationOperation().description().starts_with("<<ChartAnimationOperation: "));
    EXPECT_TRUE(ChartAnimationOperation().description().ends_with("> animate (null) (null) with period (null)>"));
}

TEST_F(ChartAnimationEngine, AWaitingAnimationStartsAtTheFirstTickAtWhichTheValueLiesBetween)
{
    // -5 lies outside the period's range [0, 10], so the waiting period cannot start yet.
    object_->setWidth(-5);
    auto period = ChartAnimationPeriod::periodWithStart(0, 10, 1.0, kEngineNaN);
    auto delegate = std::make_shared<RecordingDelegate>("A", log_);
    ChartAnimation::animate(object_, "width", period, ChartAnimationCurveLinear, delegate);
    settle();
    log_->clear();
    tick(3);
    EXPECT_TRUE(log_->empty());
    EXPECT_TRUE(engine()->runningAnimationOperations().empty());
    // While it waits the delay stays NaN and nothing runs or sends messages.
    EXPECT_TRUE(std::isnan(period->delay()));

    // The end value 10 counts as lying between the bounds.
    object_->setWidth(10);   // bounds included
    log_->clear();
    tick();
    // The delay becomes the engine time at the tick where it started: four ticks from a clock at 0
    // gives 4 × 1/60.
    EXPECT_NEAR(period->delay(), 4 * ChartAnimationFrameInterval, 1e-12);
    // It starts at this tick, so no time has passed: the start value.
    EXPECT_EQ(object_->width(), 0.0);
    // Entry 0 is the start value being set and entry 1 the start message.
    EXPECT_EQ(log_->at(1), "didStart A");
    tick();
    // One frame after it started: 10 × (1/60).
    EXPECT_NEAR(object_->width(), 10.0 / 60, 1e-9);

    // A waiting animation of no duration ends on its end value at the tick it starts.
    auto jump = ChartAnimationPeriod::periodWithStart(0, 20, 0.0, kEngineNaN);
    // Reusing the same delegate means the last log entry shows whether this second operation
    // finished.
    ChartAnimation::animate(object_, "width", jump, ChartAnimationCurveLinear, delegate);
    settle();
    tick();
    EXPECT_EQ(object_->width(), 20.0);
    EXPECT_EQ(log_->back(), "didFinish A");
}

// The animate overload used here takes a delay of 0.25 s before the curve.
TEST_F(ChartAnimationEngine, ADelayedRequestWaitsOnTheEngineClock)
{
    NSDecimal zero;
    NSDecimal six;
    ASSERT_TRUE(NSDecimalFromString("0", &zero));
    ASSERT_TRUE(NSDecimalFromString("6", &six));
    auto delegate = std::make_shared<RecordingDelegate>("A", log_);
    // A delay of 0.25 s is 15 ticks at 1/60 s, so after 14 ticks the delegate must still have
    // heard nothing.
    animate(object_, "amount", zero, six, 1.0, 0.25, ChartAnimationCurveLinear, delegate);
    settle();
    tick(14);
    EXPECT_TRUE(log_->empty());
    tickUntilIdle();
    const NSDecimal amount = object_->amount();
    // NSDecimal values are compared through their string form.
    EXPECT_EQ(NSDecimalString(&amount), "6");
    EXPECT_EQ(log_->front(), "didStart A");
    EXPECT_EQ(log_->back(), "didFinish A");
}

TEST_F(ChartAnimationEngine, APeriodMadeLongBeforeItsUseStartsPastItsEnd)
{
    // The period's start offset is fixed at 0 when it is made, before the clock moves.
    auto period = ChartAnimationPeriod::periodWithStart(0, 10, 1.0, 0.0);
    EXPECT_EQ(period->startOffset(), 0.0);
    animate(object_, "origin", CGPoint{0, 0}, CGPoint{1, 1}, 2.0);
    settle();
    tickUntilIdle();
    // After the 2 s animation the clock is already past this period's end, 0 + 1 s.
    ASSERT_GE(engine()->timeOffset(), 2.0);

    auto delegate = std::make_shared<RecordingDelegate>("A", log_);
    ChartAnimation::animate(object_, "width", period, ChartAnimationCurveLinear, delegate);
    settle();
    log_->clear();
    tick();
    // Because the period is already over, its first tick sets the end value 10 and sends every
    // message through to "didFinish".
    EXPECT_EQ(*log_, (EventLog{widthText(10.0), "didStart A", "willUpdate A", "didUpdate A", "didFinish A"}));
    EXPECT_FALSE(engine()->timer());
}

TEST_F(ChartAnimationEngine, AFailingSetterOrDelegateCancelsOnlyItsOwnOperation)
{
    auto fragile = std::make_shared<RecordingDelegate>("A", log_);
    auto failingDelegate = std::make_shared<RecordingDelegate>("B", log_);
    failingDelegate->failOn = "didStart";
    auto sturdy = std::make_shared<RecordingDelegate>("C", log_);
    // The fragile setter accepts 10 × t only up to 5. Tick 30 gives exactly 5, and tick 31 (about
    // 5.17) raises, which cancels only this operation.
    animate(object_, "fragileWidth", 0.0, 10.0, 1.0, ChartAnimationCurveLinear, fragile);
    animate(object_, "origin", CGPoint{0, 0}, CGPoint{10, 10}, 1.0, ChartAnimationCurveLinear, failingDelegate);
    animate(object_, "size", CGSize{0, 0}, CGSize{10, 10}, 1.0, ChartAnimationCurveLinear, sturdy);
    settle();
    tickUntilIdle();

    // The setter refused values above 5: its operation ended there.
    EXPECT_LE(object_->width(), 5.0);
    EXPECT_GT(object_->width(), 4.5);
    EXPECT_NE(std::find(log_->begin(), log_->end(), "cancelled A"), log_->end());
    // The delegate raised at the start: its operation was cancelled after that first value.
    EXPECT_NEAR(object_->origin().x, 10.0 / 60, 1e-9);
    EXPECT_NE(std::find(log_->begin(), log_->end(), "cancelled B"), log_->end());
    // The size animation, whose delegate never raises, runs to its end in spite of the other two
    // failures.
    EXPECT_EQ(object_->size(), CGSizeMake(10, 10));
    EXPECT_EQ(log_->back(), "didFinish C");
    for (const char* never : {"didFinish A", "didFinish B", "cancelled C"})
        EXPECT_EQ(std::find(log_->begin(), log_->end(), never), log_->end()) << never;
}

TEST_F(ChartAnimationEngine, AMessageNeverReachesADelegateThatIsGone)
{
    auto delegate = std::make_shared<RecordingDelegate>("A", log_);
    auto operation = animate(object_, "width", 0.0, 60.0, 1.0, ChartAnimationCurveLinear, delegate);
    settle();
    // Calling update directly runs one tick outside the loop: the value is set now, and the
    // messages wait for the next pass.
    engine()->update();   // a tick whose messages wait for the next pass
    // The test expects the operation not to keep its delegate alive: once this last reference
    // goes, the pending messages are dropped and delegate() reads null.
    delegate.reset();
    settle();
    EXPECT_EQ(*log_, EventLog{widthText(1.0)});
    EXPECT_EQ(operation->delegate(), nullptr);
    tick();
    // The operation itself keeps running without a delegate.
    EXPECT_NEAR(object_->width(), 2.0, 1e-9);
}

TEST_F(ChartAnimationEngine, AnEngineThatGoesAwayCancelsWhatItHadQueued)
{
    // A separate engine, not the shared one, so destroying it does not affect other tests.
    auto ownEngine = std::make_shared<ChartAnimation>();
    auto delegate = std::make_shared<RecordingDelegate>("A", log_);
    auto operation = std::make_shared<ChartAnimationOperation>();
    operation->setPeriod(ChartAnimationPeriod::periodWithStart(0, 1, 1.0, 0.0));
    operation->setBoundObject(object_);
    operation->setBoundGetter("width");
    operation->setBoundSetter("setWidth:");
    operation->setDelegate(delegate);
    // Adding straight to an engine returns the operation and starts the timer without waiting for
    // a pass.
    EXPECT_EQ(ownEngine->addAnimationOperation(operation), operation);
    const std::shared_ptr<NSTimer> timer = ownEngine->timer();
    ASSERT_TRUE(timer);
    ownEngine.reset();
    // Destroying the engine invalidates its timer, and its queued operations are cancelled, with
    // the message sent on the next pass.
    EXPECT_FALSE(timer->isValid());
    settle();
    EXPECT_EQ(*log_, EventLog{"cancelled A"});
}

}  // namespace
