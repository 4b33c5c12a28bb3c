#pragma once
// PulseCrashReportThreadInfo: one thread of a report: its frames, innermost first, and (for the crashed thread) its registers. Immutable, made by the report reader (PulseCrashReport).

#include <cstdint>
#include <memory>
#include <vector>

#include "analytics/crashcapture/PulseCrashReportRegisterInfo.h"
#include "analytics/crashcapture/PulseCrashReportStackFrameInfo.h"

class PulseCrashReportThreadInfo {
public:
    PulseCrashReportThreadInfo(int64_t threadNumber, std::vector<std::shared_ptr<PulseCrashReportStackFrameInfo>> stackFrames, bool crashed, std::vector<std::shared_ptr<PulseCrashReportRegisterInfo>> registers);

    int64_t threadNumber() const { return threadNumber_; }
    const std::vector<std::shared_ptr<PulseCrashReportStackFrameInfo>>& stackFrames() const { return stackFrames_; }
    bool crashed() const { return crashed_; }
    const std::vector<std::shared_ptr<PulseCrashReportRegisterInfo>>& registers() const { return registers_; }

private:
    int64_t threadNumber_ = 0;
    std::vector<std::shared_ptr<PulseCrashReportStackFrameInfo>> stackFrames_;
    bool crashed_ = false;
    std::vector<std::shared_ptr<PulseCrashReportRegisterInfo>> registers_;
};
