#pragma once
// pulsecrash_mobject: a range of task memory made readable in place, so that large areas (load
// commands, symbol and string tables, class metadata) are read without copying. In the own process the
// local address is the address itself, once the pages of the range were found readable through the
// kernel; in a buffer task it lies in the buffer (whose base should be page-aligned, as a loaded image
// is). Pages are the system's.
//
// Everything here is async-signal-safe: nothing allocates, and reads outside the object are refused
// before they happen.

#include <cstddef>
#include <cstdint>

#include "analytics/crashcapture/PulseCrashAsyncMemory.h"
#include "analytics/crashcapture/PulseCrashByteOrder.h"

struct pulsecrash_mobject {
    pulsecrash_task_t task = pulsecrash_task_t::self();
    // Local address at which `task_address` can be read.
    uintptr_t address = 0;
    uint64_t task_address = 0;
    // Bytes readable from `address`.
    uint64_t length = 0;
    // task_address - address.
    int64_t vm_slide = 0;
    // The page run the object covers, as local address and length.
    uintptr_t mapping_base = 0;
    uint64_t mapping_length = 0;
};

// Makes [task_address, task_address + length) readable, rounded out to whole pages. Without
// `require_full` a run that meets unreadable memory is cut to its readable pages (and the object's
// length with it); with it the object fails. 3 when nothing (or, with require_full, not all) is
// readable. A failed object holds nothing. Runs in a signal handler.
[[nodiscard]] pulsecrash_async_error pulsecrash_mobject_init(pulsecrash_mobject* mobj, const pulsecrash_task_t& task, uint64_t task_address, uint64_t length, bool require_full);

// Gives the object up (the own process's pages were never copied; nothing to unmap).
void pulsecrash_mobject_free(pulsecrash_mobject* mobj);

// Whether local_address + offset ... + length lies wholly within the object (false on any overflow).
bool pulsecrash_mobject_verify_local_pointer(const pulsecrash_mobject* mobj, uintptr_t local_address, int64_t offset, uint64_t length);

// The local pointer for task_address + offset, when `length` bytes there lie in the object; else null.
const void* pulsecrash_mobject_remap_address(const pulsecrash_mobject* mobj, uint64_t task_address, int64_t offset, uint64_t length);

// Verified reads at task_address + offset, converted with `byteorder`: 0, or 5 outside the object.
[[nodiscard]] pulsecrash_async_error pulsecrash_mobject_read_uint8(const pulsecrash_mobject* mobj, uint64_t task_address, int64_t offset, uint8_t* result);
[[nodiscard]] pulsecrash_async_error pulsecrash_mobject_read_uint16(const pulsecrash_mobject* mobj, const pulsecrash_async_byteorder* byteorder, uint64_t task_address, int64_t offset, uint16_t* result);
[[nodiscard]] pulsecrash_async_error pulsecrash_mobject_read_uint32(const pulsecrash_mobject* mobj, const pulsecrash_async_byteorder* byteorder, uint64_t task_address, int64_t offset, uint32_t* result);
[[nodiscard]] pulsecrash_async_error pulsecrash_mobject_read_uint64(const pulsecrash_mobject* mobj, const pulsecrash_async_byteorder* byteorder, uint64_t task_address, int64_t offset, uint64_t* result);

inline uint64_t pulsecrash_mobject_base_address(const pulsecrash_mobject* mobj) { return mobj->task_address; }
inline uint64_t pulsecrash_mobject_length(const pulsecrash_mobject* mobj) { return mobj->length; }
inline const pulsecrash_task_t& pulsecrash_mobject_task(const pulsecrash_mobject* mobj) { return mobj->task; }
