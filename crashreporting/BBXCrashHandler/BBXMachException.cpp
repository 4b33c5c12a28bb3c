/*
 * Maps crash signals to Mach exception mask bits, resets the Mach state at install, and writes the
 * record's "mach_exception" section, which gets fields only when both a state and exception
 * details are passed.
 */
#include "crashreporting/BBXCrashHandler/BBXMachException.h"

#include <csignal>

#include "crashreporting/BBXCrashHandler/BBXSignalNames.h"

// SIGABRT and SIGSYS share 1024, and SIGBUS and SIGSEGV share 2, so a mask cannot be mapped back
// to a single signal.
uint32_t BBXMachExceptionMaskForSignal(int signal)
{
    switch (signal) {
    case SIGILL: return 4;
    case SIGTRAP: return 64;
    case SIGABRT: return 1024;
    case SIGSYS: return 1024;
    case SIGFPE: return 8;
    case SIGBUS: return 2;
    case SIGSEGV: return 2;
    default: return 0;
    }
}

void BBXMachExceptionInstall(BBXMachState* state, uint32_t)
{
    *state = {};
}

// Runs in a signal handler.
void BBXMachExceptionWrite(BBXFile* file, const BBXMachState* state, const BBXMachExceptionDetails* details)
{
    BBXFileWriteSectionStart(file, "mach_exception");
    BBXFileWriteHashStart(file);
    if (state != nullptr && details != nullptr) {
        BBXFileWriteHashEntryUint64(file, "exception", static_cast<uint64_t>(details->exception));
        // Code and subcode are written only when present, and code_name is looked up with code 0
        // when codeCount is 0.
        if (details->codeCount >= 1) BBXFileWriteHashEntryUint64(file, "code", static_cast<uint64_t>(details->codes[0]));
        if (details->codeCount >= 2) BBXFileWriteHashEntryUint64(file, "subcode", static_cast<uint64_t>(details->codes[1]));
        BBXFileWriteHashEntryString(file, "name", BBXMachExceptionName(details->exception));
        BBXFileWriteHashEntryString(file, "code_name",
                                    BBXMachExceptionCodeName(details->exception, details->codeCount >= 1 ? details->codes[0] : 0));
        BBXFileWriteHashEntryUint64(file, "original_ports", state->savedCount);
    }
    BBXFileWriteHashEnd(file);
    BBXFileWriteSectionEnd(file);
}
