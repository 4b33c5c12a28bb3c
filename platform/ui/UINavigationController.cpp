/*
 * Keeps a stack of view controllers as children and shows the top one's view under a navigation
 * bar and a status-bar strip. Push, the pops and setViewControllers first settle any running
 * transition, then change the stack. Once the view is loaded, they call transition, which places
 * the new view, resyncs the bar's items and then animates a slide or runs its end step at once.
 * The end step waits in pendingEnd_, tagged with a generation number, so only the latest one runs,
 * and at most once. The bar's back button comes back here through navigationBarShouldPopItem, and
 * the container view's layout calls layoutContainer.
 */
#include "platform/ui/UINavigationController.h"

#include <algorithm>

#include "platform/foundation/NSException.h"
#include "platform/ui/UIScreen.h"

namespace {

// The content starts below strip and bar, at 20 + 44 = 64 points.
constexpr CGFloat kStatusBarHeight = 20;
constexpr CGFloat kBarHeight = 44;
constexpr NSTimeInterval kNavigationTransitionDuration = 0.3;

}  // namespace

// The bar of a navigation controller also colours the status bar's strip above it, as its background
// reaches under the status bar on the platform.
class NavigationControllerBar : public UINavigationBar {
public:
    using UINavigationBar::UINavigationBar;
    // Weak, so the bar does not keep the strip alive; loadView sets it.
    std::weak_ptr<UIView> statusBarBackdrop;
    void drawRect(CGRect rect) override
    {
        UINavigationBar::drawRect(rect);
        // Repainted on every draw of the bar, so a new tint or bar style reaches the strip too.
        if (auto backdrop = statusBarBackdrop.lock()) backdrop->setBackgroundColor(shownColor());
    }
    std::shared_ptr<UIColor> shownColor() const
    {
        if (barTintColor()) return barTintColor();
        return barStyle() == UIBarStyleBlack ? UIColor::colorWithWhite(0.1, 1) : UIColor::colorWithWhite(0.97, 1);
    }
};

// The navigation controller's own view: lays out the bar and the top controller's view.
class UINavigationControllerContainerView : public UIView {
public:
    UINavigationControllerContainerView(CGRect frame, UINavigationController* owner) : UIView(frame), owner_(owner) {}
    void layoutSubviews() override
    {
        // The controller's destructor clears owner_, so a container outliving it lays out nothing.
        if (owner_) owner_->layoutContainer();
    }
    UINavigationController* owner_;
};

UINavigationController::UINavigationController()
{
    // Made before the view loads, at the screen's width below the status bar; layoutContainer sets
    // its real frame.
    bar_ = std::make_shared<NavigationControllerBar>(CGRectMake(0, kStatusBarHeight, UIScreen::mainScreen()->bounds().size.width, kBarHeight));
    bar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
}

UINavigationController::UINavigationController(std::shared_ptr<UIViewController> rootViewController)
    : UINavigationController()
{
    if (rootViewController) stack_.push_back(std::move(rootViewController));
}

UINavigationController::~UINavigationController()
{
    if (auto container = std::dynamic_pointer_cast<UINavigationControllerContainerView>(viewIfLoaded()))
        container->owner_ = nullptr;
}

void UINavigationController::loadView()
{
    auto container = std::make_shared<UINavigationControllerContainerView>(UIScreen::mainScreen()->bounds(), this);
    container->setBackgroundColor(UIColor::whiteColor());
    statusBarBackdrop_ = std::make_shared<UIView>(CGRectMake(0, 0, container->bounds().size.width, kStatusBarHeight));
    statusBarBackdrop_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    auto bar = std::static_pointer_cast<NavigationControllerBar>(bar_);
    statusBarBackdrop_->setBackgroundColor(bar->shownColor());
    bar->statusBarBackdrop = statusBarBackdrop_;
    bar->setDelegate(std::dynamic_pointer_cast<UINavigationBarDelegate>(sharedController()));
    // Strip first, then bar, so both lie above content inserted below the strip.
    container->addSubview(statusBarBackdrop_);
    container->addSubview(bar_);
    setView(container);

    adoptStack();
    if (auto top = topViewController()) {
        auto topView = top->view();
        container->insertSubviewBelow(topView, statusBarBackdrop_.get());
        topView->setFrame(contentFrame());
        topView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    }
    syncBarItems(false);
    layoutContainer();
}

