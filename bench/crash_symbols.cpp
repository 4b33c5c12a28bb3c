// Speed of naming a program counter the way the analytics crash engine does while a report is written:
// the report writer asks twice for each of up to 512 frames a thread, so a lookup must stay well under
// 50 µs. Measured in the C++ standard library's image, whose dynamic symbol table holds thousands of
// functions.

#include <benchmark/benchmark.h>

#include <string>

#include "analytics/crashcapture/PulseCrashMachOImage.h"
#include "analytics/crashcapture/PulseCrashSymbolFinder.h"
#include "platform/kernel/LoadedImages.h"

namespace {

void keepName(uint64_t address, const char* name, void* context)
{
    *static_cast<uint64_t*>(context) += address + static_cast<unsigned char>(name[0]);
}

void BM_SymbolLookupInTheStandardLibrary(benchmark::State& state)
{
    Kernel::LoadedImage library;
    for (const Kernel::LoadedImage& image : Kernel::LoadedImages::images()) {
        if (image.path.find("libstdc++") != std::string::npos) library = image;
    }
    if (library.path.empty()) {
        state.SkipWithError("the standard library is not loaded");
        return;
    }
    pulsecrash_macho_image image;
    if (pulsecrash_macho_image_init(&image, Kernel::Task::self(), library.path.c_str(), library.facts.headerAddress) != PULSECRASH_ESUCCESS) {
        state.SkipWithError("the standard library's image cannot be read");
        return;
    }
    pulsecrash_objc_cache cache;
    (void)pulsecrash_objc_cache_init(&cache);
    // A pc in the middle of the library's code, strategy 3 as the analytics agent configures it.
    const uint64_t pc = image.header_addr + image.text_size / 2;
    uint64_t sink = 0;
    for (auto _ : state) {
        const pulsecrash_async_error error = pulsecrash_find_symbol(&image, PULSECRASH_SYMBOL_STRATEGY_ALL, &cache, pc, keepName, &sink);
        benchmark::DoNotOptimize(error);
    }
    benchmark::DoNotOptimize(sink);
    pulsecrash_objc_cache_free(&cache);
    pulsecrash_macho_image_free(&image);
}
BENCHMARK(BM_SymbolLookupInTheStandardLibrary)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
