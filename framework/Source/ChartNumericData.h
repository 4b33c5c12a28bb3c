#pragma once
// ChartNumericData: a typed sample buffer -- packed bytes, the type of every sample (ChartNumericDataType.h),
// a shape (the size of each dimension) and the order in which the dimensions are laid out. The plots keep
// each data field of their cache in one (of doubles or decimals), and data sources may answer a plot with
// one of any supported type, which the plot converts.
//
// The buffer is immutable; ChartMutableNumericData (ChartMutableNumericData.h) can change its bytes, its
// shape and, converting in place, its sample type. After construction the product of the shape's entries
// is the number of samples (length / sampleBytes, a trailing partial sample not counted).
//
// Failures raise: NSInternalInconsistencyException "Invalid parameter not satisfying: <condition>" for an
// unsupported type or one that cannot be converted, ChartNumericDataException for a shape that does not fit
// the data; the exceptions of ChartDataTypeWithDataTypeString for a malformed type string. Nothing is
// changed by an operation that raises. Indices out of range are not errors: they give nil, null or
// NSNotFound.
//
// Main thread, like every chart object; a mutable buffer must not be changed and read on two threads.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/Source/ChartNumericDataType.h"
#include "platform/foundation/NSCoding.h"
#include "platform/foundation/NSNumber.h"

class ChartMutableNumericData;

// The exception raised for a shape that does not match the data.
inline constexpr const char* ChartNumericDataException = "ChartNumericDataException";

enum ChartDataOrder : int32_t {
    ChartDataOrderRowsFirst = 0,      // the last index varies fastest
    ChartDataOrderColumnsFirst = 1,   // the first index varies fastest
};

class ChartNumericData : public NSCoding {
public:
    using Bytes = std::vector<uint8_t>;
    // The size of each dimension; nil (empty optional) at construction means one dimension holding every
    // sample.
    using Shape = std::vector<uint64_t>;
    using NumberArray = std::vector<std::shared_ptr<NSNumber>>;

    // initWithData:dataType:shape:(dataOrder:) -- the bytes as they are (in the type's byte order). The
    // type must be supported; the shape's product (1 for an empty shape) must be the number of samples.
    // Leaving out the data order means rows first; so do the forms below.
    ChartNumericData(Bytes data, ChartNumericDataType dataType, std::optional<Shape> shape,
                     ChartDataOrder dataOrder = ChartDataOrderRowsFirst);
    // initWithData:dataTypeString:shape:(dataOrder:) -- the type parsed from its string first.
    ChartNumericData(Bytes data, std::string_view dataTypeString, std::optional<Shape> shape,
                     ChartDataOrder dataOrder = ChartDataOrderRowsFirst);
    // initWithArray:dataType:shape:(dataOrder:) -- one sample per number (dataFromArray).
    ChartNumericData(const NumberArray& array, ChartNumericDataType dataType, std::optional<Shape> shape,
                     ChartDataOrder dataOrder = ChartDataOrderRowsFirst);
    ChartNumericData(const NumberArray& array, std::string_view dataTypeString, std::optional<Shape> shape,
                     ChartDataOrder dataOrder = ChartDataOrderRowsFirst);
    // initWithCoder: -- keyed or sequential; an archive whose values do not make a buffer (an unsupported
    // type, a shape that does not fit the bytes) fails the decoding.
    explicit ChartNumericData(NSCoder& coder);
    ~ChartNumericData() override = default;

    // The class factories numericDataWith...: a new buffer of the class they are called on.
    static std::shared_ptr<ChartNumericData> numericDataWithData(Bytes data, ChartNumericDataType dataType,
                                                                 std::optional<Shape> shape,
                                                                 ChartDataOrder dataOrder = ChartDataOrderRowsFirst);
    static std::shared_ptr<ChartNumericData> numericDataWithData(Bytes data, std::string_view dataTypeString,
                                                                 std::optional<Shape> shape,
                                                                 ChartDataOrder dataOrder = ChartDataOrderRowsFirst);
    static std::shared_ptr<ChartNumericData> numericDataWithArray(const NumberArray& array, ChartNumericDataType dataType,
                                                                  std::optional<Shape> shape,
                                                                  ChartDataOrder dataOrder = ChartDataOrderRowsFirst);
    static std::shared_ptr<ChartNumericData> numericDataWithArray(const NumberArray& array,
                                                                  std::string_view dataTypeString,
                                                                  std::optional<Shape> shape,
                                                                  ChartDataOrder dataOrder = ChartDataOrderRowsFirst);

    // Packed samples of `dataType`, one per number, in the type's byte order. A number gives its value
    // read as the type (charValue ... doubleValue, decimalValue); a null element gives 0, NaN or the
    // decimal NaN. The type must be supported, neither undefined nor complex.
    static Bytes dataFromArray(const NumberArray& array, ChartNumericDataType dataType);

    const Bytes& data() const { return data_; }
    const uint8_t* bytes() const { return data_.data(); }
    uint64_t length() const { return data_.size(); }
    ChartNumericDataType dataType() const { return dataType_; }
    ChartDataTypeFormat dataTypeFormat() const { return dataType_.dataTypeFormat; }
    uint64_t sampleBytes() const { return dataType_.sampleBytes; }
    CFByteOrder byteOrder() const { return dataType_.byteOrder; }
    const Shape& shape() const { return shape_; }
    ChartDataOrder dataOrder() const { return dataOrder_; }
    // length / sampleBytes (0 for samples of 0 bytes).
    uint64_t numberOfSamples() const;
    uint64_t numberOfDimensions() const { return shape_.size(); }

