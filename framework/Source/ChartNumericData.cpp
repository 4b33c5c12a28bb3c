/*
 * Builds, reads and archives a typed sample buffer. Every constructor funnels into commonInit,
 * which counts whole samples and requires the shape's product to equal that count before any field
 * is set. Array input is first packed by dataFromArray through storeSample, then byte-swapped for
 * a big-endian type. Readers turn one index per dimension into a flat index by the data order
 * (sampleIndex), find its bytes (samplePointer) and turn them into a number in host layout
 * (sampleValue). Archiving writes the bytes, the three type fields, the shape and the order, keyed
 * or sequential, and decoding passes them back through commonInit.
 */
#include "framework/Source/ChartNumericData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <typeinfo>

#include "framework/Source/ChartMutableNumericData.h"
#include "framework/Source/ChartUtilities.h"
#include "platform/foundation/KnownEnum.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSDecimalNumber.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/NSRange.h"
#include "platform/foundation/NSString.h"

namespace {

// Registers the class with the archiver under the name classForCoder reports.
const NSCodingRegistrar<ChartNumericData> registrarOfChartNumericData("ChartNumericData");

// Copies the bytes out rather than casting the pointer, so a sample at any offset in the buffer
// can be read whatever the alignment of T.
template <class T>
T read(const uint8_t* sample)
{
    T value;
    std::memcpy(&value, sample, sizeof(T));
    return value;
}

// Writes value as sample number index; the buffer must already hold it. Example: index 3 of
// doubles lands at byte 24.
template <class T>
void append(ChartNumericData::Bytes& bytes, size_t index, T value)
{
    std::memcpy(bytes.data() + index * sizeof(T), &value, sizeof(T));
}

// One sample from a number of the array, or the type's "missing" value for a null element.
void storeSample(ChartNumericData::Bytes& bytes, size_t index, const NSNumber* number, ChartNumericDataType type)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    switch (type.dataTypeFormat) {
    case ChartIntegerDataType:
        // A width not listed here writes nothing, leaving the zeros dataFromArray filled the
        // buffer with.
        switch (type.sampleBytes) {
        case 1: append(bytes, index, number ? number->charValue() : int8_t(0)); break;
        case 2: append(bytes, index, number ? number->shortValue() : int16_t(0)); break;
        case 4: append(bytes, index, number ? int32_t(number->longValue()) : int32_t(0)); break;
        case 8: append(bytes, index, number ? number->longLongValue() : int64_t(0)); break;
        }
        break;
    case ChartUnsignedIntegerDataType:
        switch (type.sampleBytes) {
        case 1: append(bytes, index, number ? number->unsignedCharValue() : uint8_t(0)); break;
        case 2: append(bytes, index, number ? number->unsignedShortValue() : uint16_t(0)); break;
        case 4: append(bytes, index, number ? uint32_t(number->unsignedLongValue()) : uint32_t(0)); break;
        case 8: append(bytes, index, number ? number->unsignedLongLongValue() : uint64_t(0)); break;
        }
        break;
    case ChartFloatingPointDataType:
        // Only 4- and 8-byte floating samples are written; the 4-byte case narrows the quiet NaN
        // to float.
        if (type.sampleBytes == 4) append(bytes, index, number ? number->floatValue() : float(nan));
        if (type.sampleBytes == 8) append(bytes, index, number ? number->doubleValue() : nan);
        break;
    case ChartDecimalDataType: append(bytes, index, number ? number->decimalValue() : ChartDecimalNaN()); break;
    default: break;
    }
}

}  // namespace

// --- Construction ---

ChartNumericData::ChartNumericData(Bytes data, ChartNumericDataType dataType, std::optional<Shape> shape,
                                   ChartDataOrder dataOrder)
{
    commonInit(std::move(data), dataType, std::move(shape), dataOrder);
}

