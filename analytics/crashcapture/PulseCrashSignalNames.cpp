/*
 * Maps a signal number, or a signal number with its si_code, to the name a report prints. It does
 * this by a linear scan of two constant tables built from the host's own macros. Both lookups
 * return the first row that matches and null when none does. A number the host defines twice, as
 * with SIGIOT and SIGABRT, always yields the earlier row's name. Rows for SIGEMT and SIGINFO exist
 * only where the host defines those macros.
 */
#include "analytics/crashcapture/PulseCrashSignalNames.h"

#include <csignal>
#include <iterator>

namespace {

// One row per signal the host defines; the row's position only matters when two names share a
// number.
struct SignalName {
    int signal;
    const char* name;
};

// First match wins: SIGIOT is SIGABRT's other name.
constexpr SignalName kSignals[] = {
    {SIGHUP, "SIGHUP"},       {SIGINT, "SIGINT"},       {SIGQUIT, "SIGQUIT"},     {SIGILL, "SIGILL"},     {SIGTRAP, "SIGTRAP"},
    {SIGABRT, "SIGABRT"},     {SIGIOT, "SIGIOT"},
#ifdef SIGEMT
    {SIGEMT, "SIGEMT"},
#endif
    {SIGFPE, "SIGFPE"},       {SIGKILL, "SIGKILL"},     {SIGBUS, "SIGBUS"},       {SIGSEGV, "SIGSEGV"},   {SIGSYS, "SIGSYS"},
    {SIGPIPE, "SIGPIPE"},     {SIGALRM, "SIGALRM"},     {SIGTERM, "SIGTERM"},     {SIGURG, "SIGURG"},     {SIGSTOP, "SIGSTOP"},
    {SIGTSTP, "SIGTSTP"},     {SIGCONT, "SIGCONT"},     {SIGCHLD, "SIGCHLD"},     {SIGTTIN, "SIGTTIN"},   {SIGTTOU, "SIGTTOU"},
    {SIGIO, "SIGIO"},         {SIGXCPU, "SIGXCPU"},     {SIGXFSZ, "SIGXFSZ"},     {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"},
    {SIGWINCH, "SIGWINCH"},
#ifdef SIGINFO
    {SIGINFO, "SIGINFO"},
#endif
    {SIGUSR1, "SIGUSR1"},     {SIGUSR2, "SIGUSR2"},
};

struct CodeName {
    int signal;
    int code;
    const char* name;
};

// Keyed by the pair (signal, code). A code looked up under a signal with no matching row gives
// null, so the caller's "#<code>" fallback applies; SIGTRAP has no code-0 row, so its code 0 falls
// back too.
constexpr CodeName kCodes[] = {
    {SIGILL, 0, "ILL_NOOP"},          {SIGILL, ILL_ILLOPC, "ILL_ILLOPC"}, {SIGILL, ILL_ILLTRP, "ILL_ILLTRP"},
    {SIGILL, ILL_PRVOPC, "ILL_PRVOPC"}, {SIGILL, ILL_ILLOPN, "ILL_ILLOPN"}, {SIGILL, ILL_ILLADR, "ILL_ILLADR"},
    {SIGILL, ILL_PRVREG, "ILL_PRVREG"}, {SIGILL, ILL_COPROC, "ILL_COPROC"}, {SIGILL, ILL_BADSTK, "ILL_BADSTK"},
    {SIGFPE, 0, "FPE_NOOP"},          {SIGFPE, FPE_FLTDIV, "FPE_FLTDIV"}, {SIGFPE, FPE_FLTOVF, "FPE_FLTOVF"},
    {SIGFPE, FPE_FLTUND, "FPE_FLTUND"}, {SIGFPE, FPE_FLTRES, "FPE_FLTRES"}, {SIGFPE, FPE_FLTINV, "FPE_FLTINV"},
    {SIGFPE, FPE_FLTSUB, "FPE_FLTSUB"}, {SIGFPE, FPE_INTDIV, "FPE_INTDIV"}, {SIGFPE, FPE_INTOVF, "FPE_INTOVF"},
    {SIGSEGV, 0, "SEGV_NOOP"},        {SIGSEGV, SEGV_MAPERR, "SEGV_MAPERR"}, {SIGSEGV, SEGV_ACCERR, "SEGV_ACCERR"},
    {SIGBUS, 0, "BUS_NOOP"},          {SIGBUS, BUS_ADRALN, "BUS_ADRALN"}, {SIGBUS, BUS_ADRERR, "BUS_ADRERR"},
    {SIGBUS, BUS_OBJERR, "BUS_OBJERR"},
    {SIGTRAP, TRAP_BRKPT, "TRAP_BRKPT"}, {SIGTRAP, TRAP_TRACE, "TRAP_TRACE"},
    {SIGABRT, 0, "#0"},
};

}  // namespace

// Runs in a signal handler.
const char* pulsecrash_async_signal_signame(int signal)
{
    // A plain loop over a constant array, with no allocation or lock, so it can run inside the
    // handler.
    for (const SignalName& row : kSignals) {
        if (row.signal == signal) return row.name;
    }
    return nullptr;
}

// Runs in a signal handler.
const char* pulsecrash_async_signal_sigcode(int signal, int code)
{
    // Both fields must match; the first such row wins.
    for (const CodeName& row : kCodes) {
        if (row.signal == signal && row.code == code) return row.name;
    }
    return nullptr;
}
