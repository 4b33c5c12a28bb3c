/*
 * Maps each crash-engine error code to a fixed text; returning only string literals keeps it
 * usable inside a signal handler.
 */
#include "analytics/crashcapture/PulseCrashAsyncError.h"

// Runs in a signal handler.
const char* pulsecrash_async_strerror(pulsecrash_async_error error)
{
    switch (error) {
    case PULSECRASH_ESUCCESS: return "No error";
    case PULSECRASH_EUNKNOWN: return "Unknown error";
    case PULSECRASH_OUTPUT_ERR: return "Output file can not be opened (or written to)";
    case PULSECRASH_ENOMEM: return "No memory available";
    case PULSECRASH_ENOTSUP: return "Operation not supported";
    case PULSECRASH_EINVAL: return "Invalid argument";
    case PULSECRASH_EINTERNAL: return "Internal error";
    case PULSECRASH_EACCESS: return "Access denied";
    case PULSECRASH_ENOTFOUND: return "Not found";
    case PULSECRASH_EINVALID_DATA: return "The input data is in an unknown or invalid format.";
    }
    // Reached for a value outside the enum, such as an integer cast to the type.
    return "Unhandled error code";
}
