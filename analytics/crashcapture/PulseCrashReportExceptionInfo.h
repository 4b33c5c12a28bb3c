#pragma once
// PulseCrashReportExceptionInfo: the uncaught exception that ended the process, with the return addresses where it was thrown. Immutable, made by the report reader (PulseCrashReport).

#include <memory>
#include <string>
#include <vector>

#include "analytics/crashcapture/PulseCrashReportStackFrameInfo.h"

class PulseCrashReportExceptionInfo {
public:
    PulseCrashReportExceptionInfo(std::string exceptionName, std::string exceptionReason, std::vector<std::shared_ptr<PulseCrashReportStackFrameInfo>> stackFrames);

    const std::string& exceptionName() const { return name_; }
    const std::string& exceptionReason() const { return reason_; }
    // Empty when the report has none.
    const std::vector<std::shared_ptr<PulseCrashReportStackFrameInfo>>& stackFrames() const { return stackFrames_; }

private:
    std::string name_;
    std::string reason_;
    std::vector<std::shared_ptr<PulseCrashReportStackFrameInfo>> stackFrames_;
};
