#pragma once
// DeviceFacts: what the Linux machine says about itself, for the device facts the components report.
// Figures come from the kernel's /proc and /sys trees; tests point those roots at fixture folders of
// the same layout. Every reading answers empty when the machine cannot tell. Safe on any thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/system/UIDevice.h"

namespace DeviceFacts {

// The roots of the kernel's trees: "/proc" and "/sys" unless set. Environment::resetAll() restores them.
void setProcRoot(const std::filesystem::path& root);
void setSysRoot(const std::filesystem::path& root);
std::filesystem::path procRoot();
std::filesystem::path sysRoot();

// The hardware name of the machine (uname's machine, "x86_64").
std::string hardwareMachine();

// When the machine booted, in whole seconds since 1970 ("btime" of <proc>/stat).
std::optional<int64_t> bootTime();

struct FileSystemSpace {
    uint64_t totalBytes = 0;
    uint64_t freeBytes = 0;   // what an unprivileged process may still use
};
// The size and free space of the file system holding `path` (statvfs), unless figures were fixed.
std::optional<FileSystemSpace> fileSystemSpace(const std::filesystem::path& path);
// Tests that need reproducible figures fix what fileSystemSpace answers for every path (empty: the real
// file system again). Environment::resetAll() clears it.
void setFixedFileSystemSpace(std::optional<FileSystemSpace> space);

struct MemoryFigures {
    uint64_t wiredBytes = 0;      // Unevictable: memory that cannot be paged out
    uint64_t activeBytes = 0;
    uint64_t inactiveBytes = 0;
    uint64_t freeBytes = 0;       // MemFree
};
// From <proc>/meminfo; empty when a figure is missing.
std::optional<MemoryFigures> memory();

// The processor load of this process in percent of one processor: (user + system time of
// <proc>/self/stat) over the time the process has been running (<proc>/uptime less its start). An
// average over the process's life: Linux keeps no instantaneous figure. Can exceed 100 with threads.
std::optional<double> processorLoad();

struct Battery {
    float level = -1;   // 0 to 1; -1 when unknown
    UIDeviceBatteryState state = UIDeviceBatteryStateUnknown;
};
// The first power supply of type "Battery" under <sys>/class/power_supply (by name): its "capacity"
// (percent) and "status" (Charging, Full or Discharging; anything else is unknown). No battery: level -1, unknown.
Battery battery();

}  // namespace DeviceFacts
