#pragma once
// UIModalView: what an alert (UIAlertView) and an action sheet (UIActionSheet) share: shown over a
// dimmed host (UIDimmingView) until a button is chosen, kept alive by the system meanwhile, and their
// delegate told at each step through the hooks below. A tap on a button tells the clicked hook, then
// dismisses: the will-dismiss hook at once, the did-dismiss hook when the dimmed layer has faded out
// (0.2 s of the main run loop) or at once when not animated.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/UIDimmingView.h"
#include "platform/ui/UIView.h"

class UIModalView : public UIView {
public:
    bool isVisible() const { return visible_; }
    // Dismisses it as if the button had been chosen, without the clicked hook. Nothing when not shown.
    void dismissWithClickedButtonIndex(int64_t buttonIndex, bool animated);

protected:
    explicit UIModalView(CGRect frame) : UIView(frame) {}

    // Shows this view over `host`, placed by `placement`: the will-present hook, the dimmed layer with
    // the view laid out on it, the did-present hook. Without a host nothing is drawn, yet the view counts
    // as shown. Nothing when it is shown already or not owned by a shared_ptr.
    void present(UIView* host, UIDimmingView::Placement placement);
    // The button `index` was tapped: the clicked hook, then dismissing. Nothing when not shown.
    void buttonTapped(int64_t index);
    // The dimmed layer lays the view out again (its buttons or texts changed while shown).
    void setOverlayNeedsLayout();
    // The views shown and not yet gone, oldest first.
    static const std::vector<std::shared_ptr<UIModalView>>& shownViews();

    virtual void willPresent() = 0;
    virtual void didPresent() = 0;
    virtual void clickedButton(int64_t buttonIndex) = 0;
    virtual void willDismiss(int64_t buttonIndex) = 0;
    virtual void didDismiss(int64_t buttonIndex) = 0;

private:
    bool visible_ = false;
    std::weak_ptr<UIDimmingView> overlay_;   // owned by the host it covers
};
