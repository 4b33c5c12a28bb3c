/*
 * Installs one handler for seven crash signals on an alternate stack, keeping any earlier stack
 * and non-default actions in a BBXSignalState, and puts them back on restore or uninstall. At a
 * crash the handler resets all seven to default, unmasks signals, writes the crash record once
 * through the shared context state, restores the saved handlers and re-raises. Install must run
 * before a crash, and the state must stay alive until uninstall.
 */
#include "crashreporting/BBXCrashHandler/BBXSignalHandler.h"

#include <cerrno>
#include <cstdint>
#include <unistd.h>

#include "crashreporting/BBXCrashHandler/BBXCrashRecord.h"
#include "crashreporting/BBXCrashHandler/BBXSafeLog.h"
#include "crashreporting/BBXCrashHandler/BBXSignalNames.h"

namespace {

constexpr int kSignals[kBBXHandledSignalCount] = {SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSEGV, SIGSYS, SIGTRAP};
// Pointers below this address are treated as null by the handler: an info of 0x10 is logged and
// passed on as null.
constexpr uintptr_t kLowestValidPointer = 16384;

bool isDefault(const struct sigaction& action)
{
    return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_DFL;
}

}  // namespace

const int* BBXHandledSignals() { return kSignals; }

bool BBXSignalHandlersInstall(BBXSignalState* state)
{
    bool ok = true;
    stack_t ours{};
    ours.ss_sp = state->alternateStack;
    ours.ss_size = state->alternateStackSize;
    ours.ss_flags = 0;
    stack_t previous{};
    if (state->alternateStack == nullptr || sigaltstack(&ours, &previous) != 0) {
        BBXSafeLog("Unable to setup stack %s\n");
        ok = false;
    } else if ((previous.ss_flags & SS_DISABLE) == 0 && previous.ss_sp != ours.ss_sp) {
        if (state->hasSavedStack && state->savedStack.ss_sp != previous.ss_sp) {
            BBXSafeLog("Installed a stack, but the original did not match our saved stack %p %p\n");
        }
        state->savedStack = previous;
        state->hasSavedStack = 1;
    }
    for (int i = 0; i < kBBXHandledSignalCount; ++i) {
        struct sigaction action{};
        action.sa_sigaction = BBXSignalHandler;
        sigemptyset(&action.sa_mask);
        // SA_ONSTACK runs the handler on the alternate stack, so it can still run when the
        // faulting thread has exhausted its own stack. The empty mask blocks no extra signals.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        struct sigaction before{};
        if (sigaction(kSignals[i], &action, &before) != 0) {
            BBXSafeLog("Unable to install handler for %d (%s)\n");
            ok = false;
            continue;
        }
        BBXSignalState::SavedAction& slot = state->savedActions[i];
        // An earlier default action is not saved and its slot is cleared, so restore skips it and
        // the signal keeps the default set just before.
        slot.isSet = isDefault(before) ? 0 : 1;
        slot.action = before;
        if (slot.isSet == 0) slot.action = {};
    }
    return ok;
}

// Runs in a signal handler.
void BBXSignalHandlersSetDefault()
{
    for (int signal : kSignals) {
        struct sigaction action{};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        if (sigaction(signal, &action, nullptr) != 0) BBXSafeLog("Unable to set default handler for %d (%s)\n");
    }
}

// Runs in a signal handler.
bool BBXSignalHandlersRestore(const BBXSignalState* state)
{
    BBXSignalHandlersSetDefault();
    // The kernel refuses to change the alternate stack while a handler runs on it: the earlier stack
    // then stays ours until the process ends, and the earlier actions are put back all the same.
    stack_t current{};
    const bool onOurStack = sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_ONSTACK) != 0;
    if (state->hasSavedStack && !onOurStack && sigaltstack(&state->savedStack, nullptr) != 0) {
        BBXSafeLog("Unable to setup stack %s\n");
        return false;
    }
    for (int i = 0; i < kBBXHandledSignalCount; ++i) {
        if (state->savedActions[i].isSet == 0) continue;
        if (sigaction(kSignals[i], &state->savedActions[i].action, nullptr) != 0) BBXSafeLog("Unable to install handler for %d (%s)\n");
    }
    return true;
}

void BBXSignalHandlersUninstall(const BBXSignalState* state)
{
    BBXSignalHandlersRestore(state);
    stack_t current{};
    if (!state->hasSavedStack && sigaltstack(nullptr, &current) == 0 && current.ss_sp == state->alternateStack) {
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
    }
}

// Runs in a signal handler.
void BBXSignalHandler(int signal, siginfo_t* info, void* userContext)
{
    const int savedErrno = errno;
    errno = 0;
    BBXSignalHandlersSetDefault();
    sigset_t none;
    sigemptyset(&none);
    // The current signal is blocked while its handler runs. Clearing the mask lets the raise below
    // be delivered at once, and lets a fault during the write hit the default action.
    if (sigprocmask(SIG_SETMASK, &none, nullptr) != 0) BBXSafeLog("Unable to unmask signals - we risk infinite recursion here.");
    if (reinterpret_cast<uintptr_t>(info) < kLowestValidPointer) info = nullptr;
    if (reinterpret_cast<uintptr_t>(userContext) < kLowestValidPointer) userContext = nullptr;
    BBXSafeLogFormat("signal %d, info %p, uapVoid %p\n", signal, static_cast<void*>(info), userContext);

    BBXContextState* state = BBXContextStateGet();
    // Bit 0 of reportWritten marks a record already written, so a later crash only restores and
    // re-raises.
    if (state != nullptr && (state->reportWritten.load() & 1) == 0) {
        BBXCrashReportWrite(nullptr, savedErrno, info, static_cast<const ucontext_t*>(userContext));
    }
    if (const BBXContext* context = BBXContextGet()) BBXSignalHandlersRestore(&context->signal);
    errno = savedErrno;
    if (raise(signal) != 0) {
        BBXSafeLog("Unable to re-raise signal %d");
        // Exits with the shell convention for a death by signal, for example 139 for signal 11.
        _exit(128 + signal);
    }
}
