#pragma once
// UIEvent: one moment of the touch sequence: every finger currently on the screen, each with its phase.

#include <cstdint>
#include <memory>

#include "platform/foundation/NSDate.h"
#include "platform/ui/UIResponder.h"

class UIView;
class UIWindow;
class UIGestureRecognizer;

enum UIEventType : int64_t {
    UIEventTypeTouches = 0,
};

class UIEvent {
public:
    UIEvent(UITouchSet touches, NSTimeInterval timestamp) : touches_(std::move(touches)), timestamp_(timestamp) {}

    UIEventType type() const { return UIEventTypeTouches; }
    NSTimeInterval timestamp() const { return timestamp_; }
    const UITouchSet& allTouches() const { return touches_; }
    // The touches whose hit view is `view`, of `window`, or followed by `recognizer`.
    UITouchSet touchesForView(const UIView* view) const;
    UITouchSet touchesForWindow(const UIWindow* window) const;
    UITouchSet touchesForGestureRecognizer(const UIGestureRecognizer* recognizer) const;

private:
    UITouchSet touches_;
    NSTimeInterval timestamp_;
};
