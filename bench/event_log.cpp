// The crash-reporting agent's event log: appending an event line to a log file, and gzipping a log file
// of 1 MiB as packaging does. A fresh temporary data folder.

#include <cstdio>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/BenchFolder.h"
#include "crashreporting/BBXAnalyticsEvent.h"
#include "crashreporting/BBXEventLog/BBXEventLogEventFile.h"
#include "crashreporting/BBXGzipFile.h"
#include "platform/foundation/Environment.h"

namespace {

void BM_AppendViewControllerEvent(benchmark::State& state)
{
    BenchFolder folder;
    // A null file aborts the whole run, since no later measurement would mean anything.
    auto file = BBXEventLogEventFile::fileWithURL(Environment::dataFolder() / "2.log");
    if (!file) std::abort();
    // One event for every append, so the bytes processed are simply iterations times its line's
    // size.
    const BBXAnalyticsEvent event(2, 1393837200250, "view_controller_appeared", "6A1B2C3D-0000-4000-8000-00000000000A",
                                  {{"view_controller_class", "TrainingViewController"}, {"view_controller_title", "Day 4"}});
    for (auto _ : state) {
        if (!file->appendEvent(event)) std::abort();
        // 64u << 20 is 64 MiB; past it the file is emptied with the timer paused, which keeps the
        // file bounded over millions of appends and keeps the reset out of the timing.
        if (file->fileSize() > (64u << 20)) {
            state.PauseTiming();
            if (!file->resetFile()) std::abort();
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * event.eventData().size()));
}
BENCHMARK(BM_AppendViewControllerEvent);

void BM_GzipOneMiBLog(benchmark::State& state)
{
    BenchFolder folder;
    const std::filesystem::path log = Environment::dataFolder() / "1.log";
    const BBXAnalyticsEvent event(1, 1393837200250, "app_entered_background", "6A1B2C3D-0000-4000-8000-00000000000A");
    const Value::Data line = event.eventData();
    {
        std::FILE* out = std::fopen(log.c_str(), "wb");
        // Whole lines are written until the count first reaches 1 << 20 = 1048576, so the file
        // overshoots 1 MiB by less than one line.
        for (size_t written = 0; written < (1u << 20); written += line.size()) std::fwrite(line.data(), 1, line.size(), out);
        std::fclose(out);
    }
    const std::filesystem::path zip = Environment::dataFolder() / "1.log.zip";
    for (auto _ : state) {
        // Each iteration compresses the same log onto the same zip path, replacing the last run's
        // output.
        if (BBXGzipFileAtPath(log, zip) != 0) std::abort();
    }
    // Uses the log's real size rather than 1 MiB, so the overshoot from whole lines is counted.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::filesystem::file_size(log)));
}
BENCHMARK(BM_GzipOneMiBLog)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
