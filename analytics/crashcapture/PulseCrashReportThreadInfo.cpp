/*
 * Builds the immutable thread record, moving the frame and register vectors in and storing the
 * number and crash flag as given.
 */
#include "analytics/crashcapture/PulseCrashReportThreadInfo.h"

#include <utility>

PulseCrashReportThreadInfo::PulseCrashReportThreadInfo(int64_t threadNumber, std::vector<std::shared_ptr<PulseCrashReportStackFrameInfo>> stackFrames, bool crashed, std::vector<std::shared_ptr<PulseCrashReportRegisterInfo>> registers)
    : threadNumber_(threadNumber)
    , stackFrames_(std::move(stackFrames))
    , crashed_(crashed)
    , registers_(std::move(registers))
{
}
