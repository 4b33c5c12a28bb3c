/*
 * Stores one loaded image's processor, base address, size, path and UUID. The processor pointer
 * may be null, and imageUUID is kept alongside hasImageUUID exactly as given.
 */
#include "analytics/crashcapture/PulseCrashReportBinaryImageInfo.h"

#include <utility>

PulseCrashReportBinaryImageInfo::PulseCrashReportBinaryImageInfo(std::shared_ptr<PulseCrashReportProcessorInfo> processorInfo, uint64_t imageBaseAddress, uint64_t imageSize, std::string imageName, bool hasImageUUID, std::string imageUUID)
    : processorInfo_(std::move(processorInfo))
    , baseAddress_(imageBaseAddress)
    , imageSize_(imageSize)
    , imageName_(std::move(imageName))
    , hasImageUUID_(hasImageUUID)
    , imageUUID_(std::move(imageUUID))
{
}
