/*
 * Holds the process-wide pointers through which set-up publishes the crash context and a crash
 * handler reads it. It also holds the monotonic clock and the bounded wait for facts still being
 * gathered. Publish stores the context before the state, and Withdraw clears them in reverse
 * order. Withdraw hands the allocator back by exchange, so only one caller receives it.
 */
#include "crashreporting/BBXCrashHandler/BBXContext.h"

#include <ctime>

#include "crashreporting/BBXCrashHandler/BBXContextPublish.h"
#include "platform/kernel/ThreadList.h"

namespace {

std::atomic<BBXAllocator*> sharedAllocator{nullptr};
std::atomic<BBXContext*> sharedContext{nullptr};
std::atomic<BBXContextState*> sharedState{nullptr};

}  // namespace

void BBXContextPublishAllocator(BBXAllocator* allocator) { sharedAllocator.store(allocator); }

void BBXContextPublish(BBXContext* context, BBXContextState* state)
{
    sharedContext.store(context);
    sharedState.store(state);
}

BBXAllocator* BBXContextWithdraw()
{
    sharedState.store(nullptr);
    sharedContext.store(nullptr);
    return sharedAllocator.exchange(nullptr);
}

uint64_t BBXContextMonotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Example: 2 s and 500 ns give 2000000500.
    return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

BBXAllocator* BBXContextAllocator() { return sharedAllocator.load(); }
BBXContext* BBXContextMutable() { return sharedContext.load(); }

// Runs in a signal handler.
const BBXContext* BBXContextGet() { return sharedContext.load(); }
// Runs in a signal handler.
BBXContextState* BBXContextStateGet() { return sharedState.load(); }

bool BBXContextIsInitialized()
{
    const BBXContextState* state = sharedState.load(std::memory_order_seq_cst);
    // Only the low bit of initialized counts as set.
    return state != nullptr && (state->initialized.load(std::memory_order_seq_cst) & 1) != 0;
}

// Runs in a signal handler.
void BBXContextAwaitFactsInHandler(const BBXContextState& state)
{
    // A crash on the thread gathering the facts returns at once instead of waiting for itself
    // until the deadline.
    if (state.factsThread.load() == Kernel::currentThread()) return;
    // The acquire load pairs with the release store of 0, so the gathered facts are visible once
    // the loop sees it.
    while (state.factsPending.load(std::memory_order_acquire) != 0 && BBXContextMonotonicNanoseconds() < state.factsDeadline) {
        timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
    }
}
