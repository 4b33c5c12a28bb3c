/*
 * Holds one event's name, timing and parameters, archives it and writes its wire record. A mutex
 * guards the parameters: readers take a copy under it, and an update builds a merged copy that
 * replaces the stored one only when it stays within the limit. Decoding filters the parameters to
 * texts and numbers again, and leaves the end date and log id unset when their keys are absent.
 */
#include "analytics/PulseEvent.h"

#include "analytics/PulseAutoIncrement.h"
#include "analytics/PulseLimits.h"
#include "analytics/PulseProtocolData.h"
#include "platform/foundation/NSCoder.h"

namespace {

const NSCodingRegistrar<PulseEvent> registrarOfPulseEvent("PulseEvent");

bool isTextOrNumber(const Value& value) { return value.isString() || value.isNumber(); }

}  // namespace

PulseEvent::PulseEvent(std::string name, bool timed, const Parameters& parameters)
    : name_(std::move(name)), started_(NSDate::date()), timed_(timed)
{
    updateParameters(parameters);
    updateID();
}

PulseEvent::PulseEvent(NSCoder& coder)
{
    name_ = coder.decodeStringForKey("name").value_or("");
    started_ = NSDate{coder.decodeDoubleForKey("started")};
    // The end is read only when it was archived, so an event saved before it ended stays
    // unterminated.
    if (coder.containsValueForKey("ended")) ended_ = NSDate{coder.decodeDoubleForKey("ended")};
    timed_ = coder.decodeBoolForKey("timed");
    const Value parameters = coder.decodePropertyListForKey("parameters");
    if (parameters.asDictionary()) {
        for (const auto& [key, value] : *parameters.asDictionary()) {
            // Values of other kinds are dropped while decoding, matching what updateParameters
            // accepts.
            if (isTextOrNumber(value)) parameters_[key] = value;
        }
    }
    automaticallyEnded_ = coder.decodeBoolForKey("automaticallyEnded");
    if (coder.containsValueForKey("eventLogId")) eventLogId_ = coder.decodeInt64ForKey("eventLogId");
}

void PulseEvent::encodeWithCoder(NSCoder& coder) const
{
    // Dates are kept as seconds since the reference date: plain entries of the event, not objects.
    coder.encodeString(name_, "name");
    coder.encodeDouble(started_.timeIntervalSinceReferenceDate(), "started");
    if (ended_) coder.encodeDouble(ended_->timeIntervalSinceReferenceDate(), "ended");
    coder.encodeBool(timed_, "timed");
    {
        std::lock_guard lock(parametersMutex_);
        if (!parameters_.empty()) coder.encodePropertyList(Value(Value::Dictionary(parameters_.begin(), parameters_.end())), "parameters");
    }
    coder.encodeBool(automaticallyEnded_, "automaticallyEnded");
    if (eventLogId_) coder.encodeInt64(*eventLogId_, "eventLogId");
}

PulseEvent::Parameters PulseEvent::parameters() const
{
    std::lock_guard lock(parametersMutex_);
    return parameters_;
}

void PulseEvent::updateParameters(const Parameters& parameters)
{
    if (parameters.empty()) return;
    std::lock_guard lock(parametersMutex_);
    Parameters merged = parameters_;
    for (const auto& [key, value] : parameters) {
        if (isTextOrNumber(value)) merged[key] = value;
    }
    // The whole update is refused when the merged set grows too large: with a limit of 10, eight
    // stored entries plus three new keys make 11 and leave the old set unchanged, while
    // overwriting two of them and adding one key gives 9, which is kept.
    if (int64_t(merged.size()) > PulseLimits::parametersPerEvent()) return;
    parameters_ = std::move(merged);
}

void PulseEvent::updateID() { eventLogId_ = PulseAutoIncrement::instance()->nextCountFor(PulseAutoIncrement::kEventLogIds); }

int64_t PulseEvent::startOffsetFromSessionStart(const std::optional<NSDate>& sessionStart) const
{
    return PulseProtocolData::timeIntervalFrom(sessionStart, started_);
}

int64_t PulseEvent::duration() const
{
    // An untimed event, or one still running, reports 0 milliseconds.
    if (!timed_ || !ended_) return 0;
    return PulseProtocolData::timeIntervalFrom(started_, ended_);
}

Value::Data PulseEvent::dataRelativeToSessionStart(const std::optional<NSDate>& sessionStart) const
{
    Value::Data data;
    // An event without a log id is written with id 0.
    PulseProtocolData::appendUshort(eventLogId_.value_or(0), data);
    PulseProtocolData::appendString(name_, data);
    // Taking one copy keeps the written count consistent with the entries that follow it.
    const Parameters parameters = this->parameters();
    PulseProtocolData::appendUshort(int64_t(parameters.size()), data);
    for (const auto& [key, value] : parameters) {
        PulseProtocolData::appendString(key, data);
        PulseProtocolData::appendString(value.stringValue(), data);
    }
    PulseProtocolData::appendLong(startOffsetFromSessionStart(sessionStart), data);
    PulseProtocolData::appendLong(duration(), data);
    return data;
}
