/*
 * Keeps every shown modal view alive in a process-wide list from present until its dismissal
 * finishes, and drives the presentation and dismissal hooks around the dimmed overlay. Each view's
 * visible_ flag makes repeated present, tap and dismiss calls do nothing.
 */
#include "platform/ui/UIModalView.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "platform/foundation/Environment.h"

namespace {

constexpr NSTimeInterval kFadeDuration = 0.2;

std::vector<std::shared_ptr<UIModalView>>& shown()
{
    // The list holds strong references; an environment reset, registered once, empties it and
    // frees its storage.
    static std::vector<std::shared_ptr<UIModalView>> views;
    static std::once_flag once;
    std::call_once(once, [] { Environment::registerReset("UIModalView", [] { std::vector<std::shared_ptr<UIModalView>>().swap(views); }); });
    return views;
}

}  // namespace

const std::vector<std::shared_ptr<UIModalView>>& UIModalView::shownViews() { return shown(); }

void UIModalView::present(UIView* host, UIDimmingView::Placement placement)
{
    if (visible_) return;
    auto self = std::static_pointer_cast<UIModalView>(sharedView());
    if (!self) return;
    // The flag is set before any hook runs, so a present call made from inside a hook does
    // nothing.
    visible_ = true;
    shown().push_back(self);
    willPresent();
    if (host) {
        overlay_ = UIDimmingView::showOver(*host, self, std::move(placement));
        // The view is laid out once the overlay exists to place it on.
        layoutSubviews();
    }
    didPresent();
}

void UIModalView::buttonTapped(int64_t index)
{
    if (!visible_) return;
    // This keeps the view alive through the clicked hook and the dismissal, even if the delegate
    // lets go of it.
    auto keep = sharedView();
    clickedButton(index);
    dismissWithClickedButtonIndex(index, true);
}

void UIModalView::dismissWithClickedButtonIndex(int64_t buttonIndex, bool animated)
{
    if (!visible_) return;
    auto self = std::static_pointer_cast<UIModalView>(sharedView());
    // The flag is cleared before the will-dismiss hook, so a second dismiss call from inside it
    // does nothing.
    visible_ = false;
    willDismiss(buttonIndex);
    // The overlay link is cleared now. The closure holds the view until the fade ends, then calls
    // the did-dismiss hook and drops the view from the list.
    UIDimmingView::takeDown(std::exchange(overlay_, {}), self, animated, kFadeDuration, [self, buttonIndex] {
        self->didDismiss(buttonIndex);
        auto& views = shown();
        views.erase(std::remove(views.begin(), views.end(), self), views.end());
    });
}

void UIModalView::setOverlayNeedsLayout()
{
    // Nothing happens once the host has released the overlay.
    if (auto overlay = overlay_.lock()) overlay->setNeedsLayout();
}
