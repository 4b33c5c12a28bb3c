#include "crashreporting/Blackbox.h"

#include <mutex>

#include "platform/foundation/Environment.h"

namespace {

struct Shared {
    std::mutex mutex;
    std::shared_ptr<Blackbox> kit;
};

Shared& shared()
{
    static Shared* s = [] {
        auto* made = new Shared;
        Environment::registerReset("Blackbox", [made] {
            std::shared_ptr<Blackbox> old;
            std::lock_guard lock(made->mutex);
            old.swap(made->kit);
        });
        return made;
    }();
    return *s;
}

}  // namespace

std::shared_ptr<Blackbox> Blackbox::sharedInstance()
{
    Shared& s = shared();
    std::lock_guard lock(s.mutex);
    if (!s.kit) s.kit = std::make_shared<Blackbox>();
    return s.kit;
}

void Blackbox::start()
{
    if (started_) return;
    started_ = true;
}
