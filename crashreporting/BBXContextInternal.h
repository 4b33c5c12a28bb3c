#pragma once
// What the pieces of the crash context share among themselves while it is built and torn down; not for
// the rest of the agent.

#include <functional>
#include <mutex>

#include "crashreporting/BBXAllocator.h"
#include "crashreporting/BBXContextQueue.h"
#include "crashreporting/BBXCrashHandler/BBXContextPublish.h"
#include "platform/foundation/Dispatch.h"

// The context's ordinary objects: its queue, the group of the facts set-up leaves to it and the time
// their readers stop waiting for them, the hourly timer and its block, the tests' hooks and set-up's
// way of forgetting the context (run by Environment::resetAll()). Guarded by `mutex`.
struct BBXContextRuntime {
    std::mutex mutex;
    dispatch_queue_t queue;
    dispatch_group_t group;
    dispatch_time_t factsDeadline = 0;
    dispatch_source_t hourlyTimer;
    std::function<void()> hourlyBlock;
    std::function<void()> workerHook;
    std::function<void()> imageListHook;
    std::function<void()> forget;
};
BBXContextRuntime& BBXContextRuntimeGet();
