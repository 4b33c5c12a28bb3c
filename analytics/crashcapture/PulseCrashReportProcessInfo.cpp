/*
 * Holds the crashed process's name, ID, path, start time, parent and native flag, moving each
 * argument into its field.
 */
#include "analytics/crashcapture/PulseCrashReportProcessInfo.h"

#include <utility>

// Optional values stay empty when the caller passes none; the IDs and the native flag are plain
// copies.
PulseCrashReportProcessInfo::PulseCrashReportProcessInfo(std::optional<std::string> processName, uint64_t processID, std::optional<std::string> processPath, std::optional<NSDate> processStartTime, std::optional<std::string> parentProcessName, uint64_t parentProcessID, bool native)
    : processName_(std::move(processName))
    , processID_(processID)
    , processPath_(std::move(processPath))
    , processStartTime_(std::move(processStartTime))
    , parentProcessName_(std::move(parentProcessName))
    , parentProcessID_(parentProcessID)
    , native_(native)
{
}
