#pragma once
// CADisplayLink: the frame ticker. It fires on the frames of a 60 Hz display, on a fixed grid of
// frame times (multiples of 1/60 s since the reference date), so that manual-clock runs tick at
// exactly 60 Hz of manual time. Added to a run loop in a mode like a timer.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/foundation/NSRunLoop.h"

class CADisplayLink : public RunLoopTimedSource {
public:
    using Action = std::function<void(CADisplayLink&)>;
    static constexpr int64_t kDisplayFramesPerSecond = 60;

    static std::shared_ptr<CADisplayLink> displayLinkWithTarget(Action action);
    explicit CADisplayLink(Action action);

    void addToRunLoop(const std::shared_ptr<NSRunLoop>& loop, const std::string& mode);
    void removeFromRunLoop(const std::shared_ptr<NSRunLoop>& loop, const std::string& mode);
    // Removes it from every run loop and drops the action.
    void invalidate() override;

    // The frame time of the last firing and of the next one, in seconds since the reference date.
    NSTimeInterval timestamp() const;
    NSTimeInterval targetTimestamp() const;
    // One display frame.
    NSTimeInterval duration() const { return 1.0 / double(kDisplayFramesPerSecond); }

    // Fires on every n-th display frame (n >= 1).
    int64_t frameInterval() const;
    void setFrameInterval(int64_t frames);
    // 0 means the display's own rate; otherwise the nearest whole divisor of it.
    int64_t preferredFramesPerSecond() const;
    void setPreferredFramesPerSecond(int64_t fps);

    bool isPaused() const;
    void setPaused(bool paused);

protected:
    void fireDue(NSDate due) override;

private:
    void scheduleAfter(double seconds);
    void rescheduleForNewRate();

    mutable std::mutex mutex_;
    std::shared_ptr<const Action> action_;
    int64_t frameInterval_ = 1;
    int64_t preferredFramesPerSecond_ = 0;
    bool paused_ = false;
    double timestamp_ = 0;
    double target_ = 0;
};
