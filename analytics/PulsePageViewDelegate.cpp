/*
 * Manages removable page-view proxies in a process-wide list that keeps each proxy alive.
 * createDelegateOnTarget makes a proxy for a navigation or tab bar controller, and install makes
 * it the controller's delegate while remembering the previous delegate only weakly. It also
 * observes the controller's delegate, so a later replacement becomes the new earlier delegate and
 * the proxy puts itself back in front. destroyDelegateOnTarget finds the first proxy for a
 * controller, stops its observation, restores the remembered delegate and drops the proxy from the
 * list.
 */
#include "analytics/PulsePageViewDelegate.h"

#include <mutex>
#include <vector>

#include "analytics/PulseUtil.h"
#include "platform/foundation/Environment.h"

namespace {

std::vector<std::shared_ptr<PulsePageViewDelegate>>& delegateProxies()
{
    static auto* made = [] {
        auto* list = new std::vector<std::shared_ptr<PulsePageViewDelegate>>;
        Environment::registerReset("PulsePageViewDelegate", [list] { list->clear(); });
        return list;
    }();
    return *made;
}

}  // namespace

// The prefix passed to the base starts every log line of this proxy.
PulsePageViewDelegate::PulsePageViewDelegate(std::shared_ptr<UIViewController> target)
    : PulsePageViewProxy("PulsePageViewDelegate:"), target_(std::move(target))
{
}

void PulsePageViewDelegate::createDelegateOnTarget(const std::shared_ptr<UIViewController>& target)
{
    auto& list = delegateProxies();
    // A null target also stops here, because casting a null pointer gives null.
    if (!std::dynamic_pointer_cast<UINavigationController>(target) && !std::dynamic_pointer_cast<UITabBarController>(target)) return;
    auto proxy = std::make_shared<PulsePageViewDelegate>(target);
    // install runs after make_shared because it uses shared_from_this and weak_from_this, which
    // need an existing shared owner.
    proxy->install();
    // The list keeps the proxy alive; Environment reset clears it.
    list.push_back(std::move(proxy));
}

void PulsePageViewDelegate::destroyDelegateOnTarget(const std::shared_ptr<UIViewController>& target)
{
    if (!target) return;
    auto& list = delegateProxies();
    for (auto it = list.begin(); it != list.end(); ++it) {
        // Controllers are matched by pointer identity, and only the first match is removed.
        if ((*it)->target_ != target) continue;
        auto proxy = *it;
        PulseUtil::log(2, "PulsePageViewDelegate: delegate[%@] destroyed", proxy->earlierDescription());
        // Observation stops first, so the delegate change made by the restore below is not handled
        // by this proxy.
        proxy->observation_.reset();
        // If the earlier delegate has already been freed, the weak lock gives null and the
        // controller is left with no delegate.
        proxy->restoreEarlierDelegate();
        // The local copy of proxy keeps it alive past the erase until this function returns.
        list.erase(it);
        return;
    }
}

std::string PulsePageViewDelegate::earlierDescription() const
{
    // The navigation delegate is preferred; with neither delegate still alive this gives "(null)".
    if (auto navigation = earlierNavigationDelegate()) return describe(navigation.get(), "delegate");
    return describe(earlierTabBarDelegate().get(), "delegate");
}

void PulsePageViewDelegate::install()
{
    const void* earlier = nullptr;
    // The callbacks capture a weak pointer so the observation held by the proxy does not keep the
    // proxy alive.
    std::weak_ptr<PulsePageViewDelegate> weak = weak_from_this();
    if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(target_)) {
        navigationDelegate_ = navigation->delegate();
        // The earlier delegate's address is kept only for the log line.
        earlier = navigation->delegate().get();
        navigation->setDelegate(shared_from_this());
        observation_ = navigation->observeDelegate([weak] {
            if (auto self = weak.lock()) self->delegateChanged();
        });
    } else if (auto tabBar = std::dynamic_pointer_cast<UITabBarController>(target_)) {
        tabBarDelegate_ = tabBar->delegate();
        earlier = tabBar->delegate().get();
        tabBar->setDelegate(shared_from_this());
        observation_ = tabBar->observeDelegate([weak] {
            if (auto self = weak.lock()) self->delegateChanged();
        });
    }
    PulseUtil::log(2, "PulsePageViewDelegate: delegate[%@] created", describe(earlier, "delegate"));
}

void PulsePageViewDelegate::delegateChanged()
{
    auto self = shared_from_this();
    if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(target_)) {
        auto current = navigation->delegate();
        // Returns when the proxy is already the delegate or the new delegate is the one already
        // remembered; this also ends the notification caused by the setDelegate below. The
        // static_cast compares the address of the proxy's delegate base with the current pointer.
        if (current.get() == static_cast<UINavigationControllerDelegate*>(this) || current == navigationDelegate_.lock()) return;
        navigationDelegate_ = current;
        // This setDelegate triggers the observer again, which then returns at the check above.
        navigation->setDelegate(self);
    } else if (auto tabBar = std::dynamic_pointer_cast<UITabBarController>(target_)) {
        auto current = tabBar->delegate();
        if (current.get() == static_cast<UITabBarControllerDelegate*>(this) || current == tabBarDelegate_.lock()) return;
        tabBarDelegate_ = current;
        tabBar->setDelegate(self);
    }
}

void PulsePageViewDelegate::restoreEarlierDelegate()
{
    // Puts back whichever remembered delegate is still alive, or null if it is gone.
    if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(target_)) navigation->setDelegate(navigationDelegate_.lock());
    else if (auto tabBar = std::dynamic_pointer_cast<UITabBarController>(target_)) tabBar->setDelegate(tabBarDelegate_.lock());
}
