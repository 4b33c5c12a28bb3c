#pragma once
// UIResponder: an object on the responder chain. Views, windows, controllers and the application are
// responders; touches that a responder does not handle go to its next responder, and the one first
// responder of the process (the text field being edited) receives typed text (UIKeyInput.h).
//
// Responders are shared by reference (std::shared_ptr) and made with std::make_shared; the chain is
// walked through nextResponder(), which never owns. Main thread only.

#include <memory>
#include <vector>

class UITouch;
class UIEvent;

// The touches of one delivery: those of the event that concern the receiver, in the order they began.
using UITouchSet = std::vector<std::shared_ptr<UITouch>>;

class UIResponder : public std::enable_shared_from_this<UIResponder> {
public:
    UIResponder() = default;
    virtual ~UIResponder();
    UIResponder(const UIResponder&) = delete;
    UIResponder& operator=(const UIResponder&) = delete;

    // The next object of the chain: for a view its controller (when it is a controller's view) or else
    // its superview; for a window the application. Null at the end.
    virtual std::shared_ptr<UIResponder> nextResponder() const { return nullptr; }

    // --- First responder. ---
    // The responder that currently takes typed text (null when none). Reset between tests.
    static std::shared_ptr<UIResponder> currentFirstResponder();
    virtual bool canBecomeFirstResponder() const { return false; }
    // Asks the current first responder to resign first; false when either refuses (the receiver must be
    // owned by a shared_ptr).
    virtual bool becomeFirstResponder();
    virtual bool canResignFirstResponder() const { return true; }
    // False when the receiver refuses or is not the first responder.
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;

    // --- Touches. The defaults hand the touches on to the next responder. ---
    virtual void touchesBegan(const UITouchSet& touches, UIEvent* event);
    virtual void touchesMoved(const UITouchSet& touches, UIEvent* event);
    virtual void touchesEnded(const UITouchSet& touches, UIEvent* event);
    virtual void touchesCancelled(const UITouchSet& touches, UIEvent* event);
};
