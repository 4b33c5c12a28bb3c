/*
 * Reads system values by name. A text value goes through a size-query, allocate, read loop; a
 * 32-bit integer read must fill exactly four bytes.
 */
#include "analytics/crashcapture/PulseCrashSysctl.h"

#include <cerrno>
#include <cstdlib>

#include "platform/kernel/SystemValues.h"

char* pulsecrash_sysctl_string(const char* name)
{
    char* value = nullptr;
    for (;;) {
        size_t length = 0;
        if (Kernel::sysctlbyname(name, nullptr, &length, nullptr, 0) != 0) break;
        free(value);
        // One byte more than asked, so that the text is terminated even when the value was not.
        value = static_cast<char*>(calloc(length + 1, 1));
        if (value == nullptr) {
            errno = ENOMEM;
            return nullptr;
        }
        if (Kernel::sysctlbyname(name, value, &length, nullptr, 0) == 0) return value;
        // ENOMEM means the value grew after the size query, so the loop asks again; any other
        // failure ends it.
        if (errno != ENOMEM) break;
    }
    const int savedErrno = errno;
    // free() may change errno, so the failing call's errno is restored for the caller.
    free(value);
    errno = savedErrno;
    return nullptr;
}

bool pulsecrash_sysctl_int(const char* name, int32_t* result)
{
    int32_t value = 0;
    size_t length = sizeof value;
    // A value of another size, say 8 bytes, is rejected and *result is left untouched.
    if (Kernel::sysctlbyname(name, &value, &length, nullptr, 0) != 0 || length != sizeof value) return false;
    *result = value;
    return true;
}
