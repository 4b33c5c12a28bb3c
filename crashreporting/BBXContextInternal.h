#pragma once
// What the pieces of the crash context share among themselves while it is built and torn down; not for
// the rest of the agent.

#include <cstdint>
#include <functional>
#include <mutex>

#include "crashreporting/BBXAllocator.h"
#include "crashreporting/BBXContext.h"
#include "platform/foundation/Dispatch.h"

// The context's allocator; null without a context (allocations then fall back to malloc).
BBXAllocator* BBXContextAllocator();
// The context while set-up fills it (writable until it is protected); null without a context.
BBXContext* BBXContextMutable();

// Set-up's allocator, before the records' strings are copied into it.
void BBXContextPublishAllocator(BBXAllocator* allocator);
// Makes the filled records the context (set-up, before it installs the handlers).
void BBXContextPublish(BBXContext* context, BBXContextState* state);
// Takes them back (forgetting): the accessors answer their empty values from here on. Returns the
// allocator that held them.
BBXAllocator* BBXContextWithdraw();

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

// The system's monotonic clock in nanoseconds (the bound of a crash handler's wait for the facts). Runs in a
// signal handler.
uint64_t BBXContextMonotonicNanoseconds();
