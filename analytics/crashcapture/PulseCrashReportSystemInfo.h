/*
 * Declares the value type the report reader fills with a crash's operating system, its version,
 * its optional build, the processor architecture and the optional time the report was written,
 * plus the two enums those fields use. The enums' numeric values are fixed, and the text formatter
 * prints any value it has no name for as "Unknown" followed by the number.
 */
#pragma once
// PulseCrashReportSystemInfo: the operating system and time of a report. Immutable, made by the report reader (PulseCrashReport).

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/NSDate.h"

// The text formatter names the simulator like Mac OS X and prints Unknown, or any other value, as
// "Unknown (3)" and the like.
enum PulseCrashReportOperatingSystem : int32_t {
    PulseCrashReportOperatingSystemMacOSX = 0,
    PulseCrashReportOperatingSystemiPhoneOS = 1,
    PulseCrashReportOperatingSystemiPhoneSimulator = 2,
    PulseCrashReportOperatingSystemUnknown = 3,
};

// The text formatter gives ARMv6 and ARMv7 the same ARM code type; PPC64 and Unknown fall to its
// "Unknown (n)" case with 64-bit columns.
enum PulseCrashReportArchitecture : int32_t {
    PulseCrashReportArchitectureX86_32 = 0,
    PulseCrashReportArchitectureX86_64 = 1,
    PulseCrashReportArchitectureARMv6 = 2,
    PulseCrashReportArchitecturePPC = 3,
    PulseCrashReportArchitecturePPC64 = 4,
    PulseCrashReportArchitectureARMv7 = 5,
    PulseCrashReportArchitectureUnknown = 6,
};

class PulseCrashReportSystemInfo {
public:
    PulseCrashReportSystemInfo(PulseCrashReportOperatingSystem operatingSystem, std::string operatingSystemVersion, std::optional<std::string> operatingSystemBuild, PulseCrashReportArchitecture architecture, std::optional<NSDate> timestamp);

    PulseCrashReportOperatingSystem operatingSystem() const { return operatingSystem_; }
    const std::string& operatingSystemVersion() const { return osVersion_; }
    // Empty when the report has none.
    const std::optional<std::string>& operatingSystemBuild() const { return osBuild_; }
    PulseCrashReportArchitecture architecture() const { return architecture_; }
    // When the report was written; empty when unknown.
    const std::optional<NSDate>& timestamp() const { return timestamp_; }

private:
    PulseCrashReportOperatingSystem operatingSystem_;
    std::string osVersion_;
    std::optional<std::string> osBuild_;
    PulseCrashReportArchitecture architecture_;
    std::optional<NSDate> timestamp_;
};
