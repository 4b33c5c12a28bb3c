/*
 * Reads device figures from text files under /proc and /sys and from uname and statvfs. Both roots
 * and a fixed file system space can be replaced, and an environment reset restores them. They sit
 * in one Roots object that is created once and guarded by its mutex. Each reader returns nullopt,
 * or a default, when a file is missing or its contents do not parse.
 */
#include "platform/system/DeviceFacts.h"

#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

#include "platform/foundation/Environment.h"

namespace fs = std::filesystem;

namespace {

struct Roots {
    std::mutex mutex;
    fs::path proc = "/proc";
    fs::path sys = "/sys";
    std::optional<DeviceFacts::FileSystemSpace> fixedSpace;
};

Roots& roots()
{
    // Created on first use and never deleted; the reset hook captures the pointer and puts the
    // defaults back under the mutex.
    static Roots* r = [] {
        auto* made = new Roots;
        Environment::registerReset("DeviceFacts.roots", [made] {
            std::lock_guard lock(made->mutex);
            made->proc = "/proc";
            made->sys = "/sys";
            made->fixedSpace.reset();
        });
        return made;
    }();
    return *r;
}

// The whole file as text; nullopt only when it cannot be opened.
std::optional<std::string> readText(const fs::path& path)
{
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Text up to the first newline, or all of it when there is none, with trailing spaces and carriage
// returns removed.
std::string firstLine(const std::string& text)
{
    std::string line = text.substr(0, text.find('\n'));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    return line;
}

// The fields of /proc/<pid>/stat after the command name, which sits in parentheses and may hold blanks:
// field 3 (state) comes first.
std::vector<std::string> statFieldsAfterCommand(const std::string& text)
{
    std::vector<std::string> fields;
    // The last ')' is used so that a command name holding ')' or blanks cannot shift the fields.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return fields;
    std::istringstream in(text.substr(close + 1));
    std::string field;
    while (in >> field) fields.push_back(field);
    return fields;
}

// Digits only, so signs, blanks and empty text are rejected; a value too large for stoull throws
// and gives nullopt.
std::optional<uint64_t> parseUnsigned(const std::string& text)
{
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    try {
        return std::stoull(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

namespace DeviceFacts {

void setProcRoot(const fs::path& root)
{
    std::lock_guard lock(roots().mutex);
    roots().proc = root;
}

void setSysRoot(const fs::path& root)
{
    std::lock_guard lock(roots().mutex);
    roots().sys = root;
}

fs::path procRoot()
{
    std::lock_guard lock(roots().mutex);
    return roots().proc;
}

fs::path sysRoot()
{
    std::lock_guard lock(roots().mutex);
    return roots().sys;
}

std::string hardwareMachine()
{
    struct utsname names{};
    if (::uname(&names) != 0) return {};
    return names.machine;
}

std::optional<int64_t> bootTime()
{
    auto text = readText(procRoot() / "stat");
    if (!text) return std::nullopt;
    std::istringstream in(*text);
    std::string key;
    // Reads the first word of each line and skips the rest of that line, so only a line starting
    // with "btime" counts.
    while (in >> key) {
        if (key == "btime") {
            std::string value;
            in >> value;
            auto seconds = parseUnsigned(value);
            if (!seconds) return std::nullopt;
            return int64_t(*seconds);
        }
        std::string rest;
        std::getline(in, rest);
    }
    return std::nullopt;
}

void setFixedFileSystemSpace(std::optional<FileSystemSpace> space)
{
    std::lock_guard lock(roots().mutex);
    roots().fixedSpace = space;
}

std::optional<FileSystemSpace> fileSystemSpace(const fs::path& path)
{
    {
        std::lock_guard lock(roots().mutex);
        // A fixed space, when set, is returned for every path without calling statvfs.
        if (roots().fixedSpace) return roots().fixedSpace;
    }
    struct statvfs info{};
    if (::statvfs(path.c_str(), &info) != 0) return std::nullopt;
    // Sizes are block counts times the fragment size: 1000 blocks of 4096 bytes give 4096000.
    // Available space uses f_bavail, the blocks free to unprivileged users.
    return FileSystemSpace{uint64_t(info.f_blocks) * info.f_frsize, uint64_t(info.f_bavail) * info.f_frsize};
}

std::optional<MemoryFigures> memory()
{
    auto text = readText(procRoot() / "meminfo");
    if (!text) return std::nullopt;
    std::map<std::string, uint64_t> kilobytes;
    std::istringstream in(*text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::istringstream value(line.substr(colon + 1));
        std::string number;
        value >> number;
        // Lines whose first word after the colon is not a number are skipped. "MemFree:  2048 kB"
        // stores 2048, which bytes() later turns into 2097152.
        if (auto parsed = parseUnsigned(number)) kilobytes[line.substr(0, colon)] = *parsed;
    }
    auto bytes = [&](const char* name) -> std::optional<uint64_t> {
        auto it = kilobytes.find(name);
        if (it == kilobytes.end()) return std::nullopt;
        return it->second * 1024;
    };
    auto wired = bytes("Unevictable"), active = bytes("Active"), inactive = bytes("Inactive"), free = bytes("MemFree");
    // All four figures are required; if any key is missing, the result is nullopt.
    if (!wired || !active || !inactive || !free) return std::nullopt;
    return MemoryFigures{*wired, *active, *inactive, *free};
}

std::optional<double> processorLoad()
{
    auto stat = readText(procRoot() / "self" / "stat");
    auto uptime = readText(procRoot() / "uptime");
    if (!stat || !uptime) return std::nullopt;
    // After the command: state is field 3, so utime (14), stime (15) and starttime (22) sit at 11, 12, 19.
    const std::vector<std::string> fields = statFieldsAfterCommand(*stat);
    if (fields.size() < 20) return std::nullopt;
    auto user = parseUnsigned(fields[11]), system = parseUnsigned(fields[12]), start = parseUnsigned(fields[19]);
    if (!user || !system || !start) return std::nullopt;
    double upSeconds = 0;
    std::istringstream upIn(*uptime);
    if (!(upIn >> upSeconds)) return std::nullopt;
    const long ticks = ::sysconf(_SC_CLK_TCK);
    if (ticks <= 0) return std::nullopt;
    // Seconds the process has run, from uptime minus its start tick. With 100 ticks per second, 50
    // ticks of CPU over 2 seconds running gives 25.
    const double running = upSeconds - double(*start) / double(ticks);
    // A process whose start is not earlier than the current uptime reads as 0 load rather than
    // dividing by zero or a negative number.
    if (running <= 0) return 0.0;
    return double(*user + *system) / double(ticks) / running * 100.0;
}

Battery battery()
{
    const fs::path supplies = sysRoot() / "class" / "power_supply";
    std::error_code ec;
    std::vector<fs::path> entries;
    // The error_code form makes a missing or unreadable directory give no entries instead of
    // throwing.
    for (const auto& entry : fs::directory_iterator(supplies, ec)) entries.push_back(entry.path());
    // Sorted so that, with several batteries, the one whose name comes first is always chosen.
    std::sort(entries.begin(), entries.end());
    for (const fs::path& supply : entries) {
        auto type = readText(supply / "type");
        if (!type || firstLine(*type) != "Battery") continue;
        Battery result;
        if (auto capacity = readText(supply / "capacity")) {
            if (auto percent = parseUnsigned(firstLine(*capacity)))
                result.level = float(std::min<uint64_t>(*percent, 100)) / 100.0f;
        }
        // A missing status file reads as empty, and empty text or an unlisted status leaves the
        // state at Battery's default.
        const std::string status = firstLine(readText(supply / "status").value_or(""));
        if (status == "Charging") result.state = UIDeviceBatteryStateCharging;
        else if (status == "Full") result.state = UIDeviceBatteryStateFull;
        else if (status == "Discharging") result.state = UIDeviceBatteryStateUnplugged;
        return result;
    }
    // No supply of type "Battery" gives a default Battery.
    return {};
}

}  // namespace DeviceFacts
