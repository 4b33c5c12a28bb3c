// Opening the training database as a start does (the store made, the file opened, its schema read), on a
// sound file of 400 days (a year of training) and of 10,000 days; and the salvage of 400 days with a page
// of garbage amid the records, from the read that meets the damage to its answer from the fresh file. A
// fresh temporary data folder.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <benchmark/benchmark.h>

#include "app/model/DataController.h"
#include "app/model/Global.h"
#include "bench/BenchFolder.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSString.h"

namespace {

// `days` records, one a day, the five exercises in turn.
void storeDays(int days)
{
    std::string text;
    for (int training = 0; training < 5; ++training) {
        text.clear();
        for (int i = training; i < days; i += 5) {
            if (!text.empty()) text += '\n';
            text += NSString::format("%f:%d:%d, %d, 8, 8, %d", 1393840800.0 + 86400.0 * i, i % 18, 10 + i % 7, 12 + i % 5, 15 + i % 3);
        }
        if (!DataController::instance().importRecords(text, training)) std::abort();
    }
}

// A new process's start on the same files: the shared instances forgotten, the defaults loaded.
void newProcess()
{
    Environment::resetAll();
    Global::instance().loadDataDefaults();
}

void BM_OpenSoundDatabase(benchmark::State& state)
{
    BenchFolder folder;
    Global::instance().loadDataDefaults();
    storeDays(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        newProcess();
        state.ResumeTiming();
        if (!DataController::instance().isOpen()) state.SkipWithError("the database does not open");
    }
}
BENCHMARK(BM_OpenSoundDatabase)->Arg(400)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_SalvageAPageOfGarbage(benchmark::State& state)
{
    BenchFolder folder;
    Global::instance().loadDataDefaults();
    storeDays(400);
    newProcess();
    const std::filesystem::path path = DataController::databasePath();
    std::string damaged;
    {
        std::ifstream in(path, std::ios::binary);
        damaged.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The page in the middle of the file: one of the records'.
    const size_t page = damaged.size() / 4096 / 2;
    for (size_t i = page * 4096; i < (page + 1) * 4096; ++i) damaged[i] = "garbage!"[i % 8];
    for (auto _ : state) {
        state.PauseTiming();
        Environment::resetAll();
        for (const auto& entry : std::filesystem::directory_iterator(path.parent_path())) std::filesystem::remove(entry.path());
        std::ofstream(path, std::ios::binary) << damaged;
        Global::instance().loadDataDefaults();
        state.ResumeTiming();
        if (DataController::instance().selectTrainingRecordsByTraining(0).empty()) state.SkipWithError("nothing salvaged");
    }
}
BENCHMARK(BM_SalvageAPageOfGarbage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