ChartNumericData::ChartNumericData(Bytes data, std::string_view dataTypeString, std::optional<Shape> shape,
                                   ChartDataOrder dataOrder)
    : ChartNumericData(std::move(data), ChartDataTypeWithDataTypeString(dataTypeString), std::move(shape), dataOrder)
{
}

// The array is packed into bytes before the main constructor runs, so the length is always
// array.size() samples and a nil shape gives one dimension of that count.
ChartNumericData::ChartNumericData(const NumberArray& array, ChartNumericDataType dataType, std::optional<Shape> shape,
                                   ChartDataOrder dataOrder)
    : ChartNumericData(dataFromArray(array, dataType), dataType, std::move(shape), dataOrder)
{
}

ChartNumericData::ChartNumericData(const NumberArray& array, std::string_view dataTypeString,
                                   std::optional<Shape> shape, ChartDataOrder dataOrder)
    : ChartNumericData(array, ChartDataTypeWithDataTypeString(dataTypeString), std::move(shape), dataOrder)
{
}

void ChartNumericData::commonInit(Bytes data, ChartNumericDataType dataType, std::optional<Shape> shape,
                                  ChartDataOrder dataOrder)
{
    const ChartNumericDataType& newDataType = dataType;
    // Checked before any field is touched, so an unsupported type raises with the object unset.
    NSParameterAssert(ChartDataTypeIsSupported(newDataType));
    // Whole samples only: 10 bytes of 4-byte samples give 2, the trailing 2 bytes ignored; a zero
    // sample size gives 0 rather than dividing by zero.
    const uint64_t samples = newDataType.sampleBytes == 0 ? 0 : data.size() / newDataType.sampleBytes;
    if (shape) {
        // An overflowing product comes back empty, which never equals samples, so it raises, the
        // message then showing UINT64_MAX. Example: shape {2,3} over 48 bytes of doubles passes;
        // {2,4} raises.
        const std::optional<uint64_t> product = shapeProduct(*shape);
        if (product != samples)
            NSException::raise(ChartNumericDataException,
                               NSString::format("Shape product (%lu) does not match data size (%lu)",
                                                product.value_or(std::numeric_limits<uint64_t>::max()), samples));
    }
    // Fields are assigned only after every check passes, so a raise never leaves them half set.
    data_ = std::move(data);
    dataType_ = newDataType;
    dataOrder_ = dataOrder;
    // No shape means one dimension holding every sample, e.g. {6} for 48 bytes of doubles.
    shape_ = shape ? std::move(*shape) : Shape{samples};
}

// Each factory builds with the matching constructor, so its checks and raises are the same.
std::shared_ptr<ChartNumericData> ChartNumericData::numericDataWithData(Bytes data, ChartNumericDataType dataType,
                                                                        std::optional<Shape> shape,
                                                                        ChartDataOrder dataOrder)
{
    return std::make_shared<ChartNumericData>(std::move(data), dataType, std::move(shape), dataOrder);
}

std::shared_ptr<ChartNumericData> ChartNumericData::numericDataWithData(Bytes data, std::string_view dataTypeString,
                                                                        std::optional<Shape> shape,
                                                                        ChartDataOrder dataOrder)
{
    return std::make_shared<ChartNumericData>(std::move(data), dataTypeString, std::move(shape), dataOrder);
}

std::shared_ptr<ChartNumericData> ChartNumericData::numericDataWithArray(const NumberArray& array,
                                                                         ChartNumericDataType dataType,
                                                                         std::optional<Shape> shape,
                                                                         ChartDataOrder dataOrder)
{
    return std::make_shared<ChartNumericData>(array, dataType, std::move(shape), dataOrder);
}

std::shared_ptr<ChartNumericData> ChartNumericData::numericDataWithArray(const NumberArray& array,
                                                                         std::string_view dataTypeString,
                                                                         std::optional<Shape> shape,
                                                                         ChartDataOrder dataOrder)
{
    return std::make_shared<ChartNumericData>(array, dataTypeString, std::move(shape), dataOrder);
}

