#pragma once
// PulsePageViewDelegate: the page-view proxy that Pulse::logAllPageViewsForTarget installs in front of a
// navigation or tab bar controller's delegate and stopLogPageViewsForTarget removes. It follows later
// changes of the controller's delegate: the proxy is put back in front and passes messages on to the new
// delegate. The process-wide list of proxies owns them (Environment::resetAll() empties it); a proxy keeps
// its controller alive and does not keep the earlier delegate. Main thread.

#include <memory>

#include "analytics/PulsePageViewProxy.h"

class PulsePageViewDelegate : public PulsePageViewProxy, public std::enable_shared_from_this<PulsePageViewDelegate> {
public:
    // Installs a proxy on a navigation or tab bar controller (anything else is ignored). A second call for
    // one controller puts a second proxy in front of the first.
    static void createDelegateOnTarget(const std::shared_ptr<UIViewController>& target);
    // Removes the first proxy of the controller and puts its earlier delegate back.
    static void destroyDelegateOnTarget(const std::shared_ptr<UIViewController>& target);

    explicit PulsePageViewDelegate(std::shared_ptr<UIViewController> target);
    const std::shared_ptr<UIViewController>& target() const { return target_; }

protected:
    std::shared_ptr<UINavigationControllerDelegate> earlierNavigationDelegate() const override { return navigationDelegate_.lock(); }
    std::shared_ptr<UITabBarControllerDelegate> earlierTabBarDelegate() const override { return tabBarDelegate_.lock(); }

private:
    // Puts the proxy in front, keeping what is there now as the earlier delegate, and observes changes.
    void install();
    // The controller's delegate changed: keep the new one and go back in front.
    void delegateChanged();
    void restoreEarlierDelegate();
    std::string earlierDescription() const;

    std::shared_ptr<UIViewController> target_;
    std::weak_ptr<UINavigationControllerDelegate> navigationDelegate_;
    std::weak_ptr<UITabBarControllerDelegate> tabBarDelegate_;
    std::shared_ptr<void> observation_;
};
