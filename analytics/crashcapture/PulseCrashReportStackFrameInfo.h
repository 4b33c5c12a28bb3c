#pragma once
// PulseCrashReportStackFrameInfo: one stack frame: its instruction pointer and, when known, its symbol. Immutable, made by the report reader (PulseCrashReport).

#include <cstdint>
#include <memory>

#include "analytics/crashcapture/PulseCrashReportSymbolInfo.h"

class PulseCrashReportStackFrameInfo {
public:
    PulseCrashReportStackFrameInfo(uint64_t instructionPointer, std::shared_ptr<PulseCrashReportSymbolInfo> symbolInfo);

    uint64_t instructionPointer() const { return instructionPointer_; }
    // Null when the frame has no symbol.
    const std::shared_ptr<PulseCrashReportSymbolInfo>& symbolInfo() const { return symbolInfo_; }

private:
    uint64_t instructionPointer_ = 0;
    std::shared_ptr<PulseCrashReportSymbolInfo> symbolInfo_;
};
