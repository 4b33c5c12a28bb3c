#pragma once
// PulseCrashReportTextFormatter: a decoded crash report as a crash log in the platform's familiar text
// layout: header, exception, the threads with their frames, the crashed thread's registers, the binary
// images. Values the report lacks print as "???". Stateless; safe on any thread.

#include <cstdint>
#include <optional>
#include <string>

#include "analytics/crashcapture/PulseCrashReportFormatter.h"

enum PulseCrashReportTextFormat : int32_t {
    // The one layout there is; the value is stored and passed on.
    PulseCrashReportTextFormatiOS = 0,
};

// String encodings the formatter writes: UTF-8 (4) as it is; ASCII (1) with every other character as
// "?". Any other value writes UTF-8.
inline constexpr uint64_t PulseCrashASCIIStringEncoding = 1;
inline constexpr uint64_t PulseCrashUTF8StringEncoding = 4;

class PulseCrashReportTextFormatter : public PulseCrashReportFormatter {
public:
    PulseCrashReportTextFormatter(PulseCrashReportTextFormat textFormat, uint64_t stringEncoding);

    // The crash log text of a report.
    static std::string stringValueForCrashReport(const PulseCrashReport& report, PulseCrashReportTextFormat textFormat);

    // The crash log text in the formatter's encoding. Never fails.
    std::optional<Value::Data> formatReport(const PulseCrashReport& report, NSError* error) const override;

    PulseCrashReportTextFormat textFormat() const { return textFormat_; }
    uint64_t stringEncoding() const { return stringEncoding_; }

private:
    PulseCrashReportTextFormat textFormat_ = PulseCrashReportTextFormatiOS;
    uint64_t stringEncoding_ = PulseCrashUTF8StringEncoding;
};
