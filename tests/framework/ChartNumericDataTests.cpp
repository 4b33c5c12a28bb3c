/*
 * Tests ChartNumericData, a buffer of raw samples described by a type string such as "<f8" (byte
 * order, kind letter, bytes per sample), a shape and a data order, and its mutable subclass. The
 * small helpers at the top pack values into bytes, read samples back, build number arrays and
 * check raised exceptions. Each test then covers one area: parsing and printing type strings,
 * which types count as supported, how the shape must match the byte length, building from number
 * arrays, index arithmetic for both data orders, conversions by new object and in place,
 * reshaping, description, copying, and keyed and sequential archives, including corrupt ones.
 */
#include "framework/Source/ChartNumericData.h"

#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/Source/ChartMutableNumericData.h"
#include "framework/Source/ChartUtilities.h"
#include "platform/foundation/NSArchiver.h"
#include "platform/foundation/NSDecimalNumber.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSRange.h"
#include "platform/foundation/NSUnarchiver.h"
#include "tests/framework/ChartDrawingSupport.h"

namespace {

using namespace chart_test;
using Bytes = ChartNumericData::Bytes;
using NumberArray = ChartNumericData::NumberArray;

// An empty subclass, so every test here runs with the ChartStyleTest fixture's setup under this
// suite's name.
class ChartNumericDataTest : public ChartStyleTest {};

// numberArray reads NaN as a null element; where floats are expected it is also the not-a-number
// sample.
constexpr double kDataNaN = std::numeric_limits<double>::quiet_NaN();

template <class T>
Bytes bytesOf(std::initializer_list<T> values)
{
    // Copies the values' bytes in host order, so bytesOf({1.0, 2.0}) gives 16 bytes; reading them
    // as "<f8" gives the written values only on a little-endian host.
    Bytes bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), std::data(values), bytes.size());
    return bytes;
}

template <class T>
std::vector<T> samplesOf(const ChartNumericData& data)
{
    // Integer division drops a trailing partial sample: 24 bytes read as uint16_t give 12 samples,
    // and 23 bytes read as double give 2.
    std::vector<T> samples(data.length() / sizeof(T));
    std::memcpy(samples.data(), data.bytes(), samples.size() * sizeof(T));
    return samples;
}

// Doubles as numbers; NaN stands for a null element.
NumberArray numberArray(std::initializer_list<double> values)
{
    NumberArray array;
    // A NaN input becomes a null element, which the constructors turn into NaN or zero depending
    // on the target type.
    for (double v : values) array.push_back(std::isnan(v) ? nullptr : NSNumber::numberWithDouble(v));
    return array;
}

// Built from text, so a value such as "0.123457" is an exact decimal and not the nearest binary
// double.
std::shared_ptr<NSNumber> decimal(const char* text) { return NSDecimalNumber::decimalNumberWithString(text); }

// Whether `body` raises an NSException of that name and reason.
::testing::AssertionResult raises(const std::function<void()>& body, const std::string& name, const std::string& reason)
{
    // Only NSException is caught; any other exception escapes and fails the test as uncaught.
    try {
        body();
    } catch (const NSException& e) {
        // Both the name and the reason must match exactly; a mismatch reports what was actually
        // raised.
        if (e.name() == name && e.reason() == reason) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "raised " << e.name() << ": " << e.reason();
    }
    // Reached only when the body returns normally.
    return ::testing::AssertionFailure() << "nothing raised";
}

// Reason text of a failed parameter assertion; parameterFailure("x") gives "Invalid parameter not
// satisfying: x".
std::string parameterFailure(const char* condition) { return std::string("Invalid parameter not satisfying: ") + condition; }

// Equal values (not-a-number equals itself), as numbers of any kind.
::testing::AssertionResult sameNumbers(const NumberArray& actual, const NumberArray& expected)
{
    // A length mismatch fails before any element is compared, so the loop below can index both
    // arrays.
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " samples, expected " << expected.size();
    for (size_t i = 0; i < actual.size(); ++i) {
        // A null actual element always fails. Every expected element is dereferenced, so expected
        // arrays must hold no nulls.
        if (!actual[i] || !actual[i]->isEqualToNumber(*expected[i]))
            return ::testing::AssertionFailure() << "sample " << i << " is " << (actual[i] ? actual[i]->stringValue() : "nil")
                                                 << ", expected " << expected[i]->stringValue();
    }
    return ::testing::AssertionSuccess();
}

// The thirteen sample types, little-endian.
std::vector<ChartNumericDataType> supportedTypes()
{
    // Order: the eight integer types first, then two floats, two complex, one decimal; 4 × 2 + 2 +
    // 2 + 1 = 13.
    std::vector<ChartNumericDataType> types;
    for (uint64_t bytes : {1, 2, 4, 8}) {
        types.push_back(ChartDataTypeMake(ChartIntegerDataType, bytes, CFByteOrderLittleEndian));
        // Signed and unsigned at each width of 1, 2, 4 and 8 bytes.
        types.push_back(ChartDataTypeMake(ChartUnsignedIntegerDataType, bytes, CFByteOrderLittleEndian));
    }
    for (uint64_t bytes : {4, 8}) types.push_back(ChartDataTypeMake(ChartFloatingPointDataType, bytes, CFByteOrderLittleEndian));
    // Complex sizes count both parts, so 8 is a pair of floats and 16 a pair of doubles.
    for (uint64_t bytes : {8, 16})
        types.push_back(ChartDataTypeMake(ChartComplexFloatingPointDataType, bytes, CFByteOrderLittleEndian));
    // The decimal is accepted only at 20 bytes; the SupportedTypes cases reject 16.
    types.push_back(ChartDataTypeMake(ChartDecimalDataType, 20, CFByteOrderLittleEndian));
    return types;
}

