#pragma once
// UINavigationController: a stack of controllers of which the top one is shown, under a navigation
// bar that shows the top controller's navigation item with a back button to the one below. The bar's
// back button pops the top controller.
//
// Layout: the bar lies below the 20-point status bar, 44 points high, and its background colour also
// fills the status bar's strip; the top controller's view fills the rest (the whole view while the bar
// is hidden).
//
// Appearance: while the navigation controller is shown, a push makes the old top disappear and the new
// one appear (will... at once, did... when the transition is over: 0.3 s of the main run loop when
// animated, before the call returns otherwise). A transition started while another one runs first
// finishes the running one.
//
// The controllers of the stack are its child controllers. Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/UIDelegateObservers.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIViewController.h"

class UINavigationController;
class UINavigationControllerContainerView;

// What a navigation controller tells its delegate; both optional.
class UINavigationControllerDelegate {
public:
    virtual ~UINavigationControllerDelegate() = default;
    // A transition to `viewController` starts (a push, a pop or a new stack).
    virtual void navigationControllerWillShowViewController(UINavigationController& navigationController,
                                                           UIViewController& viewController, bool animated) {}
    // The transition to `viewController` has ended.
    virtual void navigationControllerDidShowViewController(UINavigationController& navigationController,
                                                          UIViewController& viewController, bool animated) {}
};

class UINavigationController : public UIViewController, public UINavigationBarDelegate {
public:
    UINavigationController();
    explicit UINavigationController(std::shared_ptr<UIViewController> rootViewController);
    ~UINavigationController() override;

    // Raises NSInvalidArgumentException for a controller that is already in the stack.
    void pushViewController(std::shared_ptr<UIViewController> controller, bool animated);
    // The popped controller; null when only the root is left.
    std::shared_ptr<UIViewController> popViewControllerAnimated(bool animated);
    // The popped controllers, lowest first.
    std::vector<std::shared_ptr<UIViewController>> popToRootViewControllerAnimated(bool animated);
    // Pops down to `controller`, which must be in the stack (nothing happens otherwise).
    std::vector<std::shared_ptr<UIViewController>> popToViewController(const std::shared_ptr<UIViewController>& controller,
                                                                       bool animated);

    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return stack_; }
    // Replaces the stack; the new top is shown (with the appearance calls when it changes).
    void setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers, bool animated);
    std::shared_ptr<UIViewController> topViewController() const;
    // Those of the top controller (the defaults when the stack is empty).
    int64_t preferredStatusBarStyle() const override;
    uint64_t supportedInterfaceOrientations() const override;
    int64_t preferredInterfaceOrientationForPresentation() const override;
    // The top controller, or what it presents.
    std::shared_ptr<UIViewController> visibleViewController() const;

    // The bar (made with the controller).
    const std::shared_ptr<UINavigationBar>& navigationBar() const { return bar_; }
    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated);

    // The delegate, not retained: whoever sets it keeps it alive. Observers hear of every change.
    std::shared_ptr<UINavigationControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<UINavigationControllerDelegate>& delegate);
    std::shared_ptr<void> observeDelegate(std::function<void()> changed) { return delegateObservers_.observe(std::move(changed)); }

    void loadView() override;

    // The bar's back button pops the top controller (the bar's own pop is refused: the controller
    // takes the item off with its screen).
    bool navigationBarShouldPopItem(UINavigationBar* bar, UINavigationItem* item) override;

protected:
    std::vector<std::shared_ptr<UIViewController>> childViewControllersForAppearance() const override;

private:
    friend class UINavigationControllerContainerView;

    void adoptStack();
    CGRect contentFrame() const;
    void layoutContainer();
    void syncBarItems(bool animated);
    // Moves from `from` (may be null) to the current top: the views and the appearance calls.
    void transition(const std::shared_ptr<UIViewController>& from, bool push, bool animated,
                    std::vector<std::shared_ptr<UIViewController>> leaving);
    void finishRunningTransition();

    std::vector<std::shared_ptr<UIViewController>> stack_;
    std::shared_ptr<UINavigationBar> bar_;
    std::shared_ptr<UIView> statusBarBackdrop_;
    bool barHidden_ = false;
    // The end of a transition under way, run by its animation or by the next transition.
    std::function<void()> pendingEnd_;
    uint64_t transitionGeneration_ = 0;
    std::weak_ptr<UINavigationControllerDelegate> delegate_;
    UIDelegateObservers delegateObservers_;
};
