#pragma once
// PulseCrashReportSymbolInfo: the symbol a frame's address lies in. Immutable, made by the report reader (PulseCrashReport).

#include <cstdint>
#include <string>

class PulseCrashReportSymbolInfo {
public:
    PulseCrashReportSymbolInfo(std::string symbolName, uint64_t startAddress, uint64_t endAddress);

    const std::string& symbolName() const { return symbolName_; }
    uint64_t startAddress() const { return startAddress_; }
    // 0 when the report has none.
    uint64_t endAddress() const { return endAddress_; }

private:
    std::string symbolName_;
    uint64_t startAddress_ = 0;
    uint64_t endAddress_ = 0;
};
