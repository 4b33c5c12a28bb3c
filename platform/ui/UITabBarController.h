#pragma once
// UITabBarController: a row of tabs, one per child controller, of which the selected one's view fills
// the screen above a 49-point bar. A selection from the bar (a person's tap) asks the delegate first and
// tells it after; a selection in code tells nobody. The delegate also hears when the person begins and
// ends rearranging the tabs. Only what the analytics agent's page-view counting needs; no bar items are
// drawn. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/UIDelegateObservers.h"
#include "platform/ui/UIViewController.h"

class UITabBarController;

// What a tab bar controller tells its delegate; all optional.
class UITabBarControllerDelegate {
public:
    using Controllers = std::vector<std::shared_ptr<UIViewController>>;
    virtual ~UITabBarControllerDelegate() = default;
    // Whether the person's choice may be selected; empty: the delegate does not answer (YES).
    virtual std::optional<bool> tabBarControllerShouldSelectViewController(UITabBarController& tabBarController,
                                                                           UIViewController& viewController)
    {
        return std::nullopt;
    }
    virtual void tabBarControllerDidSelectViewController(UITabBarController& tabBarController, UIViewController& viewController) {}
    virtual void tabBarControllerWillBeginCustomizingViewControllers(UITabBarController& tabBarController,
                                                                     const Controllers& viewControllers) {}
    virtual void tabBarControllerWillEndCustomizingViewControllers(UITabBarController& tabBarController,
                                                                   const Controllers& viewControllers, bool changed) {}
    virtual void tabBarControllerDidEndCustomizingViewControllers(UITabBarController& tabBarController,
                                                                  const Controllers& viewControllers, bool changed) {}
};

class UITabBarController : public UIViewController {
public:
    static constexpr double kBarHeight = 49;

    UITabBarController() = default;

    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return controllers_; }
    // The children; the first is selected (none for an empty list).
    void setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers);
    // -1 with no controllers.
    int64_t selectedIndex() const { return selected_; }
    std::shared_ptr<UIViewController> selectedViewController() const;
    // Selection in code: the delegate is not asked or told. An index outside the list changes nothing.
    void setSelectedIndex(int64_t index);
    // The person taps the tab: shouldSelect... (a NO stops it), the selection, didSelect....
    void selectFromTabBar(int64_t index);
    // The person rearranges the tabs: willBegin... now; willEnd... and didEnd... when done.
    void beginCustomizing();
    void endCustomizing(bool changed);

    // The delegate, not retained. Observers hear of every change.
    std::shared_ptr<UITabBarControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<UITabBarControllerDelegate>& delegate);
    std::shared_ptr<void> observeDelegate(std::function<void()> changed) { return delegateObservers_.observe(std::move(changed)); }

    void loadView() override;

protected:
    std::vector<std::shared_ptr<UIViewController>> childViewControllersForAppearance() const override;

private:
    void showSelected();

    std::vector<std::shared_ptr<UIViewController>> controllers_;
    int64_t selected_ = -1;
    std::weak_ptr<UITabBarControllerDelegate> delegate_;
    UIDelegateObservers delegateObservers_;
};