// Parsing, printing and round-tripping of the type strings, plus the exception each malformed
// string raises.
TEST_F(ChartNumericDataTest, TypeStringsNameTheirTypesAndMalformedOnesRaise)
{
    const struct {
        const char* string;
        ChartNumericDataType type;
    } parsed[] = {
        {"<f8", {ChartFloatingPointDataType, 8, CFByteOrderLittleEndian}},
        {"=F8", {ChartFloatingPointDataType, 8, CFByteOrderLittleEndian}},
        {"<f8 doubles", {ChartFloatingPointDataType, 8, CFByteOrderLittleEndian}},
        {">u2", {ChartUnsignedIntegerDataType, 2, CFByteOrderBigEndian}},
        {">i2", {ChartIntegerDataType, 2, CFByteOrderBigEndian}},
        {"=d20", {ChartDecimalDataType, 20, CFByteOrderLittleEndian}},
        {"<C16", {ChartComplexFloatingPointDataType, 16, CFByteOrderLittleEndian}},
    };
    // The cases show that "=" parses as little-endian, that an uppercase kind letter is accepted,
    // and that text after the size is ignored.
    for (const auto& c : parsed) EXPECT_EQ(ChartDataTypeWithDataTypeString(c.string), c.type) << "case " << c.string;

    const struct {
        const char* string;
        const char* name;
        const char* reason;
    } malformed[] = {
        {"<x4", NSGenericException, "Unknown type in dataTypeString"},
        {"<f", NSInternalInconsistencyException, "dataTypeString is too short"},
        {"", NSInternalInconsistencyException, "dataTypeString is too short"},
        {"<f0", NSInternalInconsistencyException, "sample bytes is negative."},
        {"<f-8", NSInternalInconsistencyException, "sample bytes is negative."},
        {"<fx", NSInternalInconsistencyException, "sample bytes is negative."},
        {"!f8", NSGenericException, "Unknown byte order in dataTypeString"},
    };
    // An unknown kind letter or byte-order character raises NSGenericException. Fewer than three
    // characters raises "too short". A size of zero, a negative size or a non-numeric size all
    // raise the same "sample bytes is negative." reason.
    for (const auto& c : malformed)
        EXPECT_TRUE(raises([&] { (void)ChartDataTypeWithDataTypeString(c.string); }, c.name, c.reason)) << "case " << c.string;

    EXPECT_EQ(ChartDataTypeStringFromDataType({ChartFloatingPointDataType, 8, CFByteOrderLittleEndian}), "<f8");
    EXPECT_EQ(ChartDataTypeStringFromDataType({ChartIntegerDataType, 2, CFByteOrderBigEndian}), ">i2");
    // An unknown byte order prints "(null)" as its prefix, so this string does not parse back.
    EXPECT_EQ(ChartDataTypeStringFromDataType({ChartUnsignedIntegerDataType, 4, CFByteOrderUnknown}), "(null)u4");
    EXPECT_TRUE(raises([] { (void)ChartDataTypeStringFromDataType({ChartUndefinedDataType, 8, CFByteOrderLittleEndian}); },
                       NSGenericException, "Unsupported data type"));
    for (ChartNumericDataType type : supportedTypes()) {
        EXPECT_EQ(ChartDataTypeWithDataTypeString(ChartDataTypeStringFromDataType(type)), type);
        // Only integer and float formats are also round-tripped as big-endian. This relies on
        // those formats ordering at or below ChartFloatingPointDataType. Big-endian complex is
        // unsupported in the next test.
        if (type.dataTypeFormat <= ChartFloatingPointDataType) {
            type.byteOrder = CFByteOrderBigEndian;
            EXPECT_EQ(ChartDataTypeWithDataTypeString(ChartDataTypeStringFromDataType(type)), type);
        }
    }
}

TEST_F(ChartNumericDataTest, SupportedTypes)
{
    // Sizes must fit their kind: floats at 4 and 8, complex at 8 and 16. Floats accept an unknown
    // byte order and decimals do not. The undefined format is supported at any size, including 3.
    // Format 6 and byte order 3 lie outside their enumerations.
    const struct {
        ChartNumericDataType type;
        bool supported;
    } cases[] = {
        {{ChartIntegerDataType, 3, CFByteOrderLittleEndian}, false},
        {{ChartFloatingPointDataType, 4, CFByteOrderBigEndian}, true},
        {{ChartFloatingPointDataType, 8, CFByteOrderUnknown}, true},
        {{ChartFloatingPointDataType, 2, CFByteOrderLittleEndian}, false},
        {{ChartComplexFloatingPointDataType, 16, CFByteOrderBigEndian}, false},
        {{ChartComplexFloatingPointDataType, 8, CFByteOrderLittleEndian}, true},
        {{ChartDecimalDataType, 20, CFByteOrderLittleEndian}, true},
        {{ChartDecimalDataType, 20, CFByteOrderUnknown}, false},
        {{ChartDecimalDataType, 16, CFByteOrderLittleEndian}, false},
        {{ChartUndefinedDataType, 3, CFByteOrderBigEndian}, true},
        {{ChartDataTypeFormat(6), 8, CFByteOrderLittleEndian}, false},
        {{ChartUnsignedIntegerDataType, 8, CFByteOrder(3)}, false},
    };
    // The failure message prints the three fields because a type has no string form when it is
    // unsupported.
    for (const auto& c : cases)
        EXPECT_EQ(ChartDataTypeIsSupported(c.type), c.supported)
            << "case " << c.type.dataTypeFormat << "/" << c.type.sampleBytes << "/" << c.type.byteOrder;
    for (ChartNumericDataType type : supportedTypes()) EXPECT_TRUE(ChartDataTypeIsSupported(type));
}

