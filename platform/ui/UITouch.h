#pragma once
// UITouch: one finger on the screen, from the moment it goes down until it lifts or is cancelled. The
// same object is handed on with every event of that finger; its location is kept in window coordinates.
//
// Touches are produced by a front end (UITouchInput.h) and delivered by UIWindow::sendEvent, which
// records the hit view and the gesture recognizers that follow the touch when it begins.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/foundation/NSDate.h"
#include "platform/graphics/CGGeometry.h"

class UIView;
class UIWindow;
class UIGestureRecognizer;

enum UITouchPhase : int64_t {
    UITouchPhaseBegan = 0,
    UITouchPhaseMoved = 1,
    UITouchPhaseStationary = 2,
    UITouchPhaseEnded = 3,
    UITouchPhaseCancelled = 4,
};

class UITouch {
public:
    // A finger put down at a point of the window (phase began).
    UITouch(const std::shared_ptr<UIWindow>& window, CGPoint locationInWindow, NSTimeInterval timestamp,
            uint64_t tapCount = 1);
    UITouch(const UITouch&) = delete;
    UITouch& operator=(const UITouch&) = delete;

    UITouchPhase phase() const { return phase_; }
    NSTimeInterval timestamp() const { return timestamp_; }
    // 1 for a single tap, 2 for the second of a double tap...
    uint64_t tapCount() const { return tapCount_; }
    std::shared_ptr<UIWindow> window() const { return window_.lock(); }
    // The view the touch hit when it began (null when it hit none).
    std::shared_ptr<UIView> view() const { return view_.lock(); }
    // The recognizers that follow this touch: those of the hit view and its superviews when it began
    // (and still exist).
    std::vector<std::shared_ptr<UIGestureRecognizer>> gestureRecognizers() const;

    // The location in the view's coordinates; null: in the window's.
    CGPoint locationInView(const UIView* view) const;
    CGPoint previousLocationInView(const UIView* view) const;

    // --- For the producer of touches. ---
    // Moves the finger (phase moved; stationary when the point is unchanged).
    void moveTo(CGPoint locationInWindow, NSTimeInterval timestamp);
    // Sets the phase (stationary, ended, cancelled) without moving.
    void setPhase(UITouchPhase phase, NSTimeInterval timestamp);

private:
    friend class UIWindow;

    std::weak_ptr<UIWindow> window_;
    std::weak_ptr<UIView> view_;
    // Not owned: a recognizer holds the touches it follows.
    std::vector<std::weak_ptr<UIGestureRecognizer>> recognizers_;
    CGPoint location_;
    CGPoint previous_;
    NSTimeInterval timestamp_;
    uint64_t tapCount_;
    UITouchPhase phase_ = UITouchPhaseBegan;
    // Delivery state kept by the window: the hit view has been sent touchesBegan; a recognizer took the
    // touch over, so the view was sent touchesCancelled and is sent nothing more.
    bool viewBegan_ = false;
    bool viewCancelled_ = false;
};
