#pragma once
// PulseCrashSignalHandler: catches the fatal signals, hands each to a chain of callbacks (the engine's
// crash callback first, then one pass-through entry per registration that hands the signal to whatever
// handler was installed before), and lets the process die of the same signal afterwards.
//
// The callbacks and the replaced actions live in two process-wide lists (PulseCrashAsyncList.h) that
// registrations change under one mutex while signal handlers walk them without any lock. Each signal is
// installed once; a second registration only adds callbacks. Nothing uninstalls the handler.
//
// Also here: the engine's crash callback (writes the report, then lets the signal take its default
// action) and its uncaught-exception handler (records the exception, then aborts).

#include <csignal>
#include <sys/ucontext.h>

#include "analytics/crashcapture/PulseCrashReporterContext.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSException.h"

// The rest of the chain after a callback; forwarding with none reports the signal unhandled.
struct pulsecrash_signal_handler_next {
    const void* node = nullptr;
};

// A callback of the chain: true when it handled the signal. Runs in a signal handler.
using pulsecrash_signal_handler_callback_func = bool (*)(int signo, siginfo_t* info, ucontext_t* uap, void* context,
                                                         const pulsecrash_signal_handler_next* next);

// Hands the signal to the rest of the chain; false when there is none or none handled it. Runs in a signal
// handler.
bool pulsecrash_signal_handler_forward(const pulsecrash_signal_handler_next* next, int signo, siginfo_t* info, ucontext_t* uap);

// The signals the engine watches, in registration order: SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSEGV, SIGTRAP.
inline constexpr int PULSECRASH_MONITORED_SIGNALS[] = {SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSEGV, SIGTRAP};

class PulseCrashSignalHandler {
public:
    // The one handler of the process, made on first use with its 65,536-byte alternate stack. Never null.
    static PulseCrashSignalHandler& sharedHandler();

    PulseCrashSignalHandler(const PulseCrashSignalHandler&) = delete;
    PulseCrashSignalHandler& operator=(const PulseCrashSignalHandler&) = delete;

    // Makes sure the engine's handler is installed for `signo`, then puts {callback, context} at the front
    // of the chain. False (code 1 with errno) when the alternate stack or the handler cannot be installed.
    [[nodiscard]] bool registerHandlerForSignal(int signo, pulsecrash_signal_handler_callback_func callback, void* context, NSError* error);

    // Installs the alternate stack on the calling thread, adds one pass-through entry to the chain and,
    // unless done before, the engine's handler for `signo` (remembering the action it replaces).
    [[nodiscard]] bool registerHandlerWithSignal(int signo, NSError* error);

    // Removes every callback and remembered action (dispositions stay as they are).
    static void resetHandlers();

private:
    PulseCrashSignalHandler();

    stack_t sigstk_{};
};

// The engine's crash callback: the monitored signals back to their default actions, the report written
// for the calling thread from the signal's machine context, the user's callback, and "not handled", so
// that the handler raises the signal again and the process dies of it. `context` is the reporter
// context. Runs in a signal handler.
bool pulsecrash_signal_crash_callback(int signo, siginfo_t* info, ucontext_t* uap, void* context, const pulsecrash_signal_handler_next* next);

// The engine's uncaught-exception handler (NSUncaughtExceptionHandler.h): records the exception in the
// shared writer and aborts; the SIGABRT that follows writes the report with it.
[[noreturn]] void pulsecrash_uncaught_exception_handler(const NSException& exception);
