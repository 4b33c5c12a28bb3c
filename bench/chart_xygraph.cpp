// The statistics chart's kind of graph on a range change: a 750 × 600 XY graph with automatic labels on
// both axes, grid lines, bands, titles and caps, relabelled after its x range moved and rendered into a
// bitmap, as the screen does for every step of a drag.

#include <benchmark/benchmark.h>

#include <memory>

#include "bench/BenchMain.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/MainScreen.h"
#include "tests/framework/ChartXYGraphSupport.h"

namespace {

void BM_XYGraphRelabelledAndRenderedAfterARangeChange(benchmark::State& state)
{
    MainScreen::setScale(1);
    auto graph = chart_xy_scene::makeGraph();
    auto space = std::static_pointer_cast<ChartXYPlotSpace>(graph->defaultPlotSpace());
    CGContextRef context = CGBitmapContextCreate(nullptr, 750, 600, 8, 0, CGColorSpaceCreateDeviceRGB(),
                                                 kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    int64_t step = 0;
    for (auto _ : state) {
        space->setXRange(chart_xy_scene::range(-2 + (step++ % 5), 12));
        // The graph relabels its axes before it renders.
        graph->layoutAndRenderInContext(context);
    }
}
BENCHMARK(BM_XYGraphRelabelledAndRenderedAfterARangeChange)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return runBenchmarksWithBundleBesideProgram(argc, argv);
}
