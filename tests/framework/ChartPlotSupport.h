#pragma once
// Helpers for the plot tests: a plot with a fixed span per coordinate that draws nothing (for the
// plot-space tests), a two-field plot (0 x, 1 y) that loads its fields as every plot kind
// does, and a data source that answers only the operations given to it and logs every call it gets.

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/Source/ChartPlot.h"
#include "framework/Source/ChartPlotDataSource.h"
#include "framework/Source/ChartPlotRange.h"
#include "framework/Source/ChartPlotSpaceAnnotation.h"
#include "platform/foundation/NSString.h"

namespace chart_test {

class TwoFieldPlot : public ChartPlot {
public:
    using ChartPlot::ChartPlot;
    using ChartPlot::reloadDataInIndexRange;

    uint64_t numberOfFields() const override { return 2; }
    std::vector<uint64_t> fieldIdentifiers() const override { return {0, 1}; }
    std::vector<uint64_t> fieldIdentifiersForCoordinate(ChartCoordinate coordinate) const override
    {
        return {coordinate == ChartCoordinateX ? uint64_t(0) : uint64_t(1)};
    }

    void reloadDataInIndexRange(NSRange indexRange) override
    {
        ChartPlot::reloadDataInIndexRange(indexRange);
        if (loadNumbersForAllFieldsFromDataSourceInRecordIndexRange(indexRange) || !dataSource()) return;
        for (uint64_t field : fieldIdentifiers())
            cacheNumbers(numbersFromDataSourceForField(field, indexRange), field, indexRange.location);
    }

    // Pins the label to the record's (x, y), displaced straight up by the label offset.
    void positionLabelAnnotation(ChartPlotSpaceAnnotation& annotation, uint64_t index) override
    {
        annotation.setAnchorPlotPoint({cachedNumberForField(0, index), cachedNumberForField(1, index)});
        annotation.setDisplacement(CGPointMake(0.0, labelOffset()));
        ++positioned;
    }
    int positioned = 0;
};

// Answers numberOfRecordsForPlot with `records` and each optional operation only when its function is
// set. Every call is logged as "count", "number 0 2" (field, index), "doubles 1 0+3" (field, range)...
class ScriptedDataSource : public ChartPlotDataSource {
public:
    uint64_t records = 0;
    std::vector<std::string> calls;

    std::function<std::shared_ptr<NSNumber>(uint64_t field, uint64_t index)> number;
    std::function<ChartNumericData::NumberArray(uint64_t field, NSRange range)> numbers;
    std::function<std::span<const double>(uint64_t field, NSRange range)> doubles;
    std::function<double(uint64_t field, uint64_t index)> oneDouble;
    std::function<ChartPlotNumbers(uint64_t field, NSRange range)> fieldData;
    std::function<ChartPlotNumbers(NSRange range)> allData;
    std::function<std::vector<ChartPlotCacheEntry>(NSRange range)> labels;
    std::function<ChartPlotCacheEntry(uint64_t index)> label;

    uint64_t numberOfRecordsForPlot(ChartPlot*) override
    {
        calls.push_back("count");
        return records;
    }
    std::optional<std::shared_ptr<NSNumber>> numberForPlot(ChartPlot*, uint64_t field, uint64_t index) override
    {
        if (!number) return std::nullopt;
        calls.push_back(NSString::format("number %llu %llu", field, index));
        return number(field, index);
    }
    std::optional<ChartNumericData::NumberArray> numbersForPlot(ChartPlot*, uint64_t field, NSRange range) override
    {
        if (!numbers) return std::nullopt;
        calls.push_back(NSString::format("numbers %llu %@", field, text(range)));
        return numbers(field, range);
    }
    std::optional<std::span<const double>> doublesForPlot(ChartPlot*, uint64_t field, NSRange range) override
    {
        if (!doubles) return std::nullopt;
        calls.push_back(NSString::format("doubles %llu %@", field, text(range)));
        return doubles(field, range);
    }
    std::optional<double> doubleForPlot(ChartPlot*, uint64_t field, uint64_t index) override
    {
        if (!oneDouble) return std::nullopt;
        calls.push_back(NSString::format("double %llu %llu", field, index));
        return oneDouble(field, index);
    }
    std::optional<ChartPlotNumbers> dataForPlot(ChartPlot*, uint64_t field, NSRange range) override
    {
        if (!fieldData) return std::nullopt;
        calls.push_back(NSString::format("data %llu %@", field, text(range)));
        return fieldData(field, range);
    }
    std::optional<ChartPlotNumbers> dataForPlot(ChartPlot*, NSRange range) override
    {
        if (!allData) return std::nullopt;
        calls.push_back(NSString::format("all %@", text(range)));
        return allData(range);
    }
    std::optional<std::vector<ChartPlotCacheEntry>> dataLabelsForPlot(ChartPlot*, NSRange range) override
    {
        if (!labels) return std::nullopt;
        calls.push_back(NSString::format("labels %@", text(range)));
        return labels(range);
    }
    std::optional<ChartPlotCacheEntry> dataLabelForPlot(ChartPlot*, uint64_t index) override
    {
        if (!label) return std::nullopt;
        calls.push_back(NSString::format("label %llu", index));
        return label(index);
    }

private:
    static std::string text(NSRange range) { return NSString::format("%llu+%llu", range.location, range.length); }
};

// The field's cached values as doubles, "%g" each, separated by blanks ("3 nan 1"); "-" when the field
// is not cached.
inline std::string cachedText(const ChartPlot& plot, uint64_t field)
{
    const auto numbers = plot.cachedNumbersForField(field);
    if (!numbers) return "-";
    std::string text;
    for (uint64_t i = 0; i < numbers->numberOfSamples(); ++i)
        text += (i ? " " : "") + NSString::format("%g", plot.cachedDoubleForField(field, i));
    return text;
}

class SpanPlot : public ChartPlot {
public:
    SpanPlot(std::shared_ptr<ChartPlotRange> x, std::shared_ptr<ChartPlotRange> y) : x_(std::move(x)), y_(std::move(y)) {}
    std::shared_ptr<ChartPlotRange> plotRangeForCoordinate(ChartCoordinate coordinate) override
    {
        return coordinate == ChartCoordinateX ? x_ : y_;
    }

private:
    std::shared_ptr<ChartPlotRange> x_;
    std::shared_ptr<ChartPlotRange> y_;
};

}  // namespace chart_test
