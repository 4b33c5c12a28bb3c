#pragma once
// Guarded reads of task memory and the small helpers of crash-time code. A "task" is the own process or
// a byte buffer placed at a chosen address (platform/kernel/TaskMemory.h); threads are Linux thread ids.
// Everything here is async-signal-safe: a bad address gives a code, never a fault; nothing allocates or
// locks.

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

#include "analytics/crashcapture/PulseCrashAsyncError.h"
#include "analytics/crashcapture/PulseCrashByteOrder.h"
#include "platform/kernel/TaskMemory.h"

using pulsecrash_task_t = Kernel::Task;
using pulsecrash_thread_t = pid_t;

// What the kernel answers a read with, in the platform's kernel return numbers.
enum pulsecrash_kern_return : int32_t {
    PULSECRASH_KERN_SUCCESS = 0,
    PULSECRASH_KERN_INVALID_ADDRESS = 1,
    PULSECRASH_KERN_PROTECTION_FAILURE = 2,
    PULSECRASH_KERN_FAILURE = 5,
};

// Copies `length` bytes at `address` of the task. Runs in a signal handler.
[[nodiscard]] pulsecrash_kern_return pulsecrash_async_read_addr(const pulsecrash_task_t& task, uint64_t address, void* destination, size_t length);

// base + offset into *result; false (and *result untouched) when the sum leaves the 64-bit range in
// either direction. Runs in a signal handler.
[[nodiscard]] bool pulsecrash_async_address_apply_offset(uint64_t base, int64_t offset, uint64_t* result);

// Copies `length` bytes at address + offset: 3 when that sum overflows (nothing is read), 7 for a mapped
// but unreadable page, 8 for an unmapped one, 1 for any other failure, 0 on success. Runs in a signal
// handler.
[[nodiscard]] pulsecrash_async_error pulsecrash_async_task_memcpy(const pulsecrash_task_t& task, uint64_t address, int64_t offset, void* destination, size_t length);

// Reads one value at address + offset; the wider ones are converted with `byteorder`. Codes as
// pulsecrash_async_task_memcpy. Run in a signal handler.
[[nodiscard]] pulsecrash_async_error pulsecrash_async_read_uint8(const pulsecrash_task_t& task, uint64_t address, int64_t offset, uint8_t* result);
[[nodiscard]] pulsecrash_async_error pulsecrash_async_read_uint16(const pulsecrash_task_t& task, const pulsecrash_async_byteorder* byteorder, uint64_t address, int64_t offset, uint16_t* result);
[[nodiscard]] pulsecrash_async_error pulsecrash_async_read_uint32(const pulsecrash_task_t& task, const pulsecrash_async_byteorder* byteorder, uint64_t address, int64_t offset, uint32_t* result);
[[nodiscard]] pulsecrash_async_error pulsecrash_async_read_uint64(const pulsecrash_task_t& task, const pulsecrash_async_byteorder* byteorder, uint64_t address, int64_t offset, uint64_t* result);

// The calling thread (its Linux thread id; nothing to release). Runs in a signal handler.
pulsecrash_thread_t pulsecrash_mach_thread_self();

// The C library's string and memory functions, written out so that crash-time code depends on nothing
// that may be interposed or instrumented. Run in a signal handler.
int pulsecrash_async_strcmp(const char* s1, const char* s2);
int pulsecrash_async_strncmp(const char* s1, const char* s2, size_t n);
void* pulsecrash_async_memcpy(void* dest, const void* source, size_t n);
void* pulsecrash_async_memset(void* dest, unsigned char value, size_t n);
