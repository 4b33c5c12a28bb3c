#pragma once
// ChartMutableNumericData: a ChartNumericData whose bytes, shape and sample type can be changed. It owns
// its bytes; changing the type converts every sample in place (ChartNumericData::convertData has the
// rules), without allocating when the new samples are not larger than the old ones.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/Source/ChartNumericData.h"

class ChartMutableNumericData : public ChartNumericData {
public:
    // The constructors and the archive form of ChartNumericData (ChartNumericData.h).
    using ChartNumericData::ChartNumericData;

    static std::shared_ptr<ChartMutableNumericData> numericDataWithData(Bytes data, ChartNumericDataType dataType,
                                                                        std::optional<Shape> shape,
                                                                        ChartDataOrder dataOrder = ChartDataOrderRowsFirst);
    static std::shared_ptr<ChartMutableNumericData> numericDataWithData(Bytes data, std::string_view dataTypeString,
                                                                        std::optional<Shape> shape,
                                                                        ChartDataOrder dataOrder = ChartDataOrderRowsFirst);
    static std::shared_ptr<ChartMutableNumericData> numericDataWithArray(const NumberArray& array,
                                                                         ChartNumericDataType dataType,
                                                                         std::optional<Shape> shape,
                                                                         ChartDataOrder dataOrder = ChartDataOrderRowsFirst);
    static std::shared_ptr<ChartMutableNumericData> numericDataWithArray(const NumberArray& array,
                                                                         std::string_view dataTypeString,
                                                                         std::optional<Shape> shape,
                                                                         ChartDataOrder dataOrder = ChartDataOrderRowsFirst);

    // The writable bytes: length() of them. Valid until the length or the type changes.
    uint8_t* mutableBytes() { return data_.data(); }

    // Stores the shape and sets the length to sampleBytes x the product of its entries (1 for an empty
    // shape): grown with zero bytes or cut. Raises ChartNumericDataException, changing nothing, when that
    // length does not fit in memory's range.
    void setShape(Shape shape);

    // Converts every sample to the new type in place; the shape and the data order stay. Nothing happens
    // when the type is the same. Otherwise the current and the new type must be convertible
    // (dataByConvertingToDataType); when they are not, it raises and nothing changes.
    void setDataType(ChartNumericDataType newDataType);
    // The current type with one field replaced; nothing when that field is the same.
    void setDataTypeFormat(ChartDataTypeFormat format);
    void setSampleBytes(uint64_t sampleBytes);
    void setByteOrder(CFByteOrder byteOrder);
    void convertToType(ChartDataTypeFormat newDataType, uint64_t newSampleBytes, CFByteOrder newByteOrder);

    std::shared_ptr<ChartNumericData> copy() const override;

    std::string classForCoder() const override { return "ChartMutableNumericData"; }

private:
    // setDataType with one field of the current type replaced, unless that field is the same.
    template <class Field>
    void setDataTypeField(Field ChartNumericDataType::*field, Field value);
};
