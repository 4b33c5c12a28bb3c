#pragma once
// The names a report gives a signal and its code ("SIGSEGV", "SEGV_MAPERR"), by the host's own signal and
// code numbers. Signals the host lacks have no row; code 0 keeps the platform's names ("SEGV_NOOP"), and
// SIGABRT's code 0 is named "#0". Async-signal-safe: constant tables.

// The signal's name; null when the table has none (the report then writes "#<number>").
const char* pulsecrash_async_signal_signame(int signal);
// The name of the signal's code; null when the table has none (the report then writes "#<code>").
const char* pulsecrash_async_signal_sigcode(int signal, int code);
