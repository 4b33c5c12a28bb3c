/*
 * Keeps a registry of live windows, the key window, the controller-view hook and a pending-commit
 * flag, and delivers touches to gesture recognizers and views. Every new window installs a
 * CATransaction handler that schedules a commitWindows block on the main run loop. The flag limits
 * repeated requests to one block until that block runs. sendEvent handles each event in fixed
 * stages: it hit-tests new touches, delivers to recognizers and cancels the views of touches a
 * recognizer took over. It then delivers the remaining phases to the views and finally finishes
 * the recognizers.
 */
#include "platform/ui/UIWindow.h"

#include <algorithm>
#include <utility>

#include "platform/foundation/Environment.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/CATransaction.h"
#include "platform/ui/UIEvent.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITouch.h"

namespace {

struct WindowRegistry {
    // Raw pointers, added by the constructor and removed by the destructor.
    std::vector<UIWindow*> windows;   // each window adds itself while it exists
    UIWindow* key = nullptr;
    UIWindow::ControllerViewProvider provider;
    // True from scheduling until the queued block starts, so any number of requests in between
    // queue only one commitWindows.
    bool commitScheduled = false;
};

WindowRegistry& windowRegistry()
{
    static WindowRegistry r;
    // Registered once, on first access; the reset clears the key window and the flag but keeps the
    // window list and the provider.
    static const bool registered = [] {
        Environment::registerReset("UIWindow", [] {
            r.key = nullptr;
            r.commitScheduled = false;
        });
        return true;
    }();
    (void)registered;
    return r;
}

void commitWindows()
{
    // Cleared before the pass, so a layer marked during layout schedules another pass instead of
    // being lost.
    windowRegistry().commitScheduled = false;
    // Iterates a copy, because layout may add or remove windows in the registry vector.
    std::vector<UIWindow*> windows = windowRegistry().windows;
    for (UIWindow* window : windows) {
        // A window may go while another one's layout runs.
        const auto& live = windowRegistry().windows;
        if (std::find(live.begin(), live.end(), window) != live.end()) window->layoutAndDisplayIfNeeded();
    }
}

void scheduleCommit()
{
    if (windowRegistry().commitScheduled) return;
    windowRegistry().commitScheduled = true;
    NSRunLoop::mainRunLoop()->performBlock([] { commitWindows(); });
}

}  // namespace

UIWindow::UIWindow() : UIWindow(UIScreen::mainScreen()->bounds()) {}

UIWindow::UIWindow(CGRect frame) : UIView(frame)
{
    windowRegistry().windows.push_back(this);
    setHidden(true);
    // The handler is dropped when the environment is reset, so each new window puts it back.
    CATransaction::setNeedsCommitHandler([] { scheduleCommit(); });
    // A commit that was requested before this window set the handler is scheduled now, rather than
    // waiting for the next change.
    if (CATransaction::needsCommit()) scheduleCommit();
}

UIWindow::~UIWindow()
{
    auto& r = windowRegistry();
    r.windows.erase(std::remove(r.windows.begin(), r.windows.end(), this), r.windows.end());
    // Dropped so that keyWindow never answers a destroyed window.
    if (r.key == this) r.key = nullptr;
}

UIWindow* UIWindow::keyWindow() { return windowRegistry().key; }

std::vector<UIWindow*> UIWindow::windows() { return windowRegistry().windows; }

void UIWindow::makeKeyWindow() { windowRegistry().key = this; }

void UIWindow::makeKeyAndVisible()
{
    makeKeyWindow();
    setHidden(false);
}

UIWindow::ControllerViewProvider UIWindow::setControllerViewProvider(ControllerViewProvider provider)
{
    // Returns the previous hook, so a caller can put it back.
    return std::exchange(windowRegistry().provider, std::move(provider));
}

void UIWindow::setRootViewController(std::shared_ptr<UIViewController> controller)
{
    // The same controller does nothing, so its view is not removed and added again.
    if (controller == rootViewController_) return;
    if (auto old = rootView_.lock()) {
        // The old root view is removed only while it is still this window's subview.
        if (old->superview() == this) old->removeFromSuperview();
    }
    rootView_.reset();
    rootViewController_ = std::move(controller);
    // Without a provider the controller is still kept but shows no view, and installing a provider
    // later does not add that view.
    if (!rootViewController_ || !windowRegistry().provider) return;
    std::shared_ptr<UIView> view = windowRegistry().provider(rootViewController_);
    if (!view) return;
    view->setFrame(bounds());
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    addSubview(view);
    rootView_ = view;
}

