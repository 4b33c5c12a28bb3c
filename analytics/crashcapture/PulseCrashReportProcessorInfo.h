#pragma once
// PulseCrashReportProcessorInfo: a processor type: with the Mach encoding, the Mach-O CPU type and subtype numbers. Immutable, made by the report reader (PulseCrashReport).

#include <cstdint>

enum PulseCrashReportProcessorTypeEncoding : int32_t {
    PulseCrashReportProcessorTypeEncodingUnknown = 0,
    PulseCrashReportProcessorTypeEncodingMach = 1,
};

class PulseCrashReportProcessorInfo {
public:
    PulseCrashReportProcessorInfo(PulseCrashReportProcessorTypeEncoding typeEncoding, uint64_t type, uint64_t subtype);

    PulseCrashReportProcessorTypeEncoding typeEncoding() const { return typeEncoding_; }
    uint64_t type() const { return type_; }
    uint64_t subtype() const { return subtype_; }

private:
    PulseCrashReportProcessorTypeEncoding typeEncoding_;
    uint64_t type_ = 0;
    uint64_t subtype_ = 0;
};
