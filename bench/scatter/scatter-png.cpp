// scatter-png DATA OUT.png: reads "x y" lines and writes the scatter chart of bench/scatter/ScatterChart.h
// as a 750 x 600 PNG picture. A malformed or unreadable file: a message naming the file and line, status 1.
// The bundle (fonts) is found as the benchmarks find it.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/scatter/ScatterChart.h"
#include "framework/Source/ChartLayer.h"
#include "platform/foundation/Environment.h"
#include "platform/graphics/MainScreen.h"
#include "platform/graphics/UIImage.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: scatter-png DATA OUT.png\n");
        return 2;
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path beside = fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "resources";
    if (!std::getenv("TREVANOLIX_BUNDLE_DIR") && fs::is_directory(beside / "fonts", ec)) Environment::setBundleFolder(beside);

    auto points = std::make_shared<scatter_bench::Points>();
    std::string error;
    if (!scatter_bench::readPoints(argv[1], *points, error)) {
        std::fprintf(stderr, "scatter-png: %s\n", error.c_str());
        return 1;
    }
    MainScreen::setScale(1);
    scatter_bench::Chart chart = scatter_bench::makeChart(points);
    // Each symbol stamped from one cached layer, as the graph's display pass draws it.
    chart.plot->setUseFastRendering(true);
    scatter_bench::reloadAndFit(chart);
    auto image = ChartPlatformSpecificLayerExtensions::imageOfLayer(*chart.graph);
    if (!image || !CGImageWritePNGToFile(image->CGImage(), argv[2])) {
        std::fprintf(stderr, "scatter-png: %s: cannot be written\n", argv[2]);
        return 1;
    }
    return 0;
}
