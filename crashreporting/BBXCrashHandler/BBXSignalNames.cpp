/*
 * Turns signal numbers, si_code values and Mach exception numbers into fixed names for the crash
 * record. Each function returns a static string and falls back to an "UNKNOWN" form, so callers in
 * the signal handler never receive null. Codes are looked up in small tables by a linear scan;
 * signals and exceptions are looked up by switch or by index.
 */
#include "crashreporting/BBXCrashHandler/BBXSignalNames.h"

#include <csignal>

namespace {

struct CodeName {
    int code;
    const char* name;
};

// Runs in a signal handler.
const char* lookUp(const CodeName* table, int count, int code)
{
    for (int i = 0; i < count; ++i) {
        // The first match wins; a code absent from the table yields "UNKNOWN".
        if (table[i].code == code) return table[i].name;
    }
    return "UNKNOWN";
}

// Each table starts with code 0, so a zero si_code gets a "_NOOP" name instead of "UNKNOWN".
constexpr CodeName kIllegal[] = {{0, "ILL_NOOP"},      {ILL_ILLOPC, "ILL_ILLOPC"}, {ILL_ILLOPN, "ILL_ILLOPN"},
                                 {ILL_ILLADR, "ILL_ILLADR"}, {ILL_ILLTRP, "ILL_ILLTRP"}, {ILL_PRVOPC, "ILL_PRVOPC"},
                                 {ILL_PRVREG, "ILL_PRVREG"}, {ILL_COPROC, "ILL_COPROC"}, {ILL_BADSTK, "ILL_BADSTK"}};
constexpr CodeName kBus[] = {{0, "BUS_NOOP"}, {BUS_ADRALN, "BUS_ADRALN"}, {BUS_ADRERR, "BUS_ADRERR"}, {BUS_OBJERR, "BUS_OBJERR"}};
constexpr CodeName kSegmentation[] = {{0, "SEGV_NOOP"}, {SEGV_MAPERR, "SEGV_MAPERR"}, {SEGV_ACCERR, "SEGV_ACCERR"}};

}  // namespace

// Runs in a signal handler.
const char* BBXSignalName(int signal)
{
    switch (signal) {
    case SIGILL: return "SIGILL";
    case SIGTRAP: return "SIGTRAP";
    case SIGABRT: return "SIGABRT";
    case SIGFPE: return "SIGFPE";
    case SIGBUS: return "SIGBUS";
    case SIGSEGV: return "SIGSEGV";
    case SIGSYS: return "SIGSYS";
    default: return "UNKNOWN";
    }
}

// Runs in a signal handler.
const char* BBXSignalCodeName(int signal, int code)
{
    switch (signal) {
    // Each element count is computed from its array, so adding a table entry needs no other
    // change.
    case SIGILL: return lookUp(kIllegal, sizeof kIllegal / sizeof kIllegal[0], code);
    case SIGBUS: return lookUp(kBus, sizeof kBus / sizeof kBus[0], code);
    case SIGSEGV: return lookUp(kSegmentation, sizeof kSegmentation / sizeof kSegmentation[0], code);
    // Codes 0 and below say a process sent the signal (abort() raises it): "ABORT".
    case SIGABRT: return code <= 0 ? "ABORT" : "UNKNOWN";
    default: return "UNKNOWN";
    }
}

// Runs in a signal handler.
const char* BBXSignalShortName(int signal)
{
    switch (signal) {
    case SIGILL: return "ill";
    case SIGTRAP: return "trap";
    case SIGABRT: return "abrt";
    case SIGFPE: return "fpe";
    case SIGBUS: return "bus";
    case SIGSEGV: return "segv";
    case SIGSYS: return "sys";
    default: return "unknown";
    }
}

// Runs in a signal handler.
const char* BBXMachExceptionName(int32_t exception)
{
    constexpr const char* kNames[] = {"EXC_BAD_ACCESS", "EXC_BAD_INSTRUCTION", "EXC_ARITHMETIC", "EXC_EMULATION",
                                      "EXC_SOFTWARE",   "EXC_BREAKPOINT",      "EXC_SYSCALL",    "EXC_MACH_SYSCALL",
                                      "EXC_RPC_ALERT",  "EXC_CRASH",           "EXC_RESOURCE",   "EXC_GUARD"};
    // Exception numbers start at 1, so the index is shifted: 1 gives "EXC_BAD_ACCESS", 12 gives
    // "EXC_GUARD", and 0 or 13 gives "EXC_UNKNOWN".
    return exception >= 1 && exception <= 12 ? kNames[exception - 1] : "EXC_UNKNOWN";
}

// Runs in a signal handler.
const char* BBXMachExceptionCodeName(int32_t exception, int64_t code)
{
    // Only exception 1 has named codes; the same code under any other exception is "UNKNOWN".
    if (exception == 1 && code == 1) return "KERN_INVALID_ADDRESS";
    if (exception == 1 && code == 2) return "KERN_PROTECTION_FAILURE";
    return "UNKNOWN";
}
