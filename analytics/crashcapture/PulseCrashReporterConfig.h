#pragma once
// PulseCrashReporterConfig: how a crash reporter captures (which handlers it installs) and how it names
// the code of a report (which symbol sources it reads). Immutable once made; a plain value.

#include <cstdint>

// 0: handlers for the six fatal signals; 1: an exception server for the task plus a SIGABRT handler.
enum PulseCrashReporterSignalHandlerType : uint64_t {
    PulseCrashReporterSignalHandlerTypeBSD = 0,
    PulseCrashReporterSignalHandlerTypeMach = 1,
};

// A bit mask: bit 1 reads the symbol table, bit 2 the class metadata; 3 both, 0 none.
enum PulseCrashReporterSymbolicationStrategy : uint64_t {
    PulseCrashReporterSymbolicationStrategyNone = 0,
    PulseCrashReporterSymbolicationStrategySymbolTable = 1 << 0,
    PulseCrashReporterSymbolicationStrategyObjC = 1 << 1,
    PulseCrashReporterSymbolicationStrategyAll =
        PulseCrashReporterSymbolicationStrategySymbolTable | PulseCrashReporterSymbolicationStrategyObjC,
};

class PulseCrashReporterConfig {
public:
    // Type 0 and strategy 0.
    PulseCrashReporterConfig() = default;
    PulseCrashReporterConfig(uint64_t signalHandlerType, uint64_t symbolicationStrategy)
        : signalHandlerType_(signalHandlerType), symbolicationStrategy_(symbolicationStrategy) {}

    static PulseCrashReporterConfig defaultConfiguration() { return {}; }

    uint64_t signalHandlerType() const { return signalHandlerType_; }
    uint64_t symbolicationStrategy() const { return symbolicationStrategy_; }

private:
    uint64_t signalHandlerType_ = PulseCrashReporterSignalHandlerTypeBSD;
    uint64_t symbolicationStrategy_ = PulseCrashReporterSymbolicationStrategyNone;
};
