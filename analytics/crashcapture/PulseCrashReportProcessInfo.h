#pragma once
// PulseCrashReportProcessInfo: the process that crashed and its parent. Immutable, made by the report reader (PulseCrashReport).

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/NSDate.h"

class PulseCrashReportProcessInfo {
public:
    PulseCrashReportProcessInfo(std::optional<std::string> processName, uint64_t processID, std::optional<std::string> processPath, std::optional<NSDate> processStartTime, std::optional<std::string> parentProcessName, uint64_t parentProcessID, bool native);

    // Empty when unknown.
    const std::optional<std::string>& processName() const { return processName_; }
    uint64_t processID() const { return processID_; }
    // Empty when unknown.
    const std::optional<std::string>& processPath() const { return processPath_; }
    // Empty when unknown.
    const std::optional<NSDate>& processStartTime() const { return processStartTime_; }
    // Empty when unknown.
    const std::optional<std::string>& parentProcessName() const { return parentProcessName_; }
    uint64_t parentProcessID() const { return parentProcessID_; }
    bool native() const { return native_; }

private:
    std::optional<std::string> processName_;
    uint64_t processID_ = 0;
    std::optional<std::string> processPath_;
    std::optional<NSDate> processStartTime_;
    std::optional<std::string> parentProcessName_;
    uint64_t parentProcessID_ = 0;
    bool native_ = false;
};
