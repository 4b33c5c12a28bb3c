#pragma once
// The engine's two readers of system values by name (platform/kernel/SystemValues.h). Ordinary code:
// they allocate; the engine reads system values when crash capture is enabled, never in a handler.

#include <cstdint>

// The value as a newly allocated NUL-terminated text; the caller frees it with free(). Null with errno
// as the failing call left it. A value that grows between the size query and the read is asked again.
char* pulsecrash_sysctl_string(const char* name);

// True when the value could be read as exactly 4 bytes into *result.
[[nodiscard]] bool pulsecrash_sysctl_int(const char* name, int32_t* result);
