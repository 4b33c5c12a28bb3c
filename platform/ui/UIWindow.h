#pragma once
// UIWindow: the root of a view tree on the screen. It takes the touches of the screen (sendEvent),
// holds the root view controller's view, and is the one key window that the application shows.
//
// The windows commit their layer trees: a layer marked for layout or display schedules one pass on
// the main run loop that lays out and redraws every window (CATransaction.h); layoutAndDisplayIfNeeded
// does it at once. Windows start hidden; makeKeyAndVisible shows one.
//
// Controllers: the window keeps its root view controller and shows that controller's view filling the
// window. The controller classes live above this one, so the way to reach a controller's view is a
// hook that they install (setControllerViewProvider).
//
// Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/UIView.h"

class UIViewController;

class UIWindow : public UIView {
public:
    // A window covering the main screen.
    UIWindow();
    explicit UIWindow(CGRect frame);
    ~UIWindow() override;

    // The key window (null when none); the windows that exist, oldest first.
    static UIWindow* keyWindow();
    static std::vector<UIWindow*> windows();
    bool isKeyWindow() const { return keyWindow() == this; }
    void makeKeyWindow();
    // Makes it the key window and shows it.
    void makeKeyAndVisible();

    // --- Root view controller ---
    const std::shared_ptr<UIViewController>& rootViewController() const { return rootViewController_; }
    // Replaces the shown root view by the controller's view, framed to the window's bounds and resized
    // with it (null: no root view).
    void setRootViewController(std::shared_ptr<UIViewController> controller);
    // Gives the view of a controller (loading it first). Installed by the controller classes; without
    // it a root view controller shows no view. Answers the hook it replaces.
    using ControllerViewProvider = std::function<std::shared_ptr<UIView>(const std::shared_ptr<UIViewController>&)>;
    static ControllerViewProvider setControllerViewProvider(ControllerViewProvider provider);

    // --- Events ---
    // Delivers the touches of the event that belong to this window: a touch that begins is hit-tested
    // (and gets the recognizers of the hit view and its superviews); recognizers get the touches first,
    // then the hit view and, through the default handlers, its next responders.
    virtual void sendEvent(UIEvent* event);
    // The application (set by it; not owned).
    std::shared_ptr<UIResponder> nextResponder() const override { return application_.lock(); }
    void setApplicationResponder(std::weak_ptr<UIResponder> application) { application_ = std::move(application); }

    // --- Layout and drawing ---
    // Lays out the marked views and redraws the marked layers of this window now.
    void layoutAndDisplayIfNeeded();

private:
    std::shared_ptr<UIViewController> rootViewController_;
    std::weak_ptr<UIView> rootView_;
    std::weak_ptr<UIResponder> application_;
};
