#include "analytics/PulseEvent.h"

#include "analytics/PulseAutoIncrement.h"
#include "analytics/PulseLimits.h"
#include "analytics/PulseProtocolData.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSNumber.h"

namespace {

const NSCodingRegistrar<PulseEvent> registrar("PulseEvent");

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
    const Value started = coder.decodePropertyListForKey("started");
    if (started.asDate()) started_ = *started.asDate();
    const Value ended = coder.decodePropertyListForKey("ended");
    if (ended.asDate()) ended_ = *ended.asDate();
    timed_ = coder.decodeBoolForKey("timed");
    const Value parameters = coder.decodePropertyListForKey("parameters");
    if (parameters.asDictionary()) {
        for (const auto& [key, value] : *parameters.asDictionary()) {
            if (isTextOrNumber(value)) parameters_[key] = value;
        }
    }
    automaticallyEnded_ = coder.decodeBoolForKey("automaticallyEnded");
    if (auto id = coder.decodeObjectOfClass<NSNumber>("eventLogId")) eventLogId_ = id->longLongValue();
}

void PulseEvent::encodeWithCoder(NSCoder& coder) const
{
    coder.encodeString(name_, "name");
    coder.encodePropertyList(Value(started_), "started");
    if (ended_) coder.encodePropertyList(Value(*ended_), "ended");
    coder.encodeBool(timed_, "timed");
    Value::Dictionary parameters;
    for (const auto& [key, value] : this->parameters()) parameters[key] = value;
    coder.encodePropertyList(Value(std::move(parameters)), "parameters");
    coder.encodeBool(automaticallyEnded_, "automaticallyEnded");
    if (eventLogId_) coder.encodeObject(NSNumber::numberWithLongLong(*eventLogId_), "eventLogId");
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
    if (!timed_ || !ended_) return 0;
    return PulseProtocolData::timeIntervalFrom(started_, ended_);
}

Value::Data PulseEvent::dataRelativeToSessionStart(const std::optional<NSDate>& sessionStart) const
{
    Value::Data data;
    PulseProtocolData::appendUshort(eventLogId_.value_or(0), data);
    PulseProtocolData::appendString(name_, data);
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
