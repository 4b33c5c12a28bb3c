/*
 * Parses a big-endian binary session report. read first checks the four-byte CRC-32 trailer
 * against the body before it. A Cursor then walks the body in a fixed order through envelope, the
 * records (each with its properties and errors) and the cookies, and the body must be used up
 * exactly. Lists are a u16 count followed by entries, and strings are a u16 length followed by
 * bytes. Any short read or wrong fixed field throws runtime_error, which read turns into nullopt
 * with the message in *problem.
 */
#include "tests/support/PulseReportReader.h"

#include <zlib.h>

#include <bit>
#include <stdexcept>

namespace {

// Reads big-endian fields in order; any read past the end throws.
class Cursor {
public:
    explicit Cursor(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    uint64_t unsignedOf(size_t size)
    {
        need(size);
        uint64_t value = 0;
        // Most significant byte first: for size 2, the bytes 01 02 give 0x0102 = 258.
        for (size_t i = 0; i < size; ++i) value = value << 8 | bytes_[at_ + i];
        at_ += size;
        return value;
    }
    uint8_t u8() { return uint8_t(unsignedOf(1)); }
    uint16_t u16() { return uint16_t(unsignedOf(2)); }
    // The low 32 bits are reinterpreted as signed: FF FF FF FE gives -2.
    int32_t i32() { return int32_t(uint32_t(unsignedOf(4))); }
    int64_t i64() { return int64_t(unsignedOf(8)); }
    // The four or eight bytes are taken as the bit pattern of an IEEE float or double.
    float f32() { return std::bit_cast<float>(uint32_t(unsignedOf(4))); }
    double f64() { return std::bit_cast<double>(unsignedOf(8)); }
    std::string bytes(size_t count)
    {
        need(count);
        std::string text(reinterpret_cast<const char*>(bytes_.data() + at_), count);
        at_ += count;
        return text;
    }
    std::string str() { return bytes(u16()); }
    size_t at() const { return at_; }
    size_t left() const { return bytes_.size() - at_; }

private:
    void need(size_t size) const
    {
        // The message names the offset where the short read began, and the cursor does not move.
        if (at_ + size > bytes_.size()) throw std::runtime_error("report ends at byte " + std::to_string(at_));
    }

    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

std::vector<PulseReport::Property> properties(Cursor& in)
{
    // The vector is sized from the u16 count (up to 65535), then each entry is read as key, value
    // and a state byte.
    std::vector<PulseReport::Property> list(in.u16());
    for (auto& property : list) {
        property.key = in.str();
        property.value = in.str();
        property.state = in.u8();
    }
    return list;
}

PulseReport::Error error(Cursor& in)
{
    PulseReport::Error e;
    e.id = in.u16();
    e.time = in.i64();
    e.errorString = in.str();
    e.message = in.str();
    e.exceptionString = in.str();
    e.type = in.u8();
    // A flag byte of 1 means a 32-bit length and the data follow; any other value leaves
    // reportData empty. A negative length becomes a huge unsigned count, which need rejects.
    if (in.u8() == 1) e.reportData = in.bytes(uint32_t(in.i32()));
    return e;
}

PulseReport::Record record(Cursor& in)
{
    PulseReport::Record r;
    r.version = in.u16();
    r.appVersion = in.str();
    r.start = in.i64();
    r.length = in.i64();
    r.paused = in.i64();
    r.params = properties(in);
    r.locale = in.str();
    r.timeZone = in.str();
    r.networkStatus = in.u8();
    r.userID = in.str();
    // A fixed byte that must be 1; the wording "field 12" counts the record's fields from 1.
    if (in.u8() != 1) throw std::runtime_error("record field 12 is not 1");
    r.latitude = in.f64();
    r.longitude = in.f64();
    r.accuracy = in.f32();
    r.pageViews = in.i32();
    r.jailbroken = in.u8();
    if (in.u8() != 0) throw std::runtime_error("record field 18 is not 0");
    r.gender = in.u8();
    // birthDate is present only when its flag byte is 1.
    if (in.u8() == 1) r.birthDate = in.i64();
    r.eventCounts.resize(in.u16());
    for (auto& [name, count] : r.eventCounts) {
        name = in.str();
        count = in.i32();
    }
    r.events.resize(in.u16());
    for (auto& event : r.events) {
        event.logId = in.u16();
        event.name = in.str();
        event.parameters.resize(in.u16());
        for (auto& [key, value] : event.parameters) {
            key = in.str();
            value = in.str();
        }
        event.startOffset = in.i64();
        event.duration = in.i64();
    }
    // Any byte other than 1 reads as false.
    r.eventLogComplete = in.u8() == 1;
    r.totalErrors = in.i32();
    r.errors.resize(in.u16());
    for (auto& e : r.errors) e = error(in);
    // Because of short-circuiting, the second u16 is read only when the first is 0; either being
    // nonzero throws.
    if (in.u16() != 0 || in.u16() != 0) throw std::runtime_error("a record does not close with two zeros");
    return r;
}

void envelope(Cursor& in, PulseReport& report)
{
    // The head must be 29, 4, 1, an eight-byte 0 and 0; reading stops at the first value that
    // differs.
    if (in.u16() != 29 || in.u16() != 4 || in.u16() != 1 || in.i64() != 0 || in.u16() != 0)
        throw std::runtime_error("the report's fixed head is wrong");
    report.deviceClass = in.u16();
    report.agentVersion = in.u16();
    report.builtAt = in.i64();
    report.apiKey = in.str();
    report.appVersion = in.str();
    report.identifiers.resize(in.u16());
    for (auto& [kind, value] : report.identifiers) {
        kind = in.u16();
        // Both branches read a u16 length followed by that many bytes; kind 4 just keeps them as
        // raw bytes.
        value = kind == 4 ? in.bytes(in.u16()) : in.str();
    }
    if (in.u8() != 0) throw std::runtime_error("envelope field 13 is not 0");
    report.sentBefore = in.u8() == 1;
    report.adTracking = in.u8() == 1;
    report.initialTimestamp = in.i64();
    report.sessionStart = in.i64();
    report.deviceProperties = properties(in);
    // A u16 and then a byte, both of which must be 0.
    if (in.u16() != 0 || in.u8() != 0) throw std::runtime_error("envelope fields 20 and 21 are not 0");
    report.launchOptions.resize(in.u16());
    for (auto& [key, values] : report.launchOptions) {
        key = in.str();
        values.resize(in.u16());
        for (auto& value : values) value = in.str();
    }
    report.origins.resize(in.u16());
    for (auto& origin : report.origins) {
        origin.name = in.str();
        origin.parameters.resize(in.u16());
        for (auto& [key, value] : origin.parameters) {
            key = in.str();
            value = in.str();
        }
    }
}

}  // namespace

// Linear search that returns the first record with this start, or nullptr. The pointer lasts only
// while records is unchanged.
const PulseReport::Record* PulseReport::recordStartingAt(int64_t start) const
{
    for (const Record& r : records) {
        if (r.start == start) return &r;
    }
    return nullptr;
}

namespace PulseReportReader {

std::optional<PulseReport> read(std::span<const uint8_t> bytes, std::string* problem)
{
    try {
        // Fewer than four bytes cannot even hold the trailer.
        if (bytes.size() < 4) throw std::runtime_error("shorter than its checksum");
        const size_t body = bytes.size() - 4;
        Cursor trailer(bytes.subspan(body));
        const uint32_t stored = uint32_t(trailer.i32());
        // zlib's crc32 seeded with 0 over every byte before the trailer; the trailer holds it
        // big-endian.
        const uint32_t computed = uint32_t(crc32(0L, bytes.data(), uInt(body)));
        if (stored != computed) throw std::runtime_error("the CRC-32 trailer does not match");
        Cursor in(bytes.subspan(0, body));
        PulseReport report;
        envelope(in, report);
        report.records.resize(in.u16());
        for (auto& r : report.records) r = record(in);
        report.cookies.resize(in.u16());
        for (auto& [key, value] : report.cookies) {
            key = in.bytes(in.u16());
            value = in.bytes(in.u16());
        }
        // Bytes the layout does not account for are rejected; one extra byte gives "1 bytes left
        // before the checksum".
        if (in.left() != 0) throw std::runtime_error(std::to_string(in.left()) + " bytes left before the checksum");
        return report;
    } catch (const std::exception& e) {
        // problem may be null, in which case the message is dropped.
        if (problem) *problem = e.what();
        return std::nullopt;
    }
}

std::optional<PulseReport> read(const std::string& bytes, std::string* problem)
{
    // The string's bytes are viewed as unsigned without copying; the parsed report holds its own
    // strings.
    return read(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), problem);
}

}  // namespace PulseReportReader
