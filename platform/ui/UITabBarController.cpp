/*
 * Holds the child controllers and the index of the selected one, and puts only that child's view
 * into its own view, leaving kBarHeight free at the bottom. setViewControllers, setSelectedIndex
 * and loadView all end in showSelected, which does nothing until the container view is loaded and
 * a child is selected. selectFromTabBar wraps setSelectedIndex in the delegate's should and did
 * calls. The customizing methods only relay to the delegate.
 */
#include "platform/ui/UITabBarController.h"

#include "platform/ui/UIScreen.h"

void UITabBarController::setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers)
{
    // Old children's views leave the container before the list is replaced, so no stale view stays
    // on screen.
    for (const auto& old : controllers_) {
        if (old->viewIfLoaded()) old->viewIfLoaded()->removeFromSuperview();
        old->removeFromParentViewController();
    }
    controllers_ = std::move(controllers);
    for (const auto& child : controllers_) addChildViewController(child);
    // Selection resets to the first child, even when the previously selected controller is also in
    // the new list.
    selected_ = controllers_.empty() ? -1 : 0;
    showSelected();
}

std::shared_ptr<UIViewController> UITabBarController::selectedViewController() const
{
    if (selected_ < 0 || selected_ >= int64_t(controllers_.size())) return nullptr;
    return controllers_[size_t(selected_)];
}

void UITabBarController::setSelectedIndex(int64_t index)
{
    // Reselecting the current index returns early, so the view is not re-added.
    if (index < 0 || index >= int64_t(controllers_.size()) || index == selected_) return;
    auto from = selectedViewController();
    selected_ = index;
    if (from && from->viewIfLoaded()) from->viewIfLoaded()->removeFromSuperview();
    showSelected();
}

void UITabBarController::selectFromTabBar(int64_t index)
{
    if (index < 0 || index >= int64_t(controllers_.size())) return;
    auto chosen = controllers_[size_t(index)];
    if (auto listener = delegate()) {
        // Only an explicit false vetoes; nullopt (no answer) and true both go on.
        if (listener->tabBarControllerShouldSelectViewController(*this, *chosen) == std::optional<bool>(false)) return;
    }
    setSelectedIndex(index);
    // didSelect is sent even when the index was already selected, because setSelectedIndex returns
    // early without telling anyone.
    if (auto listener = delegate()) listener->tabBarControllerDidSelectViewController(*this, *chosen);
}

void UITabBarController::beginCustomizing()
{
    if (auto listener = delegate()) listener->tabBarControllerWillBeginCustomizingViewControllers(*this, controllers_);
}

void UITabBarController::endCustomizing(bool changed)
{
    // Each call locks the weak delegate anew; if it has gone by then, that call is skipped.
    if (auto listener = delegate()) listener->tabBarControllerWillEndCustomizingViewControllers(*this, controllers_, changed);
    if (auto listener = delegate()) listener->tabBarControllerDidEndCustomizingViewControllers(*this, controllers_, changed);
}

void UITabBarController::setDelegate(const std::shared_ptr<UITabBarControllerDelegate>& delegate)
{
    delegate_ = delegate;
    delegateObservers_.notify();
}

void UITabBarController::loadView()
{
    setView(std::make_shared<UIView>(UIScreen::mainScreen()->bounds()));
    showSelected();
}

std::vector<std::shared_ptr<UIViewController>> UITabBarController::childViewControllersForAppearance() const
{
    auto selected = selectedViewController();
    // Only the selected child takes part in appearance calls; with no selection, none does.
    if (!selected) return {};
    return {selected};
}

void UITabBarController::showSelected()
{
    auto container = viewIfLoaded();
    auto selected = selectedViewController();
    if (!container || !selected) return;
    auto content = selected->view();
    const CGRect bounds = container->bounds();
    // For example, a 320 x 568 container gives the content a 320 x 519 frame at the top.
    content->setFrame(CGRectMake(0, 0, bounds.size.width, bounds.size.height - kBarHeight));
    container->addSubview(content);
}
