/*
 * Gives the crash context's ordinary objects the same lazily made, mutex-guarded runtime as the
 * context, with access to its serial queue. State changes run there, either waiting or queued, and
 * do nothing while there is no queue or no published state. Tests can install hooks that the
 * set-up blocks pick up. BBXContextWaitForFacts blocks on the facts group until the deadline
 * stored at set-up.
 */
#include "crashreporting/BBXContextQueue.h"

#include <utility>

#include "crashreporting/BBXContextInternal.h"
#include "platform/foundation/Environment.h"

BBXContextRuntime& BBXContextRuntimeGet()
{
    static BBXContextRuntime* made = [] {
        auto* r = new BBXContextRuntime;
        // The reset calls `forget` outside the lock because it takes `r->mutex` itself.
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

dispatch_queue_t BBXContextQueue()
{
    BBXContextRuntime& r = BBXContextRuntimeGet();
    std::lock_guard lock(r.mutex);
    return r.queue;
}

void BBXContextStateUpdate(const std::function<void(BBXContextState& state)>& change)
{
    const dispatch_queue_t queue = BBXContextQueue();
    BBXContextState* state = BBXContextStateGet();
    if (!queue || state == nullptr) return;
    // The lambda captures by reference, which is only valid because dispatch_sync does not return
    // before it has run.
    dispatch_sync(queue, [&] { change(*state); });
}

void BBXContextStateUpdateLater(std::function<void(BBXContextState& state)> change)
{
    const dispatch_queue_t queue = BBXContextQueue();
    BBXContextState* state = BBXContextStateGet();
    if (!queue || state == nullptr) return;
    // Copies `state` and moves `change` into the block, since the block runs after this function
    // returns.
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
    // Returns false when there is no group or the deadline passed before the group emptied
    // (nonzero result).
    return group && dispatch_group_wait(group, deadline) == 0;
}
