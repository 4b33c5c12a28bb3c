#pragma once
// PulseReportWriter: lays out the agent's binary session report. The envelope carries the device,
// application and install facts, the session records, the stored cookies and a CRC-32 of everything
// before it; a record carries one session with its events and errors. Maps are written in their keys'
// sorted order, so the same session on the same clock gives the same bytes.
//
// Runs on the agent's queue (the change tracking of device properties writes the persistent globals).

#include <optional>
#include <vector>

#include "analytics/PulseSession.h"
#include "platform/foundation/Value.h"

class PulseReportWriter {
public:
    PulseReportWriter() = delete;

    // The report of the items, built on `session`; empty when the device has no identifier at all.
    static std::optional<Value::Data> envelope(PulseSession& session, const std::vector<PulseReportItem>& items);
    // The session's record (first storing its locale and time zone among its parameters).
    static std::optional<Value::Data> record(PulseSession& session);
    // The architecture this program was built for ("x86_64", "arm64"...).
    static const char* buildArchitecture();
};
