/*
 * Tracks the centroid of the active touches in window coordinates and turns its motion into a pan.
 * touchesBegan sets both samples to the new centroid; touchesMoved shifts current into previous,
 * moves the state from Possible to Began once enough touches have gone 10 points from the start,
 * and reports Changed on every later move. start_ is set only on the first touch of a gesture,
 * guarded by started_ until reset, so added or lifted fingers move current_ but not the origin.
 * Translation and velocity are converted into a view's space only when read.
 */
#include "platform/ui/UIPanGestureRecognizer.h"

#include <cmath>

#include "platform/ui/UIEvent.h"
#include "platform/ui/UITouch.h"
#include "platform/ui/UIView.h"

namespace {

// How far the fingers move before a pan begins.
constexpr CGFloat kPanHysteresis = 10;

}  // namespace

CGPoint UIPanGestureRecognizer::centroid() const
{
    UITouchSet touches = activeTouches();
    // With no active touches the last recorded point is returned, which also avoids dividing by
    // zero.
    if (touches.empty()) return current_;
    CGFloat x = 0, y = 0;
    for (const auto& t : touches) {
        CGPoint p = t->locationInView(nullptr);
        x += p.x;
        y += p.y;
    }
    // The mean of the touch locations: fingers at (0,0) and (20,10) give (10,5).
    return {x / CGFloat(touches.size()), y / CGFloat(touches.size())};
}

CGVector UIPanGestureRecognizer::inView(CGPoint from, CGPoint to, const UIView* view) const
{
    if (view) {
        // Both points are converted before subtracting, so the vector is measured in the view's
        // own coordinate space.
        from = view->convertPointFromView(from, nullptr);
        to = view->convertPointFromView(to, nullptr);
    }
    return {to.x - from.x, to.y - from.y};
}

CGPoint UIPanGestureRecognizer::translationInView(const UIView* view) const
{
    CGVector v = inView(start_, current_, view);
    return {v.dx, v.dy};
}

void UIPanGestureRecognizer::setTranslation(CGPoint translation, const UIView* view)
{
    // The start moves so that the current point is `translation` away from it.
    CGPoint current = view ? view->convertPointFromView(current_, nullptr) : current_;
    // Worked out in the view's space, then taken back to window coordinates: with current at
    // (50,50) and translation (0,0), start becomes (50,50).
    CGPoint start = {current.x - translation.x, current.y - translation.y};
    start_ = view ? view->convertPointToView(start, nullptr) : start;
}

CGPoint UIPanGestureRecognizer::velocityInView(const UIView* view) const
{
    const double dt = currentTime_ - previousTime_;
    // Two samples with the same timestamp give zero rather than an infinite speed.
    if (dt <= 0) return CGPointZero;
    CGVector v = inView(previous_, current_, view);
    // Only the last pair of samples counts: 6 points in 0.02 s gives 300 points per second.
    return {v.dx / dt, v.dy / dt};
}

void UIPanGestureRecognizer::touchesBegan(const UITouchSet&, UIEvent* event)
{
    if (activeTouches().size() > maximumTouches_) {
        setState(state() == UIGestureRecognizerStatePossible ? UIGestureRecognizerStateFailed : UIGestureRecognizerStateEnded);
        return;
    }
    // Both samples take the new centroid, so the next velocity does not include the jump caused by
    // a finger arriving.
    current_ = previous_ = centroid();
    currentTime_ = previousTime_ = event->timestamp();
    if (!started_) {
        start_ = current_;
        started_ = true;
    }
}

void UIPanGestureRecognizer::touchesMoved(const UITouchSet&, UIEvent* event)
{
    previous_ = current_;
    previousTime_ = currentTime_;
    current_ = centroid();
    currentTime_ = event->timestamp();
    if (state() == UIGestureRecognizerStatePossible) {
        if (activeTouches().size() < minimumTouches_) return;
        // The distance is measured from the start, not from the last sample: two moves of 6 points
        // in a straight line begin the pan on the second move.
        if (std::hypot(current_.x - start_.x, current_.y - start_.y) < kPanHysteresis) return;
        setState(UIGestureRecognizerStateBegan);
    } else {
        setState(UIGestureRecognizerStateChanged);
    }
}

void UIPanGestureRecognizer::touchesEnded(const UITouchSet&, UIEvent*)
{
    // A pan ends only when the last finger lifts; lifting one of several fingers changes nothing.
    if (!activeTouches().empty()) return;
    if (state() == UIGestureRecognizerStateBegan || state() == UIGestureRecognizerStateChanged)
        setState(UIGestureRecognizerStateEnded);
    else
        setState(UIGestureRecognizerStateFailed);
}

void UIPanGestureRecognizer::reset() { started_ = false; }
