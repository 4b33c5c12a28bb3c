// Type conversion of ChartNumericData: the rules of every pair of the thirteen sample types, written once
// as templates over the C type of each sample, and the byte swapping around them.

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <type_traits>

#include "framework/Source/ChartNumericData.h"
#include "framework/Source/ChartUtilities.h"
#include "platform/foundation/NSException.h"

namespace {

using ComplexFloat = std::complex<float>;
using ComplexDouble = std::complex<double>;
static_assert(sizeof(ComplexFloat) == 8 && sizeof(ComplexDouble) == 16, "complex samples are two packed parts");
static_assert(sizeof(NSDecimal) == 20, "decimal samples are 20 bytes");

template <class T> inline constexpr bool isComplex = false;
template <> inline constexpr bool isComplex<ComplexFloat> = true;
template <> inline constexpr bool isComplex<ComplexDouble> = true;
template <class T> inline constexpr bool isDecimal = std::is_same_v<T, NSDecimal>;

// Floating point to an integer: truncated towards zero, NaN 0. The narrow destinations (signed 1, 2, 4
// and unsigned 1, 2 bytes) keep the low bits of the value saturated to 32 signed bits; the others
// saturate at their own limits.
template <class D>
D integerFromReal(double value)
{
    if (std::isnan(value)) return 0;
    if constexpr (std::is_same_v<D, int64_t>) {
        if (value <= -0x1p63) return std::numeric_limits<int64_t>::min();
        if (value >= 0x1p63) return std::numeric_limits<int64_t>::max();
        return D(value);
    } else if constexpr (std::is_same_v<D, uint64_t>) {
        if (value <= 0) return 0;
        if (value >= 0x1p64) return std::numeric_limits<uint64_t>::max();
        return D(value);
    } else if constexpr (std::is_same_v<D, uint32_t>) {
        if (value <= 0) return 0;
        if (value >= 0x1p32) return std::numeric_limits<uint32_t>::max();
        return D(value);
    } else {
        int32_t saturated;
        if (value <= -0x1p31)
            saturated = std::numeric_limits<int32_t>::min();
        else if (value >= 0x1p31)
            saturated = std::numeric_limits<int32_t>::max();
        else
            saturated = int32_t(value);
        return D(saturated);
    }
}

// A double to the nearest float; beyond the float range (from the midpoint above the largest float on,
// which rounds away from it) infinity of the same sign.
float floatFromDouble(double value)
{
    constexpr double largest = std::numeric_limits<float>::max();
    constexpr double overflow = 0x1.ffffffp127;   // largest + half its last unit
    if (std::isnan(value) || std::fabs(value) <= largest) return float(value);
    const float sign = value > 0 ? 1.0f : -1.0f;
    if (std::fabs(value) >= overflow) return sign * std::numeric_limits<float>::infinity();
    return sign * float(largest);
}

// Between the real C types (integers of every width, float, double).
template <class D, class S>
D realFromReal(S value)
{
    if constexpr (std::is_integral_v<D> && std::is_floating_point_v<S>)
        return integerFromReal<D>(double(value));
    else if constexpr (std::is_same_v<D, float> && std::is_same_v<S, double>)
        return floatFromDouble(value);
    else
        return D(value);   // widening, wrap-around to a narrower integer, integer to the nearest float
}

template <class D>
D realFromDecimal(NSDecimal value)
{
    if constexpr (std::is_same_v<D, int8_t>) return ChartDecimalInt8Value(value);
    else if constexpr (std::is_same_v<D, int16_t>) return ChartDecimalInt16Value(value);
    else if constexpr (std::is_same_v<D, int32_t>) return ChartDecimalInt32Value(value);
    else if constexpr (std::is_same_v<D, int64_t>) return ChartDecimalInt64Value(value);
    else if constexpr (std::is_same_v<D, uint8_t>) return ChartDecimalUInt8Value(value);
    else if constexpr (std::is_same_v<D, uint16_t>) return ChartDecimalUInt16Value(value);
    else if constexpr (std::is_same_v<D, uint32_t>) return ChartDecimalUInt32Value(value);
    else if constexpr (std::is_same_v<D, uint64_t>) return ChartDecimalUInt64Value(value);
    else if constexpr (std::is_same_v<D, float>) return ChartDecimalFloatValue(value);
    else return ChartDecimalDoubleValue(value);
}

template <class S>
NSDecimal decimalFromReal(S value)
{
    if constexpr (std::is_same_v<S, int8_t>) return ChartDecimalFromInt8(value);
    else if constexpr (std::is_same_v<S, int16_t>) return ChartDecimalFromInt16(value);
    else if constexpr (std::is_same_v<S, int32_t>) return ChartDecimalFromInt32(value);
    else if constexpr (std::is_same_v<S, int64_t>) return ChartDecimalFromInt64(value);
    else if constexpr (std::is_same_v<S, uint8_t>) return ChartDecimalFromUInt8(value);
    else if constexpr (std::is_same_v<S, uint16_t>) return ChartDecimalFromUInt16(value);
    else if constexpr (std::is_same_v<S, uint32_t>) return ChartDecimalFromUInt32(value);
    else if constexpr (std::is_same_v<S, uint64_t>) return ChartDecimalFromUInt64(value);
    else if constexpr (std::is_same_v<S, float>) return ChartDecimalFromFloat(value);
    else return ChartDecimalFromDouble(value);
}

// One sample of type S as type D, by the kinds of the two: a complex value takes part through its real
// part (both parts between complex types), a real value becomes the real part of a complex one.
template <class D, class S>
D convertSample(const S& value)
{
    if constexpr (std::is_same_v<D, S>) {
        return value;
    } else if constexpr (isDecimal<S>) {
        if constexpr (isComplex<D>) return D(realFromDecimal<typename D::value_type>(value), 0);
        else return realFromDecimal<D>(value);
    } else if constexpr (isComplex<S>) {
        if constexpr (isDecimal<D>) return decimalFromReal(value.real());
        else if constexpr (isComplex<D>) {
            using Part = typename D::value_type;
            return D(realFromReal<Part>(value.real()), realFromReal<Part>(value.imag()));
        } else return realFromReal<D>(value.real());
    } else {
        if constexpr (isDecimal<D>) return decimalFromReal(value);
        else if constexpr (isComplex<D>) return D(realFromReal<typename D::value_type>(value), 0);
        else return realFromReal<D>(value);
    }
}

// Front to back, each sample read whole before its result is written, so that the destination may be
// the source itself when its samples are not larger.
template <class S, class D>
void convertSamples(const uint8_t* source, uint8_t* destination, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i) {
        S value;
        std::memcpy(&value, source + i * sizeof(S), sizeof(S));
        const D result = convertSample<D>(value);
        std::memcpy(destination + i * sizeof(D), &result, sizeof(D));
    }
}

