#pragma once
// PulseCrashReportFormatter: what turns a decoded crash report into bytes of some text or file form.

#include <optional>

#include "analytics/crashcapture/PulseCrashReport.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/Value.h"

class PulseCrashReportFormatter {
public:
    virtual ~PulseCrashReportFormatter() = default;

    // The report in this formatter's form; empty with *error when it cannot be formed.
    virtual std::optional<Value::Data> formatReport(const PulseCrashReport& report, NSError* error) const = 0;
};
