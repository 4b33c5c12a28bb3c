#pragma once
// PulseCrashParkedThread: a thread that starts, tells it has started, and then waits on a condition until
// stopped, so that its stack can be stopped and walked while it waits. Nothing in the engine uses it;
// it serves tests of stack walking. Start and stop from one owning thread.

#include <condition_variable>
#include <mutex>
#include <sys/types.h>
#include <thread>

class PulseCrashParkedThread {
public:
    PulseCrashParkedThread() = default;
    // Stops the thread when it still runs.
    ~PulseCrashParkedThread();
    PulseCrashParkedThread(const PulseCrashParkedThread&) = delete;
    PulseCrashParkedThread& operator=(const PulseCrashParkedThread&) = delete;

    // Creates the thread and returns once it waits. Does nothing when it runs already.
    void start();
    // Wakes the thread and joins it.
    void stop();

    // The parked thread's id; 0 when it does not run.
    pid_t thread() const { return thread_; }

private:
    void park();

    std::mutex mutex_;
    std::condition_variable condition_;
    std::thread worker_;
    bool started_ = false;
    bool stopRequested_ = false;
    pid_t thread_ = 0;
};
