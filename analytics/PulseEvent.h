#pragma once
// PulseEvent: one logged event of a session: its name, when it started (and, for a timed event, ended),
// and up to 10 parameters whose values are texts or numbers. Each event takes a log id from
// PulseAutoIncrement (kind 2) when made. Archived under its own keys.
//
// Made and changed on the agent's queue; updateParameters also locks the event.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/NSCoding.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/Value.h"

class PulseEvent : public NSCoding {
public:
    using Parameters = std::map<std::string, Value>;

    // started = now; parameters merged as updateParameters does; a fresh log id.
    explicit PulseEvent(std::string name, bool timed = false, const Parameters& parameters = {});
    // initWithCoder: takes no new id.
    explicit PulseEvent(NSCoder& coder);

    const std::string& name() const { return name_; }
    NSDate started() const { return started_; }
    std::optional<NSDate> ended() const { return ended_; }
    void setEnded(std::optional<NSDate> ended) { ended_ = ended; }
    bool timed() const { return timed_; }
    bool automaticallyEnded() const { return automaticallyEnded_; }
    void setAutomaticallyEnded(bool automatic) { automaticallyEnded_ = automatic; }
    Parameters parameters() const;
    std::optional<int64_t> eventLogId() const { return eventLogId_; }

    // Merges the entries whose values are texts or numbers (others are dropped silently) over the
    // current ones; a result of more than 10 entries drops the whole update.
    void updateParameters(const Parameters& parameters);
    // A fresh log id.
    void updateID();
    // Timed and not ended.
    bool isUnterminated() const { return timed_ && !ended_; }
    // Milliseconds from the session start to the start; 0 without one.
    int64_t startOffsetFromSessionStart(const std::optional<NSDate>& sessionStart) const;
    // Milliseconds from start to end for a timed, ended event; else 0.
    int64_t duration() const;
    // The event's report record, its offset counted from the session start.
    Value::Data dataRelativeToSessionStart(const std::optional<NSDate>& sessionStart) const;

    std::string classForCoder() const override { return "PulseEvent"; }
    void encodeWithCoder(NSCoder& coder) const override;

private:
    std::string name_;
    NSDate started_;
    std::optional<NSDate> ended_;
    bool timed_ = false;
    bool automaticallyEnded_ = false;
    mutable std::mutex parametersMutex_;
    Parameters parameters_;
    std::optional<int64_t> eventLogId_;
};
