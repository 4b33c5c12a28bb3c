/*
 * Keeps the crash context's allocator, context record and state as atomic pointers, which the
 * signal handler reads without locks, plus one mutex-guarded runtime of ordinary objects such as
 * the queue, the facts group and the hooks. Set-up publishes the allocator first, then the context
 * and the state. A reset runs set-up's `forget`, which withdraws all three. Changes to the state
 * run on the runtime's serial queue, and readers can wait for the queued facts block either
 * through the dispatch group or, inside a handler, by polling the state's pending flag.
 */
#include "crashreporting/BBXContext.h"

#include <ctime>
#include <utility>

#include "crashreporting/BBXContextInternal.h"
#include "platform/foundation/Environment.h"
#include "platform/kernel/ThreadList.h"

namespace {

std::atomic<BBXAllocator*> sharedAllocator{nullptr};
std::atomic<BBXContext*> sharedContext{nullptr};
std::atomic<BBXContextState*> sharedState{nullptr};

}  // namespace

BBXContextRuntime& BBXContextRuntimeGet()
{
    // Made once and never freed. The reset copies `forget` under the lock and calls it after the
    // lock is released, because `forget` itself takes `r->mutex` and a non-recursive mutex would
    // deadlock.
    static BBXContextRuntime* made = [] {
        auto* r = new BBXContextRuntime;
        Environment::registerReset("BBXContext", [r] {
            std::function<void()> forget;
            {
                std::lock_guard lock(r->mutex);
                forget = r->forget;
            }
            if (forget) forget();
        });
        return r;
    }();
    return *made;
}

void BBXContextPublishAllocator(BBXAllocator* allocator) { sharedAllocator.store(allocator); }

void BBXContextPublish(BBXContext* context, BBXContextState* state)
{
    sharedContext.store(context);
    sharedState.store(state);
}

// The state is cleared first, so BBXContextIsInitialized turns false before the context goes. The
// caller gets back the allocator to free the records with.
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
    // For example, 2 s and 500 ns give 2000000500.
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
    // Bit 0 is set by the fetch_or at the end of set-up, so a state published but still being
    // filled reads as not ready.
    return state != nullptr && (state->initialized.load(std::memory_order_seq_cst) & 1) != 0;
}

dispatch_queue_t BBXContextQueue()
{
    BBXContextRuntime& r = BBXContextRuntimeGet();
    std::lock_guard lock(r.mutex);
    return r.queue;
}

void BBXContextStateUpdate(const std::function<void(BBXContextState& state)>& change)
{
    const dispatch_queue_t queue = BBXContextQueue();
    BBXContextState* state = sharedState.load();
    if (!queue || state == nullptr) return;
    // Capturing by reference is fine only because dispatch_sync returns after `change` has run.
    dispatch_sync(queue, [&] { change(*state); });
}

void BBXContextStateUpdateLater(std::function<void(BBXContextState& state)> change)
{
    const dispatch_queue_t queue = BBXContextQueue();
    BBXContextState* state = sharedState.load();
    if (!queue || state == nullptr) return;
    // `state` and `change` are captured by value because the block outlives this call.
    dispatch_async(queue, [state, change = std::move(change)] { change(*state); });
}

void BBXContextSetWorkerHookForTesting(std::function<void()> hook)
{
    std::lock_guard lock(BBXContextRuntimeGet().mutex);
    BBXContextRuntimeGet().workerHook = std::move(hook);
}

void BBXContextSetImageListHookForTesting(std::function<void()> hook)
{
    std::lock_guard lock(BBXContextRuntimeGet().mutex);
    BBXContextRuntimeGet().imageListHook = std::move(hook);
}

bool BBXContextWaitForFacts()
{
    dispatch_group_t group;
    dispatch_time_t deadline;
    {
        BBXContextRuntime& r = BBXContextRuntimeGet();
        std::lock_guard lock(r.mutex);
        group = r.group;
        deadline = r.factsDeadline;
    }
    // dispatch_group_wait returns 0 only when the group emptied before the deadline, so a timeout
    // gives false, and so does a missing group.
    return group && dispatch_group_wait(group, deadline) == 0;
}

// Runs in a signal handler.
void BBXContextAwaitFactsInHandler(const BBXContextState& state)
{
    // On the thread running the facts block, waiting would never end, because that thread is the
    // one that clears `factsPending`.
    if (state.factsThread.load() == Kernel::currentThread()) return;
    // Polls every 1 ms until the block clears the flag or the monotonic deadline (in nanoseconds)
    // passes.
    while (state.factsPending.load(std::memory_order_acquire) != 0 && BBXContextMonotonicNanoseconds() < state.factsDeadline) {
        timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
    }
}

