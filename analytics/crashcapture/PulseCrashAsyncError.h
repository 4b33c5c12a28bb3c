#pragma once
// The crash engine's error codes. Every C-level operation of the engine returns one of these (or a
// boolean); none raises. Async-signal-safe.

#include <cstdint>

enum pulsecrash_async_error : int32_t {
    PULSECRASH_ESUCCESS = 0,
    PULSECRASH_EUNKNOWN = 1,
    PULSECRASH_OUTPUT_ERR = 2,
    PULSECRASH_ENOMEM = 3,
    PULSECRASH_ENOTSUP = 4,
    PULSECRASH_EINVAL = 5,
    PULSECRASH_EINTERNAL = 6,
    PULSECRASH_EACCESS = 7,
    PULSECRASH_ENOTFOUND = 8,
    PULSECRASH_EINVALID_DATA = 9,
};

// The code's text; "Unhandled error code" for a value outside the list. Runs in a signal handler.
const char* pulsecrash_async_strerror(pulsecrash_async_error error);
