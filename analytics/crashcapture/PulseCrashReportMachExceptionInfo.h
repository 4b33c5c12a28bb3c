#pragma once
// PulseCrashReportMachExceptionInfo: the Mach exception behind a signal: its type and codes. Immutable, made by the report reader (PulseCrashReport).

#include <cstdint>
#include <vector>

class PulseCrashReportMachExceptionInfo {
public:
    PulseCrashReportMachExceptionInfo(uint64_t type, std::vector<uint64_t> codes);

    uint64_t type() const { return type_; }
    const std::vector<uint64_t>& codes() const { return codes_; }

private:
    uint64_t type_ = 0;
    std::vector<uint64_t> codes_;
};
