/*
 * Keeps a centre's observer registrations and delivers posts to them. Registrations are shared
 * pointers, so a post copies the matching ones under the mutex and calls them after releasing it.
 * A removal marks each registration removed, and a post already under way then skips it. The
 * default centre lives in a holder that a test reset empties, so the next defaultCenter call
 * builds a fresh one.
 */
#include "platform/foundation/NSNotificationCenter.h"

#include <algorithm>
#include <atomic>

#include "platform/foundation/Environment.h"
#include "platform/foundation/NSOperationQueue.h"

struct NSNotificationCenter::Registration {
    const void* observer;
    std::string name;
    const void* object;
    std::shared_ptr<NSOperationQueue> queue;
    Block block;
    // Written under the centre's mutex but read by posts without it, so it has to be atomic.
    std::atomic<bool> removed{false};
};

namespace {

struct CenterHolder {
    std::mutex mutex;
    std::shared_ptr<NSNotificationCenter> center;
};

CenterHolder& holder()
{
    // Allocated and never freed, so defaultCenter and the reset keep working during static
    // destruction.
    static CenterHolder* h = new CenterHolder;
    return *h;
}

}  // namespace

std::shared_ptr<NSNotificationCenter> NSNotificationCenter::defaultCenter()
{
    CenterHolder& h = holder();
    std::lock_guard lock(h.mutex);
    if (!h.center) {
        h.center = std::make_shared<NSNotificationCenter>();
        static std::once_flag registered;
        std::call_once(registered, [] {
            Environment::registerReset("NSNotificationCenter.default", [] {
                // Declared before the lock, so the old centre and any observer blocks it holds are
                // destroyed after the mutex is released.
                std::shared_ptr<NSNotificationCenter> old;
                CenterHolder& hh = holder();
                std::lock_guard l(hh.mutex);
                old.swap(hh.center);
            });
        });
    }
    return h.center;
}

std::shared_ptr<NSNotificationObserverToken> NSNotificationCenter::addObserverForName(
    const std::string& name, const void* object, const std::shared_ptr<NSOperationQueue>& queue, Block block)
{
    auto token = std::make_shared<NSNotificationObserverToken>();
    auto r = std::make_shared<Registration>();
    // The token's address is the observer identity. Because tokens_ keeps the token alive, that
    // address cannot be reused by another object while the registration exists.
    r->observer = token.get();
    r->name = name;
    r->object = object;
    r->queue = queue;
    r->block = std::move(block);
    std::lock_guard lock(mutex_);
    registrations_.push_back(std::move(r));
    tokens_.push_back(token);
    return token;
}

void NSNotificationCenter::addObserver(const void* observer, Block selector, const std::string& name, const void* object)
{
    // A null observer or an empty handler is dropped without notice.
    if (!observer || !selector) return;
    auto r = std::make_shared<Registration>();
    r->observer = observer;
    r->name = name;
    r->object = object;
    r->block = std::move(selector);
    std::lock_guard lock(mutex_);
    registrations_.push_back(std::move(r));
}

void NSNotificationCenter::removeObserver(const void* observer)
{
    // Null is ignored here because, in the three-argument form, it would match every observer and
    // remove everything.
    if (!observer) return;
    removeObserver(observer, std::string(), nullptr);
}

void NSNotificationCenter::removeObserver(const void* observer, const std::string& name, const void* object)
{
    std::vector<std::shared_ptr<Registration>> removed;   // their blocks are released outside the lock
    std::lock_guard lock(mutex_);
    for (auto it = registrations_.begin(); it != registrations_.end();) {
        const Registration& r = **it;
        const bool matches = (!observer || r.observer == observer) && (name.empty() || r.name == name) &&
                             (!object || r.object == object);
        if (matches) {
            (*it)->removed.store(true);
            removed.push_back(std::move(*it));
            it = registrations_.erase(it);
        } else {
            ++it;
        }
    }
    // A token goes once nothing is registered under it any more.
    std::erase_if(tokens_, [&](const std::shared_ptr<NSNotificationObserverToken>& t) {
        // Each token is checked against all remaining registrations, so the cost grows with the
        // number of tokens times the number of registrations.
        return std::none_of(registrations_.begin(), registrations_.end(),
                            [&](const std::shared_ptr<Registration>& r) { return r->observer == t.get(); });
    });
}

void NSNotificationCenter::postNotification(const NSNotification& notification)
{
    std::vector<std::shared_ptr<Registration>> matching;
    {
        std::lock_guard lock(mutex_);
        for (auto& r : registrations_) {
            if ((r->name.empty() || r->name == notification.name()) && (!r->object || r->object == notification.object()))
                matching.push_back(r);
        }
    }
    for (auto& r : matching) {
        if (r->removed.load()) continue;
        // Runs inline when there is no queue or the poster is already on that queue. Otherwise the
        // block becomes an operation on that queue and the post blocks until it finishes, so
        // observers still run one after another.
        if (!r->queue || r->queue == NSOperationQueue::currentQueue()) {
            r->block(notification);
            continue;
        }
        auto op = NSBlockOperation::blockOperationWithBlock([r, notification] { r->block(notification); });
        r->queue->addOperation(op);
        op->waitUntilFinished();
    }
}

void NSNotificationCenter::postNotificationName(const std::string& name, const void* object, Value::Dictionary userInfo)
{
    postNotification(NSNotification(name, object, std::move(userInfo)));
}

bool NSNotificationCenter::hasObserversForName(const std::string& name) const
{
    std::lock_guard lock(mutex_);
    // The sender is not considered: a registration tied to one sender still counts.
    return std::any_of(registrations_.begin(), registrations_.end(),
                       [&](const std::shared_ptr<Registration>& r) { return r->name.empty() || r->name == name; });
}
