#pragma once
// The crash-reporting agent's debug mode and log prefix, one of each per process.
//
// Debug mode is off by default; the kit's setDebugMode switches it. Every log line of the agent that
// begins with the bracketed agent name ("[Blackbox] ...") is written only while it is on (BBXDebugLog);
// the few lines that the agent writes whatever the flag go through NSLog directly.
// The prefix name is "Blackbox", or "KitHost" once the loader said it started the kit; the settings and
// client lines print it in their "[%@]" prefix.
//
// Any thread. Tests start afresh through Environment::resetAll().

#include <string>
#include <string_view>

#include "platform/foundation/NSLog.h"

bool BBXDebugModeEnabled();
void BBXSetDebugModeEnabled(bool enabled);

std::string BBXLogPrefixName();
// Called with true by the loader's start of the kit.
void BBXSetKitHostPresent(bool present);

// NSLog while debug mode is on; nothing otherwise.
template <class... A>
void BBXDebugLog(std::string_view fmt, const A&... args)
{
    if (BBXDebugModeEnabled()) NSLog(fmt, args...);
}