ChartNumericData::Bytes ChartNumericData::dataFromArray(const NumberArray& array, ChartNumericDataType dataType)
{
    const ChartNumericDataType& newDataType = dataType;
    NSParameterAssert(ChartDataTypeIsSupported(newDataType));
    // Undefined and complex types are refused even when supported, since storeSample has no case
    // that writes them.
    NSParameterAssert(newDataType.dataTypeFormat != ChartUndefinedDataType);
    NSParameterAssert(newDataType.dataTypeFormat != ChartComplexFloatingPointDataType);

    // Zero-filled up front, sized count times sampleBytes: 3 numbers as 2-byte integers give 6
    // bytes.
    Bytes bytes(array.size() * newDataType.sampleBytes, 0);
    for (size_t i = 0; i < array.size(); ++i) storeSample(bytes, i, array[i].get(), newDataType);
    // storeSample writes each value in the host's layout; for a big-endian type every sample is
    // then reversed.
    if (newDataType.byteOrder == CFByteOrderBigEndian) swapByteOrderForData(bytes, newDataType.sampleBytes);
    return bytes;
}

std::optional<uint64_t> ChartNumericData::shapeProduct(const Shape& shape)
{
    uint64_t product = 1;
    for (uint64_t entry : shape) {
        // Tested before multiplying, since product greater than max/entry would overflow; a zero
        // entry skips the test and makes the product 0 from then on. Example: {2^32, 2^32} fails
        // on the second entry because 2^32 exceeds (2^64-1)/2^32 = 2^32-1.
        if (entry != 0 && product > std::numeric_limits<uint64_t>::max() / entry) return std::nullopt;
        product *= entry;
    }
    return product;
}

// --- Sample access ---

uint64_t ChartNumericData::numberOfSamples() const
{
    // The same count commonInit checked the shape against.
    return dataType_.sampleBytes == 0 ? 0 : data_.size() / dataType_.sampleBytes;
}

const void* ChartNumericData::samplePointer(uint64_t sample) const
{
    // This bound also covers buffers of zero samples, where every index is past the end.
    if (sample >= numberOfSamples()) return nullptr;
    return data_.data() + sample * dataType_.sampleBytes;
}

std::shared_ptr<NSNumber> ChartNumericData::sampleValue(uint64_t sample) const
{
    // The undefined format is refused before the bounds check, so it raises even for an index past
    // the end.
    if (dataType_.dataTypeFormat == ChartUndefinedDataType)
        NSException::raise(NSInvalidArgumentException, "Unsupported data type (ChartUndefinedDataType)");
    const void* pointer = samplePointer(sample);
    if (!pointer) return nullptr;

    // The sample in the host's layout: a big-endian sample is turned first, so that its number is the
    // value it holds.
    uint8_t local[sizeof(NSDecimal)] = {};
    // sizeof local caps the copy so the fixed stack buffer is never overrun; bytes not copied stay
    // zero.
    const uint64_t size = std::min<uint64_t>(dataType_.sampleBytes, sizeof local);
    std::memcpy(local, pointer, size);
    if (dataType_.byteOrder == CFByteOrderBigEndian) swapByteOrderForData(std::span<uint8_t>(local, size), size);

    // Each format and width pair picks the NSNumber of matching width and signedness; a pair not
    // listed falls through to the nil at the end.
    switch (dataType_.dataTypeFormat) {
    case ChartIntegerDataType:
        switch (dataType_.sampleBytes) {
        case 1: return NSNumber::numberWithChar(read<int8_t>(local));
        case 2: return NSNumber::numberWithShort(read<int16_t>(local));
        case 4: return NSNumber::numberWithLong(read<int32_t>(local));
        case 8: return NSNumber::numberWithLongLong(read<int64_t>(local));
        }
        break;
    case ChartUnsignedIntegerDataType:
        switch (dataType_.sampleBytes) {
        case 1: return NSNumber::numberWithUnsignedChar(read<uint8_t>(local));
        case 2: return NSNumber::numberWithUnsignedShort(read<uint16_t>(local));
        case 4: return NSNumber::numberWithUnsignedLong(read<uint32_t>(local));
        case 8: return NSNumber::numberWithUnsignedLongLong(read<uint64_t>(local));
        }
        break;
    case ChartFloatingPointDataType:
        if (dataType_.sampleBytes == 4) return NSNumber::numberWithFloat(read<float>(local));
        if (dataType_.sampleBytes == 8) return NSNumber::numberWithDouble(read<double>(local));
        break;
    case ChartComplexFloatingPointDataType:
        // The real part; the imaginary part has no place in a number.
        if (dataType_.sampleBytes == 8) return NSNumber::numberWithFloat(read<float>(local));
        // An 8-byte complex sample is two floats and a 16-byte one two doubles, so the first half
        // is read.
        if (dataType_.sampleBytes == 16) return NSNumber::numberWithDouble(read<double>(local));
        break;
    case ChartDecimalDataType:
        // A decimal is read only when the sample is exactly NSDecimal's size; otherwise nil.
        if (dataType_.sampleBytes == sizeof(NSDecimal))
            return NSDecimalNumber::decimalNumberWithDecimal(read<NSDecimal>(local));
        break;
    default: break;
    }
    return nullptr;
}

