/*
 * Encodes one protobuf field, key then value, in the standard wire format straight from raw C
 * values, with no message objects. pulsecrash_writer_pack picks the wire type, builds the key and
 * any scalar or length prefix in a stack buffer, then emits the bytes. For strings and bytes the
 * content goes out as a separate write after the prefix. A null file makes every emit a no-op, so
 * the same call measures a field's size and writes it.
 */
#include "analytics/crashcapture/PulseCrashWriterPack.h"

#include <cstdlib>
#include <cstring>

namespace {

// These values are protobuf's wire-type numbers. The group types 3 and 4 are never produced.
enum WireType : uint32_t { kVarint = 0, kFixed64 = 1, kLengthDelimited = 2, kFixed32 = 5 };

// Runs in a signal handler.
size_t packVarint64(uint64_t value, uint8_t* out)
{
    // Seven bits per byte, least significant group first, with the high bit marking that more
    // bytes follow. For example, 300 (0x12C) becomes 0xAC 0x02.
    size_t length = 0;
    while (value >= 0x80) {
        out[length++] = static_cast<uint8_t>(value | 0x80);
        value >>= 7;
    }
    out[length++] = static_cast<uint8_t>(value);
    return length;
}

// Runs in a signal handler.
size_t packVarint32(uint32_t value, uint8_t* out)
{
    // Widening to 64 bits leaves the bytes unchanged, so a uint32 takes at most five bytes.
    return packVarint64(value, out);
}

// A negative int32 is sign-extended to ten bytes, as protobuf writes it. Runs in a signal handler.
size_t packInt32(int32_t value, uint8_t* out)
{
    if (value < 0) return packVarint64(static_cast<uint64_t>(static_cast<int64_t>(value)), out);
    return packVarint32(static_cast<uint32_t>(value), out);
}

// Maps signed to unsigned so that small magnitudes stay short: 0→0, -1→1, 1→2, -2→3. value >> 31
// is all ones for negatives, which flips the shifted bits.
uint32_t zigzag32(int32_t value)
{
    return (static_cast<uint32_t>(value) << 1) ^ static_cast<uint32_t>(value >> 31);
}

uint64_t zigzag64(int64_t value)
{
    return (static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63);
}

// Little-endian, as the wire format stores fixed-size values. Runs in a signal handler.
size_t packFixed(uint64_t value, size_t width, uint8_t* out)
{
    for (size_t i = 0; i < width; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
    return width;
}

// Every other type, including int32, int64, uint32, uint64, sint32, sint64, bool and enum, is a
// varint.
WireType wireType(ProtobufCType type)
{
    switch (type) {
    case PROTOBUF_C_TYPE_SFIXED32:
    case PROTOBUF_C_TYPE_FIXED32:
    case PROTOBUF_C_TYPE_FLOAT: return kFixed32;
    case PROTOBUF_C_TYPE_SFIXED64:
    case PROTOBUF_C_TYPE_FIXED64:
    case PROTOBUF_C_TYPE_DOUBLE: return kFixed64;
    case PROTOBUF_C_TYPE_STRING:
    case PROTOBUF_C_TYPE_BYTES:
    case PROTOBUF_C_TYPE_MESSAGE: return kLengthDelimited;
    default: return kVarint;
    }
}

// Field numbers of 2^29 and more do not fit a 32-bit key. Runs in a signal handler.
size_t packKey(uint32_t field_id, WireType wire, uint8_t* out)
{
    // The key is field_id << 3 | wire type. For example, field 1 as a varint gives 0x08, and field
    // 2 as length-delimited gives 0x12.
    if (field_id >= (1u << 29)) return packVarint64((static_cast<uint64_t>(field_id) << 3) | wire, out);
    return packVarint32((field_id << 3) | wire, out);
}

// The value of a scalar type, into `out`. Runs in a signal handler.
size_t packScalar(ProtobufCType type, const void* value, uint8_t* out)
{
    switch (type) {
    case PROTOBUF_C_TYPE_INT32: return packInt32(*static_cast<const int32_t*>(value), out);
    case PROTOBUF_C_TYPE_SINT32: return packVarint32(zigzag32(*static_cast<const int32_t*>(value)), out);
    case PROTOBUF_C_TYPE_SFIXED32: return packFixed(static_cast<uint32_t>(*static_cast<const int32_t*>(value)), 4, out);
    case PROTOBUF_C_TYPE_INT64: return packVarint64(static_cast<uint64_t>(*static_cast<const int64_t*>(value)), out);
    case PROTOBUF_C_TYPE_SINT64: return packVarint64(zigzag64(*static_cast<const int64_t*>(value)), out);
    case PROTOBUF_C_TYPE_SFIXED64: return packFixed(static_cast<uint64_t>(*static_cast<const int64_t*>(value)), 8, out);
    case PROTOBUF_C_TYPE_UINT32: return packVarint32(*static_cast<const uint32_t*>(value), out);
    case PROTOBUF_C_TYPE_FIXED32: return packFixed(*static_cast<const uint32_t*>(value), 4, out);
    case PROTOBUF_C_TYPE_UINT64: return packVarint64(*static_cast<const uint64_t*>(value), out);
    case PROTOBUF_C_TYPE_FIXED64: return packFixed(*static_cast<const uint64_t*>(value), 8, out);
    case PROTOBUF_C_TYPE_FLOAT: {
        uint32_t bits;
        // memcpy takes the float's bit pattern without breaking aliasing rules.
        memcpy(&bits, value, sizeof bits);
        return packFixed(bits, 4, out);
    }
    case PROTOBUF_C_TYPE_DOUBLE: {
        uint64_t bits;
        memcpy(&bits, value, sizeof bits);
        return packFixed(bits, 8, out);
    }
    // A bool is always the single byte 0 or 1.
    case PROTOBUF_C_TYPE_BOOL: out[0] = *static_cast<const bool*>(value) ? 1 : 0; return 1;
    // A negative enum goes out as its 32-bit pattern in five bytes, not sign-extended to ten as
    // int32 is.
    case PROTOBUF_C_TYPE_ENUM: return packVarint32(static_cast<uint32_t>(*static_cast<const int*>(value)), out);
    // For a message only its content length is written here, as a varint.
    case PROTOBUF_C_TYPE_MESSAGE: return packVarint32(*static_cast<const uint32_t*>(value), out);
    // Strings and bytes never reach here because pulsecrash_writer_pack handles them first.
    default: return 0;
    }
}

// Runs in a signal handler.
void emit(pulsecrash_async_file* file, const void* data, size_t length)
{
    // A null file means measure only. The write's result is discarded.
    if (file != nullptr) (void)pulsecrash_async_file_write(file, data, length);
}

}  // namespace

// Runs in a signal handler.
size_t pulsecrash_writer_pack(pulsecrash_async_file* file, uint32_t field_id, ProtobufCType field_type, const void* value)
{
    // The type is checked before anything is emitted, so an out-of-range type writes no bytes.
    if (static_cast<uint32_t>(field_type) > PROTOBUF_C_TYPE_MESSAGE) abort();
    // Key (at most 10 bytes) and value or length (at most 10 bytes).
    uint8_t scratch[20];
    size_t length = packKey(field_id, wireType(field_type), scratch);

    // Only the key and the varint length go into scratch. The content is emitted from the caller's
    // memory, so it can be of any length.
    if (field_type == PROTOBUF_C_TYPE_STRING || field_type == PROTOBUF_C_TYPE_BYTES) {
        const void* data = nullptr;
        uint64_t dataLength = 0;
        if (field_type == PROTOBUF_C_TYPE_STRING) {
            data = value;
            dataLength = strlen(static_cast<const char*>(value));
        } else {
            const auto* binary = static_cast<const ProtobufCBinaryData*>(value);
            data = binary->data;
            dataLength = binary->len;
        }
        length += packVarint64(dataLength, scratch + length);
        emit(file, scratch, length);
        // Empty content skips the second write, but the count still includes the key and the zero
        // length.
        if (dataLength > 0) emit(file, data, dataLength);
        return length + dataLength;
    }
    length += packScalar(field_type, value, scratch + length);
    emit(file, scratch, length);
    return length;
}