TEST_F(ChartNumericDataTest, TheShapeMustCoverTheSamples)
{
    const Bytes threeDoubles = bytesOf({1.0, 2.0, 3.0});
    // Without a shape, the data becomes one dimension of numberOfSamples, here 24 bytes / 8 = 3.
    EXPECT_EQ(ChartNumericData(threeDoubles, "<f8", std::nullopt).shape(), ChartNumericData::Shape{3});
    EXPECT_EQ(ChartNumericData(threeDoubles, "<f8", ChartNumericData::Shape{3, 1}).numberOfDimensions(), 2u);
    // The product of the shape must equal the sample count exactly: 2 × 2 = 4 against 3 raises.
    EXPECT_TRUE(raises([&] { ChartNumericData(threeDoubles, "<f8", ChartNumericData::Shape{2, 2}); },
                       ChartNumericDataException, "Shape product (4) does not match data size (3)"));
    // A product past 64 bits does not wrap around to the number of samples.
    EXPECT_TRUE(raises([&] { ChartNumericData(threeDoubles, "<f8", ChartNumericData::Shape{3, 1ULL << 32, 1ULL << 32}); },
                       ChartNumericDataException, "Shape product (18446744073709551615) does not match data size (3)"));
    // An empty shape is a scalar: its product is 1, matching the one double.
    EXPECT_EQ(ChartNumericData(bytesOf({1.0}), "<f8", ChartNumericData::Shape{}).numberOfSamples(), 1u);
    // An unsupported type fails the constructor's parameter assertion before the shape is checked.
    EXPECT_TRUE(raises([&] { ChartNumericData(threeDoubles, ChartDataTypeMake(ChartIntegerDataType, 3, CFByteOrderLittleEndian),
                                              std::nullopt); },
                       NSInternalInconsistencyException, parameterFailure("ChartDataTypeIsSupported(newDataType)")));

    // A trailing partial sample is not counted.
    Bytes ragged = threeDoubles;
    // 24 bytes become 23, which still hold two whole doubles.
    ragged.pop_back();
    EXPECT_EQ(ChartNumericData(ragged, "<f8", std::nullopt).numberOfSamples(), 2u);
    // Zero bytes per sample give zero samples for five bytes instead of a division by zero.
    EXPECT_EQ(ChartNumericData(Bytes(5), ChartDataTypeMake(ChartUndefinedDataType, 0, CFByteOrderUnknown), std::nullopt)
                  .numberOfSamples(),
              0u);

    // The factory called on the mutable class builds that class, which also codes under its own
    // name.
    auto mutableData = ChartMutableNumericData::numericDataWithData(threeDoubles, "<f8", std::nullopt);
    EXPECT_EQ(mutableData->classForCoder(), "ChartMutableNumericData");
}

TEST_F(ChartNumericDataTest, ArraysBecomeSamplesOfTheType)
{
    const struct {
        const char* type;
        NumberArray expected;
    } cases[] = {
        {"<f8", {NSNumber::numberWithDouble(1), NSNumber::numberWithDouble(kDataNaN), NSNumber::numberWithDouble(3)}},
        {"<i4", {NSNumber::numberWithInt(1), NSNumber::numberWithInt(0), NSNumber::numberWithInt(3)}},
        {"=d20", {decimal("1"), NSDecimalNumber::notANumber(), decimal("3")}},
        {">u2", {NSNumber::numberWithInt(1), NSNumber::numberWithInt(0), NSNumber::numberWithInt(3)}},
    };
    for (const auto& c : cases) {
        // The same three inputs, 1, null and 3, go to every type. Null becomes NaN in floats and
        // decimals and 0 in integers.
        ChartNumericData data(numberArray({1, kDataNaN, 3}), c.type, std::nullopt);
        EXPECT_TRUE(sameNumbers(data.sampleArray(), c.expected)) << "case " << c.type;
    }

    // Big-endian samples are stored swapped, and read back as the values they hold.
    ChartNumericData bigEndian({NSNumber::numberWithInt(1), NSNumber::numberWithInt(258)}, ">i2", std::nullopt);
    // 1 and 258 = 0x0102 stored big-endian give the bytes 00 01 and 01 02.
    EXPECT_EQ(bigEndian.data(), (Bytes{0, 1, 1, 2}));
    EXPECT_EQ(bigEndian.sampleValue(1)->intValue(), 258);
    // -1 stored as an unsigned 32-bit sample reads back as 2^32 − 1 = 4294967295.
    EXPECT_EQ(ChartNumericData({NSNumber::numberWithInt(-1)}, "<u4", std::nullopt).sampleValue(0)->unsignedLongLongValue(),
              4294967295u);

    // dataFromArray refuses complex formats and the undefined format, each by its own parameter
    // assertion.
    EXPECT_TRUE(raises([] { ChartNumericData::dataFromArray(numberArray({1}), ChartDataTypeWithDataTypeString("<c8")); },
                       NSInternalInconsistencyException,
                       parameterFailure("newDataType.dataTypeFormat != ChartComplexFloatingPointDataType")));
    EXPECT_TRUE(raises([] { ChartNumericData::dataFromArray(numberArray({1}), ChartDataTypeMake(ChartUndefinedDataType, 8, CFByteOrderLittleEndian)); },
                       NSInternalInconsistencyException, parameterFailure("newDataType.dataTypeFormat != ChartUndefinedDataType")));
}

