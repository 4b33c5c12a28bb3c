/*
 * Builds the immutable signal record, moving both strings into their fields and storing the
 * address as given.
 */
#include "analytics/crashcapture/PulseCrashReportSignalInfo.h"

#include <utility>

PulseCrashReportSignalInfo::PulseCrashReportSignalInfo(std::string name, std::string code, uint64_t address)
    : name_(std::move(name))
    , code_(std::move(code))
    , address_(address)
{
}
