#pragma once
// UIViewController: manages one screen's view. The view is made when first asked for (loadView, then
// viewDidLoad), so whoever shows the controller can set its properties before it loads. The controller
// hears when its view is about to appear and has appeared, and when it is about to disappear and has
// disappeared; containers (navigation, page view) and presentation drive those calls, and a
// controller passes them on to its child controllers.
//
// A controller made by a storyboard scene knows its storyboard and scene, and performs the segues
// registered for that scene (performSegueWithIdentifier), calling prepareForSegue first.
//
// Presentation: presentViewController shows another controller over the whole window (the
// presenting controller disappears behind it) until it is dismissed. Animated transitions take 0.3 s
// of the main run loop; the completion runs when the transition is over. Without animation everything
// happens before the call returns.
//
// Ownership: a controller owns its view, its child controllers and the controller it presents; parent
// and presenting controller are back references (not owned). Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UIResponder.h"
#include "platform/ui/UIView.h"

class UIBarButtonItem;
class UINavigationController;
class UINavigationItem;
class UIStoryboard;
class UIStoryboardSegue;

enum UIModalPresentationStyle : int64_t {
    UIModalPresentationNone = -1,
    UIModalPresentationFullScreen = 0,
    UIModalPresentationPageSheet = 1,
    UIModalPresentationFormSheet = 2,
    UIModalPresentationCurrentContext = 3,
    UIModalPresentationCustom = 4,
    UIModalPresentationOverFullScreen = 5,
    UIModalPresentationOverCurrentContext = 6,
};

enum UIModalTransitionStyle : int64_t {
    UIModalTransitionStyleCoverVertical = 0,
    UIModalTransitionStyleFlipHorizontal = 1,
    UIModalTransitionStyleCrossDissolve = 2,
    UIModalTransitionStylePartialCurl = 3,
};

namespace UIViewControllerDetail {
void installWindowHook();
}

class UIViewController : public UIResponder {
public:
    UIViewController();
    ~UIViewController() override;

    // This controller as a shared pointer (it must be owned by one).
    std::shared_ptr<UIViewController> sharedController();

    // --- The view ---

