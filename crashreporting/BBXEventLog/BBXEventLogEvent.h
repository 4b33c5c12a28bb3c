#pragma once
// BBXEventLogEvent: one event of the agent's analytics event log: its priority (0 high, 1 medium, 2 low),
// its analytics timestamp (milliseconds since 1970), its kind word and an optional payload. Immutable.
//
// Its line in a log file (eventData) is: the timestamp in decimal, TAB, the key, then only with a payload
// TAB, the payload's length in decimal, TAB and the payload bytes unchanged, and LF. Nothing is escaped:
// the key is a fixed word and the payload is delimited by its length, so it may hold any bytes.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

class BBXEventLogEvent {
public:
    BBXEventLogEvent(uint64_t priority, uint64_t timestamp, std::string key, std::optional<Value::Data> payload);
    virtual ~BBXEventLogEvent() = default;

    uint64_t priority() const { return priority_; }
    uint64_t timestamp() const { return timestamp_; }
    const std::string& key() const { return key_; }
    const std::optional<Value::Data>& payload() const { return payload_; }

    // The event's line, LF included.
    Value::Data eventData() const;

    // Equal priority, timestamp and key, and both payloads absent or equal.
    bool isEqual(const BBXEventLogEvent& other) const;
    friend bool operator==(const BBXEventLogEvent& a, const BBXEventLogEvent& b) { return a.isEqual(b); }
    // priority + 2 timestamp + 4 hash(key) + 8 hash(payload), wrapping.
    uint64_t hash() const;

private:
    uint64_t priority_;
    uint64_t timestamp_;
    std::string key_;
    std::optional<Value::Data> payload_;
};
