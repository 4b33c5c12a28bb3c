#include "crashreporting/KitHost.h"

#include <mutex>

#include "crashreporting/Blackbox.h"
#include "platform/foundation/Environment.h"

namespace {

struct Shared {
    std::mutex mutex;
    std::shared_ptr<KitHost> host;
};

Shared& shared()
{
    static Shared* s = [] {
        auto* made = new Shared;
        Environment::registerReset("KitHost", [made] {
            std::shared_ptr<KitHost> old;
            std::lock_guard lock(made->mutex);
            old.swap(made->host);
        });
        return made;
    }();
    return *s;
}

}  // namespace

std::shared_ptr<KitHost> KitHost::sharedSDK()
{
    Shared& s = shared();
    std::lock_guard lock(s.mutex);
    if (!s.host) s.host = std::make_shared<KitHost>();
    return s.host;
}

std::shared_ptr<KitHost> KitHost::with(const std::vector<std::shared_ptr<Kit>>& kits)
{
    auto host = sharedSDK();
    // The crash-reporting kit starts last so that it sees every other kit already running.
    std::shared_ptr<Kit> crashKit;
    for (const auto& kit : kits) {
        if (!kit) continue;
        host->kitMap_[kit->kitClassName()] = kit;
        if (std::dynamic_pointer_cast<Blackbox>(kit)) crashKit = kit;
        else kit->start();
    }
    if (crashKit) crashKit->start();
    return host;
}

std::shared_ptr<KitHost::Kit> KitHost::kitForClass(const std::string& className) const
{
    auto it = kitMap_.find(className);
    return it == kitMap_.end() ? nullptr : it->second;
}
