#pragma once
// NSTimer: a one-shot or repeating timer on a run loop. The loop holds a scheduled timer until it is
// invalidated (a one-shot timer invalidates itself after firing); invalidating drops the block, and
// with it whatever the block holds. Tolerance is kept but has no effect.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/foundation/NSRunLoop.h"

class NSTimer : public RunLoopTimedSource {
public:
    using Block = std::function<void(NSTimer&)>;

    // A timer first due `interval` seconds from now, added to the current run loop in the default mode.
    static std::shared_ptr<NSTimer> scheduledTimerWithTimeInterval(NSTimeInterval interval, bool repeats, Block block);
    // The same, not added to any run loop yet (NSRunLoop::addTimer).
    static std::shared_ptr<NSTimer> timerWithTimeInterval(NSTimeInterval interval, bool repeats, Block block);
    // First due at `fireDate`. A repeating timer fires every `interval` seconds after that (at least
    // 0.0001 s); when the loop was held up past several firings it fires once and keeps the grid.
    NSTimer(NSDate fireDate, NSTimeInterval interval, bool repeats, Block block);

    // Runs the block now on the calling thread. A repeating timer keeps its schedule; a one-shot timer
    // is invalidated.
    void fire();
    void invalidate() override;

    NSDate fireDate() const;
    void setFireDate(NSDate date);
    // The repeat interval; 0 for a one-shot timer.
    NSTimeInterval timeInterval() const { return repeats_ ? interval_ : 0; }
    NSTimeInterval tolerance() const { return tolerance_; }
    void setTolerance(NSTimeInterval tolerance) { tolerance_ = tolerance; }
    // A repeating timer whose firings do nothing while `quiet` answers true (a beat nobody listens
    // to): a manual-clock run may then jump over them, the timer staying on its grid. `quiet` is called
    // on the loop's thread and must not touch the run loop.
    void setQuietWhile(std::function<bool()> quiet);

protected:
    void fireDue(NSDate due) override;
    bool firesQuietly() const override;
    void skipQuietFiringsUntil(NSDate date) override;

private:
    std::shared_ptr<const Block> block() const;

    const NSTimeInterval interval_;
    const bool repeats_;
    NSTimeInterval tolerance_ = 0;
    mutable std::mutex mutex_;
    std::shared_ptr<const Block> block_;
    NSDate origin_;        // the firing grid: origin_ + n * interval_
    int64_t firings_ = 0;  // n of the last scheduled firing
    uint64_t dateSets_ = 0;
    std::shared_ptr<const std::function<bool()>> quiet_;
};
