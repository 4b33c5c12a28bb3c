#pragma once
// The Mach half of crash capture. The kernel here has no exception ports, so no exception server is
// installed: the state stays as the platform leaves it under a debugger (mask, port and saved count 0),
// every crash reaches the signal handlers, and the record's "mach_exception" line is an empty object.
// What remains is the table the start-up uses to tell which exceptions the application wants as Unix
// signals.

#include <cstdint>

#include "crashreporting/BBXCrashHandler/BBXContext.h"
#include "crashreporting/BBXCrashHandler/BBXFile.h"

// The details of a Mach exception for the record (never filled here: no exception reaches a server).
struct BBXMachExceptionDetails {
    uint32_t thread = 0;
    uint32_t task = 0;
    int32_t exception = 0;
    const int64_t* codes = nullptr;
    uint32_t codeCount = 0;
};

// The exception mask of a signal: SIGILL 4 (bad instruction), SIGTRAP 64 (breakpoint), SIGABRT and
// SIGSYS 1024 (crash), SIGFPE 8 (arithmetic), SIGBUS and SIGSEGV 2 (bad access); 0 for any other.
uint32_t BBXMachExceptionMaskForSignal(int signal);

// Installs no server (see above); the state is left empty whatever the excluded mask.
void BBXMachExceptionInstall(BBXMachState* state, uint32_t excludedMask);

// Line 2 of the record: the exception's details when both the state and the details exist, else an
// empty object. Runs in a signal handler.
void BBXMachExceptionWrite(BBXFile* file, const BBXMachState* state, const BBXMachExceptionDetails* details);
