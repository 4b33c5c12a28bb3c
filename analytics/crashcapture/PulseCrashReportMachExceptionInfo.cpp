/*
 * Holds a Mach exception's type and its codes, in the order passed.
 */
#include "analytics/crashcapture/PulseCrashReportMachExceptionInfo.h"

#include <utility>

PulseCrashReportMachExceptionInfo::PulseCrashReportMachExceptionInfo(uint64_t type, std::vector<uint64_t> codes)
    : type_(type)
    , codes_(std::move(codes))
{
}
