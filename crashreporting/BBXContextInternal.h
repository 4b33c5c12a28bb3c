#pragma once
// What the pieces of the crash context share among themselves while it is built and torn down; not for
// the rest of the agent.

#include "crashreporting/BBXAllocator.h"
#include "crashreporting/BBXContext.h"

// The context's allocator; null without a context (allocations then fall back to malloc).
BBXAllocator* BBXContextAllocator();
// The context while set-up fills it (writable until it is protected); null without a context.
BBXContext* BBXContextMutable();
