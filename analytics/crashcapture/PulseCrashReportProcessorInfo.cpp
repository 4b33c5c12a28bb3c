/*
 * Holds a processor's type encoding and its type and subtype numbers, as passed.
 */
#include "analytics/crashcapture/PulseCrashReportProcessorInfo.h"

#include <utility>

PulseCrashReportProcessorInfo::PulseCrashReportProcessorInfo(PulseCrashReportProcessorTypeEncoding typeEncoding, uint64_t type, uint64_t subtype)
    : typeEncoding_(typeEncoding)
    , type_(type)
    , subtype_(subtype)
{
}
