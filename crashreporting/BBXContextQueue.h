#pragma once
// The crash context's queue: every change of the context state after set-up runs on it, so the crash
// handler, which reads the state without locks, never meets two writers. Ordinary code.

#include <functional>

#include "crashreporting/BBXCrashHandler/BBXContext.h"
#include "platform/foundation/Dispatch.h"

// Waits until the facts set-up left to the context queue are in the context, at most until 5 s after
// set-up (on the clock's line); true when they are in. False without a context. Any thread (on the
// context queue they are in already: set-up queues them first).
bool BBXContextWaitForFacts();

// The serial queue every change of the state runs on; null without a context.
dispatch_queue_t BBXContextQueue();

// Runs `change` on the context queue, waiting for it; does nothing without a context. Not from the context
// queue itself.
void BBXContextStateUpdate(const std::function<void(BBXContextState& state)>& change);
// Queues `change` on the context queue without waiting (it runs after whatever is queued there, the image
// list of set-up included); does nothing without a context.
void BBXContextStateUpdateLater(std::function<void(BBXContextState& state)> change);

// For tests: runs at the start of the facts block set-up leaves to the context queue, on its thread.
void BBXContextSetWorkerHookForTesting(std::function<void()> hook);
// For tests: runs on the context queue before the loaded images are listed.
void BBXContextSetImageListHookForTesting(std::function<void()> hook);
