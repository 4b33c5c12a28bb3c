/*
 * Serializes a session report as a flat byte buffer through the PulseProtocolData primitives.
 * envelope writes a fixed header and the identifiers, then the device properties, the global
 * settings, the items' records and the cookies, and last a checksum of all the bytes before it.
 * record writes one session's fields, then its events and its errors. Each helper appends one
 * section in place, so the order of the calls is the order of the bytes. Tracked properties are
 * checked for change through the session as they are written.
 */
#include "analytics/PulseReportWriter.h"

#include <algorithm>

#include "analytics/PulseGlobalVariableStorage.h"
#include "analytics/PulseNetworkUtil.h"
#include "analytics/PulseProtocolData.h"
#include "analytics/PulseUtil.h"
#include "platform/system/UIDevice.h"

namespace {

using P = PulseProtocolData;

constexpr int kAgentVersion = 140;

// Fields 11 and 12: false (nothing written) when the device has no identifier.
bool appendIdentifiers(Value::Data& data)
{
    const std::optional<std::string> pulseId = PulseUtil::getPulseId();
    const std::optional<std::string> vendor = PulseUtil::getIdentifierForVendor();
    const std::optional<Digest::SHA1Bytes> mac = PulseUtil::getMACUID();
    // The count of present identifiers goes first, then each identifier as a u16 tag and its
    // value, in the fixed order 7, 6, 4. A device with only a vendor identifier writes count 1,
    // tag 6 and the string.
    const int count = int(pulseId.has_value()) + int(vendor.has_value()) + int(mac.has_value());
    if (count == 0) return false;
    P::appendUshort(count, data);
    if (pulseId) {
        P::appendUshort(7, data);
        P::appendString(*pulseId, data);
    }
    if (vendor) {
        P::appendUshort(6, data);
        P::appendString(*vendor, data);
    }
    if (mac) {
        P::appendUshort(4, data);
        P::appendShortData(*mac, data);
    }
    return true;
}

void appendDeviceProperties(PulseSession& session, Value::Data& data)
{
    const CGRect screen = PulseUtil::deviceScreenBounds();
    // A std::map, so the five properties go out sorted by key: device.arch, device.model.1,
    // device.os.version, scr.height, scr.width. The screen sizes are truncated by the cast, so a
    // width of 390.5 gives "390".
    const std::map<std::string, std::string> properties = {
        {"device.model.1", PulseUtil::devicePlatform()},
        {"device.os.version", UIDevice::currentDevice()->systemVersion()},
        {"device.arch", PulseReportWriter::buildArchitecture()},
        {"scr.width", std::to_string(int64_t(screen.size.width))},
        {"scr.height", std::to_string(int64_t(screen.size.height))},
    };
    P::appendUshort(int64_t(properties.size()), data);
    for (const auto& [key, value] : properties) {
        P::appendString(key, data);
        P::appendString(value, data);
        // After each pair comes one byte from the session's change tracking of that property.
        P::appendByte(session.updateIfTrackedAndChangedPropertyValue(value, key), data);
    }
}

void appendGlobalSettings(Value::Data& data)
{
    auto settings = PulseGlobalVariableStorage::sharedInstance();
    // Every report writes a zero count and a false flag before the launch options.
    P::appendUshort(0, data);
    P::appendBoolean(false, data);
    const Value::Dictionary launchOptions = settings->launchOptions();
    P::appendUshort(int64_t(launchOptions.size()), data);
    for (const auto& [key, values] : launchOptions) {
        P::appendString(key, data);
        P::appendUshort(int64_t(values.count()), data);
        if (const Value::Array* array = values.asArray()) {
            // Each entry of an array value is written as its description string.
            for (const Value& value : *array) P::appendString(value.description(), data);
        }
    }
    const std::vector<PulseOriginSet> origins = settings->originSets();
    P::appendUshort(int64_t(origins.size()), data);
    for (const PulseOriginSet& origin : origins) {
        P::appendString(origin.originName, data);
        P::appendUshort(int64_t(origin.parameters.size()), data);
        for (const auto& [key, value] : origin.parameters) {
            P::appendString(key, data);
            P::appendString(value, data);
        }
    }
}

void appendRecords(const std::vector<PulseReportItem>& items, Value::Data& data)
{
    // Records go to a separate buffer first because their count comes before them and is only
    // known after the loop. An item that yields no record is neither written nor counted.
    Value::Data records;
    int64_t count = 0;
    for (const PulseReportItem& item : items) {
        PulseUtil::guarded([&] {
            std::optional<Value::Data> record;
            if (const auto* session = std::get_if<std::shared_ptr<PulseSession>>(&item)) {
                if (*session) record = (*session)->data();
            } else {
                record = std::get<Value::Data>(item);
            }
            if (!record) return;
            records.insert(records.end(), record->begin(), record->end());
            ++count;
        });
    }
    P::appendUshort(count, data);
    data.insert(data.end(), records.begin(), records.end());
}

void appendCookies(Value::Data& data)
{
    const PulseCookieMap cookies = PulseGlobalVariableStorage::sharedInstance()->persistentCookiesMap();
    P::appendUshort(int64_t(cookies.size()), data);
    for (const auto& [key, value] : cookies) {
        // Cookie keys and values are raw bytes, each written with a u16 length.
        P::appendShortData(key, data);
        P::appendShortData(value, data);
    }
}

void appendEvents(PulseSession& session, Value::Data& data)
{
    P::appendUshort(int64_t(session.eventCounts().size()), data);
    for (const auto& [name, count] : session.eventCounts()) {
        P::appendString(name, data);
        P::appendInt(count, data);
    }
    P::appendUshort(int64_t(session.eventLog().size()), data);
    for (const auto& event : session.eventLog()) {
        // Event times are written relative to the session start, not as absolute timestamps.
        const Value::Data record = event->dataRelativeToSessionStart(session.startTime());
        data.insert(data.end(), record.begin(), record.end());
    }
    P::appendBoolean(session.eventLogComplete(), data);
}

void appendErrors(PulseSession& session, Value::Data& data)
{
    const auto& crashData = session.crashReportData();
    // A non-empty crash report counts as one more error in both the total and the listed count. An
    // absent or empty one adds nothing.
    const bool crash = crashData && !crashData->empty();
    P::appendInt(session.totalErrorCount() + (crash ? 1 : 0), data);
    P::appendUshort(int64_t(session.errors().size()) + (crash ? 1 : 0), data);
    uint16_t highestId = 0;
    for (const auto& error : session.errors()) {
        error->appendToData(data);
        // The highest error ID seen gives the crash entry its ID: errors 3 and 7 make the crash 8.
        highestId = std::max(highestId, uint16_t(error->errorID()));
    }
    if (!crash) return;
    P::appendUshort(int64_t(highestId) + 1, data);
    P::appendTimestamp(NSDate::date(), data);
    for (int i = 0; i < 3; ++i) P::appendString(std::string(), data);
    P::appendByte(3, data);
    P::appendByte(1, data);
    // The crash bytes go last with a 32-bit length, since a crash report can exceed the 65535 that
    // a u16 count allows.
    P::appendLargeData(*crashData, data);
}

}  // namespace