// Calls body.template operator()<T>() with the C type of the sample type; false for a type that is not
// one of the thirteen.
template <class Body>
bool withSampleType(ChartNumericDataType type, Body&& body)
{
    switch (type.dataTypeFormat) {
    case ChartIntegerDataType:
        switch (type.sampleBytes) {
        case 1: body.template operator()<int8_t>(); return true;
        case 2: body.template operator()<int16_t>(); return true;
        case 4: body.template operator()<int32_t>(); return true;
        case 8: body.template operator()<int64_t>(); return true;
        }
        return false;
    case ChartUnsignedIntegerDataType:
        switch (type.sampleBytes) {
        case 1: body.template operator()<uint8_t>(); return true;
        case 2: body.template operator()<uint16_t>(); return true;
        case 4: body.template operator()<uint32_t>(); return true;
        case 8: body.template operator()<uint64_t>(); return true;
        }
        return false;
    case ChartFloatingPointDataType:
        switch (type.sampleBytes) {
        case 4: body.template operator()<float>(); return true;
        case 8: body.template operator()<double>(); return true;
        }
        return false;
    case ChartComplexFloatingPointDataType:
        switch (type.sampleBytes) {
        case 8: body.template operator()<ComplexFloat>(); return true;
        case 16: body.template operator()<ComplexDouble>(); return true;
        }
        return false;
    case ChartDecimalDataType:
        if (type.sampleBytes != sizeof(NSDecimal)) return false;
        body.template operator()<NSDecimal>();
        return true;
    default: return false;
    }
}

}  // namespace

