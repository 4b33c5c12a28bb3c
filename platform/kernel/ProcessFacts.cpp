#include "platform/kernel/ProcessFacts.h"

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace Kernel {

namespace {

// Seconds since 1970 at which the machine booted ("btime" of /proc/stat); empty when unreadable.
std::optional<int64_t> bootTime()
{
    std::ifstream stat("/proc/stat");
    std::string line;
    while (std::getline(stat, line)) {
        if (line.rfind("btime ", 0) == 0) return std::stoll(line.substr(6));
    }
    return std::nullopt;
}

// The command name of the "stat" line "pid (comm) state ...": the text between the first '(' and the
// last ')', since the name may hold blanks and parentheses itself.
bool commandName(const std::string& line, std::string* name, size_t* close)
{
    const size_t open = line.find('(');
    *close = line.rfind(')');
    if (open == std::string::npos || *close == std::string::npos || *close < open) return false;
    *name = line.substr(open + 1, *close - open - 1);
    return true;
}

// Reads the "stat" line: "pid (comm) state ppid ... starttime ...". The command name may hold blanks and
// parentheses, so the fields after it are counted from its last ')'.
bool readStat(pid_t pid, ProcessFacts* facts, uint64_t* startTicks)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(file, line)) return false;
    size_t close = 0;
    if (!commandName(line, &facts->name, &close)) return false;
    std::istringstream rest(line.substr(close + 1));
    std::string field;
    // Field 3 is the state; field 4 the parent; field 22 the start time in clock ticks after boot.
    for (int number = 3; number <= 22 && rest >> field; ++number) {
        if (number == 4) facts->parentProcessID = static_cast<int32_t>(std::stol(field));
        if (number == 22) {
            *startTicks = std::stoull(field);
            return true;
        }
    }
    return false;
}

bool readTracer(pid_t pid, ProcessFacts* facts)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind("TracerPid:", 0) == 0) {
            facts->traced = std::stol(line.substr(10)) != 0;
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<ProcessFacts> processFacts(pid_t pid)
{
    ProcessFacts facts;
    facts.processID = static_cast<int32_t>(pid);
    uint64_t startTicks = 0;
    try {
        if (!readStat(pid, &facts, &startTicks) || !readTracer(pid, &facts)) return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    const std::optional<int64_t> boot = bootTime();
    if (ticksPerSecond > 0 && boot) {
        facts.startSeconds = *boot + static_cast<int64_t>(startTicks / static_cast<uint64_t>(ticksPerSecond));
        facts.startMicroseconds =
            static_cast<int32_t>((startTicks % static_cast<uint64_t>(ticksPerSecond)) * 1000000 / static_cast<uint64_t>(ticksPerSecond));
    }
    return facts;
}

std::optional<std::vector<ProcessEntry>> allProcesses()
{
    DIR* dir = opendir("/proc");
    if (dir == nullptr) return std::nullopt;
    std::vector<ProcessEntry> entries;
    while (dirent* entry = readdir(dir)) {
        const std::string folder = entry->d_name;
        if (folder.empty() || folder.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream file("/proc/" + folder + "/stat");
        std::string line;
        ProcessEntry process;
        size_t close = 0;
        if (!std::getline(file, line) || !commandName(line, &process.name, &close)) continue;
        process.processID = static_cast<int32_t>(std::stol(folder));
        entries.push_back(std::move(process));
    }
    closedir(dir);
    std::sort(entries.begin(), entries.end(), [](const ProcessEntry& a, const ProcessEntry& b) { return a.processID < b.processID; });
    return entries;
}

}  // namespace Kernel