TEST_F(ChartNumericDataTest, IndicesNameSamplesInTheDataOrder)
{
    const Bytes six = bytesOf({0.0, 1.0, 2.0, 3.0, 4.0, 5.0});
    // By rows, index (i, j) of shape {2, 3} is i × 3 + j, so (1, 1) gives 4 and (1, 2) gives 5.
    ChartNumericData byRows(six, "<f8", ChartNumericData::Shape{2, 3});
    // By columns it is i + j × 2, so (1, 1) gives 3 and (1, 2) gives 5.
    ChartNumericData byColumns(six, "<f8", ChartNumericData::Shape{2, 3}, ChartDataOrderColumnsFirst);
    ChartNumericData flat(six, "<f8", std::nullopt);
    // An index past its dimension, or fewer indices than dimensions, gives NSNotFound. Extra
    // indices are ignored. A single dimension is not range-checked, so 7 passes through for six
    // samples.
    const struct {
        const char* name;
        const ChartNumericData& data;
        std::vector<uint64_t> indices;
        uint64_t flatIndex;
    } cases[] = {
        {"rows (1, 1)", byRows, {1, 1}, 4},
        {"rows (1, 2)", byRows, {1, 2}, 5},
        {"columns (1, 1)", byColumns, {1, 1}, 3},
        {"columns (1, 2)", byColumns, {1, 2}, 5},
        {"row out of its dimension", byRows, {2, 0}, NSNotFound},
        {"column out of its dimension", byColumns, {0, 3}, NSNotFound},
        {"fewer indices than dimensions", byRows, {1}, NSNotFound},
        {"no index", byRows, {}, NSNotFound},
        {"indices beyond the dimensions", byRows, {1, 1, 9}, 4},
        {"one dimension", flat, {4}, 4},
        {"one dimension, unchecked", flat, {7}, 7},
        {"one dimension, no index", flat, {}, NSNotFound},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.data.sampleIndex(c.indices), c.flatIndex) << "case " << c.name;
        const std::shared_ptr<NSNumber> value = c.data.sampleValueAtIndex(c.indices);
        // Below 6 the index names a real sample. NSNotFound and the unchecked 7 both take the else
        // branch, so value and pointer lookups must bound-check even when sampleIndex does not.
        if (c.flatIndex < 6) {
            ASSERT_TRUE(value) << "case " << c.name;
            EXPECT_EQ(value->doubleValue(), double(c.flatIndex)) << "case " << c.name;
            // Each sample is 8 bytes, so the pointer is the buffer start plus index × 8.
            EXPECT_EQ(c.data.samplePointerAtIndex(c.indices), c.data.bytes() + c.flatIndex * 8) << "case " << c.name;
        } else {
            EXPECT_FALSE(value) << "case " << c.name;
            EXPECT_EQ(c.data.samplePointerAtIndex(c.indices), nullptr) << "case " << c.name;
        }
    }
    EXPECT_EQ(byRows.sampleIndex({1, 1}), 4u);
    // Index 6 is one past the last of the six samples.
    EXPECT_FALSE(flat.sampleValue(6));
    EXPECT_EQ(flat.samplePointer(6), nullptr);

    // The undefined type can hold bytes, but reading a sample as a number raises.
    ChartNumericData undefined(six, ChartDataTypeMake(ChartUndefinedDataType, 8, CFByteOrderLittleEndian), std::nullopt);
    EXPECT_TRUE(raises([&] { (void)undefined.sampleValue(0); }, NSInvalidArgumentException,
                       "Unsupported data type (ChartUndefinedDataType)"));
}

