// The crash-reporting agent's start at launch: the loader reading its configuration and the kit's whole
// start-up (folders, crash context with its handlers and facts, settings client, event log, crash
// marker, report pipeline queued), as the launch runs it. Every start on a fresh data folder, as after an
// installation; the settings endpoint is a closed port of this machine, so nothing waits on the network.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/BenchFolder.h"
#include "bench/BenchMain.h"
#include "crashreporting/BBXSDKController.h"
#include "crashreporting/BBXSettingsClient.h"
#include "crashreporting/Blackbox.h"
#include "crashreporting/KitHost.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSRunLoop.h"

namespace {

// Lets the start's settings request end before the process state is dropped.
void settle(const std::shared_ptr<Blackbox>& kit)
{
    dispatch_sync(kit->controller()->queue(), [] {});
    while (kit->settingsClient()->webClient()->runningTransactionCount() > 0) NSRunLoop::mainRunLoop()->runFor(0.001);
    dispatch_sync(kit->controller()->queue(), [] {});
}

void BM_KitStartAtLaunch(benchmark::State& state)
{
    setenv("BlackboxAPIEndpoint", "https://127.0.0.1:9", 1);
    BenchFolder folder;
    const std::filesystem::path root = Environment::dataFolder();
    const std::filesystem::path bundle = Environment::bundleFolder();
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Environment::resetAll();
        Environment::setDataFolder(root / std::to_string(++run));
        Environment::setBundleFolder(bundle);
        state.ResumeTiming();
        KitHost::with({Blackbox::sharedInstance()});
        state.PauseTiming();
        settle(Blackbox::sharedInstance());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_KitStartAtLaunch)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return runBenchmarksWithBundleBesideProgram(argc, argv);
}
