/*
 * Builds the immutable frame record; the symbol pointer is moved in and may be null.
 */
#include "analytics/crashcapture/PulseCrashReportStackFrameInfo.h"

#include <utility>

PulseCrashReportStackFrameInfo::PulseCrashReportStackFrameInfo(uint64_t instructionPointer, std::shared_ptr<PulseCrashReportSymbolInfo> symbolInfo)
    : instructionPointer_(instructionPointer)
    , symbolInfo_(std::move(symbolInfo))
{
}
