#pragma once
// PulsePageViewDelegateOld: the older page-view proxy that Pulse::logAllPageViews installs. It keeps the
// earlier delegate alive and lives for the rest of the process (Environment::resetAll() ends it); it
// cannot be removed and does not follow later changes: a new delegate set on the controller replaces it
// and ends the counting. Main thread.

#include <memory>

#include "analytics/PulsePageViewProxy.h"

class PulsePageViewDelegateOld : public PulsePageViewProxy, public std::enable_shared_from_this<PulsePageViewDelegateOld> {
public:
    // Installs a proxy on a navigation or tab bar controller (anything else is ignored).
    static void createDelegateOnTarget(const std::shared_ptr<UIViewController>& target);

    PulsePageViewDelegateOld(std::shared_ptr<UINavigationControllerDelegate> navigationDelegate,
                             std::shared_ptr<UITabBarControllerDelegate> tabBarDelegate);

protected:
    std::shared_ptr<UINavigationControllerDelegate> earlierNavigationDelegate() const override { return navigationDelegate_; }
    std::shared_ptr<UITabBarControllerDelegate> earlierTabBarDelegate() const override { return tabBarDelegate_; }

private:
    std::shared_ptr<UINavigationControllerDelegate> navigationDelegate_;
    std::shared_ptr<UITabBarControllerDelegate> tabBarDelegate_;
};
