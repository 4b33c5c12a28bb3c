#include "platform/foundation/NSLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace {

// Held while a line is handed on: lines reach the sink (or the log) one at a time, and a sink replaced
// is never called again once NSLogSetSink returns. Recursive, so that a sink may itself log.
std::recursive_mutex& sinkMutex()
{
    static std::recursive_mutex m;
    return m;
}

struct Destination {
    NSLogSink sink;
    int file = -1;       // the system log, when opened
    bool echo = false;   // standard error as well
};

Destination& destination()
{
    static Destination d;
    return d;
}

// The line as the platform's log writes it: local wall time with milliseconds, the program and its pid.
// The wall time is the system's, not the stand-in's clock: a log line records when it was written.
std::string stampedLine(const std::string& message)
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    localtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    return NSString::format("%s.%03d trevanolix[%d] %@\n", stamp, int(millis), int(getpid()), message);
}

// One write, so that lines of two processes appending to the same file never interleave.
void writeLine(int fd, const std::string& line)
{
    ssize_t n;
    do {
        n = ::write(fd, line.data(), line.size());
    } while (n < 0 && errno == EINTR);
}

}  // namespace

void NSLogMessage(const std::string& message)
{
    std::lock_guard lock(sinkMutex());
    Destination& d = destination();
    // A copy, so that a sink may replace itself while it runs.
    if (const NSLogSink sink = d.sink) {
        sink(message);
        return;
    }
    const std::string line = stampedLine(message);
    if (d.file >= 0) writeLine(d.file, line);
    if (d.file < 0 || d.echo) {
        std::fflush(stderr);
        writeLine(STDERR_FILENO, line);
    }
}

NSLogSink NSLogSetSink(NSLogSink sink)
{
    std::lock_guard lock(sinkMutex());
    NSLogSink previous = std::move(destination().sink);
    destination().sink = std::move(sink);
    return previous;
}

bool NSLogToFile(const std::filesystem::path& file, bool echo)
{
    std::lock_guard lock(sinkMutex());
    Destination& d = destination();
    if (d.file >= 0) ::close(d.file);
    d.file = -1;
    d.echo = false;
    if (file.empty()) return true;
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(file, ec);
    if (!ec && size > kNSLogFileLimit) {
        std::filesystem::path kept = file;
        kept += ".1";
        std::filesystem::rename(file, kept, ec);
    }
    d.file = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    d.echo = echo && d.file >= 0;
    return d.file >= 0;
}
