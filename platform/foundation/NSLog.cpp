#include "platform/foundation/NSLog.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <unistd.h>

namespace {

// Held while a line is handed on: lines reach the sink (or the standard error) one at a time, and a sink
// replaced is never called again once NSLogSetSink returns. Recursive, so that a sink may itself log.
std::recursive_mutex& sinkMutex()
{
    static std::recursive_mutex m;
    return m;
}

NSLogSink& currentSink()
{
    static NSLogSink sink;
    return sink;
}

// The line as the platform's log writes it: local wall time with milliseconds, the program and its pid.
// The wall time is the system's, not the stand-in's clock: a log line records when it was written.
void writeToStandardError(const std::string& message)
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    localtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    std::string line = NSString::format("%s.%03d trevanolix[%d] %@\n", stamp, int(millis), int(getpid()), message);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

void NSLogMessage(const std::string& message)
{
    std::lock_guard lock(sinkMutex());
    // A copy, so that a sink may replace itself while it runs.
    const NSLogSink sink = currentSink();
    if (sink) sink(message);
    else writeToStandardError(message);
}

NSLogSink NSLogSetSink(NSLogSink sink)
{
    std::lock_guard lock(sinkMutex());
    NSLogSink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}
