/*
 * Keeps the state of one finger. The window and the hit view are held weakly, so a touch does not
 * keep them alive. Both moveTo and setPhase first copy the current location into previous_, so the
 * previous location is the point as it stood before the latest event; after setPhase it equals the
 * current point.
 */
#include "platform/ui/UITouch.h"

#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"

// The previous location starts at the down point, so a touch that has just begun reports no
// movement.
UITouch::UITouch(const std::shared_ptr<UIWindow>& window, CGPoint locationInWindow, NSTimeInterval timestamp,
                 uint64_t tapCount)
    : window_(window), location_(locationInWindow), previous_(locationInWindow), timestamp_(timestamp),
      tapCount_(tapCount)
{
}

std::vector<std::shared_ptr<UIGestureRecognizer>> UITouch::gestureRecognizers() const
{
    std::vector<std::shared_ptr<UIGestureRecognizer>> result;
    // Recognizers that no longer exist are skipped, so the result can be shorter than the list
    // recorded when the touch began.
    for (const auto& weak : recognizers_)
        if (auto r = weak.lock()) result.push_back(std::move(r));
    return result;
}

CGPoint UITouch::locationInView(const UIView* view) const
{
    // A null view returns the stored window coordinates unconverted.
    if (!view) return location_;
    auto window = window_.lock();
    return view->convertPointFromView(location_, window.get());
}

CGPoint UITouch::previousLocationInView(const UIView* view) const
{
    if (!view) return previous_;
    auto window = window_.lock();
    return view->convertPointFromView(previous_, window.get());
}

void UITouch::moveTo(CGPoint locationInWindow, NSTimeInterval timestamp)
{
    previous_ = location_;
    // Compared with the old point before it is replaced: an unchanged point gives stationary, any
    // other point gives moved.
    phase_ = locationInWindow == location_ ? UITouchPhaseStationary : UITouchPhaseMoved;
    location_ = locationInWindow;
    timestamp_ = timestamp;
}

void UITouch::setPhase(UITouchPhase phase, NSTimeInterval timestamp)
{
    previous_ = location_;
    phase_ = phase;
    timestamp_ = timestamp;
}
