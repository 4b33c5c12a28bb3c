#pragma once
// The names the crash record gives signals, their codes and Mach exceptions. Signal numbers and codes
// are the host's own (SIGBUS is 7 here); a SIGABRT sent by the process itself, as abort() does, is
// "ABORT". Runs in a signal handler: static texts only.

#include <cstdint>

// "SIGABRT", "SIGBUS", "SIGFPE", "SIGILL", "SIGSEGV", "SIGSYS", "SIGTRAP"; "UNKNOWN" for any other.
const char* BBXSignalName(int signal);
// The name of si_code for the signal: ILL_..., BUS_..., SEGV_... (code 0 "..._NOOP"), "ABORT"; "UNKNOWN"
// for any other.
const char* BBXSignalCodeName(int signal, int code);
// The signal's name without "SIG" in lower case ("segv"), for the handler warnings.
const char* BBXSignalShortName(int signal);

// "EXC_BAD_ACCESS" ... "EXC_GUARD" by exception number; "EXC_UNKNOWN" for any other.
const char* BBXMachExceptionName(int32_t exception);
// "KERN_INVALID_ADDRESS" and "KERN_PROTECTION_FAILURE" for bad-access codes 1 and 2; "UNKNOWN" otherwise.
const char* BBXMachExceptionCodeName(int32_t exception, int64_t code);
