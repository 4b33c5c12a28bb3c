/*
 * Drives touches for one window in place of real hardware. Every call first marks each finger
 * already down as stationary, then applies its change (new touches, moves, lifts or a cancel),
 * then send wraps all current fingers in one UIEvent and delivers it. After delivery, fingers that
 * ended or were cancelled are dropped from touches_. A lift records its time, place and tap count,
 * and a later down close enough in both continues the count.
 */
#include "platform/ui/UITouchInput.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/ui/UIEvent.h"
#include "platform/ui/UITouch.h"
#include "platform/ui/UIWindow.h"

namespace {

// The platform's double-tap reach in time and place.
constexpr double kMultiTapInterval = 0.35;
// A down counts as a repeat tap only if both limits hold, measured against the last lift: within
// this many seconds and within this many points.
constexpr CGFloat kMultiTapDistance = 20;

double now() { return Clock::now().timeIntervalSinceReferenceDate(); }

}  // namespace

UITouchInput::UITouchInput(std::shared_ptr<UIWindow> window, Deliver deliver)
    : window_(std::move(window)), deliver_(std::move(deliver))
{
}

// A single finger is a one-point down, giving one event with one new touch.
std::shared_ptr<UITouch> UITouchInput::down(CGPoint point) { return down(std::vector<CGPoint>{point}).front(); }

std::vector<std::shared_ptr<UITouch>> UITouchInput::down(const std::vector<CGPoint>& points)
{
    // Fingers already down stand still in this event.
    for (auto& touch : touches_) touch->setPhase(UITouchPhaseStationary, now());
    std::vector<std::shared_ptr<UITouch>> added;
    for (CGPoint p : points) {
        // Example: a lift at (100, 100) with tap count 1, then a down 0.2 s later at (110, 105),
        // about 11 points away, gets tap count 2. All points of one down are compared with the
        // same last lift.
        uint64_t taps = 1;
        if (now() - lastTapTime_ <= kMultiTapInterval && std::hypot(p.x - lastTapPoint_.x, p.y - lastTapPoint_.y) <= kMultiTapDistance)
            taps = lastTapCount_ + 1;
        auto touch = std::make_shared<UITouch>(window_, p, now(), taps);
        touches_.push_back(touch);
        added.push_back(touch);
    }
    send();
    return added;
}

void UITouchInput::move(const std::shared_ptr<UITouch>& touch, CGPoint point) { move({{touch, point}}); }

void UITouchInput::move(const std::vector<std::pair<std::shared_ptr<UITouch>, CGPoint>>& moves)
{
    // Fingers that move are set to moved after this, so only the rest stay stationary; touches not
    // on the screen are ignored but the event is still sent.
    for (auto& touch : touches_) touch->setPhase(UITouchPhaseStationary, now());
    for (const auto& [touch, point] : moves)
        if (std::find(touches_.begin(), touches_.end(), touch) != touches_.end()) touch->moveTo(point, now());
    send();
}

void UITouchInput::up(const std::shared_ptr<UITouch>& touch) { up(std::vector<std::shared_ptr<UITouch>>{touch}); }

void UITouchInput::up(const std::vector<std::shared_ptr<UITouch>>& lifted)
{
    for (auto& touch : touches_) touch->setPhase(UITouchPhaseStationary, now());
    // With several fingers lifted together, the last one in the list sets the reference for the
    // next tap count.
    for (const auto& touch : lifted) {
        if (std::find(touches_.begin(), touches_.end(), touch) == touches_.end()) continue;
        touch->setPhase(UITouchPhaseEnded, now());
        lastTapTime_ = now();
        lastTapPoint_ = touch->locationInView(nullptr);
        lastTapCount_ = touch->tapCount();
    }
    send();
}

void UITouchInput::cancel(const std::shared_ptr<UITouch>& touch)
{
    // A touch that is not on the screen sends no event; a cancel does not update the tap
    // reference.
    if (std::find(touches_.begin(), touches_.end(), touch) == touches_.end()) return;
    for (auto& t : touches_) t->setPhase(UITouchPhaseStationary, now());
    touch->setPhase(UITouchPhaseCancelled, now());
    send();
}

void UITouchInput::tap(CGPoint point)
{
    auto touch = down(point);
    up(touch);
}

void UITouchInput::drag(CGPoint from, CGPoint to, int steps)
{
    auto touch = down(from);
    // steps is raised to at least 1. Example: from (0, 0) to (100, 0) with 4 steps moves to 25,
    // 50, 75 and 100, then lifts at (100, 0).
    steps = std::max(steps, 1);
    for (int i = 1; i <= steps; ++i) {
        CGFloat f = CGFloat(i) / CGFloat(steps);
        move(touch, {from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
    }
    up(touch);
}

void UITouchInput::send()
{
    // deliver_ takes precedence over the window; with neither, no one receives the event, but
    // ended and cancelled fingers are still removed.
    UIEvent event(touches_, now());
    if (deliver_) deliver_(event);
    else if (window_) window_->sendEvent(&event);
    // Lifted fingers leave the screen after their last event.
    touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                  [](const auto& t) { return t->phase() == UITouchPhaseEnded || t->phase() == UITouchPhaseCancelled; }),
                   touches_.end());
}
