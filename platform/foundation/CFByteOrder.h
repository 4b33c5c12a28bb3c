#pragma once
// CFByteOrder: the platform's names for the byte order of stored numbers, and the host's.
//
// The system runs on little-endian machines only; code that treats "little-endian" as "the host's
// layout" relies on the assertion below.

#include <bit>
#include <cstdint>

enum CFByteOrder : int64_t {
    CFByteOrderUnknown = 0,
    CFByteOrderLittleEndian = 1,
    CFByteOrderBigEndian = 2,
};

static_assert(std::endian::native == std::endian::little, "the host's byte order is little-endian");

inline constexpr CFByteOrder CFByteOrderGetCurrent() { return CFByteOrderLittleEndian; }
