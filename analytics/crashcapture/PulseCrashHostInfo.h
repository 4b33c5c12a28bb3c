#pragma once
// PulseCrashHostInfo: the kernel's release as three numbers, read from "kern.osrelease" when made.
// Immutable; safe on any thread. Ordinary code.

#include <cstdint>
#include <memory>

struct PulseCrashHostInfoVersion {
    uint64_t major = 0;
    uint64_t minor = 0;
    uint64_t revision = 0;
};

class PulseCrashHostInfo {
public:
    // Reads and parses "kern.osrelease" as "<major>.<minor>.<revision>" (the kernel's "6.1.0-17-amd64"
    // gives 6, 1, 0). A text of another form is logged ("Unexpected kern.osrelease string format: ...");
    // the numbers read before the gap are kept, the rest stay 0. An unreadable release raises
    // NSInternalInconsistencyException ("Failed to fetch kern.osrelease value <errno>: <text>").
    PulseCrashHostInfo();

    static std::shared_ptr<PulseCrashHostInfo> currentHostInfo();

    const PulseCrashHostInfoVersion& darwinVersion() const { return darwinVersion_; }

private:
    PulseCrashHostInfoVersion darwinVersion_;
};
