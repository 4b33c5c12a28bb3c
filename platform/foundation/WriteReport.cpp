#include "platform/foundation/WriteReport.h"

#include <memory>
#include <mutex>

#include "platform/foundation/Environment.h"

namespace {

struct Registry {
    std::mutex mutex;
    std::shared_ptr<const WriteReport::Listener> listener;
};

// Never destroyed: a store's last writes run at the end of the process, after static destructors.
Registry& registry()
{
    static Registry* made = [] {
        auto* r = new Registry;
        Environment::registerReset("WriteReport", [r] {
            std::lock_guard lock(r->mutex);
            r->listener.reset();
        });
        return r;
    }();
    return *made;
}

}  // namespace

namespace WriteReport {

void setListener(Listener listener)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.listener = listener ? std::make_shared<const Listener>(std::move(listener)) : nullptr;
}

void report(const std::filesystem::path& file, const NSError* failure)
{
    std::shared_ptr<const Listener> listener;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        listener = r.listener;
    }
    if (listener) (*listener)(file, failure);
}

}  // namespace WriteReport
