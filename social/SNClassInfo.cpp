/*
 * Keeps the registry from name to model-class description and builds each description. The
 * constructor registers under a writer lock, lookups take a reader lock, and isKindOf walks the
 * chain of base classes.
 */
#include "social/SNClassInfo.h"

#include <map>
#include <mutex>
#include <shared_mutex>

namespace {

struct Registry {
    std::shared_mutex mutex;
    std::map<std::string, const SNClassInfo*, std::less<>> classes;
};

Registry& registry()
{
    static Registry* r = new Registry;
    return *r;
}

}  // namespace

SNClassInfo::SNClassInfo(std::string name, const SNClassInfo* superclass, std::vector<SNPropertyDeclaration> properties,
                         Factory factory)
    : name_(std::move(name)), superclass_(superclass), properties_(std::move(properties)), factory_(factory),
      firstSlot_(superclass ? superclass->slotEnd() : 0)
{
    {
        Registry& r = registry();
        std::unique_lock lock(r.mutex);
        // A second description with the same name replaces the first in the registry.
        r.classes[name_] = this;
    }
    // Calling each classRef makes, and so registers, the referenced class. A class that names
    // itself is skipped: for "SNUser", an attribute containing "\"SNUser\"" is not followed, since
    // its own classInfo is still being initialised.
    for (const SNPropertyDeclaration& property : properties_) {
        // A class that refers to itself (a user's partner is a user) is being made right now.
        if (property.classRef && std::string_view(property.attributes).find("\"" + name_ + "\"") == std::string_view::npos)
            property.classRef();
    }
}

bool SNClassInfo::isKindOf(const SNClassInfo& other) const
{
    for (const SNClassInfo* c = this; c; c = c->superclass_) {
        if (c == &other) return true;
    }
    return false;
}

const SNClassInfo* SNClassInfo::classNamed(std::string_view name)
{
    Registry& r = registry();
    std::shared_lock lock(r.mutex);
    auto it = r.classes.find(name);
    return it == r.classes.end() ? nullptr : it->second;
}
