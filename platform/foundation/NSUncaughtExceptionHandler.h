#pragma once
// The handler the platform calls for an exception that nothing caught, just before the process ends.
//
// Over std::set_terminate: when the program terminates because of an exception, the handler gets it as an
// NSException — the thrown NSException itself, or, for any other exception, its demangled type as name and
// its what() as reason (empty for a type that is no std::exception) — with the return addresses of the
// stack where it was thrown (taken with backtrace before anything unwinds: an exception no frame catches
// ends the program at its throw). The process aborts when the handler returns. Without a handler, and for a
// terminate without exception, the C++ runtime's own terminate runs as before.
//
// The handler is process-wide; setting it is thread-safe. Both crash engines install theirs here.

#include "platform/foundation/NSException.h"

using NSUncaughtExceptionHandler = void(const NSException& exception);

// Installs `handler` (null removes it). The first call puts the terminate hook in place.
void NSSetUncaughtExceptionHandler(NSUncaughtExceptionHandler* handler);
// The handler installed; null when none is.
NSUncaughtExceptionHandler* NSGetUncaughtExceptionHandler();