uint64_t ChartNumericData::sampleIndex(std::span<const uint64_t> indices) const
{
    const size_t dimensions = shape_.size();
    // At least one index is needed even with no dimensions, since indices[0] is read below;
    // indices beyond the dimension count are ignored.
    if (indices.size() < std::max<size_t>(dimensions, 1)) return NSNotFound;
    // Left unchecked here; the AtIndex callers still give null or nil for it through
    // samplePointer's bound.
    if (dimensions < 2) return indices[0];
    for (size_t k = 0; k < dimensions; ++k) {
        if (indices[k] >= shape_[k]) return NSNotFound;
    }

    // Every index is inside its dimension, so the flat index is below the product of the shape, which
    // is the number of samples.
    uint64_t flat = 0;
    uint64_t stride = 1;
    // Rows first walks from the last dimension, the stride growing by each size: shape {2,3},
    // indices {1,2} give 2*1 + 1*3 = 5. Columns first walks from the first: 1*1 + 2*2 = 5 too, but
    // {1,0} gives 3 by rows and 1 by columns.
    switch (dataOrder_) {
    case ChartDataOrderRowsFirst:
        for (size_t k = dimensions; k-- > 0;) {
            flat += indices[k] * stride;
            stride *= shape_[k];
        }
        return flat;
    case ChartDataOrderColumnsFirst:
        for (size_t k = 0; k < dimensions; ++k) {
            flat += indices[k] * stride;
            stride *= shape_[k];
        }
        return flat;
    }
    // Reached only for a data order outside the two enumerators.
    return 0;
}

std::shared_ptr<NSNumber> ChartNumericData::sampleValueAtIndex(std::span<const uint64_t> indices) const
{
    const uint64_t flat = sampleIndex(indices);
    // NSNotFound is tested first so it is never used as a flat index.
    return flat == NSNotFound ? nullptr : sampleValue(flat);
}

const void* ChartNumericData::samplePointerAtIndex(std::span<const uint64_t> indices) const
{
    const uint64_t flat = sampleIndex(indices);
    return flat == NSNotFound ? nullptr : samplePointer(flat);
}

ChartNumericData::NumberArray ChartNumericData::sampleArray() const
{
    const uint64_t count = numberOfSamples();
    NumberArray samples;
    // A slot is nil where sampleValue cannot read the format and width; an undefined format raises
    // on the first sample, so only a buffer with no samples returns without raising.
    samples.reserve(count);
    for (uint64_t i = 0; i < count; ++i) samples.push_back(sampleValue(i));
    return samples;
}

