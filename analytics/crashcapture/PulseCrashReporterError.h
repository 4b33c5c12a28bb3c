#pragma once
// The errors the crash engine's classes report: domain "PulseCrashReporterErrorDomain", the message as
// localized description and, for operating-system failures, the system's error as underlying error.

#include <cstdint>
#include <string>

#include "platform/foundation/NSError.h"

inline constexpr const char* PulseCrashReporterErrorDomain = "PulseCrashReporterErrorDomain";

enum PulseCrashReporterError : int64_t {
    PulseCrashReporterErrorUnknown = 0,
    // An operating-system call failed; the underlying error says which and why.
    PulseCrashReporterErrorOperatingSystem = 1,
    PulseCrashReporterErrorCrashReportInvalid = 2,
    PulseCrashReporterErrorResourceBusy = 3,
};

NSError pulseCrashReporterError(PulseCrashReporterError code, const std::string& message);
// With an underlying error of NSPOSIXErrorDomain and the errno value.
NSError pulseCrashReporterPOSIXError(PulseCrashReporterError code, const std::string& message, int posixError);
