#pragma once
// PulsePageViewProxy: what both page-view proxies do as the delegate of a navigation or tab bar
// controller: pass each of the seven delegate messages on to the delegate that was there before, and
// count a page view when the navigation controller has shown a controller or the tab bar controller has
// selected one (the facade's maybeIncrementPageView; the session ignores views within 0.3 s). A message
// whose passing on raises is not counted. Main thread.

#include <memory>
#include <string>

#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITabBarController.h"

class PulsePageViewProxy : public UINavigationControllerDelegate, public UITabBarControllerDelegate {
public:
    // `logPrefix` starts every log line ("PulsePageViewDelegate:").
    explicit PulsePageViewProxy(std::string logPrefix) : logPrefix_(std::move(logPrefix)) {}

    void navigationControllerWillShowViewController(UINavigationController& navigationController, UIViewController& viewController,
                                                   bool animated) override;
    void navigationControllerDidShowViewController(UINavigationController& navigationController, UIViewController& viewController,
                                                  bool animated) override;
    // YES when the earlier delegate does not answer or raised.
    std::optional<bool> tabBarControllerShouldSelectViewController(UITabBarController& tabBarController,
                                                                   UIViewController& viewController) override;
    void tabBarControllerDidSelectViewController(UITabBarController& tabBarController, UIViewController& viewController) override;
    void tabBarControllerWillBeginCustomizingViewControllers(UITabBarController& tabBarController,
                                                             const Controllers& viewControllers) override;
    void tabBarControllerWillEndCustomizingViewControllers(UITabBarController& tabBarController, const Controllers& viewControllers,
                                                           bool changed) override;
    void tabBarControllerDidEndCustomizingViewControllers(UITabBarController& tabBarController, const Controllers& viewControllers,
                                                          bool changed) override;

    // "<kind: address>" for log lines.
    static std::string describe(const void* object, const char* kind);

protected:
    // The delegates the messages go on to (null: none).
    virtual std::shared_ptr<UINavigationControllerDelegate> earlierNavigationDelegate() const = 0;
    virtual std::shared_ptr<UITabBarControllerDelegate> earlierTabBarDelegate() const = 0;

private:
    // Runs the passing on in a guard; false when it raised.
    template <class F>
    bool passOn(F&& pass);
    static void countPageView();

    std::string logPrefix_;
};
