/*
 * Filters the event's touches by hit view, window or following recognizer, comparing raw pointers
 * and keeping the order of allTouches.
 */
#include "platform/ui/UIEvent.h"

#include <algorithm>

#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UITouch.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"

UITouchSet UIEvent::touchesForView(const UIView* view) const
{
    UITouchSet result;
    // A touch with no hit view never matches, even when view is null.
    for (const auto& touch : touches_)
        if (auto hit = touch->view(); hit && hit.get() == view) result.push_back(touch);
    return result;
}

UITouchSet UIEvent::touchesForWindow(const UIWindow* window) const
{
    UITouchSet result;
    for (const auto& touch : touches_)
        if (auto w = touch->window(); w && w.get() == window) result.push_back(touch);
    return result;
}

UITouchSet UIEvent::touchesForGestureRecognizer(const UIGestureRecognizer* recognizer) const
{
    UITouchSet result;
    for (const auto& touch : touches_) {
        // Copies the touch's recognizer list and keeps the touch once if any entry is the
        // recognizer.
        const auto list = touch->gestureRecognizers();
        if (std::any_of(list.begin(), list.end(), [&](const auto& r) { return r.get() == recognizer; }))
            result.push_back(touch);
    }
    return result;
}
