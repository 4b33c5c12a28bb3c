// The scatter benchmark's chart in process: 10,000 points reloaded, laid out, drawn and written as a PNG
// picture, with the symbols stamped (fast rendering) or drawn as vectors.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "bench/BenchMain.h"
#include "bench/scatter/ScatterChart.h"
#include "framework/Source/ChartLayer.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/MainScreen.h"
#include "platform/graphics/UIImage.h"

namespace {

std::shared_ptr<scatter_bench::Points> tenThousandPoints()
{
    auto points = std::make_shared<scatter_bench::Points>();
    for (int i = 0; i < 10000; ++i) {
        points->xs.push_back(i);
        // The y values follow a slow sine around 50 with amplitude 30, plus (i * 7919 % 23), a
        // jitter from 0 to 22; for i = 1 that jitter is 7919 − 23 × 344 = 7, so y ≈ 57.1.
        points->ys.push_back(50 + 30 * std::sin(i / 300.0) + (i * 7919 % 23));
    }
    return points;
}

void BM_ScatterChartReloadLayoutDrawPNG(benchmark::State& state)
{
    MainScreen::setScale(1);
    auto points = tenThousandPoints();
    scatter_bench::Chart chart = scatter_bench::makeChart(points);
    // range(0) comes from Arg(0) or Arg(1) below, so each run fixes one rendering mode for all its
    // iterations.
    chart.plot->setUseFastRendering(state.range(0) != 0);
    const std::filesystem::path out = std::filesystem::temp_directory_path() / "bench-scatter.png";
    for (auto _ : state) {
        // Reloading and fitting sit inside the timed loop, so every iteration pays for data,
        // layout, drawing and the PNG write together.
        scatter_bench::reloadAndFit(chart);
        auto image = ChartPlatformSpecificLayerExtensions::imageOfLayer(*chart.graph);
        // Each iteration overwrites the same file, which is removed once timing ends.
        benchmark::DoNotOptimize(CGImageWritePNGToFile(image->CGImage(), out));
    }
    std::filesystem::remove(out);
}
BENCHMARK(BM_ScatterChartReloadLayoutDrawPNG)->ArgName("fastRendering")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return runBenchmarksWithBundleBesideProgram(argc, argv);
}