    // The sample at a flat index, inside bytes(); null past the last sample.
    const void* samplePointer(uint64_t sample) const;
    // The sample as a number of its type (complex: the real part), read in the buffer's byte order; nil
    // past the last sample. Raises NSInvalidArgumentException "Unsupported data type
    // (ChartUndefinedDataType)" for the undefined format.
    std::shared_ptr<NSNumber> sampleValue(uint64_t sample) const;
    // The flat index of one index per dimension, in the buffer's data order. With fewer than two
    // dimensions the first index is the flat index, unchecked. NSNotFound when an index is not below its
    // dimension's size or when fewer indices than dimensions are given (none at all counts as fewer).
    uint64_t sampleIndex(std::span<const uint64_t> indices) const;
    uint64_t sampleIndex(std::initializer_list<uint64_t> indices) const
    {
        return sampleIndex(std::span<const uint64_t>(indices.begin(), indices.size()));
    }
    // sampleValue / samplePointer of those indices: nil or null for NSNotFound.
    std::shared_ptr<NSNumber> sampleValueAtIndex(std::span<const uint64_t> indices) const;
    std::shared_ptr<NSNumber> sampleValueAtIndex(std::initializer_list<uint64_t> indices) const
    {
        return sampleValueAtIndex(std::span<const uint64_t>(indices.begin(), indices.size()));
    }
    const void* samplePointerAtIndex(std::span<const uint64_t> indices) const;
    const void* samplePointerAtIndex(std::initializer_list<uint64_t> indices) const
    {
        return samplePointerAtIndex(std::span<const uint64_t>(indices.begin(), indices.size()));
    }
    // Every sample's sampleValue, in order.
    NumberArray sampleArray() const;

    // "<ChartNumericData: 0x...> [ 1, 2 ] {<f8, (2), by rows}>".
    virtual std::string description() const;

    // A buffer of the receiver's own class (mutable for a mutable receiver) with its own copy of the
    // bytes, the same type, shape and data order.
    virtual std::shared_ptr<ChartNumericData> copy() const;
    // The same, always mutable.
    std::shared_ptr<ChartMutableNumericData> mutableCopy() const;

    // --- Type conversion ---
    // A new immutable buffer holding the samples converted to `newDataType`, with the receiver's shape and
    // data order. The receiver's type must be neither undefined nor of byte order 0; so must the new one,
    // which must be supported. The rules of each pair of types are those of convertData below.
    std::shared_ptr<ChartNumericData> dataByConvertingToDataType(ChartNumericDataType newDataType) const;
    std::shared_ptr<ChartNumericData> dataByConvertingToType(ChartDataTypeFormat newDataType, uint64_t newSampleBytes,
                                                             CFByteOrder newByteOrder) const;

    // Converts the samples of `sourceData` (host layout, of `sourceDataType`) into `destination` (host
    // layout, of `destDataType`), sample by sample from the front; the byte orders of the two types are
    // not looked at. As many samples are converted as both buffers hold. The two buffers may be the same
    // when the destination's samples are not larger than the source's. Rules, by kind:
    //   integer -> integer     sign- or zero-extended, or the low-order bytes (wrap-around)
    //   integer -> floating    the nearest value
    //   floating -> integer    truncated towards zero; NaN gives 0; destinations of 1, 2 and 4 signed
    //                          and of 1 and 2 unsigned bytes take the low bits of the value saturated to
    //                          32 signed bits (300.0 -> signed byte 44), wider ones saturate at their
    //                          own limits
    //   double -> float        the nearest value, infinity beyond the float range
    //   -> complex             the value as the real part, imaginary part 0; complex -> real: the real
    //                          part; complex -> complex: both parts
    //   decimal <-> others     through the chart's decimal conversions (ChartUtilities.h)
    // A pair of which either type is not one of the thirteen converts nothing.
    static void convertData(const uint8_t* sourceData, uint64_t sourceLength, ChartNumericDataType sourceDataType,
                            uint8_t* destination, uint64_t destinationLength, ChartNumericDataType destDataType);
    // Reverses the bytes of each whole sample in place, for sizes 2, 4 and 8; other sizes stay as they are.
    static void swapByteOrderForData(std::span<uint8_t> sourceData, uint64_t sampleSize);

    std::string classForCoder() const override { return "ChartNumericData"; }
    void encodeWithCoder(NSCoder& coder) const override;

protected:
    // Raises unless a buffer of `myDataType` can be converted to `newDataType`: neither may be undefined
    // or of byte order 0, and the new one must be supported.
    static void checkConversion(ChartNumericDataType myDataType, ChartNumericDataType newDataType);
    // The product of the shape's entries (1 for none); empty when it passes 64 bits.
    static std::optional<uint64_t> shapeProduct(const Shape& shape);

    // For the mutable twin's setters: everything is checked and changed by it.
    Bytes data_;
    ChartNumericDataType dataType_;
    Shape shape_;
    ChartDataOrder dataOrder_ = ChartDataOrderRowsFirst;

private:
    void commonInit(Bytes data, ChartNumericDataType dataType, std::optional<Shape> shape, ChartDataOrder dataOrder);
    void decodeKeyed(NSCoder& coder);
    void decodeSequential(NSCoder& coder);
};
