#include "platform/foundation/NSCoding.h"

#include <map>
#include <mutex>

namespace {

struct ClassRegistry {
    std::mutex mutex;
    std::map<std::string, NSCodingRegistry::ClassEntry, std::less<>> classes;
};

// Built on first use: registrars run during static initialisation, in no set order across files.
ClassRegistry& classRegistry()
{
    static ClassRegistry r;
    return r;
}

}  // namespace

namespace NSCodingRegistry {

void registerClass(const std::string& className, ClassEntry entry)
{
    ClassRegistry& r = classRegistry();
    std::lock_guard lock(r.mutex);
    r.classes[className] = std::move(entry);
}

const ClassEntry* classNamed(std::string_view className)
{
    ClassRegistry& r = classRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.classes.find(className);
    // Entries are never removed, and std::map keeps their addresses when others are added.
    return it == r.classes.end() ? nullptr : &it->second;
}

}  // namespace NSCodingRegistry
