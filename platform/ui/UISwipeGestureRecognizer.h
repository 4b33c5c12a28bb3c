#pragma once
// UISwipeGestureRecognizer: a quick stroke in one of the allowed directions. It is recognized while the
// finger moves, once it has gone 50 points along an allowed direction and less than half as far
// across it; a stroke that lifts earlier or goes elsewhere fails.

#include "platform/ui/UIGestureRecognizer.h"

using UISwipeGestureRecognizerDirection = uint64_t;
inline constexpr UISwipeGestureRecognizerDirection UISwipeGestureRecognizerDirectionRight = 1 << 0;
inline constexpr UISwipeGestureRecognizerDirection UISwipeGestureRecognizerDirectionLeft = 1 << 1;
inline constexpr UISwipeGestureRecognizerDirection UISwipeGestureRecognizerDirectionUp = 1 << 2;
inline constexpr UISwipeGestureRecognizerDirection UISwipeGestureRecognizerDirectionDown = 1 << 3;

class UISwipeGestureRecognizer : public UIGestureRecognizer {
public:
    using UIGestureRecognizer::UIGestureRecognizer;

    // The allowed directions; right by default.
    UISwipeGestureRecognizerDirection direction() const { return direction_; }
    void setDirection(UISwipeGestureRecognizerDirection direction) { direction_ = direction; }
    uint64_t numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(uint64_t n) { touchesRequired_ = n < 1 ? 1 : n; }

protected:
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void reset() override { started_ = false; }

private:
    UISwipeGestureRecognizerDirection direction_ = UISwipeGestureRecognizerDirectionRight;
    uint64_t touchesRequired_ = 1;
    CGPoint start_;
    bool started_ = false;
};
