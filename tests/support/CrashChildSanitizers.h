#pragma once
// The environment settings of a child process that is crashed for real: its sanitizers leave the fatal
// signals to the crash engine under test, and do not report the leaks of a process that ends by a signal.

namespace CrashChildSanitizers {

constexpr const char* kASanOptions =
    "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_abort=0:handle_sigill=0:handle_sigtrap=0:"
    "allow_user_segv_handler=1:detect_leaks=0";
constexpr const char* kUBSanOptions =
    "UBSAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_abort=0:handle_sigill=0:halt_on_error=1";

}  // namespace CrashChildSanitizers
