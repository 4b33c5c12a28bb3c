/*
 * Builds, compares, validates and converts to and from text the three-field sample description
 * declared in the header. A type string is parsed by three independent helpers, one per field.
 * Each helper checks the length itself before indexing, so the helpers need no fixed call order.
 * Writing a string goes the other way, with one switch per field.
 */
#include "framework/Source/ChartNumericDataType.h"

#include <cctype>

#include "platform/foundation/NSException.h"
#include "platform/foundation/NSString.h"

namespace {

// Each reading of a type string stands on its own, and each first requires its length.
void requireLength(std::string_view dataTypeString)
{
    NSAssert(dataTypeString.size() > 2, "dataTypeString is too short");
}

// The format letter sits at index 1 and is lowered first, so "<F8" and "<f8" parse alike. The cast
// to unsigned char keeps tolower defined for bytes above 127.
ChartDataTypeFormat DataTypeForDataTypeString(std::string_view dataTypeString)
{
    requireLength(dataTypeString);
    switch (std::tolower(static_cast<unsigned char>(dataTypeString[1]))) {
    case 'i': return ChartIntegerDataType;
    case 'u': return ChartUnsignedIntegerDataType;
    case 'f': return ChartFloatingPointDataType;
    case 'c': return ChartComplexFloatingPointDataType;
    case 'd': return ChartDecimalDataType;
    default: NSException::raise(NSGenericException, "Unknown type in dataTypeString");
    }
}

uint64_t SampleBytesForDataTypeString(std::string_view dataTypeString)
{
    requireLength(dataTypeString);
    // Everything from index 2 on is the size, so "<f8" yields 8. Anything not above 0 fails the
    // assertion, so the cast to uint64_t only ever sees a positive value.
    const int64_t result = NSString::integerValue(dataTypeString.substr(2));
    NSAssert(result > 0, "sample bytes is negative.");
    return uint64_t(result);
}

CFByteOrder ByteOrderForDataTypeString(std::string_view dataTypeString)
{
    requireLength(dataTypeString);
    switch (dataTypeString[0]) {
    case '<': return CFByteOrderLittleEndian;
    // "=" resolves to the running host's order at parse time, so the parsed value holds a concrete
    // order rather than a marker for the host.
    case '=': return CFByteOrderGetCurrent();
    case '>': return CFByteOrderBigEndian;
    default: NSException::raise(NSGenericException, "Unknown byte order in dataTypeString");
    }
}

}  // namespace

ChartNumericDataType ChartDataTypeMake(ChartDataTypeFormat format, uint64_t sampleBytes, CFByteOrder byteOrder)
{
    return ChartNumericDataType{format, sampleBytes, byteOrder};
}

bool ChartDataTypeEqualToDataType(ChartNumericDataType dataType1, ChartNumericDataType dataType2)
{
    return dataType1 == dataType2;
}

bool ChartDataTypeIsSupported(ChartNumericDataType format)
{
    const uint64_t bytes = format.sampleBytes;
    // Unknown order passes this first test. For complex and decimal samples, though, only
    // little-endian passes, because hostOrder is set by little-endian alone. Example: {complex,
    // 16, big-endian} fails on order, and {integer, 3, little-endian} fails on size.
    const bool anyOrder = format.byteOrder == CFByteOrderUnknown || format.byteOrder == CFByteOrderLittleEndian ||
                          format.byteOrder == CFByteOrderBigEndian;
    if (!anyOrder) return false;
    const bool hostOrder = format.byteOrder == CFByteOrderLittleEndian;
    switch (format.dataTypeFormat) {
    case ChartUndefinedDataType: return true;
    case ChartIntegerDataType:
    case ChartUnsignedIntegerDataType: return bytes == 1 || bytes == 2 || bytes == 4 || bytes == 8;
    case ChartFloatingPointDataType: return bytes == 4 || bytes == 8;
    case ChartComplexFloatingPointDataType: return (bytes == 8 || bytes == 16) && hostOrder;
    case ChartDecimalDataType: return bytes == 20 && hostOrder;
    }
    return false;
}

ChartNumericDataType ChartDataTypeWithDataTypeString(std::string_view dataTypeString)
{
    // The parts are checked in call order, so the first bad part decides the exception: "?x8"
    // raises for the letter, not for the byte order.
    const ChartDataTypeFormat format = DataTypeForDataTypeString(dataTypeString);
    const uint64_t sampleBytes = SampleBytesForDataTypeString(dataTypeString);
    const CFByteOrder byteOrder = ByteOrderForDataTypeString(dataTypeString);
    return ChartDataTypeMake(format, sampleBytes, byteOrder);
}

std::string ChartDataTypeStringFromDataType(ChartNumericDataType dataType)
{
    // Order text and letter are chosen separately. Example: {unsigned, 2, big-endian} gives ">"
    // and 'u', written ">u2".
    std::string byteOrder;
    switch (dataType.byteOrder) {
    case CFByteOrderLittleEndian: byteOrder = "<"; break;
    case CFByteOrderBigEndian: byteOrder = ">"; break;
    default: byteOrder = "(null)"; break;
    }
    char letter = 0;
    switch (dataType.dataTypeFormat) {
    case ChartIntegerDataType: letter = 'i'; break;
    case ChartUnsignedIntegerDataType: letter = 'u'; break;
    case ChartFloatingPointDataType: letter = 'f'; break;
    case ChartComplexFloatingPointDataType: letter = 'c'; break;
    case ChartDecimalDataType: letter = 'd'; break;
    default: NSException::raise(NSGenericException, "Unsupported data type");
    }
    return NSString::format("%@%c%lu", byteOrder, letter, dataType.sampleBytes);
}
