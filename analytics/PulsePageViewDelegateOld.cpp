/*
 * Installs the older page-view proxy that holds the earlier delegate strongly. Each call makes the
 * proxy the controller's delegate and keeps it in a process-wide list until an Environment reset,
 * with no removal and no observation of later delegate changes.
 */
#include "analytics/PulsePageViewDelegateOld.h"

#include <vector>

#include "analytics/PulseUtil.h"
#include "platform/foundation/Environment.h"

namespace {

std::vector<std::shared_ptr<PulsePageViewDelegateOld>>& oldDelegateProxies()
{
    static auto* made = [] {
        auto* list = new std::vector<std::shared_ptr<PulsePageViewDelegateOld>>;
        Environment::registerReset("PulsePageViewDelegateOld", [list] { list->clear(); });
        return list;
    }();
    return *made;
}

}  // namespace

PulsePageViewDelegateOld::PulsePageViewDelegateOld(std::shared_ptr<UINavigationControllerDelegate> navigationDelegate,
                                                   std::shared_ptr<UITabBarControllerDelegate> tabBarDelegate)
    : PulsePageViewProxy("PulsePageViewDelegateOld:"), navigationDelegate_(std::move(navigationDelegate)),
      tabBarDelegate_(std::move(tabBarDelegate))
{
}

void PulsePageViewDelegateOld::createDelegateOnTarget(const std::shared_ptr<UIViewController>& target)
{
    auto& list = oldDelegateProxies();
    std::shared_ptr<PulsePageViewDelegateOld> proxy;
    const void* earlier = nullptr;
    // Navigation controllers are checked first; other kinds, and null, return below without
    // logging.
    if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(target)) {
        earlier = navigation->delegate().get();
        // The other slot stays null, so only the matching earlier-delegate accessor ever returns a
        // delegate.
        proxy = std::make_shared<PulsePageViewDelegateOld>(navigation->delegate(), nullptr);
        // The earlier delegate was read before this call, so the proxy holds what was there before
        // it replaced it.
        navigation->setDelegate(proxy);
    } else if (auto tabBar = std::dynamic_pointer_cast<UITabBarController>(target)) {
        earlier = tabBar->delegate().get();
        proxy = std::make_shared<PulsePageViewDelegateOld>(nullptr, tabBar->delegate());
        tabBar->setDelegate(proxy);
    } else {
        return;
    }
    PulseUtil::log(2, "PulsePageViewDelegateOld: delegate[%@] created", describe(earlier, "delegate"));
    // The list is what keeps the proxy alive once the controller's delegate changes again.
    list.push_back(std::move(proxy));
}
