#pragma once
// PulseCrashReportSignalInfo: the signal that ended the process: its name, code name and fault address. Immutable, made by the report reader (PulseCrashReport).

#include <cstdint>
#include <string>

class PulseCrashReportSignalInfo {
public:
    PulseCrashReportSignalInfo(std::string name, std::string code, uint64_t address);

    const std::string& name() const { return name_; }
    const std::string& code() const { return code_; }
    uint64_t address() const { return address_; }

private:
    std::string name_;
    std::string code_;
    uint64_t address_ = 0;
};
