/*
 * Writes the report's primitive values onto the end of a byte buffer, most significant byte first,
 * and reads 16- and 32-bit values back out after a bounds check. Counted fields (strings, tiny,
 * short and large data) write their length first through appendByte, appendUshort or a 32-bit
 * count, then the bytes. Dates and intervals both go through wholeMilliseconds, so they round the
 * same way. Nothing here keeps state.
 */
#include "analytics/PulseProtocolData.h"

#include <bit>
#include <cmath>
#include <limits>

#include "platform/foundation/NSException.h"
#include "platform/foundation/NSString.h"

namespace {

constexpr size_t kMaxStringUnits = 255;

// Emits the most significant byte first, shifting down eight bits at a time: a uint16_t 0x1234
// gives shifts 8 then 0 and the bytes 0x12, 0x34.
template <class T>
void appendBigEndian(T value, Value::Data& data)
{
    for (int shift = int(sizeof(T)) * 8 - 8; shift >= 0; shift -= 8) data.push_back(uint8_t(uint64_t(value) >> shift));
}

void appendBytes(std::span<const uint8_t> bytes, Value::Data& data) { data.insert(data.end(), bytes.begin(), bytes.end()); }

// Raises instead of returning, so a reader never touches bytes past the span. The message names
// the reader, the data length and the index asked for.
[[noreturn]] void malformed(const char* reader, size_t length, int32_t index)
{
    throw NSException("Malformed data", NSString::format("%s: data len=%lu, ix=%d", reader, uint64_t(length), index));
}

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

// Milliseconds truncated toward zero, saturating at the 64-bit limits (not-a-number reads as 0). The
// seconds are first rounded to whole microseconds: a difference of two dates so far from the reference
// date carries noise below that (10.001 s can come out as 10.000999927 s), which must not cost a
// millisecond.
int64_t wholeMilliseconds(double seconds)
{
    // Example: 10.0009999 s gives 10000999.9 µs, which rounds to 10001000 and divides to 10001 ms.
    // -0.0015 s gives -1.5 ms, which truncates to -1.
    const double milliseconds = std::trunc(std::round(seconds * 1e6) / 1000.0);
    if (std::isnan(milliseconds)) return 0;
    // The limits sit just inside ±2^63 (about 9.223e18), so the conversion on the last line is
    // always defined.
    if (milliseconds >= 9.2e18) return std::numeric_limits<int64_t>::max();
    if (milliseconds <= -9.2e18) return std::numeric_limits<int64_t>::min();
    return int64_t(milliseconds);
}

}  // namespace

void PulseProtocolData::appendByte(int64_t value, Value::Data& data) { data.push_back(uint8_t(value)); }

void PulseProtocolData::appendBoolean(bool value, Value::Data& data) { data.push_back(value ? 1 : 0); }

// The int64_t is cut to its low 16 bits, so 70000 is written as 4464.
void PulseProtocolData::appendUshort(int64_t value, Value::Data& data) { appendBigEndian(uint16_t(value), data); }

void PulseProtocolData::appendInt(int32_t value, Value::Data& data) { appendBigEndian(uint32_t(value), data); }

void PulseProtocolData::appendLong(int64_t value, Value::Data& data) { appendBigEndian(uint64_t(value), data); }

void PulseProtocolData::appendFloat(float value, Value::Data& data) { appendBigEndian(std::bit_cast<uint32_t>(value), data); }

void PulseProtocolData::appendDouble(double value, Value::Data& data) { appendBigEndian(std::bit_cast<uint64_t>(value), data); }

void PulseProtocolData::appendTimestamp(NSDate date, Value::Data& data) { appendLong(millisecondsSince1970(date), data); }

void PulseProtocolData::appendString(const std::optional<std::string>& text, Value::Data& data)
{
    if (!text) {
        appendUshort(0, data);
        return;
    }
    // The text is limited before it is counted, so the u16 byte count matches the bytes written.
    // 255 UTF-16 units take at most 765 UTF-8 bytes, so the count cannot wrap.
    const std::string limited = limitStringLength(*text);
    appendUshort(int64_t(limited.size()), data);
    data.insert(data.end(), limited.begin(), limited.end());
}

void PulseProtocolData::appendTinyData(std::span<const uint8_t> bytes, Value::Data& data)
{
    appendByte(int64_t(bytes.size()), data);
    appendBytes(bytes, data);
}

void PulseProtocolData::appendShortData(std::span<const uint8_t> bytes, Value::Data& data)
{
    appendUshort(int64_t(bytes.size()), data);
    appendBytes(bytes, data);
}

void PulseProtocolData::appendLargeData(std::span<const uint8_t> bytes, Value::Data& data)
{
    const uint64_t count = std::min<uint64_t>(bytes.size(), std::numeric_limits<uint32_t>::max());
    appendBigEndian(uint32_t(count), data);
    appendBytes(bytes, data);
}

std::string PulseProtocolData::limitStringLength(std::string_view text)
{
    // Every UTF-16 unit takes at least one UTF-8 byte, so a text under 255 bytes cannot be over
    // the limit and the conversion is skipped.
    if (text.size() < kMaxStringUnits) return std::string(text);   // fewer bytes than units: short enough
    std::u16string units = NSString::toUTF16(text);
    if (units.size() <= kMaxStringUnits) return std::string(text);
    size_t cut = kMaxStringUnits;
    // Index 254 is the last unit kept. If it opens a surrogate pair its partner would be lost, so
    // the cut moves back to 254 units.
    if (isHighSurrogate(units[cut - 1])) --cut;
    units.resize(cut);
    return NSString::fromUTF16(units);
}

int64_t PulseProtocolData::timeIntervalFrom(const std::optional<NSDate>& from, const std::optional<NSDate>& to)
{
    if (!from || !to) return 0;
    return wholeMilliseconds(to->timeIntervalSinceDate(*from));
}

int64_t PulseProtocolData::millisecondsSince1970(NSDate date)
{
    return wholeMilliseconds(date.timeIntervalSince1970());
}

int16_t PulseProtocolData::getInt16FromData(std::span<const uint8_t> data, int32_t index)
{
    // The check is on index + 2 so that both bytes lie inside the data. With 3 bytes, index 1
    // reads bytes 1 and 2, while index 2 raises.
    if (index < 0 || size_t(index) + 2 > data.size()) malformed("+[PulseProtocolData getInt16FromData:atIndex:]", data.size(), index);
    // Bytes 0xFF 0xFE give 0xFFFE, which reads as -2 once cast to int16_t.
    return int16_t(uint16_t(data[size_t(index)]) << 8 | data[size_t(index) + 1]);
}

int32_t PulseProtocolData::getInt32FromData(std::span<const uint8_t> data, int32_t index)
{
    if (index < 0 || size_t(index) + 4 > data.size()) malformed("+[PulseProtocolData getInt32FromData:atIndex:]", data.size(), index);
    const size_t i = size_t(index);
    return int32_t(uint32_t(data[i]) << 24 | uint32_t(data[i + 1]) << 16 | uint32_t(data[i + 2]) << 8 | data[i + 3]);
}
