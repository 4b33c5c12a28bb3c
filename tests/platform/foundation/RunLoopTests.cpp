/*
 * Checks run-loop timers, posted blocks, modes, the display link and timed sources against a
 * manual clock, so every firing time is exact and a year of running takes no real time. Each test
 * schedules work on the main loop, runs it for a span with runFor or for one pass with runMode,
 * then compares what fired and when. After runFor, Clock::now sits exactly at the span's end.
 * Cross-thread tests post blocks or advance the clock from another thread, and one switches to the
 * real clock to check that a post wakes a sleeping loop.
 */
#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/foundation/CADisplayLink.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/NSTimer.h"
#include "tests/support/TestSupport.h"

namespace {

class RunLoopTest : public TrxTest {
protected:
    // Fetches the main loop on every call, because resetting the environment replaces it.
    std::shared_ptr<NSRunLoop> loop() { return NSRunLoop::mainRunLoop(); }
    // Seconds since the fixture's start.
    double elapsed() { return Clock::now().timeIntervalSinceDate(startDate()); }
    std::vector<std::string> events;
    // Records an event with its elapsed seconds cut to five characters. For example, 0.35 prints
    // as "0.350000" and is kept as "0.350"; a time of 10 s or more would lose its last decimal.
    void note(const std::string& what) { events.push_back(what + "@" + std::to_string(elapsed()).substr(0, 5)); }
};

TEST_F(RunLoopTest, RunForFiresTimersInTimeOrderAndEndsAtTheEndOfTheSpan)
{
    // The timers are scheduled out of time order. The expected list shows that they fire by date,
    // and that the two 1.2 s timers fire in the order they were added.
    auto late = NSTimer::scheduledTimerWithTimeInterval(1.5, false, [&](NSTimer&) { note("late"); });
    auto early = NSTimer::scheduledTimerWithTimeInterval(0.5, false, [&](NSTimer&) { note("early"); });
    auto repeating = NSTimer::scheduledTimerWithTimeInterval(0.35, true, [&](NSTimer&) { note("tick"); });
    auto sameTimeFirstAdded = NSTimer::scheduledTimerWithTimeInterval(1.2, false, [&](NSTimer&) { note("a"); });
    auto sameTimeSecondAdded = NSTimer::scheduledTimerWithTimeInterval(1.2, false, [&](NSTimer&) { note("b"); });

    loop()->runFor(2.0);

    // The repeating timer fires at multiples of 0.35 up to 1.75; 2.1 lies past the 2 s span, so it
    // stays as the next fire date.
    const std::vector<std::string> expected = {"tick@0.350", "early@0.500", "tick@0.700", "tick@1.050",
                                               "a@1.200",    "b@1.200",     "tick@1.400", "late@1.500",
                                               "tick@1.750"};
    EXPECT_EQ(expected, events);
    // runFor moves the manual clock exactly to the span's end, not to the last firing.
    EXPECT_EQ(startDate().dateByAddingTimeInterval(2.0), Clock::now());
    EXPECT_FALSE(early->isValid()) << "a one-shot timer invalidates itself after firing";
    EXPECT_TRUE(repeating->isValid());
    EXPECT_NEAR(2.1, repeating->fireDate().timeIntervalSinceDate(startDate()), 1e-6);
}

TEST_F(RunLoopTest, ARepeatingTimerKeepsItsGridOverManyFirings)
{
    // The rest countdown: 0.05 s ticks for a minute end exactly at the minute.
    int ticks = 0;
    // No drift may build up: 60 / 0.05 gives exactly 1200 ticks, the last at 60 s, and the tick at
    // 60.05 s comes in the next 0.05 s run.
    auto timer = NSTimer::scheduledTimerWithTimeInterval(0.05, true, [&](NSTimer&) { ++ticks; });
    loop()->runFor(60.0);
    EXPECT_EQ(1200, ticks);
    loop()->runFor(0.05);
    EXPECT_EQ(1201, ticks);
}

TEST_F(RunLoopTest, AManualRunJumpsOverTheBeatsNobodyHearsAndKeepsTheirGrid)
{
    // A heartbeat every second that is heard only between 100000.5 s and 100003.2 s, and a weekly event,
    // over a year of manual time.
    bool listening = false;
    int beats = 0;
    int stopAtBeat = -1;
    std::vector<double> heard;
    // Counts every firing, stops the loop when the count reaches stopAtBeat (never while it is
    // -1), and records the time, rounded to milliseconds, only while listening.
    auto beat = NSTimer::scheduledTimerWithTimeInterval(1.0, true, [&](NSTimer&) {
        if (++beats == stopAtBeat) loop()->stop();
        if (listening) heard.push_back(std::round(elapsed() * 1000) / 1000);
    });
    // While the predicate holds, the loop may pass over this timer's firings in one step, but
    // later firings stay on the 1 s grid. That keeps the count under 100 across a year of seconds.
    beat->setQuietWhile([&] { return !listening; });
    int weeks = 0;
    double lastWeek = 0;
    auto weekly = NSTimer::scheduledTimerWithTimeInterval(604800.0, true, [&](NSTimer&) {
        ++weeks;
        lastWeek = elapsed();
    });
    // Listening starts at 100000.5 s and stops at 100003.2 s, which brackets exactly the beats at
    // 100001, 100002 and 100003 s.
    auto listen = NSTimer::scheduledTimerWithTimeInterval(100000.5, false, [&](NSTimer&) { listening = true; });
    auto deafen = NSTimer::scheduledTimerWithTimeInterval(100003.2, false, [&](NSTimer&) { listening = false; });

    loop()->runFor(365 * 86400.0);

    EXPECT_EQ((std::vector<double>{100001, 100002, 100003}), heard) << "heard beats come on the grid, as without jumps";
    EXPECT_EQ(52, weeks);
    // The 52nd weekly firing lands at 52 × 604800 = 31449600 s, inside the 31536000 s year; a 53rd
    // would fall at 32054400 s.
    EXPECT_DOUBLE_EQ(52 * 604800.0, lastWeek);
    EXPECT_LT(beats, 100) << "unheard stretches pass in one step";
    EXPECT_EQ(startDate().dateByAddingTimeInterval(365 * 86400.0), Clock::now());
    // The next fire date is one grid step past the year's end.
    EXPECT_NEAR(365 * 86400.0 + 1, beat->fireDate().timeIntervalSinceDate(startDate()), 1e-3) << "still on its grid";

    // An endless run with only quiet beats left steps through them as before (the third one stops it).
    weekly->invalidate();
    stopAtBeat = beats + 3;
    loop()->run();
    EXPECT_NEAR(365 * 86400.0 + 3, elapsed(), 1e-6) << "the clock did not jump to the end of time";
}

TEST_F(RunLoopTest, InvalidationStopsATimerAlsoFromInsideItsOwnCallback)
{
    int fired = 0;
    std::weak_ptr<int> captured;
    {
        auto token = std::make_shared<int>(7);
        captured = token;
        // The block holds token by copy, so the weak pointer shows whether invalidation frees the
        // block. The returned timer is discarded, yet it still fires, so the loop keeps scheduled
        // timers alive.
        NSTimer::scheduledTimerWithTimeInterval(1.0, true, [&fired, token](NSTimer& self) {
            // Invalidating from inside its own callback ends the repeats at the third firing, at 3
            // s.
            if (++fired == 3) self.invalidate();
        });
    }
    auto cancelled = NSTimer::scheduledTimerWithTimeInterval(0.5, false, [&](NSTimer&) { ADD_FAILURE() << "fired"; });
    // Invalidated before the loop runs, so its block must never run.
    cancelled->invalidate();
    EXPECT_FALSE(cancelled->isValid());

    loop()->runFor(10.0);
    EXPECT_EQ(3, fired);
    EXPECT_TRUE(captured.expired()) << "invalidating drops the block and what it holds";
}

TEST_F(RunLoopTest, FireRunsTheBlockNowAndSetFireDateMovesTheSchedule)
{
    int fired = 0;
    auto repeating = NSTimer::scheduledTimerWithTimeInterval(10.0, true, [&](NSTimer&) { ++fired; });
    // fire() calls the block at once and leaves a repeating timer valid. setFireDate then replaces
    // the 10 s start, and the repeats follow on from 1 s.
    repeating->fire();
    EXPECT_EQ(1, fired);
    EXPECT_TRUE(repeating->isValid());
    repeating->setFireDate(startDate().dateByAddingTimeInterval(1.0));
    loop()->runFor(11.5);
    EXPECT_EQ(3, fired) << "at 1 s and at 11 s";

    auto once = NSTimer::scheduledTimerWithTimeInterval(5.0, false, [&](NSTimer&) { fired += 100; });
    // On a one-shot timer, fire() runs the block and invalidates it, so the 5 s firing never
    // comes.
    once->fire();
    EXPECT_EQ(103, fired);
    EXPECT_FALSE(once->isValid());
}

TEST_F(RunLoopTest, DelayedCallsAndNextPassBlocks)
{
    loop()->performAfterDelay(1.0, [&] { note("delayed"); });
    auto cancelled = loop()->performAfterDelay(0.5, [&] { note("cancelled"); });
    loop()->performBlock([&] {
        note("posted");
        loop()->performBlock([&] { note("posted by posted"); });
    });
    cancelled->invalidate();
    EXPECT_TRUE(events.empty()) << "nothing runs before the loop does";

    // runFor(0) runs the posted blocks in the same pass at time 0, including the one posted from
    // inside a posted block. The delayed call invalidated through the handle performAfterDelay
    // returned never runs.
    loop()->runFor(0);
    EXPECT_EQ((std::vector<std::string>{"posted@0.000", "posted by posted@0.000"}), events);
    // Over the next 2 s, only the 1 s delayed call adds an event, making three in all.
    loop()->runFor(2.0);
    EXPECT_EQ("delayed@1.000", events.back());
    EXPECT_EQ(3u, events.size());
}

TEST_F(RunLoopTest, DefaultModeTimersPauseWhileTheLoopTracks)
{
    int defaultTicks = 0, commonTicks = 0, trackingTicks = 0;
    auto inDefault = NSTimer::scheduledTimerWithTimeInterval(0.1, true, [&](NSTimer&) { ++defaultTicks; });
    // timerWithTimeInterval creates a timer without scheduling it; addTimer then names its mode,
    // unlike scheduledTimer, which the default-mode timer uses.
    auto inCommon = NSTimer::timerWithTimeInterval(0.1, true, [&](NSTimer&) { ++commonTicks; });
    loop()->addTimer(inCommon, NSRunLoopCommonModes);
    auto inTracking = NSTimer::timerWithTimeInterval(0.1, true, [&](NSTimer&) { ++trackingTicks; });
    loop()->addTimer(inTracking, UITrackingRunLoopMode);
    bool postedRan = false;
    loop()->performBlock([&] { postedRan = true; });

    std::string modeSeen;
    loop()->performBlock([&] { modeSeen = loop()->currentMode(); });
    // Running in tracking mode fires the common-mode and tracking-mode timers, 10 each in 1 s at
    // 0.1 s, and runs posted blocks. It holds back the default-mode timer, and currentMode inside
    // a block names the running mode.
    loop()->runFor(1.0, UITrackingRunLoopMode);
    EXPECT_EQ(UITrackingRunLoopMode, modeSeen);
    EXPECT_EQ(0, defaultTicks);
    EXPECT_EQ(10, commonTicks);
    EXPECT_EQ(10, trackingTicks);
    EXPECT_TRUE(postedRan) << "posted blocks run in every common mode";

    // Back in the default mode, the held timer fires once within 0.05 s and then returns to its
    // 0.1 s steps. The tracking timer stays idle, and currentMode is empty once no run is in
    // progress.
    loop()->runFor(0.05);
    EXPECT_EQ(1, defaultTicks) << "the held-up timer fires once, not once per missed tick";
    loop()->runFor(0.1);
    EXPECT_EQ(2, defaultTicks);
    EXPECT_EQ(10, trackingTicks);
    EXPECT_EQ("", loop()->currentMode());
}

TEST_F(RunLoopTest, ANestedRunInsideATimerDoesNotReenterThatTimer)
{
    int outer = 0, inner = 0;
    auto other = NSTimer::scheduledTimerWithTimeInterval(0.25, true, [&](NSTimer&) { ++inner; });
    // The 1 s timer's block runs a nested 3 s loop that must not fire it again. The 0.25 s timer
    // goes on: 4 firings by 1 s and 12 more during the nested run make 16, and the clock ends at 4
    // s.
    auto timer = NSTimer::scheduledTimerWithTimeInterval(1.0, true, [&](NSTimer&) {
        ++outer;
        loop()->runFor(3.0);   // as a modal wait would
    });
    loop()->runFor(1.0);
    EXPECT_EQ(1, outer);
    EXPECT_EQ(16, inner) << "the other timer went on during the nested run";
    EXPECT_DOUBLE_EQ(4.0, elapsed());
}

TEST_F(RunLoopTest, BlocksPostedFromOtherThreadsRunOnTheMainThreadInOrder)
{
    std::vector<int> order;
    std::atomic<bool> allOnMain{true};
    // The poster is joined before the loop runs, so all 100 blocks are queued; runFor(0) must run
    // them in posted order. Only the main thread touches order during the run.
    std::thread poster([&] {
        for (int i = 0; i < 100; ++i) {
            NSRunLoop::mainRunLoop()->performBlock([&, i] {
                order.push_back(i);
                if (!NSThread::isMainThread()) allOnMain = false;
            });
        }
    });
    poster.join();
    loop()->runFor(0);
    ASSERT_EQ(100u, order.size());
    for (int i = 0; i < 100; ++i) EXPECT_EQ(i, order[i]);
    EXPECT_TRUE(allOnMain);
}

TEST_F(RunLoopTest, APostFromAnotherThreadWakesASleepingRealTimeLoop)
{
    // Switches to the real clock so that run() actually sleeps. The test passes simply by
    // returning.
    Clock::setReal();
    // The loop has nothing timed and would sleep for ever; the post wakes it and stops it.
    std::thread poster([] { NSRunLoop::mainRunLoop()->performBlock([] { NSRunLoop::mainRunLoop()->stop(); }); });
    loop()->run();
    poster.join();
    SUCCEED();
}

TEST_F(RunLoopTest, TheLoopOfAnotherThreadFollowsTheManualClock)
{
    std::atomic<int> ticks{0};
    std::shared_ptr<NSRunLoop> background;
    std::atomic<bool> ready{false};
    std::thread thread([&] {
        // currentRunLoop on a new thread gives that thread's own loop, so the timer scheduled next
        // goes on it rather than on the main loop.
        background = NSRunLoop::currentRunLoop();
        EXPECT_NE(background, NSRunLoop::mainRunLoop());
        NSTimer::scheduledTimerWithTimeInterval(1.0, true, [&](NSTimer&) { ++ticks; });
        ready = true;
        background->run();
    });
    while (!ready) std::this_thread::yield();
    Clock::advanceTo(startDate().dateByAddingTimeInterval(0.5));
    EXPECT_EQ(0, ticks.load());
    // Wait (without sleeping) until the other loop has fired its first tick at 1 s.
    Clock::advanceTo(startDate().dateByAddingTimeInterval(1.0));
    while (ticks.load() < 1) std::this_thread::yield();
    // The stop is posted to the background loop and run by it, which ends its run and lets the
    // thread join.
    background->performBlock([&] { background->stop(); });
    thread.join();
    EXPECT_EQ(1, ticks.load());
}

TEST_F(RunLoopTest, TheDisplayLinkTicksAtSixtyHertzOfManualTime)
{
    std::vector<double> stamps;
    // Each frame passes the link itself, whose timestamp is read.
    auto link = CADisplayLink::displayLinkWithTarget([&](CADisplayLink& l) { stamps.push_back(l.timestamp()); });
    link->addToRunLoop(loop(), NSDefaultRunLoopMode);
    loop()->runFor(1.0);
    // 60 frames in one second, 1/60 s apart. First to last spans 59 intervals, so adding one more
    // interval gives exactly 1 s.
    ASSERT_EQ(60u, stamps.size());
    EXPECT_NEAR(1.0 / 60, stamps[1] - stamps[0], 1e-6);
    EXPECT_NEAR(1.0, stamps.back() - stamps.front() + 1.0 / 60, 1e-6);

    link->setPreferredFramesPerSecond(30);
    // 30 frames per second on the 60 Hz beat is every second frame.
    EXPECT_EQ(2, link->frameInterval());
    stamps.clear();
    loop()->runFor(1.0);
    EXPECT_EQ(30u, stamps.size());

    link->setPaused(true);
    stamps.clear();
    loop()->runFor(1.0);
    EXPECT_TRUE(stamps.empty());
    link->setPaused(false);
    // After unpausing, 0.1 s holds 3 frames at 30 per second.
    loop()->runFor(0.1);
    EXPECT_EQ(3u, stamps.size());

    link->invalidate();
    stamps.clear();
    loop()->runFor(1.0);
    EXPECT_TRUE(stamps.empty());
}

TEST_F(RunLoopTest, AGeneralTimedSourcePlugsIn)
{
    // As the UI's scheduled notifications do: a source that decides its own next date.
    class Reminder : public RunLoopTimedSource {
    public:
        std::vector<double> fired;
        void scheduleAt(NSDate when) { setNextFireDate(when); }

    protected:
        void fireDue(NSDate due) override
        {
            fired.push_back(due.timeIntervalSinceDate(TrxTest::startDate()));
            if (fired.size() < 3) setNextFireDate(due.dateByAddingTimeInterval(604800));
        }
    };
    auto reminder = std::make_shared<Reminder>();
    reminder->scheduleAt(startDate().dateByAddingTimeInterval(3600));
    loop()->addTimedSource(reminder, NSRunLoopCommonModes);
    // limitDateForMode gives the earliest date due in that mode; the reminder counts here because
    // it was added to the common modes.
    EXPECT_EQ(startDate().dateByAddingTimeInterval(3600), loop()->limitDateForMode(NSDefaultRunLoopMode));
    // Thirty days in tracking mode hold all three firings, at 1 h, 1 h plus one week, and 1 h plus
    // two weeks.
    loop()->runFor(30 * 86400.0, UITrackingRunLoopMode);
    EXPECT_EQ((std::vector<double>{3600, 3600 + 604800, 3600 + 2 * 604800}), reminder->fired);
    EXPECT_FALSE(reminder->nextFireDate()) << "a source that sets no next date is done";
    // With no source due, the limit date falls back to distantFuture.
    EXPECT_EQ(NSDate::distantFuture(), loop()->limitDateForMode(NSDefaultRunLoopMode));
}

TEST_F(RunLoopTest, AFrontEndRunsOnePassAtATimeAndHearsItsInput)
{
    // With nothing to wait for, runMode returns false at once instead of blocking.
    EXPECT_FALSE(loop()->runMode(NSDefaultRunLoopMode, NSDate::distantFuture())) << "nothing to wait for";

    int pipeEnds[2];
    ASSERT_EQ(0, pipe(pipeEnds));
    std::string received;
    loop()->addFileDescriptor(pipeEnds[0], [&] {
        char buffer[16];
        const ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
        if (n > 0) received.append(buffer, size_t(n));
    });
    int fired = 0;
    auto timer = NSTimer::scheduledTimerWithTimeInterval(2.0, false, [&](NSTimer&) { ++fired; });
    EXPECT_EQ(startDate().dateByAddingTimeInterval(2.0), loop()->limitDateForMode(NSDefaultRunLoopMode));

    // "tap" is already pending, so the first pass handles the input and returns at time 0 without
    // waiting for the 2 s timer. The second pass then waits until 2 s and fires the timer.
    ASSERT_EQ(3, write(pipeEnds[1], "tap", 3));
    EXPECT_TRUE(loop()->runMode(NSDefaultRunLoopMode, NSDate::distantFuture()));
    EXPECT_EQ("tap", received);
    EXPECT_EQ(0, fired) << "the pass ended with the input";
    EXPECT_TRUE(loop()->runMode(NSDefaultRunLoopMode, NSDate::distantFuture()));
    EXPECT_EQ(1, fired) << "the next pass waited for the timer";
    EXPECT_DOUBLE_EQ(2.0, elapsed());

    loop()->removeFileDescriptor(pipeEnds[0]);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}

TEST_F(RunLoopTest, EachTestGetsAFreshMainLoop)
{
    auto before = loop();
    NSTimer::scheduledTimerWithTimeInterval(1.0, false, [](NSTimer&) {});
    // resetAll replaces the main loop, and the new loop carries none of the old timers, so its
    // limit date is distantFuture.
    Environment::resetAll();
    EXPECT_NE(before, loop());
    EXPECT_EQ(NSDate::distantFuture(), loop()->limitDateForMode(NSDefaultRunLoopMode));
}

}  // namespace
