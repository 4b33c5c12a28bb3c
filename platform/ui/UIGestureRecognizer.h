#pragma once
// UIGestureRecognizer: turns the touches of a view (and of its subviews) into a gesture. Recognizers
// get every touch before the view does; while one has recognized its gesture with
// cancelsTouchesInView, the hit view is sent touchesCancelled and nothing more of those touches.
//
// Subclasses (tap, pinch, pan, swipe) watch the touches through the touches hooks and move the state
// with setState. The actions run on every change to began, changed, ended (recognized) and cancelled.
// One recognizer recognizing makes the others that follow the same touches fail, unless a delegate
// lets them recognize together. When all its touches have ended the recognizer starts afresh (reset).
//
// Ownership: the view owns its recognizers; view() is a non-owning back pointer. The delegate is not
// owned. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/graphics/CGGeometry.h"
#include "platform/ui/UIResponder.h"

class UIView;
class UIGestureRecognizer;

enum UIGestureRecognizerState : int64_t {
    UIGestureRecognizerStatePossible = 0,
    UIGestureRecognizerStateBegan = 1,
    UIGestureRecognizerStateChanged = 2,
    UIGestureRecognizerStateEnded = 3,
    UIGestureRecognizerStateCancelled = 4,
    UIGestureRecognizerStateFailed = 5,
    UIGestureRecognizerStateRecognized = UIGestureRecognizerStateEnded,
};

class UIGestureRecognizerDelegate {
public:
    virtual ~UIGestureRecognizerDelegate() = default;
    // Whether the recognizer may leave the possible state. Default: yes.
    virtual bool gestureRecognizerShouldBegin(UIGestureRecognizer* recognizer) { return true; }
    // Whether the recognizer follows a touch that begins. Default: yes.
    virtual bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer* recognizer, UITouch* touch) { return true; }
    // Whether both may recognize on the same touches. Default: no.
    virtual bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(UIGestureRecognizer* recognizer,
                                                                                     UIGestureRecognizer* other)
    {
        return false;
    }
};

class UIGestureRecognizer : public std::enable_shared_from_this<UIGestureRecognizer> {
public:
    using Action = std::function<void(UIGestureRecognizer* recognizer)>;

    UIGestureRecognizer() = default;
    // The platform's initWithTarget:action:.
    explicit UIGestureRecognizer(Action action);
    virtual ~UIGestureRecognizer();
    UIGestureRecognizer(const UIGestureRecognizer&) = delete;
    UIGestureRecognizer& operator=(const UIGestureRecognizer&) = delete;

    // Adds an action; the returned number removes it again.
    uint64_t addTarget(Action action);
    void removeTarget(uint64_t token);

    UIGestureRecognizerState state() const { return state_; }
    UIView* view() const { return view_; }
    bool isEnabled() const { return enabled_; }
    // Turning a recognizer off while it recognizes cancels it.
    void setEnabled(bool enabled);
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool flag) { cancelsTouchesInView_ = flag; }
    std::shared_ptr<UIGestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UIGestureRecognizerDelegate> delegate) { delegate_ = std::move(delegate); }

    // The centroid of the touches it follows (those not yet lifted), in the view's coordinates (null:
    // the window's); the last such point once they are lifted.
    virtual CGPoint locationInView(const UIView* view) const;
    uint64_t numberOfTouches() const;
    CGPoint locationOfTouch(uint64_t index, const UIView* view) const;

protected:
    // --- For subclasses ---
    virtual void touchesBegan(const UITouchSet& touches, UIEvent* event) {}
    virtual void touchesMoved(const UITouchSet& touches, UIEvent* event) {}
    virtual void touchesEnded(const UITouchSet& touches, UIEvent* event) {}
    virtual void touchesCancelled(const UITouchSet& touches, UIEvent* event);
    // Back to the start after a gesture; subclasses clear their own state (and call this).
    virtual void reset() {}
    // Leaving the possible state asks the delegate and the hit view first and fails when one refuses or
    // when another recognizer of the same touches has already recognized.
    void setState(UIGestureRecognizerState state);
    // The touches it follows that are still on the screen.
    UITouchSet activeTouches() const;

private:
    friend class UIView;
    friend class UIWindow;

    // Delivery from UIWindow::sendEvent.
    void deliver(UIEvent* event);
    // After the event: starts afresh when all its touches have ended.
    void finishEvent();
    bool mayLeavePossible();
    bool isActive() const;

    UIView* view_ = nullptr;
    std::vector<std::pair<uint64_t, Action>> actions_;
    uint64_t nextToken_ = 1;
    UIGestureRecognizerState state_ = UIGestureRecognizerStatePossible;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
    std::weak_ptr<UIGestureRecognizerDelegate> delegate_;
    UITouchSet touches_;
    CGPoint lastLocation_;   // in window coordinates
};
