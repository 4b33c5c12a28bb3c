// The analytics agent's report: the CRC-32 of its trailer, the record of a session of 1000 events, and
// recording the 1000th event with the save that follows every recording. A fresh temporary data folder.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "analytics/PulseGlobalVariableStorage.h"
#include "analytics/PulseSession.h"
#include "analytics/PulseUtil.h"
#include "bench/BenchFolder.h"

namespace {

constexpr const char* kApiKey = "QW7RT2KMX9PLBZ4VNC8D";

// The benchmark's data folder, with the agent's key set.
class AgentFolder {
public:
    AgentFolder() { PulseGlobalVariableStorage::sharedInstance()->setApiKey(kApiKey); }

private:
    BenchFolder folder_;
};

// A session holding `count` events with two parameters each, not saved since the last of them.
std::shared_ptr<PulseSession> sessionWithEvents(int count)
{
    auto session = PulseSession::sessionWithAPIKey(kApiKey, "1", NSDate::date());
    for (int i = 0; i < count; ++i) {
        session->putEventIntoLog(std::make_shared<PulseEvent>(
            "event " + std::to_string(i % 50), false, PulseEvent::Parameters{{"set", Value(i % 5)}, {"exercise", Value("pushups")}}));
    }
    return session;
}

void BM_Crc32(benchmark::State& state)
{
    Value::Data bytes(size_t(state.range(0)));
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 131 + 7);
    for (auto _ : state) benchmark::DoNotOptimize(PulseUtil::dataChecksum(bytes));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_Crc32)->Arg(1 << 20);

void BM_SessionRecordOf1000Events(benchmark::State& state)
{
    AgentFolder folder;
    auto session = sessionWithEvents(1000);
    for (auto _ : state) benchmark::DoNotOptimize(session->data());
    state.SetLabel("target < 5 ms");
}
BENCHMARK(BM_SessionRecordOf1000Events)->Unit(benchmark::kMillisecond);

void BM_Record1000thEventWithItsSave(benchmark::State& state)
{
    AgentFolder folder;
    std::shared_ptr<PulseSession> session;
    for (auto _ : state) {
        state.PauseTiming();
        session = sessionWithEvents(999);   // the last one goes while the clock is stopped
        state.ResumeTiming();
        session->recordEvent(std::string("the thousandth"), PulseEvent::Parameters{{"set", Value(5)}});
    }
    state.SetLabel("target < 20 ms");
}
BENCHMARK(BM_Record1000thEventWithItsSave)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
