/*
 * Answers system-value queries by name, in the size-then-value style of the platform call.
 * sysctlbyname() first looks for a test override, then for a value the system serves through
 * uname, sysconf, /sys and the Mach CPU numbers. Every value is produced as a byte string: texts
 * with their terminating NUL, numbers as the four raw bytes of an int32_t. A null buffer reports
 * the size only; a short buffer gets ENOMEM.
 */
#include "platform/kernel/SystemValues.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sys/utsname.h>
#include <unistd.h>

#include "platform/kernel/MachCPU.h"
#include "platform/kernel/TaskMemory.h"

namespace Kernel {

namespace {

std::mutex overridesMutex;
std::map<std::string, std::function<std::string()>, std::less<>>& overrides()
{
    // The transparent comparator lets lookups use a string_view without building a std::string.
    static std::map<std::string, std::function<std::string()>, std::less<>> map;
    return map;
}

std::string text(const char* value)
{
    // The terminating NUL is counted, so a release of "6.1" gives 4 bytes.
    return std::string(value, strlen(value) + 1);
}

std::string int32Value(int32_t value)
{
    // The bytes are in the machine's own order, always four of them.
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

int32_t logicalProcessors()
{
    const long configured = sysconf(_SC_NPROCESSORS_CONF);
    // A failed or zero answer from sysconf counts as one processor.
    return configured > 0 ? static_cast<int32_t>(configured) : 1;
}

// Cores are the distinct sets of hardware threads that share one; read from the machine's topology.
int32_t physicalProcessors()
{
    std::set<std::string> cores;
    if (DIR* dir = opendir("/sys/devices/system/cpu")) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            // Only entries named "cpu" followed by digits only, such as "cpu0" or "cpu12", are
            // processors; "cpufreq" and "cpuidle" are skipped.
            if (name.size() < 4 || name.compare(0, 3, "cpu") != 0 || name.find_first_not_of("0123456789", 3) != std::string::npos)
                continue;
            std::ifstream siblings("/sys/devices/system/cpu/" + name + "/topology/thread_siblings_list");
            std::string line;
            // Hardware threads of one core list the same siblings, so cpu0 and cpu4 both reading
            // "0,4" add a single core to the set.
            if (std::getline(siblings, line)) cores.insert(line);
        }
        closedir(dir);
    }
    return cores.empty() ? logicalProcessors() : static_cast<int32_t>(cores.size());
}

// The product name the firmware gives the machine; "unknown" without one.
std::string productName()
{
    std::ifstream file("/sys/class/dmi/id/product_name");
    std::string line;
    if (!std::getline(file, line)) return "unknown";
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t')) line.pop_back();
    return line.empty() ? "unknown" : line;
}

// The value of a name the system serves, or false when it has none.
bool systemValue(std::string_view name, std::string* value)
{
    utsname names{};
    if (name == "kern.osrelease" || name == "kern.osversion" || name == "hw.machine") {
        // A failing uname makes these names unknown, and the caller then sees ENOENT.
        if (uname(&names) != 0) return false;
        *value = text(name == "kern.osrelease" ? names.release : name == "kern.osversion" ? names.version : names.machine);
        return true;
    }
    if (name == "hw.model") *value = text(productName().c_str());
    else if (name == "hw.pagesize") *value = int32Value(static_cast<int32_t>(pageSize()));
    else if (name == "hw.cputype") *value = int32Value(kMachCPUTypeNative);
    else if (name == "hw.cpusubtype") *value = int32Value(kMachCPUSubtypeNative);
    else if (name == "hw.ncpu" || name == "hw.logicalcpu" || name == "hw.logicalcpu_max") *value = int32Value(logicalProcessors());
    else if (name == "hw.physicalcpu" || name == "hw.physicalcpu_max") *value = int32Value(physicalProcessors());
    else return false;
    return true;
}

}  // namespace

int sysctlbyname(const char* name, void* value, size_t* valueSize, const void* newValue, size_t newSize)
{
    if (name == nullptr || valueSize == nullptr) {
        errno = EINVAL;
        return -1;
    }
    // Setting a value is refused before any lookup, even for names that are not served.
    if (newValue != nullptr || newSize != 0) {
        errno = EPERM;
        return -1;
    }
    std::string bytes;
    bool found = false;
    {
        std::lock_guard lock(overridesMutex);
        if (auto it = overrides().find(std::string_view(name)); it != overrides().end()) {
            // The provider runs while the mutex is held, so a provider that calls
            // sysctlSetValueForTesting would block.
            bytes = it->second();
            found = true;
        }
    }
    if (!found && !systemValue(name, &bytes)) {
        errno = ENOENT;
        return -1;
    }
    if (value == nullptr) {
        *valueSize = bytes.size();
        return 0;
    }
    // A short buffer leaves *valueSize as the caller passed it; nothing is copied.
    if (*valueSize < bytes.size()) {
        errno = ENOMEM;
        return -1;
    }
    memcpy(value, bytes.data(), bytes.size());
    *valueSize = bytes.size();
    return 0;
}

void sysctlSetValueForTesting(const std::string& name, std::function<std::string()> provider)
{
    std::lock_guard lock(overridesMutex);
    // An empty std::function removes the override, and the system's value is served again.
    if (provider) overrides()[name] = std::move(provider);
    else overrides().erase(name);
}

}  // namespace Kernel
