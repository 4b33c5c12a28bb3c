/*
 * Reserves one page-rounded region from the kernel, optionally fenced by no-access guard areas,
 * and puts the allocator's record at its start. After that, memory is handed out by advancing the
 * record's atomic free pointer. create must run before any alloc, and no pointer from alloc may be
 * used after free unmaps the whole span.
 */
#include "analytics/crashcapture/PulseCrashAsyncAllocator.h"

#include <atomic>
#include <cstdio>
#include <new>
#include <sys/mman.h>

#include "platform/kernel/TaskMemory.h"

// The allocator's own record, at the start of the usable area.
struct pulsecrash_async_allocator {
    uintptr_t mapping_base;
    uint64_t mapping_length;
    uintptr_t usable_base;
    uintptr_t usable_end;
    // Next unallocated address; it only moves upward, from just past this record toward
    // usable_end.
    std::atomic<uintptr_t> free_pointer;
    uint32_t guard_flags;
    uint32_t reserved;
};
static_assert(sizeof(pulsecrash_async_allocator) == 48);
static_assert(std::atomic<uintptr_t>::is_always_lock_free);

namespace {

constexpr size_t kGuardSize = 16 * 1024;

size_t roundUp(size_t value, size_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

}  // namespace

pulsecrash_async_error pulsecrash_async_allocator_create(pulsecrash_async_allocator** allocator, size_t size, uint32_t guard_flags)
{
    const size_t page = Kernel::pageSize();
    // Rejects sizes for which adding the record and rounding up below could wrap around.
    if (size > SIZE_MAX / 2) return PULSECRASH_ENOMEM;
    // With a 16 KiB page, size 1000 gives 1000 + 48 = 1048, rounded up to 16384; the two guards
    // add 16384 each, for 49152 in all.
    const size_t usable = roundUp(size + sizeof(pulsecrash_async_allocator), page);
    const size_t guard = roundUp(kGuardSize, page);
    const size_t low = (guard_flags & PULSECRASH_ASYNC_GUARD_LOW) ? guard : 0;
    const size_t high = (guard_flags & PULSECRASH_ASYNC_GUARD_HIGH) ? guard : 0;
    const size_t total = low + usable + high;

    // The whole span starts inaccessible, so the guard areas stay no-access and only the usable
    // part is opened below.
    void* mapping = mmap(nullptr, total, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) return PULSECRASH_ENOMEM;
    char* usableBase = static_cast<char*>(mapping) + low;
    if (mprotect(usableBase, usable, PROT_READ | PROT_WRITE) != 0) {
        munmap(mapping, total);
        return PULSECRASH_ENOMEM;
    }
    fprintf(stderr, "allocated: %lu\n", static_cast<unsigned long>(usable));

    auto* record = new (usableBase) pulsecrash_async_allocator{};
    record->mapping_base = reinterpret_cast<uintptr_t>(mapping);
    record->mapping_length = total;
    record->usable_base = reinterpret_cast<uintptr_t>(usableBase);
    record->usable_end = record->usable_base + usable;
    record->free_pointer.store(record->usable_base + sizeof(pulsecrash_async_allocator));
    record->guard_flags = guard_flags;
    *allocator = record;
    return PULSECRASH_ESUCCESS;
}

// Runs in a signal handler.
void* pulsecrash_async_allocator_alloc(pulsecrash_async_allocator* allocator, size_t size)
{
    const size_t rounded = roundUp(size == 0 ? 1 : size, 16);
    uintptr_t current = allocator->free_pointer.load();
    for (;;) {
        // The subtraction does not wrap, because the free pointer only ever advances to at most
        // usable_end.
        if (rounded > allocator->usable_end - current) return nullptr;
        // On failure compare_exchange_weak reloads current, so an allocation that lost a race is
        // retried against the new pointer.
        if (allocator->free_pointer.compare_exchange_weak(current, current + rounded))
            return reinterpret_cast<void*>(current);
    }
}

void pulsecrash_async_allocator_free(pulsecrash_async_allocator* allocator)
{
    const uintptr_t base = allocator->mapping_base;
    const size_t length = allocator->mapping_length;
    // The record lives inside the mapping, so base and length are copied out before it is
    // destroyed and unmapped.
    allocator->~pulsecrash_async_allocator();
    munmap(reinterpret_cast<void*>(base), length);
}
