/*
 * Holds the machine's model name, processor and counts; an empty model and a null processor are
 * stored as given, for the accessors to return.
 */
#include "analytics/crashcapture/PulseCrashReportMachineInfo.h"

#include <utility>

PulseCrashReportMachineInfo::PulseCrashReportMachineInfo(std::optional<std::string> modelName, std::shared_ptr<PulseCrashReportProcessorInfo> processorInfo, uint64_t processorCount, uint64_t logicalProcessorCount)
    : modelName_(std::move(modelName))
    , processorInfo_(std::move(processorInfo))
    , processorCount_(processorCount)
    , logicalProcessorCount_(logicalProcessorCount)
{
}
