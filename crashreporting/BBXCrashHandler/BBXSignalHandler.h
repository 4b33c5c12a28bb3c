#pragma once
// Signal capture: seven handlers on a 128 KiB alternate stack. At a crash the handler puts the default
// actions back (a second signal during the write ends the process), writes the crash record unless one was
// written already, restores what was installed before and raises the signal again, so the process ends
// under the earlier handler or the default action.
//
// BBXSignalHandler runs in a signal handler; installing and restoring are ordinary code (set-up, reset).

#include <csignal>

#include "crashreporting/BBXCrashHandler/BBXContext.h"

// The handled signals in the order of the saved slots: SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSEGV, SIGSYS,
// SIGTRAP (the host's numbers).
const int* BBXHandledSignals();

// Installs the alternate stack (state->alternateStack, on the calling thread) and then the seven handlers,
// saving what was there. False when anything failed (logged; what could be installed stays).
bool BBXSignalHandlersInstall(BBXSignalState* state);

// The handler. Runs in a signal handler.
void BBXSignalHandler(int signal, siginfo_t* info, void* userContext);

// Sets the default action for all seven. Runs in a signal handler.
void BBXSignalHandlersSetDefault();

// Sets the defaults, restores the saved alternate stack when one was saved, then puts back every saved
// action. False when the stack could not be restored (the actions are then left at the defaults). Runs in
// a signal handler.
bool BBXSignalHandlersRestore(const BBXSignalState* state);

// For forgetting the context (tests, restart): restores as above, and when no earlier alternate stack was
// saved and the calling thread still runs on ours, switches it off.
void BBXSignalHandlersUninstall(const BBXSignalState* state);
