// Exporting and importing the training records of one exercise, as the hand-over to and from the
// watch application does: 10,000 records, a database file in a fresh temporary data folder.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "app/model/DataController.h"
#include "app/model/Global.h"
#include "bench/BenchFolder.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSString.h"

namespace {

constexpr int RecordCount = 10000;

// One record a day going back from 2015-07-04, newest first as the export writes them.
std::string exportText()
{
    std::string text;
    for (int i = 0; i < RecordCount; ++i) {
        if (i) text += '\n';
        text += NSString::format("%f:%d:%d, %d, %d, %d, %d", 1436011200.0 - 86400.0 * i, i % 18, 10 + i % 7,
            12 + i % 5, 11 + i % 3, 9 + i % 4, 7 + i % 6);
    }
    return text;
}

DataController& storeWithRecords(int32_t training)
{
    Global::instance().loadDataDefaults();
    DataController& store = DataController::instance();
    if (store.selectTrainingRecordsByTraining(training).size() != size_t(RecordCount)
        && !store.replaceTrainingRecords(exportText(), training))
        std::abort();
    return store;
}

void BM_ExportRecords(benchmark::State& state)
{
    BenchFolder folder;
    DataController& store = storeWithRecords(0);
    for (auto _ : state) {
        std::string text = store.exportRecords(0);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations() * RecordCount);
}
BENCHMARK(BM_ExportRecords)->Unit(benchmark::kMillisecond);

// The group sync's import: the exercise's records deleted and the handed-over text imported, in one
// transaction.
void BM_ReplaceRecordsByImport(benchmark::State& state)
{
    BenchFolder folder;
    DataController& store = storeWithRecords(1);
    const std::string text = exportText();
    for (auto _ : state) {
        if (!store.replaceTrainingRecords(text, 1)) state.SkipWithError("import failed");
    }
    state.SetItemsProcessed(state.iterations() * RecordCount);
}
BENCHMARK(BM_ReplaceRecordsByImport)->Unit(benchmark::kMillisecond);

// Export on one side, import on the other: the whole round trip of a hand-over.
void BM_ExportThenImport(benchmark::State& state)
{
    BenchFolder folder;
    DataController& store = storeWithRecords(2);
    for (auto _ : state) {
        const std::string text = store.exportRecords(2);
        if (!store.replaceTrainingRecords(text, 3)) state.SkipWithError("import failed");
    }
    state.SetItemsProcessed(state.iterations() * RecordCount);
}
BENCHMARK(BM_ExportThenImport)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
