// Speed of a plot's reload: the statistics screen answers one number object per record and field; a
// source may instead answer a whole field at once (a C array of doubles, or an array of numbers).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "framework/Source/ChartPlot.h"
#include "framework/Source/ChartPlotDataSource.h"

namespace {

// Each source answers this many records, and the item count reported per round is based on it.
constexpr uint64_t kRecords = 10000;

// Two fields, loaded as every plot kind loads them.
class TwoFieldPlot : public ChartPlot {
public:
    std::vector<uint64_t> fieldIdentifiers() const override { return {0, 1}; }

protected:
    // The base reload runs first; if the all-fields load succeeds, nothing more is fetched,
    // otherwise each field listed by fieldIdentifiers is fetched for the range and cached from the
    // range's first index.
    void reloadDataInIndexRange(NSRange indexRange) override
    {
        ChartPlot::reloadDataInIndexRange(indexRange);
        if (loadNumbersForAllFieldsFromDataSourceInRecordIndexRange(indexRange)) return;
        for (uint64_t field : fieldIdentifiers())
            cacheNumbers(numbersFromDataSourceForField(field, indexRange), field, indexRange.location);
    }
};

// Field 0 is the record index and field 1 cycles every 97 records; for index 9999, 9999 % 97 = 8,
// giving 12.0.
double valueOf(uint64_t field, uint64_t index) { return field == 0 ? double(index) : double(index % 97) * 1.5; }

// As the statistics screen answers: one number object per record.
class PerRecordSource : public ChartPlotDataSource {
public:
    uint64_t numberOfRecordsForPlot(ChartPlot*) override { return kRecords; }
    std::optional<std::shared_ptr<NSNumber>> numberForPlot(ChartPlot*, uint64_t field, uint64_t index) override
    {
        return NSNumber::numberWithDouble(valueOf(field, index));
    }
};

class DoublesSource : public ChartPlotDataSource {
public:
    DoublesSource()
    {
        // values[0] and values[1] are filled for fields 0 and 1, so doublesForPlot can only index
        // those two fields.
        for (uint64_t field : {0, 1})
            for (uint64_t i = 0; i < kRecords; ++i) values[field].push_back(valueOf(field, i));
    }
    uint64_t numberOfRecordsForPlot(ChartPlot*) override { return kRecords; }
    std::optional<std::span<const double>> doublesForPlot(ChartPlot*, uint64_t field, NSRange range) override
    {
        // std::span::subspan requires location + length to be at most kRecords.
        return std::span<const double>(values[field]).subspan(range.location, range.length);
    }
    std::vector<double> values[2];
};

class NumbersSource : public ChartPlotDataSource {
public:
    uint64_t numberOfRecordsForPlot(ChartPlot*) override { return kRecords; }
    std::optional<ChartNumericData::NumberArray> numbersForPlot(ChartPlot*, uint64_t field, NSRange range) override
    {
        ChartNumericData::NumberArray numbers;
        numbers.reserve(range.length);
        for (uint64_t i = 0; i < range.length; ++i)
            numbers.push_back(NSNumber::numberWithDouble(valueOf(field, range.location + i)));
        return numbers;
    }
};

template <class Source>
void reload(benchmark::State& state)
{
    // One plot and one source serve every round, and the local `source` keeps the source alive for
    // the whole run.
    auto plot = std::make_shared<TwoFieldPlot>();
    auto source = std::make_shared<Source>();
    plot->setDataSource(source);
    for (auto _ : state) {
        plot->reloadData();
        // Reading the last record's field 1 (12.0) keeps the reload's result in use.
        benchmark::DoNotOptimize(plot->cachedDoubleForField(1, kRecords - 1));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kRecords));
}

// The three sources answer the same values, so only the way they hand them over differs.
BENCHMARK(reload<PerRecordSource>)->Name("reload_10000_records/per_record_numbers")->Unit(benchmark::kMillisecond);
BENCHMARK(reload<NumbersSource>)->Name("reload_10000_records/range_numbers")->Unit(benchmark::kMillisecond);
BENCHMARK(reload<DoublesSource>)->Name("reload_10000_records/range_doubles")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
