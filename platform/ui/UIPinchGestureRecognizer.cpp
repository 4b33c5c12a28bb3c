/*
 * Measures the distance between the first two active touches and multiplies scale_ by the ratio of
 * each new distance to the last. The state goes from Possible to Began on the first change and to
 * Changed after that. Velocity is the scale change divided by the time since the previous sample.
 * reset restores a scale of 1 and clears the last distance, so the next gesture starts again from
 * its own fingers.
 */
#include "platform/ui/UIPinchGestureRecognizer.h"

#include <cmath>

#include "platform/ui/UIEvent.h"
#include "platform/ui/UITouch.h"

CGFloat UIPinchGestureRecognizer::distance() const
{
    UITouchSet touches = activeTouches();
    // With fewer than two fingers the distance is 0, and touchesMoved then does nothing.
    if (touches.size() < 2) return 0;
    CGPoint a = touches[0]->locationInView(nullptr), b = touches[1]->locationInView(nullptr);
    return std::hypot(a.x - b.x, a.y - b.y);
}

void UIPinchGestureRecognizer::touchesBegan(const UITouchSet&, UIEvent* event)
{
    if (activeTouches().size() > 2) {
        setState(state() == UIGestureRecognizerStatePossible ? UIGestureRecognizerStateFailed : UIGestureRecognizerStateEnded);
        return;
    }
    lastDistance_ = distance();
    lastTime_ = event->timestamp();
}

void UIPinchGestureRecognizer::touchesMoved(const UITouchSet&, UIEvent* event)
{
    const CGFloat d = distance();
    if (d <= 0 || lastDistance_ <= 0 || d == lastDistance_) return;
    // Fingers moving from 100 to 150 apart multiply a scale of 1 by 1.5; a following move from 150
    // to 120 multiplies it by 0.8, giving 1.2.
    const CGFloat factor = d / lastDistance_;
    const double dt = event->timestamp() - lastTime_;
    velocity_ = dt > 0 ? (scale_ * factor - scale_) / dt : 0;
    scale_ *= factor;
    lastDistance_ = d;
    lastTime_ = event->timestamp();
    setState(state() == UIGestureRecognizerStatePossible ? UIGestureRecognizerStateBegan : UIGestureRecognizerStateChanged);
}

void UIPinchGestureRecognizer::touchesEnded(const UITouchSet&, UIEvent*)
{
    if (state() == UIGestureRecognizerStateBegan || state() == UIGestureRecognizerStateChanged)
        setState(UIGestureRecognizerStateEnded);
    else
        setState(UIGestureRecognizerStateFailed);
}

void UIPinchGestureRecognizer::reset()
{
    scale_ = 1;
    velocity_ = 0;
    lastDistance_ = 0;
}
