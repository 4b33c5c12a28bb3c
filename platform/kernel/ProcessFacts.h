#pragma once
// Facts about one process, as the platform's process-table query gives them, read from the process's
// "stat" and "status" files under /proc.
//
// Not async-signal-safe (it reads files and allocates); the crash engines gather these when enabled.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace Kernel {

struct ProcessFacts {
    int32_t processID = 0;
    int32_t parentProcessID = 0;
    // The short command name (at most 15 bytes, as the kernel keeps it).
    std::string name;
    // Another process traces this one (a debugger): "TracerPid" is not 0.
    bool traced = false;
    // When the process started: seconds and microseconds since 1970 (the kernel counts in clock ticks,
    // so the microseconds are a multiple of the tick).
    int64_t startSeconds = 0;
    int32_t startMicroseconds = 0;
};

// Empty when there is no such process or its files cannot be read.
std::optional<ProcessFacts> processFacts(pid_t pid);

// One entry of the process table: a process and its short command name.
struct ProcessEntry {
    int32_t processID = 0;
    std::string name;
};

// Every process the kernel lists, by ascending pid; a process that ends while the table is read is left
// out. Empty when the table cannot be read at all.
std::optional<std::vector<ProcessEntry>> allProcesses();

}  // namespace Kernel
