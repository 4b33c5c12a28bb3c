#pragma once
// BBXAnalyticsMetadataEvent: the "metadata" line that heads every log file of the event log and precedes
// a crash event; its payload is the metadata JSON (BBXAnalyticsMetadataController), absent when the
// metadata could not be made. Immutable; any thread.

#include <cstdint>
#include <optional>

#include "crashreporting/BBXEventLog/BBXEventLogEvent.h"

class BBXAnalyticsMetadataEvent : public BBXEventLogEvent {
public:
    BBXAnalyticsMetadataEvent(uint64_t priority, uint64_t timestamp, std::optional<Value::Data> metadataJSONData)
        : BBXEventLogEvent(priority, timestamp, "metadata", std::move(metadataJSONData))
    {
    }

    const std::optional<Value::Data>& metadataJSONData() const { return payload(); }
};
