#pragma once
// A region allocator for crash-time code: one region reserved from the kernel in ordinary code, then
// handed out by a lock-free bump of a free pointer, which is safe in a signal handler and from several
// threads at once. Nothing is given back piece by piece; the whole region goes with
// pulsecrash_async_allocator_free. Nothing in the engine uses it yet.

#include <cstddef>
#include <cstdint>

#include "analytics/crashcapture/PulseCrashAsyncError.h"

enum pulsecrash_async_allocator_guard : uint32_t {
    // A no-access guard area of 16 KiB (at least a page) below the region.
    PULSECRASH_ASYNC_GUARD_LOW = 1,
    // The same above the region.
    PULSECRASH_ASYNC_GUARD_HIGH = 2,
};

struct pulsecrash_async_allocator;

// Reserves (size + the allocator's 48-byte record, rounded up to the page size) plus the guards asked
// for, logs "allocated: <rounded size>" to standard error and stores the allocator in *allocator.
// 3 when the kernel refuses. Not for a signal handler.
[[nodiscard]] pulsecrash_async_error pulsecrash_async_allocator_create(pulsecrash_async_allocator** allocator, size_t size, uint32_t guard_flags);

// `size` bytes, 16-byte aligned; null when the region has no room left. Runs in a signal handler.
void* pulsecrash_async_allocator_alloc(pulsecrash_async_allocator* allocator, size_t size);

// Gives the whole region, guards included, back to the kernel. Not for a signal handler.
void pulsecrash_async_allocator_free(pulsecrash_async_allocator* allocator);
