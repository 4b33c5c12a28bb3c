#pragma once
// The environment settings of a child process that is crashed for real: its sanitizers leave the fatal
// signals to the crash engine under test, and do not report the leaks of a process that ends by a signal.
// Header-only.

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace CrashChildSanitizers {

constexpr const char* kASanOptions =
    "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_abort=0:handle_sigill=0:handle_sigtrap=0:"
    "allow_user_segv_handler=1:detect_leaks=0";
constexpr const char* kUBSanOptions =
    "UBSAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_abort=0:handle_sigill=0:halt_on_error=1";

// ThreadSanitizer's (make tsan): this process's own options (its suppressions) with the fatal signals left
// to the engine the same way; its runtime's handlers would otherwise stand before the engine's.
inline std::string tsanOptions()
{
    std::string options = "TSAN_OPTIONS=";
    if (const char* inherited = std::getenv("TSAN_OPTIONS"); inherited && *inherited) options += std::string(inherited) + ":";
    return options + "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_abort=0:handle_sigill=0:handle_sigtrap=0:"
                     "allow_user_segv_handler=1";
}

// The three settings, each to take the place of the variable of its name.
inline std::vector<std::string> options() { return {kASanOptions, kUBSanOptions, tsanOptions()}; }

// This process's environment with the sanitizers' settings replaced by options().
inline std::vector<std::string> environment()
{
    std::vector<std::string> result = options();
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string entry = *variable;
        const std::string name = entry.substr(0, entry.find('='));
        if (name != "ASAN_OPTIONS" && name != "UBSAN_OPTIONS" && name != "TSAN_OPTIONS") result.push_back(entry);
    }
    return result;
}

}  // namespace CrashChildSanitizers