TEST_F(ChartNumericDataTest, ConversionsFollowTheRulesOfTheirKinds)
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // Builds expected integers exactly; doubles cannot hold every 64-bit value, such as int64 max.
    auto integers = [](std::initializer_list<long long> values) {
        NumberArray array;
        for (long long v : values) array.push_back(NSNumber::numberWithLongLong(v));
        return array;
    };
    // Each row: source type, values stored in it, target type, and the values expected after
    // conversion.
    const struct {
        const char* name;
        const char* from;
        NumberArray values;
        const char* to;
        NumberArray expected;
    } cases[] = {
        {"doubles to signed bytes truncate and keep the low byte", "<f8", numberArray({1.9, -1.9, 300.0, kDataNaN}), "<i1",
         integers({1, -1, 44, 0})},
        {"a signed byte to an unsigned byte", "<i1", integers({-1, 127}), "<u1", integers({255, 127})},
        {"signed 16 to unsigned 32 sign-extends", "<i2", integers({-1}), "<u4", integers({4294967295})},
        {"unsigned 16 to signed 16 wraps", "<u2", integers({65535}), "<i2", integers({-1})},
        {"unsigned 8 to signed 64 zero-extends", "<u1", integers({200}), "<i8", integers({200})},
        {"big-endian floats to doubles", ">f4", numberArray({1.5, -2.25, 1e10}), "<f8", numberArray({1.5, -2.25, 1e10})},
        {"doubles beyond the float range", "<f8", numberArray({1e39, -1e39, 0.5}), "<f4", numberArray({kInf, -kInf, 0.5})},
        {"doubles to unsigned 32 saturate", "<f8", numberArray({-5.0, 5e9, kDataNaN, 7.9}), "<u4", integers({0, 4294967295, 0, 7})},
        {"doubles to signed 64 saturate", "<f8", numberArray({1e30, -1e30}), "<i8",
         integers({std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()})},
        {"doubles to signed 32 saturate", "<f8", numberArray({1e30, -1e30}), "<i4", integers({2147483647, -2147483648LL})},
        {"integers to the nearest double", "<i8", integers({(1LL << 53) + 1}), "<f8", numberArray({9007199254740992.0})},
        {"doubles to decimals keep six digits", "<f8", numberArray({0.1234567, 2.5, kDataNaN}), "=d20",
         {decimal("0.123457"), decimal("2.5"), NSDecimalNumber::notANumber()}},
        {"decimals to signed bytes keep the low byte", "=d20", {decimal("300"), decimal("-1.5")}, "<i1", integers({44, -1})},
        {"little- to big-endian", "<i4", integers({-7, 65536}), ">i8", integers({-7, 65536})},
        {"doubles to complex", "<f8", numberArray({2.5}), "<c16", numberArray({2.5})},
    };
    // Each case runs two ways, a new object and setDataType on a mutable copy; both must yield
    // identical bytes.
    for (const auto& c : cases) {
        ChartNumericData source(c.values, c.from, std::nullopt);
        auto converted = source.dataByConvertingToDataType(ChartDataTypeWithDataTypeString(c.to));
        EXPECT_EQ(converted->dataType(), ChartDataTypeWithDataTypeString(c.to)) << "case " << c.name;
        EXPECT_TRUE(sameNumbers(converted->sampleArray(), c.expected)) << "case " << c.name;

        auto inPlace = source.mutableCopy();
        inPlace->setDataType(ChartDataTypeWithDataTypeString(c.to));
        EXPECT_EQ(inPlace->data(), converted->data()) << "case " << c.name << ", in place";
    }

    // Complex samples: both parts between the complex types, the real part otherwise.
    ChartNumericData complexFloats(bytesOf({std::complex<float>(1.5f, -2.0f)}), "<c8", std::nullopt);
    // Between complex types both parts survive: (1.5, -2) as floats becomes (1.5, -2) as doubles.
    EXPECT_EQ(samplesOf<std::complex<double>>(*complexFloats.dataByConvertingToType(ChartComplexFloatingPointDataType, 16,
                                                                                    CFByteOrderLittleEndian)),
              std::vector<std::complex<double>>{std::complex<double>(1.5, -2.0)});
    // To a real type only the real part is kept: 1.5 truncates to 1.
    EXPECT_EQ(samplesOf<int16_t>(*complexFloats.dataByConvertingToType(ChartIntegerDataType, 2, CFByteOrderLittleEndian)),
              std::vector<int16_t>{1});
    // A real source gives a complex sample with a zero imaginary part.
    EXPECT_EQ(samplesOf<std::complex<double>>(*ChartNumericData({decimal("-0.25")}, "=d20", std::nullopt)
                                                   .dataByConvertingToType(ChartComplexFloatingPointDataType, 16,
                                                                           CFByteOrderLittleEndian)),
              std::vector<std::complex<double>>{std::complex<double>(-0.25, 0)});
}

// Every pair of the thirteen types, both ways of converting: small whole numbers survive each.
TEST_F(ChartNumericDataTest, EveryPairOfTypesConverts)
{
    // Every value, 0 to 3 and 100, fits each type, including the signed byte whose maximum is 127.
    const std::vector<double> values = {0, 1, 2, 3, 100};
    for (ChartNumericDataType from : supportedTypes()) {
        // The source holds the values in its own type, made from doubles.
        ChartNumericData doubles(bytesOf({0.0, 1.0, 2.0, 3.0, 100.0}), "<f8", std::nullopt);
        // Each source is made by converting the doubles, so this also checks conversion from "<f8"
        // to every type.
        auto source = doubles.dataByConvertingToDataType(from);
        // 13 × 13 = 169 pairs, each checked by sample and by in-place bytes.
        for (ChartNumericDataType to : supportedTypes()) {
            const std::string name = ChartDataTypeStringFromDataType(from) + " to " + ChartDataTypeStringFromDataType(to);
            auto converted = source->dataByConvertingToDataType(to);
            ASSERT_EQ(converted->numberOfSamples(), values.size()) << "case " << name;
            for (size_t i = 0; i < values.size(); ++i)
                EXPECT_EQ(converted->sampleValue(i)->doubleValue(), values[i]) << "case " << name << ", sample " << i;
            auto inPlace = source->mutableCopy();
            inPlace->setDataType(to);
            EXPECT_EQ(inPlace->data(), converted->data()) << "case " << name << ", in place";
        }
    }
}