// Chosen at compile time from the compiler's target macros, so it names the build target.
const char* PulseReportWriter::buildArchitecture()
{
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__aarch64__)
    return "arm64";
#elif defined(__i386__)
    return "i386";
#elif defined(__arm__)
    return "armv7";
#else
    return "unknown";
#endif
}

std::optional<Value::Data> PulseReportWriter::envelope(PulseSession& session, const std::vector<PulseReportItem>& items)
{
    Value::Data data;
    P::appendUshort(29, data);
    P::appendUshort(4, data);
    P::appendUshort(1, data);
    P::appendLong(0, data);
    P::appendUshort(0, data);
    // 8 on an iPad, 2 otherwise.
    P::appendUshort(PulseUtil::isIPad() ? 8 : 2, data);
    P::appendUshort(kAgentVersion, data);
    P::appendTimestamp(NSDate::date(), data);
    P::appendString(session.apiKey(), data);
    P::appendString(session.appVersion(), data);
    // Returning here drops the bytes written so far, so the caller gets no report at all.
    if (!appendIdentifiers(data)) return std::nullopt;
    P::appendByte(0, data);
    P::appendBoolean(session.sentReportSuccessful(), data);
    P::appendBoolean(PulseUtil::isAdTrackingEnabled(), data);
    P::appendTimestamp(session.initialTimestamp(), data);
    P::appendTimestamp(session.startTime(), data);
    appendDeviceProperties(session, data);
    appendGlobalSettings(data);
    appendRecords(items, data);
    appendCookies(data);
    // The checksum covers every byte from the start up to this point, so it must stay the last
    // field: anything written after it would not be covered.
    P::appendInt(int32_t(PulseUtil::dataChecksum(data)), data);
    return data;
}

std::optional<Value::Data> PulseReportWriter::record(PulseSession& session)
{
    // These are stored before the parameters are written, so the locale and time zone appear
    // inside the parameter map as well as in their own fields further down.
    session.setSessionParam("device.locale", session.locale());
    session.setSessionParam("default.timezone", session.timeZone());
    Value::Data data;
    P::appendUshort(session.serializationVersion(), data);
    P::appendString(session.appVersion(), data);
    P::appendTimestamp(session.startTime(), data);
    P::appendLong(session.sessionLength(), data);
    P::appendLong(session.totalPauseIntervalMillis(), data);
    P::appendUshort(int64_t(session.sessionParams().size()), data);
    for (const auto& [key, value] : session.sessionParams()) {
        P::appendString(key, data);
        P::appendString(value, data);
        P::appendByte(session.updateIfTrackedAndChangedPropertyValue(value, key), data);
    }
    P::appendString(session.locale(), data);
    P::appendString(session.timeZone(), data);
    P::appendByte(PulseNetworkUtil::networkStatus(), data);
    P::appendString(session.userID(), data);
    P::appendBoolean(true, data);
    P::appendDouble(session.latitude(), data);
    P::appendDouble(session.longitude(), data);
    P::appendFloat(session.accuracy(), data);
    P::appendInt(session.pageViewCount(), data);
    P::appendByte(0, data);   // jailbroken: a desktop has no such state
    P::appendByte(0, data);
    P::appendByte(session.gender(), data);
    // A presence flag comes first, then the timestamp only when an age is set.
    P::appendBoolean(session.age().has_value(), data);
    if (session.age()) P::appendTimestamp(*session.age(), data);
    appendEvents(session, data);
    appendErrors(session, data);
    P::appendUshort(0, data);
    P::appendUshort(0, data);
    return data;
}
