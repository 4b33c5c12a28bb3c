/*
 * Builds an event log entry, serialises it as one tab-separated line, and compares and hashes it
 * over all four fields, so equal events always hash alike.
 */
#include "crashreporting/BBXEventLog/BBXEventLogEvent.h"

#include <functional>
#include <string_view>

#include "platform/foundation/NSString.h"

BBXEventLogEvent::BBXEventLogEvent(uint64_t priority, uint64_t timestamp, std::string key, std::optional<Value::Data> payload)
    : priority_(priority), timestamp_(timestamp), key_(std::move(key)), payload_(std::move(payload))
{
}

Value::Data BBXEventLogEvent::eventData() const
{
    std::string line = NSString::format("%lld\t%@", static_cast<long long>(timestamp_), key_);
    if (payload_) {
        // For example, timestamp 1234, key "crash" and the 3-byte payload "abc" give
        // "1234\tcrash\t3\tabc\n"; without a payload the line is "1234\tcrash\n".
        line += NSString::format("\t%lu\t", static_cast<unsigned long>(payload_->size()));
        line.append(payload_->begin(), payload_->end());
    }
    line += '\n';
    return Value::Data(line.begin(), line.end());
}

bool BBXEventLogEvent::isEqual(const BBXEventLogEvent& other) const
{
    // Comparing the optionals treats two absent payloads as equal, and an absent payload as
    // unequal to any present one, even an empty one.
    return priority_ == other.priority_ && timestamp_ == other.timestamp_ && key_ == other.key_ && payload_ == other.payload_;
}

uint64_t BBXEventLogEvent::hash() const
{
    const uint64_t keyHash = std::hash<std::string>{}(key_);
    const uint64_t payloadHash =
        payload_ ? std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(payload_->data()), payload_->size()))
                 : 0;
    // Unsigned arithmetic, so the sum wraps modulo 2^64 instead of overflowing.
    return priority_ + 2 * timestamp_ + 4 * keyHash + 8 * payloadHash;
}
