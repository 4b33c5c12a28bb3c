/*
 * Counts the fingers that come down across touch events. It fails when more than the required
 * number come down, or when any finger moves more than kTapSlop from where the first one started.
 * Once all have lifted, it recognizes with exactly the required count and a tap count of at least
 * tapsRequired_. reset clears the count for the next attempt.
 */
#include "platform/ui/UITapGestureRecognizer.h"

#include <cmath>

#include "platform/ui/UITouch.h"

namespace {

// How far a finger may wander and still tap.
constexpr CGFloat kTapSlop = 10;

}  // namespace

void UITapGestureRecognizer::touchesBegan(const UITouchSet& touches, UIEvent*)
{
    if (touchesSeen_ == 0) start_ = touches.front()->locationInView(nullptr);
    touchesSeen_ += touches.size();
    if (touchesSeen_ > touchesRequired_) setState(UIGestureRecognizerStateFailed);
}

void UITapGestureRecognizer::touchesMoved(const UITouchSet& touches, UIEvent*)
{
    for (const auto& touch : touches) {
        CGPoint p = touch->locationInView(nullptr);
        // Every finger is measured against the first finger's starting point, in window
        // coordinates.
        if (std::hypot(p.x - start_.x, p.y - start_.y) > kTapSlop) {
            setState(UIGestureRecognizerStateFailed);
            return;
        }
    }
}

void UITapGestureRecognizer::touchesEnded(const UITouchSet& touches, UIEvent*)
{
    if (!activeTouches().empty()) return;   // waits for every finger to lift
    if (touchesSeen_ != touchesRequired_) {
        setState(UIGestureRecognizerStateFailed);
        return;
    }
    if (touches.front()->tapCount() >= tapsRequired_) setState(UIGestureRecognizerStateRecognized);
}

void UITapGestureRecognizer::reset() { touchesSeen_ = 0; }
