/*
 * Factory functions wrap the inherited constructors in shared pointers, and the setters change the
 * shape or the sample type of the owned bytes. Every type change goes through setDataType. It
 * checks the conversion, brings the bytes to little-endian order, and converts them either in
 * place or into a new buffer. It then swaps them to the new byte order.
 */
#include "framework/Source/ChartMutableNumericData.h"

#include "platform/foundation/NSException.h"
#include "platform/foundation/NSString.h"

namespace {

const NSCodingRegistrar<ChartMutableNumericData> registrarOfChartMutableNumericData("ChartMutableNumericData");

}  // namespace

// Each factory only forwards its arguments to the matching inherited constructor, moving the bytes
// and the shape where it can.
std::shared_ptr<ChartMutableNumericData> ChartMutableNumericData::numericDataWithData(Bytes data,
                                                                                      ChartNumericDataType dataType,
                                                                                      std::optional<Shape> shape,
                                                                                      ChartDataOrder dataOrder)
{
    return std::make_shared<ChartMutableNumericData>(std::move(data), dataType, std::move(shape), dataOrder);
}

std::shared_ptr<ChartMutableNumericData> ChartMutableNumericData::numericDataWithData(Bytes data,
                                                                                      std::string_view dataTypeString,
                                                                                      std::optional<Shape> shape,
                                                                                      ChartDataOrder dataOrder)
{
    return std::make_shared<ChartMutableNumericData>(std::move(data), dataTypeString, std::move(shape), dataOrder);
}

std::shared_ptr<ChartMutableNumericData> ChartMutableNumericData::numericDataWithArray(const NumberArray& array,
                                                                                       ChartNumericDataType dataType,
                                                                                       std::optional<Shape> shape,
                                                                                       ChartDataOrder dataOrder)
{
    return std::make_shared<ChartMutableNumericData>(array, dataType, std::move(shape), dataOrder);
}

std::shared_ptr<ChartMutableNumericData> ChartMutableNumericData::numericDataWithArray(const NumberArray& array,
                                                                                       std::string_view dataTypeString,
                                                                                       std::optional<Shape> shape,
                                                                                       ChartDataOrder dataOrder)
{
    return std::make_shared<ChartMutableNumericData>(array, dataTypeString, std::move(shape), dataOrder);
}

void ChartMutableNumericData::setShape(Shape shape)
{
    // With no product, or a byte count past max_size, it raises before any field changes. The
    // sampleBytes test avoids a division by zero. Example: shape {3, 4} with 8-byte samples gives
    // 12 samples and 96 bytes.
    const std::optional<uint64_t> product = shapeProduct(shape);
    const uint64_t sampleBytes = dataType_.sampleBytes;
    if (!product || (sampleBytes != 0 && *product > data_.max_size() / sampleBytes))
        NSException::raise(ChartNumericDataException,
                           NSString::format("Shape product does not fit samples of %lu bytes", sampleBytes));
    shape_ = std::move(shape);
    // Growing appends zero bytes; shrinking drops the trailing samples.
    data_.resize(*product * sampleBytes, 0);
}

void ChartMutableNumericData::setDataType(ChartNumericDataType newDataType)
{
    // Kept because dataType_ is overwritten below, while the old sample size and byte order are
    // still needed to read the bytes.
    const ChartNumericDataType myDataType = dataType_;
    if (myDataType == newDataType) return;
    checkConversion(myDataType, newDataType);

    dataType_ = newDataType;
    if (myDataType.sampleBytes == 1 && newDataType.sampleBytes == 1) return;   // the same bits serve

    // The bytes are made little-endian here and swapped to the new order at the end, so
    // convertData works on little-endian samples in both buffers.
    if (myDataType.byteOrder != CFByteOrderLittleEndian) swapByteOrderForData(data_, myDataType.sampleBytes);
    // Counted with the old sample size: 24 bytes of 8-byte samples are 3 samples.
    const uint64_t count = data_.size() / myDataType.sampleBytes;
    if (newDataType.sampleBytes <= myDataType.sampleBytes) {
        // Each result lies at or before its source, so the samples convert within the buffer.
        convertData(data_.data(), data_.size(), myDataType, data_.data(), data_.size(), newDataType);
        // The converted samples fill only the front of the buffer, which is cut to them: 3 samples
        // of 8 bytes becoming 4-byte samples leave 12 bytes.
        data_.resize(count * newDataType.sampleBytes);
    } else {
        // Wider results would overwrite source samples not yet read, so they go to a new zeroed
        // buffer: 3 samples of 4 bytes becoming 8-byte samples need 24 bytes.
        Bytes newData(count * newDataType.sampleBytes, 0);
        convertData(data_.data(), data_.size(), myDataType, newData.data(), newData.size(), newDataType);
        data_ = std::move(newData);
    }
    if (newDataType.byteOrder != CFByteOrderLittleEndian) swapByteOrderForData(data_, newDataType.sampleBytes);
}

template <class Field>
void ChartMutableNumericData::setDataTypeField(Field ChartNumericDataType::*field, Field value)
{
    // Returns early so that an unchanged field costs no copy of the type.
    if (dataType_.*field == value) return;
    ChartNumericDataType newType = dataType_;
    newType.*field = value;
    setDataType(newType);
}

void ChartMutableNumericData::setDataTypeFormat(ChartDataTypeFormat format)
{
    setDataTypeField(&ChartNumericDataType::dataTypeFormat, format);
}

void ChartMutableNumericData::setSampleBytes(uint64_t sampleBytes)
{
    // Goes through setDataType, so the samples are converted rather than reinterpreted, and the
    // length scales with the new size.
    setDataTypeField(&ChartNumericDataType::sampleBytes, sampleBytes);
}

void ChartMutableNumericData::setByteOrder(CFByteOrder byteOrder)
{
    setDataTypeField(&ChartNumericDataType::byteOrder, byteOrder);
}

void ChartMutableNumericData::convertToType(ChartDataTypeFormat newDataType, uint64_t newSampleBytes,
                                           CFByteOrder newByteOrder)
{
    // All three fields change in one setDataType call, so the bytes are converted once, not once
    // per field.
    setDataType(ChartDataTypeMake(newDataType, newSampleBytes, newByteOrder));
}

std::shared_ptr<ChartNumericData> ChartMutableNumericData::copy() const
{
    // The new object is built from the current bytes, type, shape and order, and is itself
    // mutable.
    return std::make_shared<ChartMutableNumericData>(data_, dataType_, shape_, dataOrder_);
}
