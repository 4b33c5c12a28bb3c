#pragma once
// UITouchInput: makes touches for one window from points, as a front end does from the mouse or from
// script commands (and tests do): fingers go down, move and lift, and each change becomes a UIEvent
// holding every finger on the screen. Times come from the clock (Clock.h); taps close together in time
// and place count as double taps.
//
// Events go to `deliver` (the application's sendEvent, so that input has one path) or, without it,
// straight to the window's sendEvent. Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "platform/graphics/CGGeometry.h"

class UIEvent;
class UITouch;
class UIWindow;

class UITouchInput {
public:
    using Deliver = std::function<void(UIEvent& event)>;

    explicit UITouchInput(std::shared_ptr<UIWindow> window, Deliver deliver = {});

    // A finger goes down at a point of the window; the returned touch names it in later calls.
    std::shared_ptr<UITouch> down(CGPoint point);
    // Several fingers at once (one event).
    std::vector<std::shared_ptr<UITouch>> down(const std::vector<CGPoint>& points);
    void move(const std::shared_ptr<UITouch>& touch, CGPoint point);
    // Several fingers move in one event.
    void move(const std::vector<std::pair<std::shared_ptr<UITouch>, CGPoint>>& moves);
    void up(const std::shared_ptr<UITouch>& touch);
    void up(const std::vector<std::shared_ptr<UITouch>>& touches);
    void cancel(const std::shared_ptr<UITouch>& touch);

    // Down and up at one point.
    void tap(CGPoint point);
    // Down at `from`, `steps` moves along the line to `to`, up there.
    void drag(CGPoint from, CGPoint to, int steps = 8);

    // The fingers on the screen.
    const std::vector<std::shared_ptr<UITouch>>& touches() const { return touches_; }

private:
    void send();

    std::shared_ptr<UIWindow> window_;
    Deliver deliver_;
    std::vector<std::shared_ptr<UITouch>> touches_;
    double lastTapTime_ = -1e9;
    CGPoint lastTapPoint_;
    uint64_t lastTapCount_ = 0;
};
