/*
 * Builds the crash context's bump allocator inside one anonymous mapping. BBXAllocatorCreate sizes
 * and maps it, makes the three guard pages inaccessible and constructs the allocator record at the
 * start of the protected region. BBXAllocatorAlloc serves both regions through take until
 * BBXAllocatorProtect makes the protected region read-only; after that every request goes to
 * malloc. BBXAllocatorOwns tests an address against both regions. BBXAllocatorDestroy rebuilds
 * Create's total length from the stored region sizes and unmaps it.
 */
#include "crashreporting/BBXAllocator.h"

#include <cerrno>
#include <cstdlib>
#include <new>
#include <sys/mman.h>

#include "crashreporting/BBXCrashHandler/BBXSafeLog.h"
#include "platform/kernel/TaskMemory.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define BBX_LSAN_ROOTS 1
#endif

namespace {

constexpr uint64_t kAlignment = 16;
constexpr uint64_t kRecordSize = 64;

// Example: roundUp(17, 16) is (17 + 15) / 16 * 16 = 32, while roundUp(32, 16) stays 32.
uint64_t roundUp(uint64_t value, uint64_t multiple) { return (value + multiple - 1) / multiple * multiple; }

// Heap memory that the context's records point at is reached only through the mapping; the leak
// checker is told to look there.
void registerRoots(const BBXAllocator* allocator, bool add)
{
#if defined(BBX_LSAN_ROOTS)
    // A writable region created with size zero is skipped, so no empty root is registered.
    for (const BBXAllocatorRegion* region : {&allocator->writable, &allocator->protectedRegion}) {
        if (region->size == 0) continue;
        if (add) __lsan_register_root_region(reinterpret_cast<void*>(region->base), region->size);
        else __lsan_unregister_root_region(reinterpret_cast<void*>(region->base), region->size);
    }
#else
    (void)allocator;
    (void)add;
#endif
}

// Advances the region's cursor by `size`; null when the region cannot hold it.
void* take(BBXAllocatorRegion& region, uint64_t size)
{
    // On failure compare_exchange_weak reloads `cursor`, so the bound check is repeated against
    // the value another thread left. Example: base 0x1000, size 0x100, cursor 0x10F0 and a 16-byte
    // request give 0x100, which fits; a 32-byte request gives 0x110 and returns null.
    uint64_t cursor = region.cursor.load();
    do {
        if (cursor + size - region.base > region.size) return nullptr;
    } while (!region.cursor.compare_exchange_weak(cursor, cursor + size));
    return reinterpret_cast<void*>(cursor);
}

}  // namespace

