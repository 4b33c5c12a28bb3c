/*
 * Holds the process's debug-mode flag and kit-host flag in one heap object made on first use, read
 * and written through atomics, so any thread may query or switch them.
 */
#include "crashreporting/BBXDebugMode.h"

#include <atomic>

#include "platform/foundation/Environment.h"

namespace {

struct Flags {
    std::atomic<bool> debugMode{false};
    std::atomic<bool> kitHostPresent{false};
};

Flags& flags()
{
    static Flags* made = [] {
        auto* f = new Flags;
        // The reset hook puts both flags back to false, so a test that calls
        // Environment::resetAll() starts with debug mode off and the "Blackbox" prefix.
        Environment::registerReset("BBXDebugMode", [f] {
            f->debugMode = false;
            f->kitHostPresent = false;
        });
        return f;
    }();
    return *made;
}

}  // namespace

bool BBXDebugModeEnabled() { return flags().debugMode.load(); }

void BBXSetDebugModeEnabled(bool enabled) { flags().debugMode = enabled; }

std::string BBXLogPrefixName() { return flags().kitHostPresent.load() ? "KitHost" : "Blackbox"; }

void BBXSetKitHostPresent(bool present) { flags().kitHostPresent = present; }
