/*
 * Turns a front end's finger and keys into events of the application. A finger's screen point
 * picks the top shown window, is shifted into that window's coordinates, and goes through the one
 * UITouchInput kept for that window, which hands each event to UIApplication::sendEvent. touch_
 * holds at most one touch, and move, up and cancel do nothing until fingerDown has made one. Keys
 * go to the first responder when it takes key input. goBack tries, in order, a visible back
 * button, a pop of the front navigation stack, and a dismissal of what is presented.
 */
#include "platform/frontend/ScreenInput.h"

#include "platform/frontend/ScreenViews.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIKeyInput.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITouch.h"
#include "platform/ui/UITouchInput.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"

ScreenInput::ScreenInput() = default;
ScreenInput::~ScreenInput() = default;

UITouchInput& ScreenInput::inputFor(UIWindow* window)
{
    // One touch source per window, kept while the window stays, so that taps close together make
    // double taps as on the device.
    auto current = inputWindow_.lock();
    // A new UITouchInput replaces the old one when there is none or the window differs from the
    // kept one, including when the kept window is gone and lock gave null.
    if (!input_ || current.get() != window) {
        auto shared = std::static_pointer_cast<UIWindow>(window->sharedView());
        input_ = std::make_unique<UITouchInput>(shared, [](UIEvent& event) {
            UIApplication::sharedApplication()->sendEvent(event);
        });
        inputWindow_ = shared;
    }
    return *input_;
}

CGPoint ScreenInput::inWindow(CGPoint screenPoint) const
{
    auto window = inputWindow_.lock();
    if (!window) return screenPoint;
    // A screen point (100, 200) on a window at (0, 20) gives (100, 180); with no kept window, the
    // point passes through unchanged.
    return CGPointMake(screenPoint.x - window->frame().origin.x, screenPoint.y - window->frame().origin.y);
}

bool ScreenInput::fingerDown(CGPoint screenPoint)
{
    // One finger at a time: a touch that is still down is cancelled first.
    if (touch_) fingerCancel();
    UIWindow* window = ScreenViews::windowAtPoint(screenPoint);
    if (!window || !window->sharedView()) return false;
    UITouchInput& input = inputFor(window);
    touch_ = input.down(inWindow(screenPoint));
    return true;
}

void ScreenInput::fingerMove(CGPoint screenPoint)
{
    if (!touch_ || !input_) return;
    const CGPoint p = inWindow(screenPoint);
    const CGPoint last = touch_->locationInView(nullptr);
    // The comparison is in window coordinates; an unchanged point sends no move, so a fingerUp
    // where the finger already is adds none.
    if (p.x == last.x && p.y == last.y) return;
    input_->move(touch_, p);
}

void ScreenInput::fingerUp(CGPoint screenPoint)
{
    if (!touch_ || !input_) return;
    fingerMove(screenPoint);
    auto touch = std::move(touch_);
    // touch_ is cleared before up is delivered, so code run by that event sees no finger down, and
    // a fingerDown made there does not cancel this touch.
    touch_.reset();
    input_->up(touch);
}

void ScreenInput::fingerCancel()
{
    if (!touch_ || !input_) return;
    auto touch = std::move(touch_);
    touch_.reset();
    input_->cancel(touch);
}

bool ScreenInput::tap(CGPoint screenPoint)
{
    if (!fingerDown(screenPoint)) return false;
    fingerUp(screenPoint);
    return true;
}

bool ScreenInput::drag(CGPoint from, CGPoint to, int steps)
{
    if (!fingerDown(from)) return false;
    // Moves land at i/steps of the way: from (0, 0) to (100, 0) in 4 steps they reach x 25, 50, 75
    // and 100, and fingerUp then adds no move.
    steps = std::max(steps, 1);
    for (int i = 1; i <= steps; ++i) {
        const CGFloat f = CGFloat(i) / CGFloat(steps);
        fingerMove(CGPointMake(from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f));
    }
    fingerUp(to);
    return true;
}

namespace {

UIKeyInput* keyInput()
{
    auto responder = UIResponder::currentFirstResponder();
    return responder ? dynamic_cast<UIKeyInput*>(responder.get()) : nullptr;
}

// The controller shown on top of the key window: the last one of the chain of presentations.
std::shared_ptr<UIViewController> topPresentedController()
{
    UIWindow* key = UIWindow::keyWindow();
    if (!key || !key->rootViewController()) return nullptr;
    auto top = key->rootViewController();
    while (auto next = top->presentedViewController()) top = next;
    return top == key->rootViewController() ? nullptr : top;
}

// The navigation controller that shows `controller`'s screen: the controller itself or the one of its
// shown children, the last (front-most) first.
std::shared_ptr<UINavigationController> frontNavigationController(const std::shared_ptr<UIViewController>& controller)
{
    if (!controller) return nullptr;
    if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(controller)) return navigation;
    const auto& children = controller->childViewControllers();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const auto view = (*it)->viewIfLoaded();
        // Children that are hidden, not loaded or in no window are skipped; the first shown child
        // from the end that holds a stack wins.
        if (!view || !view->window() || view->isHidden()) continue;
        if (auto navigation = frontNavigationController(*it)) return navigation;
    }
    return nullptr;
}

}  // namespace

bool ScreenInput::typeText(const std::string& text)
{
    UIKeyInput* input = keyInput();
    if (!input) return false;
    // This holds the responder for the length of the call, so it stays alive even if handling the
    // text makes something else let go of it.
    auto keep = UIResponder::currentFirstResponder();
    input->insertText(text);
    return true;
}

bool ScreenInput::deleteBackward()
{
    UIKeyInput* input = keyInput();
    if (!input) return false;
    auto keep = UIResponder::currentFirstResponder();
    input->deleteBackward();
    return true;
}

ScreenInput::Back ScreenInput::goBack()
{
    auto presented = topPresentedController();
    UIWindow* key = UIWindow::keyWindow();
    auto top = presented ? presented : (key ? key->rootViewController() : nullptr);
    const UIView* within = presented ? presented->viewIfLoaded().get() : nullptr;

    // The front-most back button in sight, within what is presented when something is.
    const auto views = ScreenViews::visibleViews();
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        auto* bar = dynamic_cast<UINavigationBar*>(it->view.view);
        // Bars outside the presented controller's view are passed over, so a bar behind a
        // presented screen is never tapped.
        if (!bar || (within && !bar->isDescendantOfView(within))) continue;
        for (const auto& entry : views) {
            if (entry.view.view != bar->backButton().get()) continue;
            tap(entry.screenCenter());
            return Back::TappedBackButton;
        }
        break;   // the front-most bar shows no back button
    }
    // A stack without a back button in sight (its bar hidden) goes back all the same.
    if (auto navigation = frontNavigationController(top); navigation && navigation->viewControllers().size() > 1) {
        navigation->popViewControllerAnimated(true);
        return Back::Popped;
    }
    if (presented) {
        presented->dismissViewControllerAnimated(true);
        return Back::Dismissed;
    }
    return Back::Nothing;
}