void ChartNumericData::checkConversion(ChartNumericDataType myDataType, ChartNumericDataType newDataType)
{
    NSParameterAssert(myDataType.dataTypeFormat != ChartUndefinedDataType);
    NSParameterAssert(myDataType.byteOrder != CFByteOrderUnknown);
    NSParameterAssert(ChartDataTypeIsSupported(newDataType));
    NSParameterAssert(newDataType.dataTypeFormat != ChartUndefinedDataType);
    NSParameterAssert(newDataType.byteOrder != CFByteOrderUnknown);
}

void ChartNumericData::convertData(const uint8_t* sourceData, uint64_t sourceLength, ChartNumericDataType sourceDataType,
                                   uint8_t* destination, uint64_t destinationLength, ChartNumericDataType destDataType)
{
    if (sourceDataType.sampleBytes == 0 || destDataType.sampleBytes == 0) return;
    const uint64_t count =
        std::min(sourceLength / sourceDataType.sampleBytes, destinationLength / destDataType.sampleBytes);
    if (count == 0) return;
    withSampleType(sourceDataType, [&]<class S>() {
        withSampleType(destDataType, [&]<class D>() {
            if constexpr (std::is_same_v<S, D>)
                std::memmove(destination, sourceData, count * sizeof(S));
            else
                convertSamples<S, D>(sourceData, destination, count);
        });
    });
}

void ChartNumericData::swapByteOrderForData(std::span<uint8_t> sourceData, uint64_t sampleSize)
{
    if (sampleSize != 2 && sampleSize != 4 && sampleSize != 8) return;
    const uint64_t count = sourceData.size() / sampleSize;
    uint8_t* sample = sourceData.data();
    for (uint64_t i = 0; i < count; ++i, sample += sampleSize) {
        switch (sampleSize) {
        case 2: {
            uint16_t v;
            std::memcpy(&v, sample, 2);
            v = __builtin_bswap16(v);
            std::memcpy(sample, &v, 2);
            break;
        }
        case 4: {
            uint32_t v;
            std::memcpy(&v, sample, 4);
            v = __builtin_bswap32(v);
            std::memcpy(sample, &v, 4);
            break;
        }
        case 8: {
            uint64_t v;
            std::memcpy(&v, sample, 8);
            v = __builtin_bswap64(v);
            std::memcpy(sample, &v, 8);
            break;
        }
        }
    }
}

std::shared_ptr<ChartNumericData> ChartNumericData::dataByConvertingToType(ChartDataTypeFormat newDataType,
                                                                          uint64_t newSampleBytes,
                                                                          CFByteOrder newByteOrder) const
{
    return dataByConvertingToDataType(ChartDataTypeMake(newDataType, newSampleBytes, newByteOrder));
}

std::shared_ptr<ChartNumericData> ChartNumericData::dataByConvertingToDataType(ChartNumericDataType newDataType) const
{
    const ChartNumericDataType myDataType = dataType_;
    checkConversion(myDataType, newDataType);

    Bytes newData;
    if (myDataType == newDataType || (myDataType.sampleBytes == 1 && newDataType.sampleBytes == 1)) {
        // The same bytes serve (a signed and an unsigned byte are taken over bit for bit).
        newData = data_;
    } else {
        const uint64_t count = data_.size() / myDataType.sampleBytes;
        newData.assign(count * newDataType.sampleBytes, 0);
        if (myDataType.byteOrder != CFByteOrderLittleEndian) {
            Bytes swapped = data_;
            swapByteOrderForData(swapped, myDataType.sampleBytes);
            convertData(swapped.data(), swapped.size(), myDataType, newData.data(), newData.size(), newDataType);
        } else {
            convertData(data_.data(), data_.size(), myDataType, newData.data(), newData.size(), newDataType);
        }
        if (newDataType.byteOrder != CFByteOrderLittleEndian) swapByteOrderForData(newData, newDataType.sampleBytes);
    }
    // The receiver's data order goes with its shape, so that the result's indices name the same samples.
    return std::make_shared<ChartNumericData>(std::move(newData), newDataType, shape_, dataOrder_);
}