std::string ChartNumericData::description() const
{
    std::string text = "<" + NSObjectDescription(typeid(*this), this) + " [";
    const uint64_t count = numberOfSamples();
    for (uint64_t i = 0; i < count; ++i) {
        if (i > 0) text += ",";
        const std::shared_ptr<NSNumber> value = sampleValue(i);
        // A sample sampleValue cannot read is shown as (null) rather than ending the text.
        text += " " + (value ? value->description() : std::string("(null)"));
    }
    Value::Array shapeEntries;
    for (uint64_t entry : shape_) shapeEntries.emplace_back(entry);
    text += NSString::format(" ] {%@, %@, %@}>", ChartDataTypeStringFromDataType(dataType_),
                             Value(std::move(shapeEntries)).description(),
                             dataOrder_ == ChartDataOrderRowsFirst ? "by rows" : "by columns");
    return text;
}

// --- Copies ---

std::shared_ptr<ChartNumericData> ChartNumericData::copy() const
{
    // The constructor takes the bytes by value, so the new buffer owns its own copy and reruns the
    // shape check, which the receiver's fields already pass.
    return std::make_shared<ChartNumericData>(data_, dataType_, shape_, dataOrder_);
}

std::shared_ptr<ChartMutableNumericData> ChartNumericData::mutableCopy() const
{
    return std::make_shared<ChartMutableNumericData>(data_, dataType_, shape_, dataOrder_);
}

// --- Archiving ---
//
// Keyed: the bytes, the three fields of the type, the shape (an array of numbers) and the data order,
// each under its key. Sequential: the same values in the same order, the shape as its count followed by
// its entries.

ChartNumericData::ChartNumericData(NSCoder& coder)
{
    // The coder's mode picks the format; both paths end in commonInit, so a decoded buffer meets
    // the same checks as a constructed one.
    if (coder.allowsKeyedCoding())
        decodeKeyed(coder);
    else
        decodeSequential(coder);
}

void ChartNumericData::decodeKeyed(NSCoder& coder)
{
    // A missing data key decodes as empty bytes, which then needs no shape or a shape whose
    // product is 0.
    Bytes data = coder.decodeDataForKey("ChartNumericData.data").value_or(Bytes{});
    ChartNumericDataType type;
    // Enumerators are read with their lowest and highest allowed values.
    type.dataTypeFormat = decodeEnumeratorForKey(coder, "ChartNumericData.dataType.dataTypeFormat", ChartUndefinedDataType, ChartDecimalDataType);
    type.sampleBytes = uint64_t(coder.decodeInt64ForKey("ChartNumericData.dataType.sampleBytes"));
    type.byteOrder = decodeEnumeratorForKey(coder, "ChartNumericData.dataType.byteOrder", CFByteOrderUnknown, CFByteOrderBigEndian);

    std::optional<Shape> shape;
    // No shape key leaves the optional empty, so commonInit makes one dimension of every sample; a
    // present but empty array gives zero dimensions, product 1.
    if (auto entries = coder.decodeArrayOfObjectsOfClass<NSNumber>("ChartNumericData.shape")) {
        shape.emplace();
        for (const auto& entry : *entries) {
            if (!entry)
                coder.failWithError(NSError::errorWithDomain(
                    NSCocoaErrorDomain, NSCoderReadCorruptError,
                    {{NSLocalizedDescriptionKey, Value("a shape entry of numeric data is nil")}}));
            shape->push_back(entry->unsignedLongLongValue());
        }
    }
    const auto dataOrder = decodeEnumeratorForKey(coder, "ChartNumericData.dataOrder", ChartDataOrderRowsFirst, ChartDataOrderColumnsFirst);
    commonInit(std::move(data), type, std::move(shape), dataOrder);
}

