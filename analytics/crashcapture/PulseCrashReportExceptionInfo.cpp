/*
 * Holds the exception's name, reason and stack frames, moving each argument in; the frames keep
 * the order they were passed in.
 */
#include "analytics/crashcapture/PulseCrashReportExceptionInfo.h"

#include <utility>

PulseCrashReportExceptionInfo::PulseCrashReportExceptionInfo(std::string exceptionName, std::string exceptionReason, std::vector<std::shared_ptr<PulseCrashReportStackFrameInfo>> stackFrames)
    : name_(std::move(exceptionName))
    , reason_(std::move(exceptionReason))
    , stackFrames_(std::move(stackFrames))
{
}
