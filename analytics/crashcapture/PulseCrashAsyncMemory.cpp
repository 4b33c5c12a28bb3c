/*
 * Typed reads of task memory go through one path: each typed reader calls
 * pulsecrash_async_task_memcpy, which first applies the offset with checked arithmetic and then
 * reads through the task. The task's read result is mapped to a kernel return code, and that code
 * is then mapped to an async error code. The wider readers convert the raw bytes with the caller's
 * byte-order record, and only on success. The string and memory helpers are plain byte loops that
 * call nothing else.
 */
#include "analytics/crashcapture/PulseCrashAsyncMemory.h"

#include "platform/kernel/ThreadList.h"

// Runs in a signal handler.
pulsecrash_kern_return pulsecrash_async_read_addr(const pulsecrash_task_t& task, uint64_t address, void* destination, size_t length)
{
    // The failure case breaks out rather than returning, so it and any result not listed both
    // reach the generic failure code below.
    switch (task.read(address, destination, length)) {
    case Kernel::ReadResult::ok: return PULSECRASH_KERN_SUCCESS;
    case Kernel::ReadResult::protectionFailure: return PULSECRASH_KERN_PROTECTION_FAILURE;
    case Kernel::ReadResult::invalidAddress: return PULSECRASH_KERN_INVALID_ADDRESS;
    case Kernel::ReadResult::failure: break;
    }
    return PULSECRASH_KERN_FAILURE;
}

// Runs in a signal handler.
bool pulsecrash_async_address_apply_offset(uint64_t base, int64_t offset, uint64_t* result)
{
    if (offset >= 0) {
        const uint64_t add = static_cast<uint64_t>(offset);
        // Checks overflow by comparing base with the headroom instead of adding first: base
        // UINT64_MAX - 1 with offset 2 fails because UINT64_MAX - 2 is below base.
        if (base > UINT64_MAX - add) return false;
        *result = base + add;
        return true;
    }
    // Takes the magnitude without negating offset itself, since negating INT64_MIN would overflow
    // int64_t: offset -1 gives 0 + 1 = 1, and INT64_MIN gives (2^63 - 1) + 1 = 2^63 in uint64_t.
    const uint64_t subtract = static_cast<uint64_t>(-(offset + 1)) + 1;
    // Underflow check: base 0x10 with offset -0x20 fails, because 0x20 is larger than 0x10.
    if (base < subtract) return false;
    *result = base - subtract;
    return true;
}

// Runs in a signal handler.
pulsecrash_async_error pulsecrash_async_task_memcpy(const pulsecrash_task_t& task, uint64_t address, int64_t offset, void* destination, size_t length)
{
    uint64_t source = 0;
    // An address that leaves the 64-bit range is rejected before any read, so the destination is
    // left as it was.
    if (!pulsecrash_async_address_apply_offset(address, offset, &source)) return PULSECRASH_ENOMEM;
    switch (pulsecrash_async_read_addr(task, source, destination, length)) {
    case PULSECRASH_KERN_SUCCESS: return PULSECRASH_ESUCCESS;
    case PULSECRASH_KERN_PROTECTION_FAILURE: return PULSECRASH_EACCESS;
    case PULSECRASH_KERN_INVALID_ADDRESS: return PULSECRASH_ENOTFOUND;
    case PULSECRASH_KERN_FAILURE: break;
    }
    return PULSECRASH_EUNKNOWN;
}

// Runs in a signal handler.
pulsecrash_async_error pulsecrash_async_read_uint8(const pulsecrash_task_t& task, uint64_t address, int64_t offset, uint8_t* result)
{
    return pulsecrash_async_task_memcpy(task, address, offset, result, sizeof *result);
}

// Runs in a signal handler.
pulsecrash_async_error pulsecrash_async_read_uint16(const pulsecrash_task_t& task, const pulsecrash_async_byteorder* byteorder, uint64_t address, int64_t offset, uint16_t* result)
{
    // The raw value is read into a local, so *result changes only when the read succeeds; the same
    // holds for the 32- and 64-bit readers.
    uint16_t raw = 0;
    const pulsecrash_async_error error = pulsecrash_async_task_memcpy(task, address, offset, &raw, sizeof raw);
    // The byte-order record must be non-null; the direct record passes the raw value through
    // unchanged.
    if (error == PULSECRASH_ESUCCESS) *result = byteorder->swap16(raw);
    return error;
}

// Runs in a signal handler.
pulsecrash_async_error pulsecrash_async_read_uint32(const pulsecrash_task_t& task, const pulsecrash_async_byteorder* byteorder, uint64_t address, int64_t offset, uint32_t* result)
{
    uint32_t raw = 0;
    const pulsecrash_async_error error = pulsecrash_async_task_memcpy(task, address, offset, &raw, sizeof raw);
    if (error == PULSECRASH_ESUCCESS) *result = byteorder->swap32(raw);
    return error;
}

// Runs in a signal handler.
pulsecrash_async_error pulsecrash_async_read_uint64(const pulsecrash_task_t& task, const pulsecrash_async_byteorder* byteorder, uint64_t address, int64_t offset, uint64_t* result)
{
    uint64_t raw = 0;
    const pulsecrash_async_error error = pulsecrash_async_task_memcpy(task, address, offset, &raw, sizeof raw);
    if (error == PULSECRASH_ESUCCESS) *result = byteorder->swap64(raw);
    return error;
}

// Runs in a signal handler.
pulsecrash_thread_t pulsecrash_mach_thread_self()
{
    return Kernel::currentThread();
}

// Runs in a signal handler.
int pulsecrash_async_strcmp(const char* s1, const char* s2)
{
    // Stops at the end of s1 or at the first differing byte; a shorter s2 stops it too, because
    // its terminating NUL differs from s1's byte there.
    while (*s1 != '\0' && *s1 == *s2) {
        ++s1;
        ++s2;
    }
    // Bytes are compared as unsigned char, so a byte above 0x7F sorts after any ASCII character,
    // as strcmp orders them.
    return static_cast<unsigned char>(*s1) - static_cast<unsigned char>(*s2);
}

// Runs in a signal handler.
int pulsecrash_async_strncmp(const char* s1, const char* s2, size_t n)
{
    // At most n bytes are compared; n of 0 returns 0 without touching either string.
    for (; n > 0; --n, ++s1, ++s2) {
        if (*s1 != *s2) return static_cast<unsigned char>(*s1) - static_cast<unsigned char>(*s2);
        // Both strings ended together within the first n bytes, so they are equal.
        if (*s1 == '\0') return 0;
    }
    return 0;
}

// Runs in a signal handler.
void* pulsecrash_async_memcpy(void* dest, const void* source, size_t n)
{
    auto* to = static_cast<unsigned char*>(dest);
    const auto* from = static_cast<const unsigned char*>(source);
    // Copies forward one byte at a time, so neither pointer needs any alignment.
    for (size_t i = 0; i < n; ++i) to[i] = from[i];
    return dest;
}

// Runs in a signal handler.
void* pulsecrash_async_memset(void* dest, unsigned char value, size_t n)
{
    auto* to = static_cast<unsigned char*>(dest);
    for (size_t i = 0; i < n; ++i) to[i] = value;
    return dest;
}
