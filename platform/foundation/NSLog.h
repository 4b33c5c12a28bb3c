#pragma once
// NSLog: the platform log. Lines go to standard error; tests can capture them with a sink.

#include <functional>
#include <string>

#include "platform/foundation/NSString.h"

void NSLogMessage(const std::string& message);

template <class... A>
void NSLog(std::string_view fmt, const A&... args)
{
    NSLogMessage(NSString::format(fmt, args...));
}

// Replaces where log lines go (nullptr restores standard error). Returns the previous sink.
using NSLogSink = std::function<void(const std::string&)>;
NSLogSink NSLogSetSink(NSLogSink sink);
