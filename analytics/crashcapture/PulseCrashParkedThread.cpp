#include "analytics/crashcapture/PulseCrashParkedThread.h"

#include "platform/kernel/ThreadList.h"

PulseCrashParkedThread::~PulseCrashParkedThread()
{
    stop();
}

void PulseCrashParkedThread::start()
{
    if (worker_.joinable()) return;
    std::unique_lock lock(mutex_);
    started_ = false;
    stopRequested_ = false;
    worker_ = std::thread([this] { park(); });
    condition_.wait(lock, [this] { return started_; });
}

void PulseCrashParkedThread::stop()
{
    if (!worker_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    condition_.notify_all();
    worker_.join();
    thread_ = 0;
}

// Kept out of line, so that the waiting thread's stack has this frame between its start and the wait.
[[gnu::noinline]] void PulseCrashParkedThread::park()
{
    std::unique_lock lock(mutex_);
    thread_ = Kernel::currentThread();
    started_ = true;
    condition_.notify_all();
    condition_.wait(lock, [this] { return stopRequested_; });
}
