/*
 * Keeps a timer's firing grid and reschedules it on its run loop. Every firing lies at origin_ +
 * firings_ * interval_; fireDue advances firings_, skipping missed firings, and
 * skipQuietFiringsUntil jumps it forward. setFireDate restarts the grid, and dateSets_ tells
 * fireDue when the block has done so. mutex_ guards block_, origin_, firings_, dateSets_ and
 * quiet_; blocks and quiet_ are copied out and run without it.
 */
#include "platform/foundation/NSTimer.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Clock.h"

namespace {
// Lower bound for interval_, so the grid never has a zero step and the divisions by interval_
// below are never by zero.
constexpr NSTimeInterval kMinimumTimerInterval = 0.0001;
}

std::shared_ptr<NSTimer> NSTimer::scheduledTimerWithTimeInterval(NSTimeInterval interval, bool repeats, Block block)
{
    auto timer = timerWithTimeInterval(interval, repeats, std::move(block));
    NSRunLoop::currentRunLoop()->addTimer(timer, NSDefaultRunLoopMode);
    return timer;
}

std::shared_ptr<NSTimer> NSTimer::timerWithTimeInterval(NSTimeInterval interval, bool repeats, Block block)
{
    // A negative interval makes the first firing due now; the repeat interval itself is clamped in
    // the constructor.
    return std::make_shared<NSTimer>(Clock::now().dateByAddingTimeInterval(std::max(interval, 0.0)), interval, repeats,
                                     std::move(block));
}

NSTimer::NSTimer(NSDate fireDate, NSTimeInterval interval, bool repeats, Block block)
    : interval_(std::max(interval, kMinimumTimerInterval)), repeats_(repeats),
      block_(std::make_shared<const Block>(std::move(block))), origin_(fireDate)
{
    setNextFireDate(fireDate);
}

std::shared_ptr<const NSTimer::Block> NSTimer::block() const
{
    std::lock_guard lock(mutex_);
    return block_;
}

void NSTimer::fire()
{
    if (!isValid()) return;
    // A copy keeps the block alive while it runs, even if it invalidates this timer.
    if (auto b = block(); b && *b) (*b)(*this);
    if (!repeats_) invalidate();
}

// The block is moved into a local so its destruction, and that of whatever it captures, happens
// after mutex_ is released.
void NSTimer::invalidate()
{
    RunLoopTimedSource::invalidate();
    std::shared_ptr<const Block> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped = std::move(block_);
    }
}

NSDate NSTimer::fireDate() const
{
    // When no next date is scheduled, the grid position of the last scheduled firing is reported
    // instead.
    if (auto d = nextFireDate()) return *d;
    std::lock_guard lock(mutex_);
    return origin_.dateByAddingTimeInterval(double(firings_) * interval_);
}

void NSTimer::setFireDate(NSDate date)
{
    {
        std::lock_guard lock(mutex_);
        origin_ = date;
        firings_ = 0;
        // Counted so that fireDue can tell the block rescheduled the timer while it ran.
        ++dateSets_;
    }
    setNextFireDate(date);
}

void NSTimer::fireDue(NSDate)
{
    uint64_t setsBefore;
    {
        std::lock_guard lock(mutex_);
        setsBefore = dateSets_;
    }
    if (auto b = block(); b && *b) (*b)(*this);
    if (!repeats_) {
        invalidate();
        return;
    }
    if (!isValid()) return;
    NSDate next;
    {
        std::lock_guard lock(mutex_);
        // Example: origin 0, interval 1, so firings_ becomes 1 and next is 1; if now is 3.5, then
        // floor(3.5) + 1 = 4 and next is 4, and the loop below only corrects floating-point
        // rounding.
        if (dateSets_ != setsBefore) return;   // the block chose the next date itself
        ++firings_;
        const NSDate now = Clock::now();
        next = origin_.dateByAddingTimeInterval(double(firings_) * interval_);
        if (next <= now) {
            // Held up past one or more firings: skip them and stay on the grid.
            firings_ = static_cast<int64_t>(std::floor(now.timeIntervalSinceDate(origin_) / interval_)) + 1;
            next = origin_.dateByAddingTimeInterval(double(firings_) * interval_);
            while (next <= now) next = origin_.dateByAddingTimeInterval(double(++firings_) * interval_);
        }
    }
    setNextFireDate(next);
}

void NSTimer::setQuietWhile(std::function<bool()> quiet)
{
    std::lock_guard lock(mutex_);
    quiet_ = quiet ? std::make_shared<const std::function<bool()>>(std::move(quiet)) : nullptr;
}

bool NSTimer::firesQuietly() const
{
    std::shared_ptr<const std::function<bool()>> quiet;
    {
        std::lock_guard lock(mutex_);
        quiet = quiet_;
    }
    // quiet is called outside mutex_.
    return repeats_ && quiet && isValid() && (*quiet)();
}

void NSTimer::skipQuietFiringsUntil(NSDate date)
{
    NSDate next;
    {
        std::lock_guard lock(mutex_);
        // Example: origin 0, interval 2, date 5: ceil(2.5) = 3, so next is 6. A result at or below
        // firings_ returns early, so the grid never moves backwards.
        const int64_t first = static_cast<int64_t>(std::ceil(date.timeIntervalSinceDate(origin_) / interval_));
        if (first <= firings_) return;
        firings_ = first;
        next = origin_.dateByAddingTimeInterval(double(firings_) * interval_);
        // Rounding may leave the firing just before the date: the next one on the grid then.
        while (next < date) next = origin_.dateByAddingTimeInterval(double(++firings_) * interval_);
    }
    setNextFireDate(next);
}
