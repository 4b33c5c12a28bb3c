/*
 * Holds one register's name, moved in, and its 64-bit value.
 */
#include "analytics/crashcapture/PulseCrashReportRegisterInfo.h"

#include <utility>

PulseCrashReportRegisterInfo::PulseCrashReportRegisterInfo(std::string registerName, uint64_t registerValue)
    : registerName_(std::move(registerName))
    , registerValue_(registerValue)
{
}