// The root controller given at construction joins the stack as a child once the navigation controller
// is owned (children know their parent through that).
void UINavigationController::adoptStack()
{
    auto self = sharedController();
    for (const auto& c : stack_) {
        // Controllers already parented here are skipped, so each stack change can call this again
        // harmlessly.
        if (c->parentViewController() != self) {
            addChildViewController(c);
            c->didMoveToParentViewController(this);
        }
    }
}

CGRect UINavigationController::contentFrame() const
{
    const CGRect b = viewIfLoaded() ? viewIfLoaded()->bounds() : UIScreen::mainScreen()->bounds();
    // With a hidden bar the content fills the whole view; else 320 x 480 bounds give (0, 64, 320,
    // 416), with the height never below 0.
    if (barHidden_) return b;
    const CGFloat top = kStatusBarHeight + kBarHeight;
    return CGRectMake(0, top, b.size.width, std::max<CGFloat>(b.size.height - top, 0));
}

std::shared_ptr<UIViewController> UINavigationController::topViewController() const
{
    return stack_.empty() ? nullptr : stack_.back();
}

std::shared_ptr<UIViewController> UINavigationController::visibleViewController() const
{
    // A controller presented by the navigation controller itself wins; else the chain of
    // presentations from the top controller is followed to its end.
    if (auto presented = presentedViewController()) return presented;
    auto top = topViewController();
    if (!top) return nullptr;
    while (auto p = top->presentedViewController()) top = p;
    return top;
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::childViewControllersForAppearance() const
{
    if (auto top = topViewController()) return {top};
    return {};
}

void UINavigationController::pushViewController(std::shared_ptr<UIViewController> controller, bool animated)
{
    if (!controller) return;
    if (std::find(stack_.begin(), stack_.end(), controller) != stack_.end())
        NSException::raise(NSInvalidArgumentException, "Pushing the same view controller instance more than once is not supported");
    if (controller->parentViewController())
        NSException::raise(NSInvalidArgumentException, "Pushing a view controller that is already in a container is not supported");
    // Settling first makes from the real top and runs the earlier end step before a new one
    // replaces it.
    adoptStack();
    finishRunningTransition();
    auto from = topViewController();
    stack_.push_back(controller);
    addChildViewController(controller);
    // With no view loaded there is nothing to move, so the controller is parented at once.
    if (!isViewLoaded()) {
        controller->didMoveToParentViewController(this);
        return;
    }
    transition(from, true, animated, {});
}

std::shared_ptr<UIViewController> UINavigationController::popViewControllerAnimated(bool animated)
{
    if (stack_.size() < 2) return nullptr;
    // Pops to the second from the top, so one controller goes; a stack of one is left alone.
    auto popped = popToViewController(stack_[stack_.size() - 2], animated);
    return popped.empty() ? nullptr : popped.front();
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::popToRootViewControllerAnimated(bool animated)
{
    if (stack_.empty()) return {};
    return popToViewController(stack_.front(), animated);
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::popToViewController(
    const std::shared_ptr<UIViewController>& controller, bool animated)
{
    auto it = std::find(stack_.begin(), stack_.end(), controller);
    // A controller not in the stack, or already on top, pops nothing.
    if (it == stack_.end() || it + 1 == stack_.end()) return {};
    adoptStack();
    finishRunningTransition();
    auto from = topViewController();
    // Popped controllers keep stack order, bottom to top; they hear of the move now and are
    // removed here or in the end step.
    std::vector<std::shared_ptr<UIViewController>> popped(it + 1, stack_.end());
    stack_.erase(it + 1, stack_.end());
    for (const auto& c : popped) c->willMoveToParentViewController(nullptr);
    if (!isViewLoaded()) {
        for (const auto& c : popped) c->removeFromParentViewController();
        return popped;
    }
    transition(from, false, animated, popped);
    return popped;
}

void UINavigationController::setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers, bool animated)
{
    adoptStack();
    finishRunningTransition();
    auto from = topViewController();
    std::vector<std::shared_ptr<UIViewController>> leaving;
    for (const auto& c : stack_) {
        if (std::find(controllers.begin(), controllers.end(), c) == controllers.end()) leaving.push_back(c);
    }
    for (const auto& c : leaving) c->willMoveToParentViewController(nullptr);
    stack_ = std::move(controllers);
    for (const auto& c : stack_) addChildViewController(c);
    if (!isViewLoaded()) {
        for (const auto& c : leaving) c->removeFromParentViewController();
        for (const auto& c : stack_) c->didMoveToParentViewController(this);
        return;
    }
    // A push when there was no top or the old top left the stack, else a pop.
    const bool push = !from || std::find(stack_.begin(), stack_.end(), from) == stack_.end();
    transition(from, push, animated, leaving);
}

void UINavigationController::transition(const std::shared_ptr<UIViewController>& from, bool push, bool animated,
                                        std::vector<std::shared_ptr<UIViewController>> leaving)
{
    auto to = topViewController();
    auto container = view();
    // Appearance calls go out only while the navigation controller itself is shown.
    const bool shown = hasAppeared() || isAppearing();
    const bool changes = from != to;
    if (changes && to) {
        if (auto listener = delegate()) listener->navigationControllerWillShowViewController(*this, *to, animated);
    }
    if (shown && changes) {
        if (from) from->beginAppearanceTransition(false, animated);
        if (to) to->beginAppearanceTransition(true, animated);
    }
    std::shared_ptr<UIView> toView = to ? to->view() : nullptr;
    // The new top's view is loaded if needed; the old one's only if it already is.
    std::shared_ptr<UIView> fromView = from ? from->viewIfLoaded() : nullptr;
    const CGRect frame = contentFrame();
    if (toView && changes) {
        toView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        // On a push the new view goes above the old and slides over it; on a pop below, revealed
        // as the old slides off.
        if (fromView && fromView->superview() == container.get()) {
            if (push) container->insertSubviewAbove(toView, fromView.get());
            else container->insertSubviewBelow(toView, fromView.get());
        } else {
            container->insertSubviewBelow(toView, statusBarBackdrop_.get());
        }
        // Screens slide under the bar.
        container->bringSubviewToFront(statusBarBackdrop_.get());
        container->bringSubviewToFront(bar_.get());
    }
    syncBarItems(animated && changes);

    // Every transition bumps the number; an earlier end step or animation completion then sees a
    // different one and does nothing.
    const uint64_t generation = ++transitionGeneration_;
    // Weak, since the end step is stored on the controller itself.
    std::weak_ptr<UIViewController> weakSelf = sharedController();
    pendingEnd_ = [weakSelf, generation, from, to, fromView, toView, frame, shown, changes, leaving, animated] {
        auto self = std::static_pointer_cast<UINavigationController>(weakSelf.lock());
        if (!self || self->transitionGeneration_ != generation) return;
        // Cleared first, so a later call from finishRunningTransition or the animation's
        // completion finds nothing to run.
        self->pendingEnd_ = nullptr;
        if (fromView && changes && fromView != toView) fromView->removeFromSuperview();
        if (toView) toView->setFrame(frame);
        for (const auto& c : leaving) c->removeFromParentViewController();
        if (to) to->didMoveToParentViewController(self.get());
        if (shown && changes) {
            if (from) from->endAppearanceTransition();
            if (to) to->endAppearanceTransition();
        }
        if (changes && to) {
            if (auto listener = self->delegate()) listener->navigationControllerDidShowViewController(*self, *to, animated);
        }
    };

    if (animated && changes && toView) {
        // With a 320-point width a push starts the new view at x = 320 and moves the old to about
        // -106.7; a pop starts the revealed view at about -106.7 and moves the old to 320.
        const CGFloat width = frame.size.width;
        // A push slides the new screen in from the right; a pop slides the old one out to the right.
        if (push) toView->setFrame(CGRectOffset(frame, width, 0));
        else toView->setFrame(CGRectOffset(frame, -width / 3, 0));
        if (fromView) fromView->setFrame(frame);
        UIView::animateWithDuration(
            kNavigationTransitionDuration,
            [toView, fromView, frame, width, push] {
                toView->setFrame(frame);
                if (fromView) fromView->setFrame(CGRectOffset(frame, push ? -width / 3 : width, 0));
            },
            [weakSelf, generation](bool) {
                auto self = std::static_pointer_cast<UINavigationController>(weakSelf.lock());
                // The finished flag is ignored; only the current generation's still-pending step
                // runs.
                if (self && self->transitionGeneration_ == generation && self->pendingEnd_) {
                    // Copied before the call, since the step clears pendingEnd_ and would
                    // otherwise destroy the function while it runs.
                    auto end = self->pendingEnd_;
                    end();
                }
            });
        return;
    }
    auto end = pendingEnd_;
    end();
}

// Lets a new change start from a settled state; the old animation's completion then finds nothing
// pending.
void UINavigationController::finishRunningTransition()
{
    if (pendingEnd_) {
        auto end = pendingEnd_;
        end();
    }
}

void UINavigationController::setNavigationBarHidden(bool hidden, bool animated)
{
    // animated is not used; bar and strip hide or show at once.
    if (barHidden_ == hidden) return;
    barHidden_ = hidden;
    if (auto v = viewIfLoaded()) v->setNeedsLayout();
    layoutContainer();
}

bool UINavigationController::navigationBarShouldPopItem(UINavigationBar* bar, UINavigationItem* item)
{
    // Always returns false, so the bar never pops on its own. Only a back tap on the top
    // controller's item, with something below it, pops; the transition then resets the bar's items
    // from the stack. Other items are refused with nothing done.
    if (stack_.size() > 1 && item == topViewController()->navigationItem().get()) popViewControllerAnimated(true);
    return false;
}

void UINavigationController::layoutContainer()
{
    auto container = viewIfLoaded();
    if (!container) return;
    const CGRect b = container->bounds();
    if (statusBarBackdrop_) {
        statusBarBackdrop_->setFrame(CGRectMake(0, 0, b.size.width, kStatusBarHeight));
        statusBarBackdrop_->setHidden(barHidden_);
    }
    bar_->setFrame(CGRectMake(0, kStatusBarHeight, b.size.width, kBarHeight));
    bar_->setHidden(barHidden_);
    // While a transition is pending its end step sets the content frame; setting it here would cut
    // the slide short.
    if (!pendingEnd_) {
        if (auto top = topViewController(); top && top->isViewLoaded()) top->viewIfLoaded()->setFrame(contentFrame());
    }
}

// The bar shows the items of the stack's controllers, the top one's on top.
void UINavigationController::syncBarItems(bool animated)
{
    std::vector<std::shared_ptr<UINavigationItem>> items;
    // Rebuilt whole from the stack each time; the bar's setItems asks no delegate.
    for (const auto& c : stack_) items.push_back(c->navigationItem());
    bar_->setItems(std::move(items), animated);
}

void UINavigationController::setDelegate(const std::shared_ptr<UINavigationControllerDelegate>& delegate)
{
    delegate_ = delegate;
    delegateObservers_.notify();
}

int64_t UINavigationController::preferredStatusBarStyle() const
{
    // Status bar style and both orientation answers below come from the top controller, else from
    // the base defaults.
    auto top = topViewController();
    return top ? top->preferredStatusBarStyle() : UIViewController::preferredStatusBarStyle();
}

uint64_t UINavigationController::supportedInterfaceOrientations() const
{
    auto top = topViewController();
    return top ? top->supportedInterfaceOrientations() : UIViewController::supportedInterfaceOrientations();
}

int64_t UINavigationController::preferredInterfaceOrientationForPresentation() const
{
    auto top = topViewController();
    return top ? top->preferredInterfaceOrientationForPresentation() : UIViewController::preferredInterfaceOrientationForPresentation();
}
