/*
 * Exercises how a chart plot fills and keeps its per-field cache from a data source. The tests
 * cover the order in which the source's count and value methods are asked, which of several answer
 * forms is used, how missing values become NaN, how the cache precision picks double or decimal
 * storage, and how plot ranges skip NaN. They also cover how inserting, deleting and out-of-range
 * writes keep numeric fields and keyed arrays in step, how labels are cached, and which settings
 * survive archiving. ScriptedDataSource logs each call it receives as a string in calls and
 * answers through whichever function members a test sets. The tests read fields 0 and 1 of
 * TwoFieldPlot, and cachedText renders a field as space-separated values, or "-" when the field is
 * absent.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/Source/ChartMutableNumericData.h"
#include "framework/Source/ChartPlot.h"
#include "framework/Source/ChartPlotDelegate.h"
#include "framework/Source/ChartPlotRange.h"
#include "framework/Source/ChartTextLayer.h"
#include "platform/foundation/NSDecimalNumber.h"
#include "platform/foundation/NSException.h"
#include "tests/framework/ChartDrawingSupport.h"
#include "tests/framework/ChartPlotSupport.h"

namespace {

using namespace chart_test;
using Calls = std::vector<std::string>;

class ChartPlotDataTest : public ChartStyleTest {
protected:
    // Each test gets a fresh 40 by 30 plot and a source with no answers set. Tests with several
    // cases replace both per case.
    std::shared_ptr<TwoFieldPlot> plot = std::make_shared<TwoFieldPlot>(CGRectMake(0, 0, 40, 30));
    std::shared_ptr<ScriptedDataSource> source = std::make_shared<ScriptedDataSource>();

    // A source of `records` records whose value of field f at record i is 10 f + i, one at a time.
    void answerNumbers(uint64_t records)
    {
        // For example, field 1 at record 2 answers 12. Setting the source only marks the data
        // stale; nothing is asked until a reload or a drawing.
        source->records = records;
        source->number = [](uint64_t field, uint64_t index) { return NSNumber::numberWithDouble(double(10 * field + index)); };
        plot->setDataSource(source);
    }
};

std::string exceptionReason(const std::function<void()>& action)
{
    try {
        action();
    } catch (const NSException& exception) {
        return exception.name() + ": " + exception.reason();
    }
    return "no exception";
}

std::string rangeText(const std::shared_ptr<ChartPlotRange>& range)
{
    // Renders a range as "location + length", so values from 1 to 3 give "1 + 2". A missing range
    // gives "nil".
    return range ? S(range->location()) + " + " + S(range->length()) : "nil";
}

class DrawingDelegate : public ChartPlotDelegate {
public:
    int drawings = 0;
    void didFinishDrawing(ChartPlot*) override { ++drawings; }
};

TEST_F(ChartPlotDataTest, ASourceOfCountsAndSingleNumbersIsAskedInThisOrderOnTheFirstDrawing)
{
    source->records = 3;
    // Field 0 answers its index and field 1 answers 3 - index, except that record 1 of field 1
    // answers nil. Field 1 therefore holds 3, nil, 1.
    source->number = [](uint64_t field, uint64_t index) -> std::shared_ptr<NSNumber> {
        if (field == 1 && index == 1) return nullptr;
        return NSNumber::numberWithInt(int32_t(field == 0 ? index : 3 - index));
    };
    DrawingDelegate delegate;
    plot->setDelegate(&delegate);
    plot->setDataSource(source);
    EXPECT_TRUE(source->calls.empty()) << "setting the source only marks the data";

    plot->drawInContext(bitmap(40, 30));
    // The count is asked twice up front, then every record of field 0, then the count again before
    // every record of field 1, and once more at the end.
    EXPECT_EQ(source->calls, (Calls{"count", "count", "number 0 0", "number 0 1", "number 0 2", "count", "number 1 0",
                                    "number 1 1", "number 1 2", "count"}));
    EXPECT_EQ(delegate.drawings, 1);
    EXPECT_EQ(plot->cachedDataCount(), 3u);
    EXPECT_EQ(cachedText(*plot, 0), "0 1 2");
    EXPECT_EQ(cachedText(*plot, 1), "3 nan 1") << "nil is cached as NaN";
    EXPECT_TRUE(plot->doublePrecisionCache()) << "plain number objects are cached as doubles";
    // The Y range spans field 1's 3, NaN, 1: the minimum is 1 and the length is 3 - 1 = 2, with
    // the NaN ignored.
    EXPECT_EQ(rangeText(plot->plotRangeForCoordinate(ChartCoordinateY)), "1 + 2") << "NaN is skipped";

    // Drawing again asks nothing until the data is marked stale.
    source->calls.clear();
    plot->drawInContext(bitmap(40, 30));
    EXPECT_TRUE(source->calls.empty());
    EXPECT_EQ(delegate.drawings, 2);
    // Marking the data stale makes the next drawing repeat the full set of ten calls.
    plot->setDataNeedsReloading();
    plot->drawInContext(bitmap(40, 30));
    EXPECT_EQ(source->calls.size(), 10u);
    plot->setDelegate(nullptr);
}

TEST_F(ChartPlotDataTest, TheSourceIsAskedByTheFirstFormItAnswersInTheOrderOfPreference)
{
    // Every form is answered from its level down; only the first is asked. Field f, record i: 10 f + i.
    static const std::vector<double> doubles0{0, 1, 2}, doubles1{10, 11, 12};
    struct Case {
        const char* name;
        int level;   // 0 field data ... 4 single numbers, 5 none
        Calls field0Calls;
        const char* field0;
        ChartNumericDataType type;
    };
    const ChartNumericDataType doubleType = ChartPlot::doubleDataType();
    const ChartNumericDataType decimalType = ChartPlot::decimalDataType();
    // Each level sets its own form and every form below it, through the chain of if statements
    // that follows. Level 0 therefore sets all five forms and level 5 sets none. Only the most
    // preferred form that is set should be asked.
    const Case cases[] = {
        {"typed buffer of 16-bit integers", 0, {"data 0 0+3"}, "0 1 2", doubleType},
        {"C array of doubles", 1, {"doubles 0 0+3"}, "0 1 2", doubleType},
        {"array of numbers", 2, {"numbers 0 0+3"}, "0 1 2", doubleType},
        {"one double per record", 3, {"double 0 0", "double 0 1", "double 0 2"}, "0 1 2", doubleType},
        {"one number per record", 4, {"number 0 0", "number 0 1", "number 0 2"}, "0 1 2", doubleType},
        {"no value method: decimal zeros", 5, {}, "0 0 0", decimalType},
    };
    for (const Case& c : cases) {
        plot = std::make_shared<TwoFieldPlot>();
        source = std::make_shared<ScriptedDataSource>();
        source->records = 3;
        auto value = [](uint64_t field, uint64_t index) { return double(10 * field + index); };
        if (c.level <= 0)
            source->fieldData = [](uint64_t field, NSRange) -> ChartPlotNumbers {
                // Field f answers 10 f, 10 f + 1 and 10 f + 2 as 16-bit samples.
                const int16_t base = int16_t(10 * field);
                const std::vector<int16_t> samples{base, int16_t(base + 1), int16_t(base + 2)};
                return ChartNumericData::numericDataWithData(
                    ChartNumericData::Bytes(reinterpret_cast<const uint8_t*>(samples.data()),
                                            reinterpret_cast<const uint8_t*>(samples.data() + 3)),
                    "<i2", std::nullopt);
            };
        if (c.level <= 1)
            source->doubles = [](uint64_t field, NSRange) { return std::span<const double>(field ? doubles1 : doubles0); };
        if (c.level <= 2)
            source->numbers = [value](uint64_t field, NSRange range) {
                ChartNumericData::NumberArray array;
                for (uint64_t i = 0; i < range.length; ++i) array.push_back(NSNumber::numberWithDouble(value(field, i)));
                return array;
            };
        if (c.level <= 3) source->oneDouble = value;
        if (c.level <= 4) source->number = [value](uint64_t f, uint64_t i) { return NSNumber::numberWithDouble(value(f, i)); };
        plot->setDataSource(source);
        plot->reloadData();

        // Only the prefix is compared: two counts, field 0's calls, then the count before field 1.
        // Field 1's calls follow but are not checked here.
        Calls expected{"count", "count"};
        expected.insert(expected.end(), c.field0Calls.begin(), c.field0Calls.end());
        expected.push_back("count");
        EXPECT_EQ(Calls(source->calls.begin(), source->calls.begin() + std::ptrdiff_t(expected.size())), expected)
            << "case " << c.name;
        EXPECT_EQ(cachedText(*plot, 0), c.field0) << "case " << c.name;
        // With no value method at all, both fields are filled with decimal zeros rather than left
        // empty.
        EXPECT_EQ(cachedText(*plot, 1), c.level == 5 ? "0 0 0" : "10 11 12") << "case " << c.name;
        // Every answered form is cached as doubles, including the 16-bit buffer; only the
        // unanswered case is decimal.
        EXPECT_EQ(plot->cachedNumbersForField(0)->dataType(), c.type) << "case " << c.name;
        EXPECT_EQ(plot->cachedNumbersForField(1)->dataType(), c.type) << "case " << c.name;
    }
}

TEST_F(ChartPlotDataTest, AnAnswerOfDoublesThatFallsShortLeavesTheRestWithoutValue)
{
    static const std::vector<double> two{4, 5};
    struct Case {
        const char* name;
        std::span<const double> answer;
        const char* cached;
    };
    const Case cases[] = {
        {"no array at all", {}, "nan nan nan"},
        {"two doubles for three records", std::span<const double>(two), "4 5 nan"},
    };
    for (const Case& c : cases) {
        source->records = 3;
        // The source answers through the doubles form only; the lambda reads the current case by
        // reference.
        source->doubles = [&c](uint64_t, NSRange) { return c.answer; };
        plot->setDataSource(source);
        plot->reloadData();
        EXPECT_EQ(cachedText(*plot, 0), c.cached) << "case " << c.name;
        EXPECT_FALSE(plot->plotRangeForField(0) && std::string(c.name) == "no array at all") << "case " << c.name;
    }
}

TEST_F(ChartPlotDataTest, ATwoDimensionalAnswerFillsEveryFieldAtOnceOrIsPassedOver)
{
    // Shape {3, 2} below means 3 records of 2 fields. In rows-first order each record's two fields
    // sit side by side, while columnsFirst holds all of field 0 and then all of field 1.
    const std::vector<double> rowsFirst{1, 10, 2, 20, 3, 30};   // record 0: (1, 10), record 1: (2, 20) ...
    const std::vector<int32_t> columnsFirst{1, 2, 3, 10, 20, 30};
    auto bytesOf = [](const auto& values) {
        const auto* start = reinterpret_cast<const uint8_t*>(values.data());
        return ChartNumericData::Bytes(start, start + values.size() * sizeof(values[0]));
    };
    struct Case {
        const char* name;
        ChartPlotNumbers answer;
        bool usedAllAtOnce;
    };
    const Case cases[] = {
        {"rows first doubles", ChartNumericData::numericDataWithData(bytesOf(rowsFirst), "<f8", ChartNumericData::Shape{3, 2}),
         true},
        {"columns first integers",
         ChartNumericData::numericDataWithData(bytesOf(columnsFirst), "<i4", ChartNumericData::Shape{3, 2},
                                               ChartDataOrderColumnsFirst),
         true},
        {"one dimension", ChartNumericData::numericDataWithData(bytesOf(rowsFirst), "<f8", std::nullopt), false},
        {"raw bytes", bytesOf(rowsFirst), false},
        {"nil", std::monostate{}, false},
    };
    for (const Case& c : cases) {
        plot = std::make_shared<TwoFieldPlot>();
        source = std::make_shared<ScriptedDataSource>();
        answerNumbers(3);
        source->allData = [&c](NSRange) { return c.answer; };
        plot->reloadData();
        if (c.usedAllAtOnce) {
            // A usable two-dimensional answer is asked once, for records 0+3, and fills both
            // fields with no per-field calls. Both memory orders give the same cached values.
            EXPECT_EQ(source->calls, (Calls{"count", "count", "all 0+3", "count", "count"})) << "case " << c.name;
            EXPECT_EQ(cachedText(*plot, 0), "1 2 3") << "case " << c.name;
            EXPECT_EQ(cachedText(*plot, 1), "10 20 30") << "case " << c.name;
        } else {
            // A one-dimensional buffer, raw bytes or nil is asked for and then passed over. The
            // very next call falls back to single numbers, starting with field 0, record 0.
            EXPECT_EQ(source->calls.at(3), "number 0 0") << "case " << c.name;
            EXPECT_EQ(cachedText(*plot, 1), "10 11 12") << "case " << c.name;
        }
    }
}

TEST_F(ChartPlotDataTest, ThePrecisionDecidesTheTypeOfEveryCachedField)
{
    answerNumbers(3);
    plot->reloadData();
    EXPECT_TRUE(plot->doublePrecisionCache());

    // With automatic precision the last field loaded sets the type of all: a decimal first answer.
    source->number = [](uint64_t field, uint64_t index) -> std::shared_ptr<NSNumber> {
        if (field == 1) return NSDecimalNumber::decimalNumberWithString(index == 0 ? "0.1" : "7");
        return NSNumber::numberWithDouble(double(index));
    };
    plot->reloadData();
    // Field 1 loads last, so under automatic precision its decimals turn field 0 decimal too.
    EXPECT_FALSE(plot->doublePrecisionCache());
    for (uint64_t field : {0, 1}) EXPECT_EQ(plot->cachedNumbersForField(field)->dataType(), ChartPlot::decimalDataType());
    EXPECT_EQ(S(plot->cachedDecimalForField(1, 0)), "0.1") << "decimals are kept exactly";
    EXPECT_EQ(S(plot->cachedDecimalForField(0, 2)), "2");

    // Setting double precision converts the fields already cached, giving 0.1, 7, 7 as doubles.
    plot->setCachePrecision(ChartPlotCachePrecisionDouble);
    for (uint64_t field : {0, 1}) EXPECT_EQ(plot->cachedNumbersForField(field)->dataType(), ChartPlot::doubleDataType());
    EXPECT_EQ(cachedText(*plot, 1), "0.1 7 7");
    EXPECT_TRUE(plot->doublePrecisionCache());

    // The precision value 3 is refused with this reason text, and the previous precision stays.
    EXPECT_EQ(exceptionReason([&] { plot->setCachePrecision(ChartPlotCachePrecision(3)); }),
              "NSInvalidArgumentException: Invalid cache precision");
    EXPECT_EQ(plot->cachePrecision(), ChartPlotCachePrecisionDouble);

    // A fixed precision converts what comes in; a missing sample reads as NaN in either form.
    plot->setCachePrecision(ChartPlotCachePrecisionDecimal);
    // With two records, field 1 holds 10 and 11, so its range is location 10 with length 1.
    answerNumbers(2);
    plot->reloadData();
    EXPECT_EQ(plot->cachedNumbersForField(0)->dataType(), ChartPlot::decimalDataType());
    EXPECT_FALSE(plot->doublePrecisionCache());
    EXPECT_EQ(rangeText(plot->plotRangeForField(1)), "10 + 1");
    // Record 2 is past the two cached records, and field 2 does not exist; both read as a
    // not-a-number value.
    EXPECT_TRUE(std::isnan(plot->cachedDoubleForField(0, 2)));
    const NSDecimal missing = plot->cachedDecimalForField(2, 0);
    EXPECT_TRUE(NSDecimalIsNotANumber(&missing));
}

TEST_F(ChartPlotDataTest, PlotRangesSpanTheCachedValuesSkippingNaN)
{
    struct Case {
        const char* name;
        std::vector<double> values;
        ChartPlotCachePrecision precision;
        const char* range;
    };
    const double nan = std::nan("");
    // Each range runs from the minimum to the maximum with NaN ignored. For example, -3 and -0.5
    // give location -3 and length 2.5, and one value gives length 0. A field with no value other
    // than NaN, or with no records, gives no range.
    const Case cases[] = {
        {"doubles", {3, nan, 1, 2}, ChartPlotCachePrecisionDouble, "1 + 2"},
        {"decimals", {3, nan, 1, 2}, ChartPlotCachePrecisionDecimal, "1 + 2"},
        {"negative decimals", {-3, -0.5}, ChartPlotCachePrecisionDecimal, "-3 + 2.5"},
        {"one value", {4}, ChartPlotCachePrecisionDouble, "4 + 0"},
        {"nothing but NaN, doubles", {nan, nan}, ChartPlotCachePrecisionDouble, "nil"},
        {"nothing but NaN, decimals", {nan}, ChartPlotCachePrecisionDecimal, "nil"},
        {"no records", {}, ChartPlotCachePrecisionDouble, "nil"},
    };
    for (const Case& c : cases) {
        plot = std::make_shared<TwoFieldPlot>();
        plot->setCachePrecision(c.precision);
        source->records = c.values.size();
        source->oneDouble = [&c](uint64_t, uint64_t index) { return c.values[index]; };
        plot->setDataSource(source);
        EXPECT_EQ(rangeText(plot->plotRangeForField(0)), c.range) << "case " << c.name;
        // The X coordinate reads field 0, so it gets the same range.
        EXPECT_EQ(rangeText(plot->plotRangeForCoordinate(ChartCoordinateX)), c.range) << "case " << c.name;
    }
}

TEST_F(ChartPlotDataTest, InsertingAndDeletingRecordsKeepsTheCacheInStep)
{
    // Records hold 0, 1, 2; the source then answers 100 + index for new records.
    answerNumbers(3);
    plot->reloadData();
    // The extras array holds nil, null, nil for records 0 to 2.
    plot->cacheArray({ChartNilDataEntry{}, ChartNullEntry{}, ChartNilDataEntry{}}, "extras", 0);
    source->records = 5;
    source->number = [](uint64_t field, uint64_t index) { return NSNumber::numberWithDouble(double(10 * field + 100 + index)); };
    source->calls.clear();
    // Inserting 2 records at index 1 asks only for records 1 and 2 of each field. The new values
    // 101 and 102 land between the old record 0 and the old records 1 and 2.
    plot->insertDataAtIndex(1, 2);
    EXPECT_EQ(source->calls, (Calls{"count", "number 0 1", "number 0 2", "count", "number 1 1", "number 1 2", "count"}))
        << "only the new records are asked for";
    EXPECT_EQ(plot->cachedDataCount(), 5u);
    EXPECT_EQ(cachedText(*plot, 0), "0 101 102 1 2");
    EXPECT_EQ(cachedText(*plot, 1), "10 111 112 11 12");
    const auto* extras = plot->cachedArrayForKey("extras");
    ASSERT_TRUE(extras);
    EXPECT_EQ(extras->size(), 5u);
    // The keyed array grows in step: the two inserted slots hold null entries, and its old entries
    // shift to index 0 and index 4.
    EXPECT_TRUE(ChartCacheEntryIsNilData((*extras)[0]));
    EXPECT_TRUE(ChartCacheEntryIsNull((*extras)[1]) && ChartCacheEntryIsNull((*extras)[2]));
    EXPECT_TRUE(ChartCacheEntryIsNull((*extras)[3]) && ChartCacheEntryIsNilData((*extras)[4]));

    source->records = 3;
    // Deleting records 0 and 1 removes 0 and 101, leaving 102 1 2 in field 0 and three entries in
    // the extras array.
    plot->deleteDataInIndexRange(NSMakeRange(0, 2));
    EXPECT_EQ(plot->cachedDataCount(), 3u);
    EXPECT_EQ(cachedText(*plot, 0), "102 1 2");
    EXPECT_EQ(plot->cachedArrayForKey("extras")->size(), 3u);
    plot->deleteDataInIndexRange(NSMakeRange(0, 2));
    EXPECT_EQ(cachedText(*plot, 0), "2") << "the old last record is left";
    // After the second deletion the label index range matches the one remaining record.
    EXPECT_EQ(plot->labelIndexRange(), NSMakeRange(0, 1));

    // Records beyond the cache are refused and change nothing.
    const struct {
        const char* name;
        std::function<void()> action;
        const char* reason;
    } refusals[] = {
        {"insert past the end", [&] { plot->insertDataAtIndex(2, 1); },
         "NSInternalInconsistencyException: Invalid parameter not satisfying: idx <= self.cachedDataCount"},
        {"delete past the end", [&] { plot->deleteDataInIndexRange(NSMakeRange(1, 1)); },
         "NSInternalInconsistencyException: Invalid parameter not satisfying: NSMaxRange(indexRange) <= "
         "self.cachedDataCount"},
        {"reload past the source's count", [&] { plot->reloadDataInIndexRange(NSMakeRange(2, 2)); },
         "NSInternalInconsistencyException: Invalid parameter not satisfying: NSMaxRange(indexRange) <= "
         "[theDataSource numberOfRecordsForPlot:self]"},
    };
    // With the source at 1 record and the cache at 1, each refused call is checked against its
    // exact reason, and the cache must still hold 2.
    source->records = 1;
    for (const auto& r : refusals) {
        EXPECT_EQ(exceptionReason(r.action), r.reason) << "case " << r.name;
        EXPECT_EQ(cachedText(*plot, 0), "2") << "case " << r.name;
    }
}

TEST_F(ChartPlotDataTest, WritesPastTheSourcesCountAreDropped)
{
    answerNumbers(5);
    plot->reloadData();
    source->records = 2;   // the source shrank; the plot has not heard yet
    const ChartNumericData::NumberArray three{NSNumber::numberWithInt(7), NSNumber::numberWithInt(8),
                                              NSNumber::numberWithInt(9)};
    struct Case {
        const char* name;
        uint64_t index;
        const char* field0;
        uint64_t arraySize;
    };
    // With the source count at 2, a write starting at index 4 or at index 2 stores nothing. A
    // write starting at index 1 stores only the 7 and drops the 8 and 9.
    const Case cases[] = {
        {"index past the count", 4, "0 1", 2},
        {"index at the count", 2, "0 1", 2},
        {"the tail falls past the count", 1, "0 7", 2},
    };
    for (const Case& c : cases) {
        plot->cacheNumbers(three, 0, c.index);
        EXPECT_EQ(cachedText(*plot, 0), c.field0) << "case " << c.name;
        EXPECT_EQ(plot->cachedDataCount(), 2u) << "case " << c.name;
        // Keyed arrays follow the same rule, so the array never grows past the source's 2 records.
        plot->cacheArray({ChartNilDataEntry{}, ChartNilDataEntry{}, ChartNilDataEntry{}}, "extras", c.index);
        EXPECT_EQ(plot->cachedArrayForKey("extras")->size(), c.arraySize) << "case " << c.name;
        // Puts field 0 back to 0 1 so that the next case starts from the same state.
        plot->cacheNumbers(ChartNumericData::NumberArray{NSNumber::numberWithInt(0), NSNumber::numberWithInt(1)}, 0, 0);
    }
    // The last case wrote a nil entry at index 1. Index 2, past the count, and an unknown key both
    // read as no value.
    EXPECT_TRUE(ChartCacheEntryIsNilData(*plot->cachedValueForKey("extras", 1)));
    EXPECT_FALSE(plot->cachedValueForKey("extras", 2));
    EXPECT_FALSE(plot->cachedValueForKey("other", 0));
}

TEST_F(ChartPlotDataTest, WholeFieldsAndArraysReplaceWhatWasCached)
{
    // Raw bytes the size of two doubles are read as two double samples, giving a record count of
    // 2.
    plot->cacheNumbers(ChartNumericData::Bytes(2 * sizeof(double)), 0);
    EXPECT_EQ(plot->cachedDataCount(), 2u);
    EXPECT_EQ(cachedText(*plot, 0), "0 0") << "raw bytes are doubles";
    plot->cacheNumbers(ChartNumericData::NumberArray{}, 0);
    EXPECT_EQ(cachedText(*plot, 0), "-") << "numbers without samples drop the field";
    // A null number is cached as NaN, and reading a record past the field's end gives no number.
    plot->cacheNumbers(ChartNumericData::NumberArray{NSNumber::numberWithInt(1), nullptr, NSNumber::numberWithInt(3)}, 1);
    EXPECT_EQ(cachedText(*plot, 1), "1 nan 3");
    EXPECT_EQ(plot->cachedNumberForField(1, 2)->doubleValue(), 3.0);
    EXPECT_FALSE(plot->cachedNumberForField(1, 3));
    // Clearing the last numeric field drops the record count to 0.
    plot->cacheNumbers(std::monostate{}, 1);
    EXPECT_EQ(cachedText(*plot, 1), "-");
    EXPECT_EQ(plot->cachedDataCount(), 0u);

    // A keyed array also sets the record count, and an empty one removes the key and brings the
    // count back to 0.
    plot->cacheArray({ChartNullEntry{}, ChartNullEntry{}}, "extras");
    EXPECT_EQ(plot->cachedDataCount(), 2u);
    plot->cacheArray({}, "extras");
    EXPECT_FALSE(plot->cachedArrayForKey("extras"));
    EXPECT_EQ(plot->cachedDataCount(), 0u);

    // A buffer of a type the cache cannot read as a number.
    auto bytes = ChartMutableNumericData::numericDataWithData(ChartNumericData::Bytes(4), "<i4", std::nullopt);
    plot->setCachePrecision(ChartPlotCachePrecisionAuto);
    plot->cacheNumbers(std::static_pointer_cast<ChartNumericData>(bytes), 0);
    // Under automatic precision, this buffer's type is stored as doubles rather than kept as
    // given.
    EXPECT_EQ(plot->cachedNumbersForField(0)->dataType(), ChartPlot::doubleDataType()) << "other types become doubles";
}

TEST_F(ChartPlotDataTest, LabelsFromTheSourceAreCachedWithNilAsThePlaceholder)
{
    auto layer = std::make_shared<ChartTextLayer>(std::optional<std::string>("A"));
    answerNumbers(3);
    // Record 0 gets a text layer, record 1 a null layer pointer, and record 2 a null entry.
    source->label = [layer](uint64_t index) -> ChartPlotCacheEntry {
        if (index == 0) return std::shared_ptr<ChartLayer>(layer);
        if (index == 1) return std::shared_ptr<ChartLayer>();   // nil
        return ChartNullEntry{};
    };
    plot->reloadData();
    // Labels are asked after the counts and before any number.
    EXPECT_EQ(Calls(source->calls.begin(), source->calls.begin() + 5), (Calls{"count", "count", "label 0", "label 1", "label 2"}));
    // Labels are cached under the key "dataLabels". The null layer pointer is stored as a nil-data
    // entry, while the null entry is kept as it is.
    EXPECT_EQ(ChartCacheEntryObject<ChartLayer>(*plot->cachedValueForKey("dataLabels", 0)), layer);
    EXPECT_TRUE(ChartCacheEntryIsNilData(*plot->cachedValueForKey("dataLabels", 1)));
    EXPECT_TRUE(ChartCacheEntryIsNull(*plot->cachedValueForKey("dataLabels", 2)));

    // The range form is preferred.
    source->labels = [](NSRange range) { return std::vector<ChartPlotCacheEntry>(range.length, ChartNilDataEntry{}); };
    source->calls.clear();
    plot->reloadData();
    // Once the range form is set, it is asked once, for records 0+3, in place of the three single
    // label calls.
    EXPECT_EQ(source->calls.at(2), "labels 0+3");
    EXPECT_TRUE(ChartCacheEntryIsNilData(*plot->cachedValueForKey("dataLabels", 0)));
}

TEST_F(ChartPlotDataTest, AnArchivedPlotKeepsItsSettingsAndReloadsOnFirstUse)
{
    answerNumbers(2);
    plot->setCachePrecision(ChartPlotCachePrecisionDecimal);
    plot->setLabelField(1);
    plot->setAdjustLabelAnchors(false);
    plot->setAlignsPointsToPixels(false);
    plot->setIdentifier(Value("records"));
    plot->reloadData();
    // Set after the reload, so the archived range is exactly 1+4.
    plot->setLabelIndexRange(NSMakeRange(1, 4));

    auto decodedPlot = archivedAndDecoded<ChartPlot>(plot);
    ASSERT_TRUE(decodedPlot);
    EXPECT_EQ(decodedPlot->cachePrecision(), ChartPlotCachePrecisionDecimal);
    EXPECT_EQ(decodedPlot->labelField(), 1u);
    EXPECT_FALSE(decodedPlot->adjustLabelAnchors());
    EXPECT_FALSE(decodedPlot->alignsPointsToPixels());
    EXPECT_TRUE(decodedPlot->showLabels());
    EXPECT_EQ(decodedPlot->labelIndexRange(), NSMakeRange(1, 4));
    EXPECT_EQ(decodedPlot->identifier(), Value("records"));
    // The decoded plot has no cache and is marked stale, so its first use loads the data again.
    EXPECT_TRUE(decodedPlot->dataNeedsReloading());
    EXPECT_FALSE(decodedPlot->cachedNumbersForField(0)) << "the cache is not archived";

    // An identifier stored under the plot's own key is read too; a precision out of range fails the
    // decoding.
    Value archive = archiveOf(plot);
    Value& entries = rootEntries(archive);
    // Moves the stored identifier from the layer's key to the plot's key before decoding.
    entries["ChartPlot.identifier"] = *entries.get("ChartLayer.identifier");
    entries.asDictionary()->erase("ChartLayer.identifier");
    auto byPlotKey = decoded<ChartPlot>(archive);
    ASSERT_TRUE(byPlotKey);
    EXPECT_EQ(byPlotKey->identifier(), Value("records"));
    // A stored precision of 7 makes decoding fail and report the corrupt-read error code.
    rootEntries(archive)["ChartPlot.cachePrecision"] = Value(7);
    NSError error;
    EXPECT_FALSE(decoded<ChartPlot>(archive, &error));
    EXPECT_EQ(error.code, NSCoderReadCorruptError);
}

}  // namespace
