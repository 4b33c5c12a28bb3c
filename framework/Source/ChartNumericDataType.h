#pragma once
// ChartNumericDataType: the description of one sample of a ChartNumericData buffer -- what kind of
// number it is, how many bytes it takes and in which byte order they lie. A plain value, copied and
// compared field by field.
//
// Thirteen sample types are supported (ChartDataTypeIsSupported): signed and unsigned integers of 1, 2,
// 4 and 8 bytes and floats of 4 and 8 bytes, in any byte order; complex numbers of two floats (8 bytes)
// or two doubles (16 bytes) and 20-byte decimals (NSDecimal, stored raw), little-endian only. The
// undefined format passes the test with any size; operations that need a real type reject it.
//
// Little-endian (1) is the host's layout (CFByteOrder.h); "unknown" (0) reads as the host's layout too
// wherever samples are only read, but nothing converts from or to it.
//
// Type strings name a type in three parts: the byte order ("<" little-endian, "=" host, ">" big-endian),
// the format letter in either case ("i" signed, "u" unsigned, "f" floating, "c" complex, "d" decimal)
// and the sample size in bytes: "<f8" is a little-endian double, ">i2" a big-endian 16-bit integer,
// "=d20" a decimal.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/foundation/CFByteOrder.h"

enum ChartDataTypeFormat : int32_t {
    ChartUndefinedDataType = 0,
    ChartIntegerDataType = 1,                // signed two's complement
    ChartUnsignedIntegerDataType = 2,
    ChartFloatingPointDataType = 3,          // IEEE 754: 4 bytes single, 8 bytes double
    ChartComplexFloatingPointDataType = 4,   // real part then imaginary part, floats (8) or doubles (16)
    ChartDecimalDataType = 5,                // NSDecimal, 20 bytes
};

struct ChartNumericDataType {
    ChartDataTypeFormat dataTypeFormat = ChartUndefinedDataType;
    uint64_t sampleBytes = 0;
    CFByteOrder byteOrder = CFByteOrderUnknown;

    friend bool operator==(const ChartNumericDataType&, const ChartNumericDataType&) = default;
};

ChartNumericDataType ChartDataTypeMake(ChartDataTypeFormat format, uint64_t sampleBytes, CFByteOrder byteOrder);
// Equal when all three fields are equal.
bool ChartDataTypeEqualToDataType(ChartNumericDataType dataType1, ChartNumericDataType dataType2);
// Whether the buffers and conversions handle the type (the table above).
bool ChartDataTypeIsSupported(ChartNumericDataType format);

// Parses a type string. Raises NSInternalInconsistencyException "dataTypeString is too short" (two
// characters or fewer) or "sample bytes is negative." (a size that is not above 0), NSGenericException
// "Unknown type in dataTypeString" (another letter) or "Unknown byte order in dataTypeString" (another
// first character). The size is read as far as it has digits: "<f8 doubles" is "<f8".
ChartNumericDataType ChartDataTypeWithDataTypeString(std::string_view dataTypeString);
// The type string: "<" or ">", the lower-case letter and the size ("<f8"); never "=". A byte order of 0
// is written as "(null)". Raises NSGenericException "Unsupported data type" for the undefined format
// (or any value that is no format).
std::string ChartDataTypeStringFromDataType(ChartNumericDataType dataType);
