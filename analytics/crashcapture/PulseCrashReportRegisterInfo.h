#pragma once
// PulseCrashReportRegisterInfo: one register of the crashed thread. Immutable, made by the report reader (PulseCrashReport).

#include <cstdint>
#include <string>

class PulseCrashReportRegisterInfo {
public:
    PulseCrashReportRegisterInfo(std::string registerName, uint64_t registerValue);

    const std::string& registerName() const { return registerName_; }
    uint64_t registerValue() const { return registerValue_; }

private:
    std::string registerName_;
    uint64_t registerValue_ = 0;
};
