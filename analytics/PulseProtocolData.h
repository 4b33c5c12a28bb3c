#pragma once
// PulseProtocolData: the primitives of the agent's binary session report, big-endian throughout, and
// the two readers the reply parser uses. Class operations only; pure functions of their input.
//
// Strings: limited to 255 UTF-16 units (limitStringLength), then a u16 count of UTF-8 bytes and the
// bytes; an absent string is u16 0. Times: i64 milliseconds since 1970, truncated toward zero.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/Value.h"

class PulseProtocolData {
public:
    PulseProtocolData() = delete;

    static void appendByte(int64_t value, Value::Data& data);
    static void appendBoolean(bool value, Value::Data& data);
    // The low 16 bits: a count or length is taken modulo 65536.
    static void appendUshort(int64_t value, Value::Data& data);
    static void appendInt(int32_t value, Value::Data& data);
    static void appendLong(int64_t value, Value::Data& data);
    static void appendFloat(float value, Value::Data& data);
    static void appendDouble(double value, Value::Data& data);
    static void appendTimestamp(NSDate date, Value::Data& data);
    static void appendString(const std::optional<std::string>& text, Value::Data& data);
    // u8 / u16 / u32 byte counts and the bytes (a u32 count above 0xFFFFFFFF is written as that).
    static void appendTinyData(std::span<const uint8_t> bytes, Value::Data& data);
    static void appendShortData(std::span<const uint8_t> bytes, Value::Data& data);
    static void appendLargeData(std::span<const uint8_t> bytes, Value::Data& data);

    // A text of 256 UTF-16 units or more is cut to its first 255; a cut that would split a surrogate
    // pair is made one unit earlier (254), so the text stays valid UTF-8.
    static std::string limitStringLength(std::string_view text);
    // Milliseconds from `from` to `to`; 0 when either is absent.
    static int64_t timeIntervalFrom(const std::optional<NSDate>& from, const std::optional<NSDate>& to);
    // Milliseconds since 1970 of the date, truncated toward zero.
    static int64_t millisecondsSince1970(NSDate date);

    // The big-endian 16-bit value at the index, sign-extended, and the 32-bit value. An index outside the
    // data, or bytes running past its end, raise the exception "Malformed data".
    static int16_t getInt16FromData(std::span<const uint8_t> data, int32_t index);
    static int32_t getInt32FromData(std::span<const uint8_t> data, int32_t index);
};
