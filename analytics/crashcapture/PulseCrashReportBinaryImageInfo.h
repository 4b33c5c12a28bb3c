#pragma once
// PulseCrashReportBinaryImageInfo: one image loaded in the process: where it lay, its path, UUID and processor. Immutable, made by the report reader (PulseCrashReport).

#include <cstdint>
#include <memory>
#include <string>

#include "analytics/crashcapture/PulseCrashReportProcessorInfo.h"

class PulseCrashReportBinaryImageInfo {
public:
    PulseCrashReportBinaryImageInfo(std::shared_ptr<PulseCrashReportProcessorInfo> processorInfo, uint64_t imageBaseAddress, uint64_t imageSize, std::string imageName, bool hasImageUUID, std::string imageUUID);

    // Null when the report has none.
    const std::shared_ptr<PulseCrashReportProcessorInfo>& processorInfo() const { return processorInfo_; }
    uint64_t imageBaseAddress() const { return baseAddress_; }
    uint64_t imageSize() const { return imageSize_; }
    // The image's path.
    const std::string& imageName() const { return imageName_; }
    bool hasImageUUID() const { return hasImageUUID_; }
    // Lower-case hexadecimal, two characters a byte; empty without UUID.
    const std::string& imageUUID() const { return imageUUID_; }

private:
    std::shared_ptr<PulseCrashReportProcessorInfo> processorInfo_;
    uint64_t baseAddress_ = 0;
    uint64_t imageSize_ = 0;
    std::string imageName_;
    bool hasImageUUID_ = false;
    std::string imageUUID_;
};
