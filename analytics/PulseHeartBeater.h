#pragma once
// PulseHeartBeater: a repeating timer of the thread that starts it (the main run loop at start-up) that
// posts "PulseHeartBeatNotification" (no object) at every beat. Nothing in the agent observes it.
// A singleton made once; dropping it (Environment::resetAll()) stops the timer.

#include <memory>

#include "platform/foundation/NSDate.h"

class NSTimer;

inline constexpr const char* PulseHeartBeatNotification = "PulseHeartBeatNotification";

class PulseHeartBeater {
public:
    // Makes and starts the heartbeater on the first call; later calls only answer it.
    static std::shared_ptr<PulseHeartBeater> createAndStartInstance(NSTimeInterval interval);
    // Null before it is made.
    static std::shared_ptr<PulseHeartBeater> instance();

    PulseHeartBeater() = default;
    ~PulseHeartBeater();
    PulseHeartBeater(const PulseHeartBeater&) = delete;
    PulseHeartBeater& operator=(const PulseHeartBeater&) = delete;

    // Schedules the repeating timer on the current thread's run loop.
    void start(NSTimeInterval interval);
    void heartBeat();

private:
    std::shared_ptr<NSTimer> timer_;
};
