#pragma once
// How set-up hands the crash context over to the crash handler, and takes it back: the records are filled
// first and published after, so a handler sees either no context or a whole one. Not for the rest of the
// agent (BBXContextInternal.h gathers what set-up shares).

#include <cstdint>

#include "crashreporting/BBXCrashHandler/BBXContext.h"

struct BBXAllocator;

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

// The system's monotonic clock in nanoseconds (the bound of a crash handler's wait for the facts). Runs in a
// signal handler.
uint64_t BBXContextMonotonicNanoseconds();
