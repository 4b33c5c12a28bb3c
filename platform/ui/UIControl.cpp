/*
 * Turns raw touches into control events for a view, tracks a single touch from down to up or
 * cancel, and dispatches the events to token-identified actions. touchesBegan picks the first
 * touch and highlights the control. touchesMoved and touchesEnded only react to that same touch,
 * and each hands its result to sendActionsForControlEvents. The begin/continue/end/cancel tracking
 * hooks are called while tracking_ holds.
 */
#include "platform/ui/UIControl.h"

#include <algorithm>

#include "platform/ui/UIEvent.h"
#include "platform/ui/UITapGestureRecognizer.h"
#include "platform/ui/UITouch.h"

namespace {

// How far outside its bounds a finger still counts as inside a control.
constexpr CGFloat kTouchReach = 70;

}  // namespace

UIControl::UIControl(CGRect frame) : UIView(frame) {}

void UIControl::setEnabled(bool enabled)
{
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    setNeedsDisplay();
}

void UIControl::setSelected(bool selected)
{
    if (selected_ == selected) return;
    selected_ = selected;
    setNeedsDisplay();
}

void UIControl::setHighlighted(bool highlighted)
{
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    setNeedsDisplay();
}

UIControlState UIControl::state() const
{
    UIControlState s = UIControlStateNormal;
    if (highlighted_) s |= UIControlStateHighlighted;
    if (!enabled_) s |= UIControlStateDisabled;
    if (selected_) s |= UIControlStateSelected;
    return s;
}

void UIControl::setContentHorizontalAlignment(UIControlContentHorizontalAlignment a)
{
    horizontalAlignment_ = a;
    setNeedsLayout();
}

void UIControl::setContentVerticalAlignment(UIControlContentVerticalAlignment a)
{
    verticalAlignment_ = a;
    setNeedsLayout();
}

uint64_t UIControl::addTarget(Action action, UIControlEvents events)
{
    // Tokens start at 1, so 0 is never returned.
    uint64_t token = nextToken_++;
    targets_.push_back(Target{token, events, std::move(action)});
    return token;
}

void UIControl::removeTarget(uint64_t token)
{
    targets_.erase(std::remove_if(targets_.begin(), targets_.end(), [&](const Target& t) { return t.token == token; }),
                   targets_.end());
}

void UIControl::removeTargetsForControlEvents(UIControlEvents events)
{
    // Only the given bits are stripped: an action for TouchDown | TouchUpInside stays, for
    // TouchUpInside, after TouchDown is removed; only actions left with no events go.
    for (Target& t : targets_) t.events &= ~events;
    targets_.erase(std::remove_if(targets_.begin(), targets_.end(), [](const Target& t) { return t.events == 0; }),
                   targets_.end());
}

UIControlEvents UIControl::allControlEvents() const
{
    UIControlEvents all = 0;
    for (const Target& t : targets_) all |= t.events;
    return all;
}

void UIControl::sendActionsForControlEvents(UIControlEvents events)
{
    // An action may remove actions or drop the last reference to the control.
    auto keep = sharedView();
    // Iterating a copy means an action removed by an earlier one still runs in this dispatch.
    std::vector<Target> targets = targets_;
    for (const Target& t : targets)
        if ((t.events & events) && t.action) t.action(this);
}

bool UIControl::touchIsInside(UITouch* touch) const
{
    // E.g. a 44 x 44 control accepts points from -70 to 114 on each axis.
    return CGRectContainsPoint(CGRectInset(bounds(), -kTouchReach, -kTouchReach), touch->locationInView(this));
}

void UIControl::touchesBegan(const UITouchSet& touches, UIEvent* event)
{
    if (!enabled_) {
        UIView::touchesBegan(touches, event);
        return;
    }
    // Only one touch is tracked; further touches are ignored until it ends or is cancelled.
    if (tracking_ || touches.empty()) return;
    UITouch* touch = touches.front().get();
    trackedTouch_ = touches.front();
    touchInside_ = true;
    // Highlight and TouchDown follow even when the hook declines tracking; declining only stops
    // the hooks being called.
    tracking_ = beginTrackingWithTouch(touch, event);
    setHighlighted(true);
    UIControlEvents events = UIControlEventTouchDown;
    // A second or later tap adds TouchDownRepeat to the same dispatch.
    if (touch->tapCount() > 1) events |= UIControlEventTouchDownRepeat;
    sendActionsForControlEvents(events);
}

void UIControl::touchesMoved(const UITouchSet& touches, UIEvent* event)
{
    if (!enabled_) {
        UIView::touchesMoved(touches, event);
        return;
    }
    auto tracked = trackedTouch_.lock();
    if (!tracked || std::find(touches.begin(), touches.end(), tracked) == touches.end()) return;
    const bool wasInside = touchInside_;
    touchInside_ = touchIsInside(tracked.get());
    setHighlighted(touchInside_);
    if (tracking_) tracking_ = continueTrackingWithTouch(tracked.get(), event);
    UIControlEvents events = touchInside_ ? UIControlEventTouchDragInside : UIControlEventTouchDragOutside;
    // Enter and Exit are only added on the move that crosses the boundary.
    if (wasInside != touchInside_) events |= touchInside_ ? UIControlEventTouchDragEnter : UIControlEventTouchDragExit;
    sendActionsForControlEvents(events);
}

void UIControl::touchesEnded(const UITouchSet& touches, UIEvent* event)
{
    // A control disabled mid-touch still finishes its tracked touch; only untracked touches are
    // passed on.
    if (!enabled_ && trackedTouch_.expired()) {
        UIView::touchesEnded(touches, event);
        return;
    }
    auto tracked = trackedTouch_.lock();
    if (!tracked || std::find(touches.begin(), touches.end(), tracked) == touches.end()) return;
    touchInside_ = touchIsInside(tracked.get());
    if (tracking_) endTrackingWithTouch(tracked.get(), event);
    tracking_ = false;
    trackedTouch_.reset();
    setHighlighted(false);
    sendActionsForControlEvents(touchInside_ ? UIControlEventTouchUpInside : UIControlEventTouchUpOutside);
    touchInside_ = false;
}

void UIControl::touchesCancelled(const UITouchSet& touches, UIEvent* event)
{
    if (!enabled_ && trackedTouch_.expired()) {
        UIView::touchesCancelled(touches, event);
        return;
    }
    if (trackedTouch_.expired()) return;
    if (tracking_) cancelTrackingWithEvent(event);
    tracking_ = false;
    trackedTouch_.reset();
    touchInside_ = false;
    setHighlighted(false);
    sendActionsForControlEvents(UIControlEventTouchCancel);
}

bool UIControl::gestureRecognizerShouldBegin(UIGestureRecognizer* recognizer)
{
    auto* tap = dynamic_cast<UITapGestureRecognizer*>(recognizer);
    // Only a one-tap, one-touch recognizer of another view is refused, and only while enabled;
    // recognizers on the control itself always begin.
    if (enabled_ && tap && recognizer->view() != this && tap->numberOfTapsRequired() == 1 && tap->numberOfTouchesRequired() == 1)
        return false;
    return true;
}