    // Loads the view when it is not loaded yet: loadView, then viewDidLoad.
    std::shared_ptr<UIView> view();
    // Sets the view without loading (null unloads it).
    void setView(std::shared_ptr<UIView> view);
    bool isViewLoaded() const { return view_ != nullptr; }
    std::shared_ptr<UIView> viewIfLoaded() const { return view_; }
    // Makes the view: the storyboard scene's view when the controller has a view builder, else a plain
    // view as large as the screen. Subclasses that make their own view set it with setView.
    virtual void loadView();
    // How a storyboard scene builds the controller's view, its subviews, outlets and actions: called by
    // loadView with the controller; it answers the root view.
    using ViewBuilder = std::function<std::shared_ptr<UIView>(UIViewController& controller)>;
    void setViewBuilder(ViewBuilder builder) { viewBuilder_ = std::move(builder); }

    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) {}
    // The base versions of these two run the process-wide implementation below.
    virtual void viewDidAppear(bool animated);
    virtual void viewWillDisappear(bool animated) {}
    virtual void viewDidDisappear(bool animated);
    virtual void didReceiveMemoryWarning() {}
    // Never called by the platform's current versions; kept for controllers that still answer it.
    virtual void viewDidUnload() {}

    // Tells the controller (and the children that follow it) that its view is about to appear or
    // disappear, then that it has. Containers and presentation call these; a call that does not change
    // the state (appearing while shown) is ignored.
    void beginAppearanceTransition(bool isAppearing, bool animated);
    void endAppearanceTransition();
    // Whether the view is on screen as far as the appearance calls go (between viewDidAppear and
    // viewWillDisappear, or appearing).
    bool isAppearing() const { return appearance_ == Appearance::Appearing; }
    bool hasAppeared() const { return appearance_ == Appearance::Appeared; }

    // --- Title, navigation item, editing ---

    const std::string& title() const { return title_; }
    // Also the navigation item's title.
    virtual void setTitle(std::string title);
    // Made on first use, with the controller's title.
    std::shared_ptr<UINavigationItem> navigationItem();
    // The navigation controller this controller is in (itself or an ancestor's); null when none.
    std::shared_ptr<UINavigationController> navigationController() const;

    bool isEditing() const { return editing_; }
    virtual void setEditing(bool editing, bool animated);
    // A bar button titled "Edit" / "Done" that toggles editing. Made on first use.
    std::shared_ptr<UIBarButtonItem> editButtonItem();

    // --- Status bar and orientations ---
    // Read by whoever shows the status bar (the stand-in draws none). 0: the dark default; 1: light
    // content.
    virtual int64_t preferredStatusBarStyle() const { return 0; }
    // A mask with the bit (1 << orientation) of each UIInterfaceOrientation allowed; by default all but
    // upside down (26).
    virtual uint64_t supportedInterfaceOrientations() const { return 26; }
    // A UIInterfaceOrientation; portrait (1) by default.
    virtual int64_t preferredInterfaceOrientationForPresentation() const { return 1; }

    // --- Child controllers ---

    std::shared_ptr<UIViewController> parentViewController() const { return parent_.lock(); }
    const std::vector<std::shared_ptr<UIViewController>>& childViewControllers() const { return children_; }
    // Adds the child (removing it from a former parent) and calls its willMoveToParentViewController;
    // the caller adds the child's view and then calls the child's didMoveToParentViewController.
    void addChildViewController(const std::shared_ptr<UIViewController>& child);
    // Removes it from its parent and calls didMoveToParentViewController(null); the caller calls
    // willMoveToParentViewController(null) and removes the view first.
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(UIViewController* parent) {}
    virtual void didMoveToParentViewController(UIViewController* parent) {}
    bool isMovingToParentViewController() const { return movingToParent_; }
    bool isMovingFromParentViewController() const { return movingFromParent_; }

    // --- Presentation ---

    // Presents `controller` over the window of this controller's screen (the outermost parent presents
    // it). Ignored (with a log line) while the outermost parent already presents one.
    void presentViewController(std::shared_ptr<UIViewController> controller, bool animated,
                               std::function<void()> completion = {});
    // Dismisses the controller this one presents; when it presents none, asks its own presenter to
    // dismiss it (so a presented controller can dismiss itself).
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});
    std::shared_ptr<UIViewController> presentedViewController() const;
    std::shared_ptr<UIViewController> presentingViewController() const;
    bool isBeingPresented() const { return beingPresented_; }
    bool isBeingDismissed() const { return beingDismissed_; }
    // Accepted and kept; every style presents over the whole window.
    UIModalPresentationStyle modalPresentationStyle() const { return modalPresentationStyle_; }
    void setModalPresentationStyle(UIModalPresentationStyle style) { modalPresentationStyle_ = style; }
    UIModalTransitionStyle modalTransitionStyle() const { return modalTransitionStyle_; }
    void setModalTransitionStyle(UIModalTransitionStyle style) { modalTransitionStyle_ = style; }

    // --- Storyboard ---

    // The storyboard whose scene made this controller (null otherwise), and that scene's identifier.
    std::shared_ptr<UIStoryboard> storyboard() const { return storyboard_.lock(); }
    const std::string& sceneIdentifier() const { return sceneIdentifier_; }
    // Performs the segue registered for this controller's scene: makes the destination, hands the
    // segue to prepareForSegue, then performs it. Raises NSInvalidArgumentException when the scene has
    // no such segue. `sender` is whoever caused it (a button, a cell, null), compared by identity only.
    void performSegueWithIdentifier(const std::string& identifier, const void* sender);
    // What a control wired to a segue in the storyboard does: asks shouldPerformSegueWithIdentifier,
    // then performs the segue.
    void triggerSegueWithIdentifier(const std::string& identifier, const void* sender);
    virtual bool shouldPerformSegueWithIdentifier(const std::string& identifier, const void* sender) { return true; }
    virtual void prepareForSegue(UIStoryboardSegue& segue, const void* sender) {}

    // The view's superview; without one, the parent or presenting controller.
    std::shared_ptr<UIResponder> nextResponder() const override;

    // The class name, for logs and descriptions.
    std::string className() const;

    // --- Replaceable implementations ---

    // What the base viewDidAppear and viewDidDisappear run, one implementation of each for the whole
    // process, replaceable at run time as the platform's runtime lets a method be exchanged. By default
    // the platform's own, which does nothing. A controller whose override does not call the base runs
    // neither. Replacing answers the implementation that was in place, so a replacement can call it and
    // later put it back. Any thread; the implementations run where the appearance calls run (main thread).
    using AppearanceImplementation = void (*)(UIViewController& controller, bool animated);
    static AppearanceImplementation viewDidAppearImplementation();
    static AppearanceImplementation viewDidDisappearImplementation();
    static AppearanceImplementation replaceViewDidAppearImplementation(AppearanceImplementation implementation);
    static AppearanceImplementation replaceViewDidDisappearImplementation(AppearanceImplementation implementation);
    // The platform's implementations: they do nothing.
    static void platformViewDidAppear(UIViewController& controller, bool animated);
    static void platformViewDidDisappear(UIViewController& controller, bool animated);

protected:
    bool hasViewBuilder() const { return static_cast<bool>(viewBuilder_); }
    // The children that follow this controller's appearance. Default: those whose view is loaded and
    // within this controller's view. Containers answer the children they show.
    virtual std::vector<std::shared_ptr<UIViewController>> childViewControllersForAppearance() const;

private:
    friend class UIStoryboard;
    friend void UIViewControllerDetail::installWindowHook();
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };

    void finishPresentation(const std::shared_ptr<UIViewController>& presented, bool animated,
                            const std::function<void()>& completion);
    void finishDismissal(const std::shared_ptr<UIViewController>& presented, bool animated,
                         const std::function<void()>& completion);

    std::shared_ptr<UIView> view_;
    ViewBuilder viewBuilder_;
    std::string title_;
    std::shared_ptr<UINavigationItem> navigationItem_;
    std::shared_ptr<UIBarButtonItem> editButtonItem_;
    bool editing_ = false;

    std::weak_ptr<UIViewController> parent_;
    std::vector<std::shared_ptr<UIViewController>> children_;
    bool movingToParent_ = false;
    bool movingFromParent_ = false;

    std::shared_ptr<UIViewController> presented_;
    std::weak_ptr<UIViewController> presenting_;
    bool beingPresented_ = false;
    bool beingDismissed_ = false;
    UIModalPresentationStyle modalPresentationStyle_ = UIModalPresentationFullScreen;
    UIModalTransitionStyle modalTransitionStyle_ = UIModalTransitionStyleCoverVertical;

    Appearance appearance_ = Appearance::Disappeared;
    bool appearedOnce_ = false;
    bool appearanceAnimated_ = false;

    std::weak_ptr<UIStoryboard> storyboard_;
    std::string sceneIdentifier_;
};
