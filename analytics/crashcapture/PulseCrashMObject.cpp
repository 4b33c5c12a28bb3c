/*
 * Maps a range of task memory to a local address where it can be read in place, then checks every
 * later access against the mapped bounds. pulsecrash_mobject_init rounds the range out to whole
 * pages and asks the task how much of it is readable. It records the local base, the clipped
 * length and the slide between task and local addresses. The remap and typed read functions use
 * that slide to turn a task address into a local pointer, but only after
 * pulsecrash_mobject_verify_local_pointer confirms that the bytes lie inside.
 */
#include "analytics/crashcapture/PulseCrashMObject.h"

#include "platform/kernel/TaskMemory.h"

// Runs in a signal handler.
pulsecrash_async_error pulsecrash_mobject_init(pulsecrash_mobject* mobj, const pulsecrash_task_t& task, uint64_t task_address, uint64_t length, bool require_full)
{
    // Worked example with a 4096-byte page, task_address 0x1234 and length 0x2000: pageStart is
    // 0x1000, inPage is 0x234, and runLength rounds 0x2234 up to 0x3000.
    const uint64_t page = Kernel::pageSize();
    const uint64_t pageStart = task_address & ~(page - 1);
    const uint64_t inPage = task_address - pageStart;
    // Refuses lengths for which inPage + length + page - 1 below would overflow.
    if (length > UINT64_MAX - inPage - page) return PULSECRASH_ENOMEM;
    uint64_t runLength = (inPage + length + page - 1) / page * page;
    // runLength is zero only for an empty range that starts on a page boundary.
    if (runLength == 0) return PULSECRASH_ENOMEM;

    // Only the readable prefix of the page run counts; with require_full, any shortfall fails.
    const size_t readable = task.readablePrefix(pageStart, static_cast<size_t>(runLength));
    if (readable == 0 || (require_full && readable < runLength)) return PULSECRASH_ENOMEM;
    runLength = readable;
    const uint8_t* local = task.localPointer(pageStart);
    // The readable pages must reach past inPage, or the object would start beyond its own data.
    if (local == nullptr || runLength <= inPage) return PULSECRASH_ENOMEM;

    mobj->task = task;
    mobj->mapping_base = reinterpret_cast<uintptr_t>(local);
    mobj->mapping_length = runLength;
    mobj->address = mobj->mapping_base + inPage;
    // The length is cut to what the readable pages hold. In the example, a readable prefix of
    // 0x2000 gives 0x2000 - 0x234 = 0x1dcc bytes.
    mobj->length = runLength - inPage < length ? runLength - inPage : length;
    // The slide is stored so that remap can convert back with local = task_address - vm_slide.
    mobj->vm_slide = static_cast<int64_t>(task_address - mobj->address);
    mobj->task_address = task_address;
    return PULSECRASH_ESUCCESS;
}

void pulsecrash_mobject_free(pulsecrash_mobject* mobj)
{
    // Only the local view is cleared; task and task_address keep their values, and nothing is
    // unmapped.
    mobj->mapping_base = 0;
    mobj->mapping_length = 0;
    mobj->address = 0;
    mobj->length = 0;
}

// Runs in a signal handler.
bool pulsecrash_mobject_verify_local_pointer(const pulsecrash_mobject* mobj, uintptr_t local_address, int64_t offset, uint64_t length)
{
    uint64_t start = 0;
    // Applying the offset may overflow or go below zero, and either case fails the check.
    if (!pulsecrash_async_address_apply_offset(local_address, offset, &start)) return false;
    if (start < mobj->address) return false;
    // Guards start + length against wraparound before the end is compared.
    if (start > UINT64_MAX - length) return false;
    return start + length <= mobj->address + mobj->length;
}

// Runs in a signal handler.
const void* pulsecrash_mobject_remap_address(const pulsecrash_mobject* mobj, uint64_t task_address, int64_t offset, uint64_t length)
{
    // Unsigned arithmetic undoes the slide even when vm_slide is negative.
    const uintptr_t local = static_cast<uintptr_t>(task_address - static_cast<uint64_t>(mobj->vm_slide));
    if (!pulsecrash_mobject_verify_local_pointer(mobj, local, offset, length)) return nullptr;
    return reinterpret_cast<const void*>(local + static_cast<uintptr_t>(offset));
}

namespace {

// Runs in a signal handler.
template <class T>
pulsecrash_async_error readVerified(const pulsecrash_mobject* mobj, uint64_t task_address, int64_t offset, T* result)
{
    const void* local = pulsecrash_mobject_remap_address(mobj, task_address, offset, sizeof(T));
    if (local == nullptr) return PULSECRASH_EINVAL;
    // Copied with memcpy rather than loaded as T, because the local pointer need not be aligned
    // for T.
    pulsecrash_async_memcpy(result, local, sizeof(T));
    return PULSECRASH_ESUCCESS;
}

}  // namespace

// Runs in a signal handler.
pulsecrash_async_error pulsecrash_mobject_read_uint8(const pulsecrash_mobject* mobj, uint64_t task_address, int64_t offset, uint8_t* result)
{
    return readVerified(mobj, task_address, offset, result);
}

// Runs in a signal handler.
pulsecrash_async_error pulsecrash_mobject_read_uint16(const pulsecrash_mobject* mobj, const pulsecrash_async_byteorder* byteorder, uint64_t task_address, int64_t offset, uint16_t* result)
{
    uint16_t raw = 0;
    const pulsecrash_async_error error = readVerified(mobj, task_address, offset, &raw);
    // Only a successful read writes *result; on failure it is left untouched.
    if (error == PULSECRASH_ESUCCESS) *result = byteorder->swap16(raw);
    return error;
}

// Runs in a signal handler.
pulsecrash_async_error pulsecrash_mobject_read_uint32(const pulsecrash_mobject* mobj, const pulsecrash_async_byteorder* byteorder, uint64_t task_address, int64_t offset, uint32_t* result)
{
    uint32_t raw = 0;
    const pulsecrash_async_error error = readVerified(mobj, task_address, offset, &raw);
    if (error == PULSECRASH_ESUCCESS) *result = byteorder->swap32(raw);
    return error;
}

// Runs in a signal handler.
pulsecrash_async_error pulsecrash_mobject_read_uint64(const pulsecrash_mobject* mobj, const pulsecrash_async_byteorder* byteorder, uint64_t task_address, int64_t offset, uint64_t* result)
{
    uint64_t raw = 0;
    const pulsecrash_async_error error = readVerified(mobj, task_address, offset, &raw);
    if (error == PULSECRASH_ESUCCESS) *result = byteorder->swap64(raw);
    return error;
}
