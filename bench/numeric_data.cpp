// Speed of the chart's typed sample buffers: a plot's cache converts a data source's whole answer
// between doubles and decimals when its precision differs from the source's.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "framework/Source/ChartMutableNumericData.h"
#include "framework/Source/ChartNumericData.h"

namespace {

constexpr size_t kSamples = 100000;

const ChartNumericDataType kDoubles = ChartDataTypeMake(ChartFloatingPointDataType, 8, CFByteOrderLittleEndian);
const ChartNumericDataType kDecimals = ChartDataTypeMake(ChartDecimalDataType, 20, CFByteOrderLittleEndian);

// Chart-like values: repetition totals and fractions of them.
std::shared_ptr<ChartNumericData> doubles()
{
    ChartNumericData::Bytes bytes(kSamples * sizeof(double));
    for (size_t i = 0; i < kSamples; ++i) {
        const double value = double(i % 500) * 0.25 - 20.0;
        std::memcpy(bytes.data() + i * sizeof(double), &value, sizeof value);
    }
    return ChartNumericData::numericDataWithData(std::move(bytes), kDoubles, std::nullopt);
}

// range(0): 0 a new buffer (dataByConvertingToDataType), 1 in place (setDataType).
void convert(benchmark::State& state, const std::shared_ptr<ChartNumericData>& source, ChartNumericDataType to)
{
    const bool inPlace = state.range(0) == 1;
    state.SetLabel(inPlace ? "in place" : "new buffer");
    for (auto _ : state) {
        if (inPlace) {
            state.PauseTiming();
            auto data = source->mutableCopy();
            state.ResumeTiming();
            data->setDataType(to);
            benchmark::DoNotOptimize(data->bytes());
        } else {
            auto converted = source->dataByConvertingToDataType(to);
            benchmark::DoNotOptimize(converted->bytes());
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kSamples));
}

void NumericDataDoubleToDecimal(benchmark::State& state) { convert(state, doubles(), kDecimals); }
void NumericDataDecimalToDouble(benchmark::State& state)
{
    convert(state, doubles()->dataByConvertingToDataType(kDecimals), kDoubles);
}

BENCHMARK(NumericDataDoubleToDecimal)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(NumericDataDecimalToDouble)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
