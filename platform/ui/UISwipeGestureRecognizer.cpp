/*
 * Records where the first touch began, in window coordinates. On each move made with exactly the
 * required number of touches, it measures the stroke along its larger axis and recognizes or fails
 * once that reaches 50 points. reset clears the start so the next gesture records its own.
 */
#include "platform/ui/UISwipeGestureRecognizer.h"

#include <cmath>

#include "platform/ui/UITouch.h"

namespace {

constexpr CGFloat kSwipeDistance = 50;

}  // namespace

void UISwipeGestureRecognizer::touchesBegan(const UITouchSet& touches, UIEvent*)
{
    // More touches than required fails the gesture at once.
    if (activeTouches().size() > touchesRequired_) {
        setState(UIGestureRecognizerStateFailed);
        return;
    }
    // Only the first touch of the gesture sets the start; later touches keep it.
    if (!started_) {
        start_ = touches.front()->locationInView(nullptr);
        started_ = true;
    }
}

void UISwipeGestureRecognizer::touchesMoved(const UITouchSet& touches, UIEvent*)
{
    if (activeTouches().size() != touchesRequired_) return;
    CGPoint p = touches.front()->locationInView(nullptr);
    const CGFloat dx = p.x - start_.x, dy = p.y - start_.y;
    const CGFloat along = std::max(std::fabs(dx), std::fabs(dy));
    const CGFloat across = std::min(std::fabs(dx), std::fabs(dy));
    if (along < kSwipeDistance) return;
    UISwipeGestureRecognizerDirection d;
    // Ties go horizontal. Example: dx 60, dy 20 gives along 60 and across 20 < 30, so a right
    // swipe is recognized if right is allowed. With dy 35 instead, 35 is not below 30, so it
    // fails.
    if (std::fabs(dx) >= std::fabs(dy)) d = dx > 0 ? UISwipeGestureRecognizerDirectionRight : UISwipeGestureRecognizerDirectionLeft;
    else d = dy > 0 ? UISwipeGestureRecognizerDirectionDown : UISwipeGestureRecognizerDirectionUp;
    if ((direction_ & d) && across < along / 2) setState(UIGestureRecognizerStateRecognized);
    else setState(UIGestureRecognizerStateFailed);
}

void UISwipeGestureRecognizer::touchesEnded(const UITouchSet&, UIEvent*)
{
    // Lifting a finger before recognition fails the gesture.
    if (state() == UIGestureRecognizerStatePossible) setState(UIGestureRecognizerStateFailed);
}