TEST_F(ChartNumericDataTest, ConvertingInPlaceShrinksWithinTheBufferAndKeepsTheShape)
{
    // Six doubles are 48 bytes, laid out by columns in a 2 × 3 shape.
    auto data = ChartMutableNumericData::numericDataWithData(bytesOf({1.5, -2.0, 3.25, 4.0, 5.0, 6.0}), "<f8",
                                                             ChartNumericData::Shape{2, 3}, ChartDataOrderColumnsFirst);
    const uint8_t* buffer = data->bytes();
    // Going from 8 to 4 bytes per sample converts within the same buffer: the pointer stays and
    // the length halves to 24.
    data->setDataType(ChartDataTypeWithDataTypeString("<f4"));
    EXPECT_EQ(data->bytes(), buffer) << "smaller samples are converted within the same buffer";
    EXPECT_EQ(data->length(), 24u);
    EXPECT_EQ(samplesOf<float>(*data), (std::vector<float>{1.5f, -2.0f, 3.25f, 4.0f, 5.0f, 6.0f}));
    EXPECT_EQ(data->shape(), (ChartNumericData::Shape{2, 3}));
    EXPECT_EQ(data->dataOrder(), ChartDataOrderColumnsFirst);

    // setDataTypeFormat changes only the format and keeps 4 bytes, and a 4-byte decimal is
    // unsupported. The raise leaves the type at "<f4".
    EXPECT_TRUE(raises([&] { data->setDataTypeFormat(ChartDecimalDataType); }, NSInternalInconsistencyException,
                       parameterFailure("ChartDataTypeIsSupported(newDataType)")))
        << "a decimal of 4 bytes is no type";
    EXPECT_EQ(data->dataType(), ChartDataTypeWithDataTypeString("<f4"));
    // 6 samples × 20 bytes = 120. By columns, (1, 2) is flat index 1 + 2 × 2 = 5, whose value is
    // 6.
    data->convertToType(ChartDecimalDataType, 20, CFByteOrderLittleEndian);
    EXPECT_EQ(data->length(), 120u);
    EXPECT_EQ(data->sampleValueAtIndex({1, 2})->stringValue(), "6");

    data->convertToType(ChartIntegerDataType, 4, CFByteOrderLittleEndian);
    // Changing only the byte order rewrites each sample: 1 becomes 00 00 00 01, and -2 becomes ff
    // ff ff fe.
    data->setByteOrder(CFByteOrderBigEndian);
    EXPECT_EQ(data->data(), (Bytes{0, 0, 0, 1, 0xff, 0xff, 0xff, 0xfe, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 6}));
    // Narrowing keeps -2, stored big-endian as ff fe; a little-endian host reads those two bytes
    // as 0xfeff.
    data->setSampleBytes(2);
    EXPECT_EQ(samplesOf<uint16_t>(*data)[1], 0xfeff) << "turned, narrowed, and turned back";
}

TEST_F(ChartNumericDataTest, ConversionsRejectTypesTheyCannotConvertAndChangeNothing)
{
    const Bytes two = bytesOf({1.0, 2.0});
    const struct {
        const char* name;
        ChartNumericDataType from, to;
        // The exact assertion condition each rejected conversion must name.
        const char* condition;
    } cases[] = {
        {"from undefined", ChartDataTypeMake(ChartUndefinedDataType, 8, CFByteOrderLittleEndian),
         ChartDataTypeWithDataTypeString("<i4"), "myDataType.dataTypeFormat != ChartUndefinedDataType"},
        {"from an unknown order", ChartDataTypeMake(ChartFloatingPointDataType, 8, CFByteOrderUnknown),
         ChartDataTypeWithDataTypeString("<i4"), "myDataType.byteOrder != CFByteOrderUnknown"},
        {"to an unsupported type", ChartDataTypeWithDataTypeString("<f8"), ChartDataTypeWithDataTypeString(">c16"),
         "ChartDataTypeIsSupported(newDataType)"},
        {"to undefined", ChartDataTypeWithDataTypeString("<f8"), ChartDataTypeMake(ChartUndefinedDataType, 8, CFByteOrderLittleEndian),
         "newDataType.dataTypeFormat != ChartUndefinedDataType"},
        {"to an unknown order", ChartDataTypeWithDataTypeString("<f8"),
         ChartDataTypeMake(ChartIntegerDataType, 4, CFByteOrderUnknown), "newDataType.byteOrder != CFByteOrderUnknown"},
    };
    // Undefined sources and sources of unknown byte order cannot be converted; unsupported,
    // undefined or unknown-order targets are rejected too.
    for (const auto& c : cases) {
        auto data = ChartMutableNumericData::numericDataWithData(two, c.from, std::nullopt);
        EXPECT_TRUE(raises([&] { data->dataByConvertingToDataType(c.to); }, NSInternalInconsistencyException,
                           parameterFailure(c.condition)))
            << "case " << c.name;
        EXPECT_TRUE(raises([&] { data->setDataType(c.to); }, NSInternalInconsistencyException, parameterFailure(c.condition)))
            << "case " << c.name;
        // Both routes raise before touching anything, so type and bytes stay as built.
        EXPECT_EQ(data->dataType(), c.from) << "case " << c.name;
        EXPECT_EQ(data->data(), two) << "case " << c.name;
    }
    // The same type is no conversion at all, even for one that could not be converted.
    auto undefined = ChartMutableNumericData::numericDataWithData(two, cases[0].from, std::nullopt);
    // The test passes only if this raises nothing: setting the current type skips the checks that
    // rejected cases[0] above.
    undefined->setDataType(cases[0].from);
}

