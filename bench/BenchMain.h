#pragma once
// The main of a benchmark program that draws text: the bundle (with its fonts) is found beside the
// program, one folder up, unless TREVANOLIX_BUNDLE_DIR names one; then the benchmarks run.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "platform/foundation/Environment.h"

inline int runBenchmarksWithBundleBesideProgram(int argc, char** argv)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path beside = fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "resources";
    if (!std::getenv("TREVANOLIX_BUNDLE_DIR") && fs::is_directory(beside / "fonts", ec)) Environment::setBundleFolder(beside);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
