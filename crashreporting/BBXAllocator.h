#pragma once
// BBXAllocator: the bump allocator behind the crash context. One anonymous mapping holds a writable
// region and a protected region, each followed by a guard page and the first preceded by one:
//
//     guard | writable region | guard | protected region | guard
//
// Memory is handed out by advancing a region's cursor (compare-and-swap, so any thread may allocate) and
// never freed. Every allocation is rounded up to 16 bytes, so anything handed out is aligned as malloc's
// memory is. Once BBXAllocatorProtect has run, the protected region is read-only: a wild write elsewhere in
// the process cannot reach what the crash handler reads.
//
// Whenever the allocator cannot serve (none, already protected, region full), the allocation falls back to
// malloc with a log line, so set-up never stops; such memory belongs to the caller as malloc's does.
//
// The allocator record itself is the first 64 bytes of the protected region.

#include <atomic>
#include <cstddef>
#include <cstdint>

struct BBXAllocatorRegion {
    uint64_t size = 0;
    uint64_t base = 0;
    std::atomic<uint64_t> cursor{0};
};

struct BBXAllocator {
    void* mapping = nullptr;
    std::atomic<uint8_t> isProtected{0};
    BBXAllocatorRegion writable;
    BBXAllocatorRegion protectedRegion;
};
static_assert(sizeof(BBXAllocator) <= 64, "the allocator record is one 64-byte allocation");
static_assert(std::atomic<uint64_t>::is_always_lock_free && std::atomic<uint8_t>::is_always_lock_free);

enum BBXAllocationKind : uint32_t {
    BBXAllocationProtected = 0,
    BBXAllocationWritable = 1,
};

// Maps the regions: `writableSize` and `protectedSize` are rounded up to whole pages, each with one page
// to spare. Null (logged) when the mapping or a guard page cannot be made.
BBXAllocator* BBXAllocatorCreate(uint64_t writableSize, uint64_t protectedSize);

// `size` bytes (rounded up to 16) from the region of `kind`; null for any kind but the two. Falls back to
// malloc as described above.
void* BBXAllocatorAlloc(BBXAllocator* allocator, uint64_t size, uint32_t kind);

// Makes the protected region read-only. True on success or when it already is; false for null or when
// the kernel refuses.
[[nodiscard]] bool BBXAllocatorProtect(BBXAllocator* allocator);

// Whether `pointer` lies in one of the allocator's regions (false for malloc's fallback memory).
bool BBXAllocatorOwns(const BBXAllocator* allocator, const void* pointer);

// Unmaps everything. Only for a context that is forgotten (tests, restart): nothing may use its memory
// afterwards.
void BBXAllocatorDestroy(BBXAllocator* allocator);
