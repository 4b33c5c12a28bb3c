/*
 * Tests listThreads and ThreadStopper. After prepare, stop signals the listed threads, and only
 * one stop may be in force at a time. savedContext then gives each stopped thread's register
 * context, or null for the caller, for a thread that blocks the signal and for one that has ended.
 * resume clears the contexts and allows another stop. WaitingThread supplies parked threads whose
 * stack ranges are known, so a saved stack pointer can be checked against its own stack.
 */
#include "platform/kernel/ThreadStopper.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kernel/ThreadList.h"

namespace {

using Kernel::ThreadStopper;

std::vector<pid_t> allThreads()
{
    // kMaxThreads is the capacity offered; a negative count from listThreads is taken as no
    // threads.
    std::vector<pid_t> threads(ThreadStopper::kMaxThreads);
    const int count = Kernel::listThreads(threads.data(), threads.size());
    threads.resize(count < 0 ? 0 : static_cast<size_t>(count));
    return threads;
}

// A thread that tells its id and its stack's range, then waits until told to end; optionally with the stop
// signal blocked.
class WaitingThread {
public:
    explicit WaitingThread(bool blockStopSignal = false)
    {
        // The worker publishes its stack bounds and thread id under the mutex, wakes the
        // constructor, then waits until finish_ is set.
        worker_ = std::thread([this, blockStopSignal] {
            if (blockStopSignal) {
                sigset_t set;
                sigemptyset(&set);
                // The signal is blocked before anything else, so this thread can never answer a
                // stop.
                sigaddset(&set, ThreadStopper::signalNumber());
                pthread_sigmask(SIG_BLOCK, &set, nullptr);
            }
            pthread_attr_t attributes;
            pthread_getattr_np(pthread_self(), &attributes);
            void* stack = nullptr;
            size_t size = 0;
            pthread_attr_getstack(&attributes, &stack, &size);
            pthread_attr_destroy(&attributes);
            std::unique_lock lock(mutex_);
            stackLow_ = reinterpret_cast<uintptr_t>(stack);
            stackHigh_ = stackLow_ + size;
            thread_ = Kernel::currentThread();
            condition_.notify_all();
            condition_.wait(lock, [this] { return finish_; });
            ++wakeUps_;
        });
        std::unique_lock lock(mutex_);
        // The constructor returns only after the worker has published its id, so thread() and
        // onItsStack are valid at once.
        condition_.wait(lock, [this] { return thread_ != 0; });
    }
    ~WaitingThread()
    {
        {
            std::lock_guard lock(mutex_);
            // finish_ is set under the mutex, before the notify, so the worker cannot miss it
            // between checking and waiting.
            finish_ = true;
        }
        condition_.notify_all();
        worker_.join();
    }

    pid_t thread() const { return thread_; }
    bool onItsStack(uint64_t address) const { return address >= stackLow_ && address < stackHigh_; }

private:
    std::mutex mutex_;
    std::condition_variable condition_;
    std::thread worker_;
    pid_t thread_ = 0;
    uintptr_t stackLow_ = 0;
    uintptr_t stackHigh_ = 0;
    bool finish_ = false;
    int wakeUps_ = 0;
};

uint64_t stackPointer(const mcontext_t* context)
{
#if defined(__x86_64__)
    // On x86-64 the stack pointer is the RSP general register; otherwise mcontext_t has an sp
    // field.
    return static_cast<uint64_t>(context->gregs[REG_RSP]);
#else
    return context->sp;
#endif
}

TEST(ThreadList, ListsTheCallerAndItsThreadsWithinTheCapacity)
{
    WaitingThread first;
    WaitingThread second;
    const std::vector<pid_t> threads = allThreads();
    // The first id listed is the process id, the main thread's own id; with room for one, only
    // that id is returned.
    EXPECT_EQ(threads.front(), getpid());
    for (pid_t thread : {Kernel::currentThread(), first.thread(), second.thread()})
        EXPECT_NE(std::find(threads.begin(), threads.end(), thread), threads.end()) << thread;

    pid_t one[1];
    EXPECT_EQ(Kernel::listThreads(one, 1), 1);
    EXPECT_EQ(one[0], getpid());
}

TEST(ThreadStopper, StopsEveryOtherThreadWithItsContextUntilResumed)
{
    ASSERT_TRUE(ThreadStopper::prepare());
    WaitingThread first;
    WaitingThread second;
    const std::vector<pid_t> threads = allThreads();
    ASSERT_TRUE(ThreadStopper::stop(threads.data(), threads.size()));

    // The caller is not stopped, so it has no saved context.
    EXPECT_EQ(ThreadStopper::savedContext(Kernel::currentThread()), nullptr);
    for (const WaitingThread* waiting : {&first, &second}) {
        const mcontext_t* context = ThreadStopper::savedContext(waiting->thread());
        ASSERT_NE(context, nullptr);
        // Each stopped thread's saved stack pointer must lie inside its own stack.
        EXPECT_TRUE(waiting->onItsStack(stackPointer(context)));
    }
    // One stop at a time.
    EXPECT_FALSE(ThreadStopper::stop(threads.data(), threads.size()));
    ThreadStopper::resume();
    // Resuming clears the saved contexts.
    EXPECT_EQ(ThreadStopper::savedContext(first.thread()), nullptr);

    // The threads run on after the release, and a new stop can be made.
    ASSERT_TRUE(ThreadStopper::stop(threads.data(), threads.size()));
    EXPECT_NE(ThreadStopper::savedContext(first.thread()), nullptr);
    ThreadStopper::resume();
}

TEST(ThreadStopper, AThreadThatBlocksTheSignalIsUnavailable)
{
    ASSERT_TRUE(ThreadStopper::prepare());
    WaitingThread blocking(true);
    WaitingThread answering;
    const pid_t threads[] = {blocking.thread(), answering.thread()};
    ASSERT_TRUE(ThreadStopper::stop(threads, 2));
    EXPECT_EQ(ThreadStopper::savedContext(blocking.thread()), nullptr);
    EXPECT_NE(ThreadStopper::savedContext(answering.thread()), nullptr);
    ThreadStopper::resume();
}

TEST(ThreadStopper, AThreadThatIsGoneIsUnavailable)
{
    ASSERT_TRUE(ThreadStopper::prepare());
    pid_t gone = 0;
    // The thread has ended and been joined, so its id names no live thread. stop still succeeds
    // but records nothing for it.
    std::thread([&] { gone = Kernel::currentThread(); }).join();
    ASSERT_TRUE(ThreadStopper::stop(&gone, 1));
    EXPECT_EQ(ThreadStopper::savedContext(gone), nullptr);
    ThreadStopper::resume();
}

}  // namespace
