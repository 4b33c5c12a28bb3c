#pragma once
// What a person does to the screen, handed on by a front end: a finger (the mouse, or a script's
// taps) becomes touches of the window under it, delivered through the application like every touch
// (UIApplication::sendEvent); keys become text typed into the first responder; the back key presses
// the back button that the screen shows, or goes back in the navigation stack, or closes what is
// presented over it.
//
// Points are screen points (the screen is 320 x 568 points). Main thread only.

#include <memory>
#include <string>

#include "platform/graphics/CGGeometry.h"

class UITouch;
class UITouchInput;
class UIWindow;

class ScreenInput {
public:
    ScreenInput();
    ~ScreenInput();
    ScreenInput(const ScreenInput&) = delete;
    ScreenInput& operator=(const ScreenInput&) = delete;

    // --- One finger ---
    // The finger goes down; the window under it takes the touch until it lifts. False (and no touch)
    // when no shown window lies there.
    bool fingerDown(CGPoint screenPoint);
    // Nothing while no finger is down.
    void fingerMove(CGPoint screenPoint);
    // Moves it to the point (when it moved) and lifts it.
    void fingerUp(CGPoint screenPoint);
    // The touch is cancelled (the window lost the pointer).
    void fingerCancel();
    bool isFingerDown() const { return touch_ != nullptr; }

    // Down and up at one point; false when no window lies there.
    bool tap(CGPoint screenPoint);
    // Down at `from`, `steps` moves on the line to `to`, up there; false when no window lies at `from`.
    bool drag(CGPoint from, CGPoint to, int steps = 8);

    // --- Keys ---
    // Typed text ("\n" for the return key) and the backspace key go to the first responder when it
    // takes key input; false when nothing does.
    static bool typeText(const std::string& text);
    static bool deleteBackward();

    // --- The back key ---
    enum class Back {
        TappedBackButton,   // the front-most navigation bar shows a back button: tapped
        Popped,             // no back button in sight, but a navigation stack to go back in: popped
        Dismissed,          // else a presented controller: dismissed
        Nothing,            // nothing to go back from
    };
    Back goBack();

private:
    UITouchInput& inputFor(UIWindow* window);
    CGPoint inWindow(CGPoint screenPoint) const;

    std::unique_ptr<UITouchInput> input_;
    std::weak_ptr<UIWindow> inputWindow_;
    std::shared_ptr<UITouch> touch_;
};
