/*
 * Builds the immutable system record. The strings and optionals are moved into their fields, so an
 * empty build or timestamp stays empty, and both enum values are stored as passed, without a range
 * check.
 */
#include "analytics/crashcapture/PulseCrashReportSystemInfo.h"

#include <utility>

PulseCrashReportSystemInfo::PulseCrashReportSystemInfo(PulseCrashReportOperatingSystem operatingSystem, std::string operatingSystemVersion, std::optional<std::string> operatingSystemBuild, PulseCrashReportArchitecture architecture, std::optional<NSDate> timestamp)
    : operatingSystem_(operatingSystem)
    , osVersion_(std::move(operatingSystemVersion))
    , osBuild_(std::move(operatingSystemBuild))
    , architecture_(architecture)
    , timestamp_(std::move(timestamp))
{
}
