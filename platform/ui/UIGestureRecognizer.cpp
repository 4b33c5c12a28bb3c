/*
 * Runs the recognizer's state machine: deliver sorts the event's touches by phase and forwards
 * them to the subclass hooks while the recognizer listens, setState vets any jump out of possible
 * and runs the actions, and finishEvent starts afresh once every followed touch has lifted. Lifted
 * touches stay in touches_ until then.
 */
#include "platform/ui/UIGestureRecognizer.h"

#include <algorithm>

#include "platform/ui/UIEvent.h"
#include "platform/ui/UITouch.h"
#include "platform/ui/UIView.h"

namespace {

// Either delegate allowing the pair is enough; each is asked with its own recognizer first.
bool simultaneous(UIGestureRecognizer* a, UIGestureRecognizer* b)
{
    if (auto d = a->delegate(); d && d->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(a, b)) return true;
    if (auto d = b->delegate(); d && d->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(b, a)) return true;
    return false;
}

bool lifted(const UITouch& touch)
{
    return touch.phase() == UITouchPhaseEnded || touch.phase() == UITouchPhaseCancelled;
}

}  // namespace

UIGestureRecognizer::UIGestureRecognizer(Action action)
{
    if (action) addTarget(std::move(action));
}

UIGestureRecognizer::~UIGestureRecognizer() = default;

uint64_t UIGestureRecognizer::addTarget(Action action)
{
    uint64_t token = nextToken_++;
    actions_.emplace_back(token, std::move(action));
    return token;
}

void UIGestureRecognizer::removeTarget(uint64_t token)
{
    actions_.erase(std::remove_if(actions_.begin(), actions_.end(), [&](const auto& a) { return a.first == token; }),
                   actions_.end());
}

void UIGestureRecognizer::setEnabled(bool enabled)
{
    enabled_ = enabled;
    // Only began and changed are cancelled; a disabled recognizer in any other state just stops
    // hearing touches, since deliver checks enabled_.
    if (!enabled && (state_ == UIGestureRecognizerStateBegan || state_ == UIGestureRecognizerStateChanged))
        setState(UIGestureRecognizerStateCancelled);
}

CGPoint UIGestureRecognizer::locationInView(const UIView* view) const
{
    CGPoint window = lastLocation_;
    if (!touches_.empty()) {
        // Averages every followed touch, lifted ones included, in window coordinates: touches at
        // (0, 0) and (10, 20) give (5, 10).
        CGFloat x = 0, y = 0;
        for (const auto& touch : touches_) {
            CGPoint p = touch->locationInView(nullptr);
            x += p.x;
            y += p.y;
        }
        window = {x / CGFloat(touches_.size()), y / CGFloat(touches_.size())};
    }
    if (!view) return window;
    return view->convertPointFromView(window, nullptr);
}

uint64_t UIGestureRecognizer::numberOfTouches() const { return activeTouches().size(); }

CGPoint UIGestureRecognizer::locationOfTouch(uint64_t index, const UIView* view) const
{
    UITouchSet active = activeTouches();
    if (index >= active.size()) return CGPointZero;
    return active[index]->locationInView(view);
}

UITouchSet UIGestureRecognizer::activeTouches() const
{
    UITouchSet result;
    for (const auto& touch : touches_)
        if (!lifted(*touch)) result.push_back(touch);
    return result;
}

void UIGestureRecognizer::touchesCancelled(const UITouchSet&, UIEvent*)
{
    // A recognizer still possible fails instead, as it never began.
    if (state_ == UIGestureRecognizerStateBegan || state_ == UIGestureRecognizerStateChanged)
        setState(UIGestureRecognizerStateCancelled);
    else if (state_ == UIGestureRecognizerStatePossible)
        setState(UIGestureRecognizerStateFailed);
}

bool UIGestureRecognizer::isActive() const
{
    // Ended counts, so a recognizer that has already recognized still blocks others in
    // mayLeavePossible.
    return state_ == UIGestureRecognizerStateBegan || state_ == UIGestureRecognizerStateChanged ||
           state_ == UIGestureRecognizerStateEnded;
}

