#pragma once
// NSLog: the platform log. Each line is stamped with the wall time, the program and its pid. It goes to
// the program's system log once the front end opened one (NSLogToFile: a file under the data folder's
// Library/Logs, where the user reads what the components said), and to standard error before that or
// without one (tests, tools), or as well when the front end echoes it (--verbose). A sink set by a test
// takes the lines instead.
//
// Any thread; lines are handed on one at a time.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/foundation/NSString.h"

void NSLogMessage(const std::string& message);

template <class... A>
void NSLog(std::string_view fmt, const A&... args)
{
    NSLogMessage(NSString::format(fmt, args...));
}

// Replaces where log lines go (nullptr restores the file or standard error). Returns the previous sink.
using NSLogSink = std::function<void(const std::string&)>;
NSLogSink NSLogSetSink(NSLogSink sink);

// Lines go to the file `file` from now on, appended, and to standard error too when `echo`. The file is
// owner-only; one of more than kNSLogFileLimit bytes is first kept as "<file>.1" (replacing the one kept
// before), so that the log never grows without end. False, and the lines go on to standard error, when
// the file cannot be opened. An empty path closes the file: lines go to standard error again.
inline constexpr uintmax_t kNSLogFileLimit = 1024 * 1024;
[[nodiscard]] bool NSLogToFile(const std::filesystem::path& file, bool echo);