void ChartNumericData::decodeSequential(NSCoder& coder)
{
    // The read order must mirror encodeWithCoder: bytes, format, sample size, byte order, shape
    // count and entries, then data order.
    Bytes data = coder.decodeDataObject().value_or(Bytes{});
    // Format and byte order are read into integers of their archived widths and pass through
    // checkedEnumerator only after all three are read, so the enum fields are set only from those
    // results.
    int32_t format = 0;
    ChartNumericDataType type;
    int64_t byteOrder = 0;
    coder.decodeValueOfObjCType("i", &format, sizeof format);
    coder.decodeValueOfObjCType("Q", &type.sampleBytes, sizeof type.sampleBytes);
    coder.decodeValueOfObjCType("q", &byteOrder, sizeof byteOrder);
    type.dataTypeFormat = checkedEnumerator(coder, "the data type format", format, ChartUndefinedDataType, ChartDecimalDataType);
    type.byteOrder = checkedEnumerator(coder, "the byte order", byteOrder, CFByteOrderUnknown, CFByteOrderBigEndian);

    // Each entry the count announces must be stored: the coder fails the decoding at the first that is
    // not, before anything is made of them.
    uint64_t dimensions = 0;
    coder.decodeValueOfObjCType("Q", &dimensions, sizeof dimensions);
    // A sequential archive always carries a shape, so this path never falls back to one dimension
    // of every sample; a count of 0 gives product 1.
    Shape shape;
    for (uint64_t k = 0; k < dimensions; ++k) {
        uint64_t entry = 0;
        coder.decodeValueOfObjCType("Q", &entry, sizeof entry);
        shape.push_back(entry);
    }
    int32_t dataOrder = 0;
    // Read as 32 bits, matching the "i" it was written with.
    coder.decodeValueOfObjCType("i", &dataOrder, sizeof dataOrder);
    commonInit(std::move(data), type, std::move(shape),
               checkedEnumerator(coder, "the data order", dataOrder, ChartDataOrderRowsFirst, ChartDataOrderColumnsFirst));
}

void ChartNumericData::encodeWithCoder(NSCoder& coder) const
{
    // Keyed fields stand under their own names; the sequential branch below must keep the order
    // decodeSequential reads.
    if (coder.allowsKeyedCoding()) {
        coder.encodeData(data_, "ChartNumericData.data");
        coder.encodeInt32(dataType_.dataTypeFormat, "ChartNumericData.dataType.dataTypeFormat");
        coder.encodeInt64(int64_t(dataType_.sampleBytes), "ChartNumericData.dataType.sampleBytes");
        coder.encodeInt64(dataType_.byteOrder, "ChartNumericData.dataType.byteOrder");
        NumberArray shapeNumbers;
        // Entries become numbers because the keyed shape is an array of objects; decodeKeyed reads
        // them back with unsignedLongLongValue.
        for (uint64_t entry : shape_) shapeNumbers.push_back(NSNumber::numberWithUnsignedInteger(entry));
        coder.encodeArrayOfObjects(shapeNumbers, "ChartNumericData.shape");
        coder.encodeInt32(dataOrder_, "ChartNumericData.dataOrder");
        return;
    }
    // Copied into locals of the exact widths the type codes name (i 32-bit, q 64-bit, Q unsigned
    // 64-bit), since encodeValueOfObjCType is handed addresses.
    const int32_t format = dataType_.dataTypeFormat;
    const int64_t byteOrder = dataType_.byteOrder;
    const uint64_t dimensions = shape_.size();
    const int32_t dataOrder = dataOrder_;
    coder.encodeDataObject(data_);
    coder.encodeValueOfObjCType("i", &format);
    coder.encodeValueOfObjCType("Q", &dataType_.sampleBytes);
    coder.encodeValueOfObjCType("q", &byteOrder);
    coder.encodeValueOfObjCType("Q", &dimensions);
    // One entry per dimension, right after the count, as decodeSequential reads them.
    for (const uint64_t& entry : shape_) coder.encodeValueOfObjCType("Q", &entry);
    coder.encodeValueOfObjCType("i", &dataOrder);
}