BBXAllocator* BBXAllocatorCreate(uint64_t writableSize, uint64_t protectedSize)
{
    const uint64_t page = Kernel::pageSize();
    // Zero keeps the writable region empty. Otherwise a whole page is always added: with 4096-byte
    // pages, 100 becomes 4096 and exactly 4096 becomes 8192.
    const uint64_t writable = writableSize == 0 ? 0 : (writableSize / page + 1) * page;
    // The 64-byte record is added before rounding, so `protectedSize` bytes remain after it; a
    // request of 0 still yields one page.
    const uint64_t protectedBytes = ((protectedSize + kRecordSize) / page + 1) * page;
    // The three extra pages are the guards around and between the two regions.
    const uint64_t total = writable + protectedBytes + 3 * page;
    void* mapping = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_ANONYMOUS | MAP_PRIVATE, -1, 0);
    if (mapping == MAP_FAILED) {
        BBXSafeLog("[Allocator] Mapping failed %d\n");
        return nullptr;
    }
    auto* base = static_cast<uint8_t*>(mapping);
    struct Guard {
        uint8_t* page;
        const char* failure;
    };
    // The offsets follow the layout guard, writable, guard, protected, guard: 0, page + writable,
    // and 2 * page + writable + protectedBytes.
    const Guard guards[] = {{base, "[Allocator] First guard protection failed %d\n"},
                            {base + page + writable, "[Allocator] Middle guard protection failed %d\n"},
                            {base + 2 * page + writable + protectedBytes, "[Allocator] Last guard protection failed %d\n"}};
    for (const Guard& guard : guards) {
        if (mprotect(guard.page, page, PROT_NONE) != 0) {
            BBXSafeLog(guard.failure);
            // A failed guard releases the whole mapping, so a partly guarded allocator is never
            // returned.
            munmap(mapping, total);
            return nullptr;
        }
    }
    const uint64_t protectedBase = reinterpret_cast<uint64_t>(base + 2 * page + writable);
    // The record is constructed in place at the protected region's start, so it becomes read-only
    // together with that region.
    auto* allocator = new (reinterpret_cast<void*>(protectedBase)) BBXAllocator;
    allocator->mapping = mapping;
    allocator->writable.base = reinterpret_cast<uint64_t>(base + page);
    allocator->writable.size = writable;
    allocator->writable.cursor = allocator->writable.base;
    allocator->protectedRegion.base = protectedBase;
    allocator->protectedRegion.size = protectedBytes;
    // Protected allocations start past the 64-byte record, so the record is never handed out.
    allocator->protectedRegion.cursor = protectedBase + kRecordSize;
    registerRoots(allocator, true);
    return allocator;
}

void* BBXAllocatorAlloc(BBXAllocator* allocator, uint64_t size, uint32_t kind)
{
    // An unknown kind returns null, even before the malloc fallback is considered.
    if (kind != BBXAllocationProtected && kind != BBXAllocationWritable) return nullptr;
    if (allocator == nullptr) {
        BBXSafeLog("[Allocator] Allocator invalid, falling back to malloc\n");
        return malloc(size);
    }
    if (allocator->isProtected.load() != 0) {
        BBXSafeLog("[Allocator] Allocator already protected, falling back to malloc\n");
        return malloc(size);
    }
    BBXAllocatorRegion& region = kind == BBXAllocationProtected ? allocator->protectedRegion : allocator->writable;
    // A zero-byte request still takes 16 bytes, so every successful call returns a distinct
    // address.
    if (void* memory = take(region, roundUp(size == 0 ? 1 : size, kAlignment))) return memory;
    BBXSafeLog("[Allocator] Unable to allocate sufficient memory, falling back to malloc\n");
    return malloc(size);
}

bool BBXAllocatorProtect(BBXAllocator* allocator)
{
    if (allocator == nullptr) return false;
    // The record itself lies in the protected region: once protected it can only be read.
    if (allocator->isProtected.load() != 0) return true;
    // The flag is stored before mprotect because the record itself lies in the region being made
    // read-only. Once the flag is set, Alloc routes every request to malloc, whatever mprotect
    // returns.
    allocator->isProtected.store(1);
    return mprotect(reinterpret_cast<void*>(allocator->protectedRegion.base), allocator->protectedRegion.size, PROT_READ) == 0;
}

bool BBXAllocatorOwns(const BBXAllocator* allocator, const void* pointer)
{
    if (allocator == nullptr) return false;
    const auto address = reinterpret_cast<uint64_t>(pointer);
    for (const BBXAllocatorRegion* region : {&allocator->writable, &allocator->protectedRegion}) {
        // The range covers the whole region, including the record and bytes past the cursor that
        // were never handed out.
        if (address >= region->base && address < region->base + region->size) return true;
    }
    return false;
}

void BBXAllocatorDestroy(BBXAllocator* allocator)
{
    if (allocator == nullptr) return;
    // Roots are unregistered while the record, which lives inside the mapping, can still be read.
    // The unmapped length is rebuilt the way Create computed it.
    registerRoots(allocator, false);
    const uint64_t total = allocator->writable.size + allocator->protectedRegion.size + 3 * Kernel::pageSize();
    munmap(allocator->mapping, total);
}