void UIWindow::layoutAndDisplayIfNeeded() { CATransaction::commit(*layer()); }

void UIWindow::sendEvent(UIEvent* event)
{
    if (!event) return;
    UITouchSet touches = event->touchesForWindow(this);

    // New touches find their view and the recognizers that follow them.
    for (const auto& touch : touches) {
        // Only a touch that began and has no view yet is hit-tested, so a touch keeps its first
        // hit view for its whole life.
        if (touch->phase() != UITouchPhaseBegan || !touch->view_.expired()) continue;
        UIView* hit = hitTest(touch->location_, event);
        if (!hit) continue;
        touch->view_ = hit->sharedView();
        // Walks from the hit view up through its superviews, so the hit view's recognizers come
        // first in recognizers_.
        for (UIView* v = hit; v; v = v->superview()) {
            for (const auto& recognizer : v->gestureRecognizers()) {
                if (!recognizer->isEnabled()) continue;
                if (auto d = recognizer->delegate(); d && !d->gestureRecognizerShouldReceiveTouch(recognizer.get(), touch.get()))
                    continue;
                touch->recognizers_.push_back(recognizer);
            }
        }
    }

    // Recognizers first, the hit view's own first.
    std::vector<std::shared_ptr<UIGestureRecognizer>> recognizers;
    // Deduplicated in first-seen order, so a recognizer that follows two touches gets the event
    // only once.
    for (const auto& touch : touches)
        for (const auto& r : touch->gestureRecognizers())
            if (std::find(recognizers.begin(), recognizers.end(), r) == recognizers.end()) recognizers.push_back(r);
    for (const auto& r : recognizers) r->deliver(event);

    // A recognizer that has taken its touches over keeps them from the view.
    std::vector<std::pair<std::shared_ptr<UIView>, UITouchSet>> cancelled;
    for (const auto& touch : touches) {
        // viewCancelled_ stays set, so a touch that was taken over never reaches its view again.
        if (touch->viewCancelled_) continue;
        const auto followers = touch->gestureRecognizers();
        const bool takenOver = std::any_of(followers.begin(), followers.end(), [](const auto& r) {
            // A recognizer in the Began, Changed or Ended state takes the touch over; other states
            // do not.
            return r->cancelsTouchesInView() &&
                   (r->state() == UIGestureRecognizerStateBegan || r->state() == UIGestureRecognizerStateChanged ||
                    r->state() == UIGestureRecognizerStateEnded);
        });
        if (!takenOver) continue;
        touch->viewCancelled_ = true;
        auto view = touch->view();
        // A view that never got touchesBegan for this touch gets no touchesCancelled, though the
        // touch is still marked.
        if (!view || !touch->viewBegan_) continue;
        auto it = std::find_if(cancelled.begin(), cancelled.end(), [&](const auto& e) { return e.first == view; });
        if (it == cancelled.end()) cancelled.push_back({view, {touch}});
        else it->second.push_back(touch);
    }
    for (const auto& [view, set] : cancelled) view->touchesCancelled(set, event);

    // Then the views, grouped by hit view and phase.
    std::vector<std::shared_ptr<UIView>> views;
    for (const auto& touch : touches) {
        auto view = touch->view();
        if (view && !touch->viewCancelled_ && std::find(views.begin(), views.end(), view) == views.end()) views.push_back(view);
    }
    for (const auto& view : views) {
        UITouchSet began, moved, ended, lifted;
        for (const auto& touch : touches) {
            if (touch->view() != view || touch->viewCancelled_) continue;
            switch (touch->phase()) {
            case UITouchPhaseBegan:
                // Records that the view saw the start, which gates the takeover cancellation
                // above.
                touch->viewBegan_ = true;
                began.push_back(touch);
                break;
            case UITouchPhaseMoved: moved.push_back(touch); break;
            case UITouchPhaseEnded: ended.push_back(touch); break;
            case UITouchPhaseCancelled: lifted.push_back(touch); break;
            case UITouchPhaseStationary: break;
            }
        }
        // Calls go per view in the order began, moved, ended, cancelled; for example, one touch
        // beginning and one ending give touchesBegan and then touchesEnded.
        if (!began.empty()) view->touchesBegan(began, event);
        if (!moved.empty()) view->touchesMoved(moved, event);
        if (!ended.empty()) view->touchesEnded(ended, event);
        if (!lifted.empty()) view->touchesCancelled(lifted, event);
    }

    // Runs after every view has had its calls for this event.
    for (const auto& r : recognizers) r->finishEvent();
}
