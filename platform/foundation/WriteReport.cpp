/*
 * Keeps the single process-wide listener behind a mutex, in a registry that is never freed and
 * that Environment's reset empties. report copies the shared pointer under the lock and calls the
 * listener after releasing it. So a listener may call setListener itself, and a replacement set
 * meanwhile does not destroy the function still running.
 */
#include "platform/foundation/WriteReport.h"

#include <memory>
#include <mutex>

#include "platform/foundation/Environment.h"

namespace {

struct ListenerRegistry {
    std::mutex mutex;
    std::shared_ptr<const WriteReport::Listener> listener;
};

// Never destroyed: a store's last writes run at the end of the process, after static destructors.
ListenerRegistry& listenerRegistry()
{
    static ListenerRegistry* made = [] {
        auto* r = new ListenerRegistry;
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
    ListenerRegistry& r = listenerRegistry();
    std::lock_guard lock(r.mutex);
    // An empty function is stored as null, so report skips the call instead of invoking an empty
    // std::function, which would throw.
    r.listener = listener ? std::make_shared<const Listener>(std::move(listener)) : nullptr;
}

void report(const std::filesystem::path& file, const NSError* failure)
{
    std::shared_ptr<const Listener> listener;
    {
        ListenerRegistry& r = listenerRegistry();
        std::lock_guard lock(r.mutex);
        listener = r.listener;
    }
    if (listener) (*listener)(file, failure);
}

}  // namespace WriteReport
