#pragma once
// The running processes the crash record lists ("external_process_info"): collected on request (the
// start-up asks when process collection is on) from the kernel stand-in's process table and swapped into
// the context state atomically; the crash handler writes the list in force. Ordinary code.

#include "crashreporting/BBXCrashHandler/BBXContext.h"

// Builds a new list (pid and short name of each process) and swaps it in, freeing the one it replaces.
// Nothing without a context or when the table cannot be read.
void BBXRunningProcessesCopy();

// Frees the list (the context is being forgotten).
void BBXProcessListRelease(BBXContextState& state);