// A converted buffer keeps the data order of its shape, so that indices name the same samples.
TEST_F(ChartNumericDataTest, ConvertedBuffersKeepTheirDataOrder)
{
    ChartNumericData byColumns(bytesOf({0.0, 1.0, 2.0, 3.0, 4.0, 5.0}), "<f8", ChartNumericData::Shape{2, 3},
                               ChartDataOrderColumnsFirst);
    // The target changes format, size and byte order at once; shape and order must carry over.
    auto converted = byColumns.dataByConvertingToType(ChartIntegerDataType, 2, CFByteOrderBigEndian);
    EXPECT_EQ(converted->dataOrder(), ChartDataOrderColumnsFirst);
    EXPECT_EQ(converted->shape(), byColumns.shape());
    // Every (i, j) must name the same value in both buffers, so no sample was rearranged.
    for (uint64_t i = 0; i < 2; ++i)
        for (uint64_t j = 0; j < 3; ++j)
            EXPECT_EQ(converted->sampleValueAtIndex({i, j})->doubleValue(), byColumns.sampleValueAtIndex({i, j})->doubleValue());

    auto mutableSource = byColumns.mutableCopy();
    // Converting yields the immutable class even from a mutable receiver, and even when the type
    // is unchanged.
    EXPECT_EQ(mutableSource->dataByConvertingToDataType(byColumns.dataType())->classForCoder(), "ChartNumericData");
}

TEST_F(ChartNumericDataTest, ReshapingGrowsWithZerosOrCuts)
{
    auto data = ChartMutableNumericData::numericDataWithData(bytesOf({1.0, 2.0}), "<f8", std::nullopt);
    // Growing from 2 to 4 samples extends to 32 bytes and fills the new samples with zeros.
    data->setShape({4});
    EXPECT_EQ(data->length(), 32u);
    EXPECT_EQ(samplesOf<double>(*data), (std::vector<double>{1, 2, 0, 0}));
    // An empty shape is a scalar, so the buffer is cut to its first sample.
    data->setShape({});
    EXPECT_EQ(samplesOf<double>(*data), (std::vector<double>{1}));
    // 2^62 samples of 8 bytes need 2^65 bytes, which overflows. The raise leaves length and shape
    // as they were.
    EXPECT_TRUE(raises([&] { data->setShape({1ULL << 62}); }, ChartNumericDataException,
                       "Shape product does not fit samples of 8 bytes"));
    EXPECT_EQ(data->length(), 8u);
    EXPECT_EQ(data->shape(), ChartNumericData::Shape{});

    const double two = 2.0;
    // Writes through mutableBytes are what sampleValue reads afterwards.
    std::memcpy(data->mutableBytes(), &two, sizeof two);
    EXPECT_EQ(data->sampleValue(0)->doubleValue(), 2.0);
}

TEST_F(ChartNumericDataTest, DescriptionListsTheSamplesTypeShapeAndOrder)
{
    ChartNumericData data(bytesOf({1.0, 2.0}), "<f8", ChartNumericData::Shape{2});
    const std::string text = data.description();
    // The shape prints as a Value array's description, so the text is built the same way instead
    // of being hard-coded.
    const std::string shapeText = Value(Value::Array{Value(2)}).description();
    // rfind with position 0 checks for a prefix: the text opens with the class name and an
    // address.
    EXPECT_EQ(text.rfind("<<ChartNumericData: 0x", 0), 0u) << text;
    // After the address come the samples in brackets, then the type string, the shape and the data
    // order in words.
    EXPECT_NE(text.find("> [ 1, 2 ] {<f8, " + shapeText + ", by rows}>"), std::string::npos) << text;
    ChartNumericData byColumns(bytesOf({1.0}), "<f8", std::nullopt, ChartDataOrderColumnsFirst);
    EXPECT_NE(byColumns.description().find(", by columns}>"), std::string::npos);
}

TEST_F(ChartNumericDataTest, CopiesHaveTheirOwnBytesAndTheReceiversMutability)
{
    ChartNumericData immutable(bytesOf({1.0, 2.0}), "<f8", std::nullopt);
    // An immutable buffer copies as immutable.
    EXPECT_EQ(immutable.copy()->classForCoder(), "ChartNumericData");
    auto fromImmutable = immutable.mutableCopy();
    // Byte 7 is the highest byte of the first double on a little-endian host; changing it in the
    // copy must leave the receiver's 1.0 alone.
    fromImmutable->mutableBytes()[7] = 0;
    EXPECT_EQ(immutable.sampleValue(0)->doubleValue(), 1.0);

    auto original = ChartMutableNumericData::numericDataWithData(bytesOf({1.0, 2.0}), "<f8", ChartNumericData::Shape{1, 2},
                                                                 ChartDataOrderColumnsFirst);
    // A mutable buffer copies as mutable, with its own bytes, type, shape and order.
    auto copied = std::dynamic_pointer_cast<ChartMutableNumericData>(original->copy());
    ASSERT_TRUE(copied) << "a mutable buffer copies as a mutable one";
    // Changing the original after copying must not reach the copy, which keeps "<f8" and the
    // doubles.
    original->setDataType(ChartDataTypeWithDataTypeString("<i1"));
    EXPECT_EQ(copied->dataType(), ChartDataTypeWithDataTypeString("<f8"));
    EXPECT_EQ(copied->shape(), (ChartNumericData::Shape{1, 2}));
    EXPECT_EQ(copied->dataOrder(), ChartDataOrderColumnsFirst);
    EXPECT_EQ(samplesOf<double>(*copied), (std::vector<double>{1, 2}));
}

