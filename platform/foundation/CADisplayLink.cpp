/*
 * Fires the action on a fixed grid of display-frame times as a timed source of the run loop. Every
 * setting change and every firing goes through scheduleAfter, which picks the next grid frame and
 * hands it to the run loop as the fire date. The mutex guards settings, timestamps and action, and
 * is released before the run loop or the action is called.
 */
#include "platform/foundation/CADisplayLink.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Clock.h"

std::shared_ptr<CADisplayLink> CADisplayLink::displayLinkWithTarget(Action action)
{
    return std::make_shared<CADisplayLink>(std::move(action));
}

CADisplayLink::CADisplayLink(Action action) : action_(std::make_shared<const Action>(std::move(action))) {}

void CADisplayLink::addToRunLoop(const std::shared_ptr<NSRunLoop>& loop, const std::string& mode)
{
    // Only a link with no fire date that is not paused is scheduled here; one already scheduled
    // keeps its frame when it joins another loop.
    if (!nextFireDate() && !isPaused()) scheduleAfter(Clock::now().secondsSinceReferenceDate);
    loop->addTimedSource(shared_from_this(), mode);
}

void CADisplayLink::removeFromRunLoop(const std::shared_ptr<NSRunLoop>& loop, const std::string& mode)
{
    loop->removeTimedSource(shared_from_this(), mode);
}

void CADisplayLink::invalidate()
{
    RunLoopTimedSource::invalidate();
    std::shared_ptr<const Action> dropped;
    std::lock_guard lock(mutex_);
    // The action is moved out under the lock but destroyed after the lock is released, because
    // `dropped` is declared first, so nothing the action holds is freed under the mutex.
    dropped = std::move(action_);
}

NSTimeInterval CADisplayLink::timestamp() const
{
    std::lock_guard lock(mutex_);
    return timestamp_;
}

NSTimeInterval CADisplayLink::targetTimestamp() const
{
    std::lock_guard lock(mutex_);
    return target_;
}

int64_t CADisplayLink::frameInterval() const
{
    std::lock_guard lock(mutex_);
    return frameInterval_;
}

void CADisplayLink::setFrameInterval(int64_t frames)
{
    {
        std::lock_guard lock(mutex_);
        frameInterval_ = std::max<int64_t>(frames, 1);
    }
    rescheduleForNewRate();
}

int64_t CADisplayLink::preferredFramesPerSecond() const
{
    std::lock_guard lock(mutex_);
    return preferredFramesPerSecond_;
}

void CADisplayLink::setPreferredFramesPerSecond(int64_t fps)
{
    {
        std::lock_guard lock(mutex_);
        preferredFramesPerSecond_ = std::max<int64_t>(fps, 0);
        // At 24 fps the interval is llround(60/24) = llround(2.5) = 3, which fires at 20 fps; 0 or
        // less fires on every frame.
        frameInterval_ = fps <= 0 ? 1
                                  : std::max<int64_t>(1, std::llround(double(kDisplayFramesPerSecond) / double(fps)));
    }
    rescheduleForNewRate();
}

void CADisplayLink::rescheduleForNewRate()
{
    // A new rate applies from the next frame on, not after the frame already chosen at the old rate.
    if (!isValid() || isPaused() || !nextFireDate()) return;
    // Counting from the last firing's frame, or from now if that is later, puts the next frame one
    // new interval after the last.
    scheduleAfter(std::max(timestamp(), Clock::now().secondsSinceReferenceDate));
}

bool CADisplayLink::isPaused() const
{
    std::lock_guard lock(mutex_);
    return paused_;
}

void CADisplayLink::setPaused(bool paused)
{
    {
        std::lock_guard lock(mutex_);
        if (paused_ == paused) return;
        paused_ = paused;
    }
    if (paused)
        setNextFireDate(std::nullopt);
    else if (isValid())
        scheduleAfter(Clock::now().secondsSinceReferenceDate);
}

void CADisplayLink::scheduleAfter(double seconds)
{
    double next;
    {
        std::lock_guard lock(mutex_);
        // The first frame of the grid strictly after `seconds`; a hair of slack keeps a frame that was
        // just fired from being chosen again through rounding.
        const double step = double(frameInterval_) / double(kDisplayFramesPerSecond);
        // With an interval of 2 the step is 1/30 s; at seconds = 1.0, floor(30.00003) + 1 = 31
        // gives 31/30 s, never 1.0 itself.
        const double frames = std::floor((seconds + 1e-6) / step) + 1;
        next = frames * step;
        target_ = next;
    }
    setNextFireDate(NSDate{next});
}

void CADisplayLink::fireDue(NSDate due)
{
    std::shared_ptr<const Action> action;
    {
        std::lock_guard lock(mutex_);
        timestamp_ = due.secondsSinceReferenceDate;
        action = action_;
    }
    // The next frame is chosen before the action runs, so a pause or invalidation in it wins.
    scheduleAfter(std::max(due.secondsSinceReferenceDate, Clock::now().secondsSinceReferenceDate));
    // The action runs outside the lock from its own shared copy, so an invalidation inside it does
    // not destroy the running action.
    if (action && *action) (*action)(*this);
}