bool UIGestureRecognizer::mayLeavePossible()
{
    // Each distinct hit view is asked once, since several touches may share one.
    if (auto d = delegate(); d && !d->gestureRecognizerShouldBegin(this)) return false;
    std::vector<UIView*> asked;
    for (const auto& touch : touches_) {
        auto hit = touch->view();
        if (hit && std::find(asked.begin(), asked.end(), hit.get()) == asked.end()) {
            asked.push_back(hit.get());
            if (!hit->gestureRecognizerShouldBegin(this)) return false;
        }
        // Another recognizer on these touches that has begun, changed or ended blocks this one
        // unless a delegate allows both.
        for (const auto& other : touch->gestureRecognizers())
            if (other.get() != this && other->isActive() && !simultaneous(this, other.get())) return false;
    }
    return true;
}

void UIGestureRecognizer::setState(UIGestureRecognizerState state)
{
    // Only possible to began or ended is vetted; possible straight to changed or cancelled is not.
    const bool leavingPossible = state_ == UIGestureRecognizerStatePossible &&
                                 (state == UIGestureRecognizerStateBegan || state == UIGestureRecognizerStateEnded);
    if (leavingPossible && !mayLeavePossible()) {
        state_ = UIGestureRecognizerStateFailed;
        return;
    }
    state_ = state;
    // Their state_ is set directly, so none of their actions run for this failure.
    if (leavingPossible) {
        // The others that follow these touches give way.
        for (const auto& touch : touches_)
            for (const auto& other : touch->gestureRecognizers())
                if (other.get() != this && other->state_ == UIGestureRecognizerStatePossible && !simultaneous(this, other.get()))
                    other->state_ = UIGestureRecognizerStateFailed;
    }
    if (state == UIGestureRecognizerStateBegan || state == UIGestureRecognizerStateChanged ||
        state == UIGestureRecognizerStateEnded || state == UIGestureRecognizerStateCancelled) {
        // Keeps the recognizer alive while actions run, should one drop it; this is empty when no
        // shared_ptr owns it.
        auto keep = weak_from_this().lock();
        // Iterates a copy, so an action may add or remove targets meanwhile.
        auto actions = actions_;
        for (const auto& [token, action] : actions)
            if (action) action(this);
    }
}

void UIGestureRecognizer::deliver(UIEvent* event)
{
    UITouchSet mine = event->touchesForGestureRecognizer(this);
    UITouchSet began, moved, ended, cancelled;
    for (const auto& touch : mine) {
        switch (touch->phase()) {
        case UITouchPhaseBegan:
            // Only a touch seen beginning is followed; moved, ended and cancelled touches are
            // forwarded without being added.
            if (std::find(touches_.begin(), touches_.end(), touch) == touches_.end()) touches_.push_back(touch);
            began.push_back(touch);
            break;
        case UITouchPhaseMoved: moved.push_back(touch); break;
        case UITouchPhaseEnded: ended.push_back(touch); break;
        case UITouchPhaseCancelled: cancelled.push_back(touch); break;
        case UITouchPhaseStationary: break;
        }
    }
    // Checked again before each hook, since a hook may change the state: once touchesBegan fails
    // the recognizer, the rest of that event is not sent.
    auto listening = [&] {
        return enabled_ && (state_ == UIGestureRecognizerStatePossible || state_ == UIGestureRecognizerStateBegan ||
                            state_ == UIGestureRecognizerStateChanged);
    };
    if (listening() && !began.empty()) touchesBegan(began, event);
    if (listening() && !moved.empty()) touchesMoved(moved, event);
    if (listening() && !ended.empty()) touchesEnded(ended, event);
    if (listening() && !cancelled.empty()) touchesCancelled(cancelled, event);
}

void UIGestureRecognizer::finishEvent()
{
    if (touches_.empty()) return;
    // One finger lifting of two changes nothing yet; the reset waits for all.
    if (!std::all_of(touches_.begin(), touches_.end(), [](const auto& t) { return lifted(*t); })) return;
    // A gesture still running when its touches end is cancelled, which runs the actions once more.
    if (state_ == UIGestureRecognizerStateBegan || state_ == UIGestureRecognizerStateChanged)
        setState(UIGestureRecognizerStateCancelled);
    lastLocation_ = locationInView(nullptr);
    touches_.clear();
    // Set directly, so returning to possible runs no actions.
    state_ = UIGestureRecognizerStatePossible;
    reset();
}