TEST_F(ChartNumericDataTest, ArchivesKeepEverythingByKeyOrInSequence)
{
    // A big-endian, column-first buffer of 3 × 2 samples, so every field differs from its simplest
    // value.
    auto original = ChartMutableNumericData::numericDataWithArray(
        {NSNumber::numberWithInt(-3), NSNumber::numberWithInt(5), NSNumber::numberWithInt(300), NSNumber::numberWithInt(0),
         NSNumber::numberWithInt(1), NSNumber::numberWithInt(2)},
        ">i2", ChartNumericData::Shape{3, 2}, ChartDataOrderColumnsFirst);
    // Decoding must restore the mutable class and all four fields.
    auto check = [&](const std::shared_ptr<ChartNumericData>& decoded, const char* how) {
        ASSERT_TRUE(decoded) << how;
        EXPECT_TRUE(std::dynamic_pointer_cast<ChartMutableNumericData>(decoded)) << how;
        EXPECT_EQ(decoded->data(), original->data()) << how;
        EXPECT_EQ(decoded->dataType(), original->dataType()) << how;
        EXPECT_EQ(decoded->shape(), original->shape()) << how;
        EXPECT_EQ(decoded->dataOrder(), original->dataOrder()) << how;
    };
    // The same checks run for a keyed archive and for a sequential property list.
    check(archivedAndDecoded<ChartNumericData>(original), "keyed");
    check(NSUnarchiver::unarchivedObjectOfClassFromPropertyList<ChartNumericData>(
              NSArchiver::archivedPropertyListWithRootObject(original)),
          "sequential");

    Value keyed = archiveOf(original);
    // Byte order and data order are stored as integers; big-endian is expected as 2 and
    // column-first as 1.
    EXPECT_EQ(rootEntries(keyed).get("ChartNumericData.dataType.byteOrder")->asInteger(), 2);
    EXPECT_EQ(rootEntries(keyed).get("ChartNumericData.dataOrder")->asInteger(), 1);
}

TEST_F(ChartNumericDataTest, ArchivesThatDoNotMakeABufferFailTheirDecoding)
{
    // Each spoiled archive below starts from a fresh 2 × 2 buffer of doubles, 32 bytes.
    auto original = ChartNumericData::numericDataWithData(bytesOf({1.0, 2.0, 3.0, 4.0}), "<f8", ChartNumericData::Shape{2, 2});
    const struct {
        const char* name;
        std::function<void(Value&)> spoil;
    } keyed[] = {
        {"short data", [](Value& e) { e.set("ChartNumericData.data", Value(Bytes(24))); }},
        {"an unsupported type", [](Value& e) { e.set("ChartNumericData.dataType.sampleBytes", Value(3)); }},
        {"an undefined byte order", [](Value& e) { e.set("ChartNumericData.dataType.byteOrder", Value(7)); }},
        {"a format out of range", [](Value& e) { e.set("ChartNumericData.dataType.dataTypeFormat", Value(int64_t(1) << 40)); }},
        {"data of another kind", [](Value& e) { e.set("ChartNumericData.data", Value("bytes")); }},
    };
    // Every fault must make decoding return nothing and report NSCoderReadCorruptError, never
    // raise.
    for (const auto& c : keyed) {
        Value archive = archiveOf(original);
        c.spoil(rootEntries(archive));
        NSError error;
        EXPECT_FALSE(decoded<ChartNumericData>(archive, &error)) << "case " << c.name;
        EXPECT_EQ(error.code, NSCoderReadCorruptError) << "case " << c.name;
    }

    const struct {
        const char* name;
        std::function<void(Value::Array&)> spoil;
    } sequential[] = {
        {"a value short", [](Value::Array& a) { a.pop_back(); }},
        {"short data", [](Value::Array& a) { a[2] = Value(Bytes(8)); }},
        {"a number for the data", [](Value::Array& a) { a[2] = Value(4); }},
        {"more dimensions than stored", [](Value::Array& a) { a[6] = Value(3); }},
        {"a data order too large", [](Value::Array& a) { a.back() = Value(int64_t(1) << 40); }},
    };
    // Each case spoils a fresh sequential archive and expects the same corrupt-read error as the
    // keyed cases.
    for (const auto& c : sequential) {
        Value archive = NSArchiver::archivedPropertyListWithRootObject(original);
        c.spoil(*archive.asArray());
        NSError error;
        EXPECT_FALSE(NSUnarchiver::unarchivedObjectOfClassFromPropertyList<ChartNumericData>(archive, &error))
            << "case " << c.name;
        EXPECT_EQ(error.code, NSCoderReadCorruptError) << "case " << c.name;
    }
}

}  // namespace
