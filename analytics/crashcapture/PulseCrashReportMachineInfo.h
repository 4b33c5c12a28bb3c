#pragma once
// PulseCrashReportMachineInfo: the machine a report was written on. Immutable, made by the report reader (PulseCrashReport).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "analytics/crashcapture/PulseCrashReportProcessorInfo.h"

class PulseCrashReportMachineInfo {
public:
    PulseCrashReportMachineInfo(std::optional<std::string> modelName, std::shared_ptr<PulseCrashReportProcessorInfo> processorInfo, uint64_t processorCount, uint64_t logicalProcessorCount);

    // Empty when the report has none.
    const std::optional<std::string>& modelName() const { return modelName_; }
    // Null when the report has none.
    const std::shared_ptr<PulseCrashReportProcessorInfo>& processorInfo() const { return processorInfo_; }
    uint64_t processorCount() const { return processorCount_; }
    uint64_t logicalProcessorCount() const { return logicalProcessorCount_; }

private:
    std::optional<std::string> modelName_;
    std::shared_ptr<PulseCrashReportProcessorInfo> processorInfo_;
    uint64_t processorCount_ = 0;
    uint64_t logicalProcessorCount_ = 0;
};
