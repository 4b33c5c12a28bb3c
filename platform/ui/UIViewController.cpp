/*
 * Implements the view controller: a view loaded on first use, an appearance state machine passed
 * on to child controllers, parent and child links, modal presentation and dismissal, storyboard
 * segues and the responder chain. Presentation and dismissal both start appearance transitions on
 * the presented controller and on its host. They then finish through finishPresentation or
 * finishDismissal: at once, from a slide animation's completion, or after a 0.3 s run loop delay
 * when there is no view to slide. The host is the outermost parent, which holds the one presented
 * controller. The base viewDidAppear and viewDidDisappear dispatch through process-wide atomic
 * function pointers that can be exchanged at run time.
 */
#include "platform/ui/UIViewController.h"


#include <algorithm>
#include <atomic>
#include <mutex>
#include <typeinfo>

#include "platform/foundation/NSException.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIStoryboard.h"
#include "platform/ui/UIStoryboardSegue.h"
#include "platform/ui/UISystemText.h"
#include "platform/ui/UIWindow.h"

namespace {

// Length of the slide, and of the delay used when there is nothing to slide.
constexpr NSTimeInterval kTransitionDuration = 0.3;

// Atomic so a replacement made on any thread is seen by the next appearance call; they start as
// the platform's do-nothing implementations.
std::atomic<UIViewController::AppearanceImplementation> viewDidAppearImplementation_{&UIViewController::platformViewDidAppear};
std::atomic<UIViewController::AppearanceImplementation> viewDidDisappearImplementation_{&UIViewController::platformViewDidDisappear};

// Walks parent links to the top; answers the argument itself when it has no parent.
std::shared_ptr<UIViewController> outermost(std::shared_ptr<UIViewController> controller)
{
    while (auto parent = controller->parentViewController()) controller = parent;
    return controller;
}

}  // namespace

// A window shows its root controller's view through this hook; the root controller appears on the next
// pass of the run loop once its window is visible, as the platform shows a new window's content.
void UIViewControllerDetail::installWindowHook()
{
    // Installed once per process, by the first controller made.
    static std::once_flag once;
    std::call_once(once, [] {
        UIWindow::setControllerViewProvider([](const std::shared_ptr<UIViewController>& controller) {
            std::weak_ptr<UIViewController> weak = controller;
            // Deferred to a later run loop pass; weak so a controller released in the meantime is
            // skipped.
            NSRunLoop::mainRunLoop()->performBlock([weak] {
                auto c = weak.lock();
                // Skips a controller that has already appeared by any path.
                if (!c || !c->isViewLoaded() || c->appearedOnce_) return;
                UIWindow* window = c->viewIfLoaded()->window();
                // Only the current root of a visible window appears; a root replaced before this
                // pass stays disappeared.
                if (!window || window->isHidden() || window->rootViewController() != c) return;
                c->beginAppearanceTransition(true, false);
                c->endAppearanceTransition();
            });
            // Asking for the view loads it, so the window always gets a view to show.
            return controller->view();
        });
    });
}

UIViewController::UIViewController()
{
    // Every controller makes sure the hook exists, so a window can show whichever controller it is
    // given.
    UIViewControllerDetail::installWindowHook();
}

UIViewController::~UIViewController() = default;

std::shared_ptr<UIViewController> UIViewController::sharedController()
{
    // Requires shared ownership; the cast turns the responder's pointer into the controller type.
    return std::static_pointer_cast<UIViewController>(shared_from_this());
}

// --- View -----------------------------------------------------------------------------------------

std::shared_ptr<UIView> UIViewController::view()
{
    // loadView may leave the view unset, for example a builder that answered null or an override
    // that sets none; a screen-sized plain view is then made before viewDidLoad.
    if (!view_) {
        loadView();
        if (!view_) setView(std::make_shared<UIView>(UIScreen::mainScreen()->bounds()));
        viewDidLoad();
    }
    return view_;
}

void UIViewController::setView(std::shared_ptr<UIView> view)
{
    // Setting the same view again leaves its back reference alone.
    if (view_ == view) return;
    // The old view stops pointing to this controller as its responder.
    if (view_) view_->setViewControllerResponder({});
    view_ = std::move(view);
    if (view_) view_->setViewControllerResponder(weak_from_this());
}

void UIViewController::loadView()
{
    // A builder answering null leaves the view unset; view() then makes the plain one.
    if (viewBuilder_) {
        if (auto built = viewBuilder_(*this)) setView(built);
        return;
    }
    setView(std::make_shared<UIView>(UIScreen::mainScreen()->bounds()));
}

// --- Appearance -----------------------------------------------------------------------------------

void UIViewController::beginAppearanceTransition(bool isAppearing, bool animated)
{
    if (isAppearing) {
        // Already appearing or shown: ignored, including the forwarding to children.
        if (appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared) return;
        view();   // a controller appears with its view loaded
        appearance_ = Appearance::Appearing;
        // Marks the controller so the window hook does not make it appear a second time.
        appearedOnce_ = true;
        // Kept so the end call passes the same flag to viewDidAppear or viewDidDisappear.
        appearanceAnimated_ = animated;
        viewWillAppear(animated);
    } else {
        if (appearance_ == Appearance::Disappearing || appearance_ == Appearance::Disappeared) return;
        appearance_ = Appearance::Disappearing;
        appearanceAnimated_ = animated;
        viewWillDisappear(animated);
    }
    // Children follow after this controller's own will-callback; the set is computed again in
    // endAppearanceTransition, so a child added in between gets only the end call, which it
    // ignores unless it is itself mid-transition.
    for (const auto& child : childViewControllersForAppearance()) child->beginAppearanceTransition(isAppearing, animated);
}

void UIViewController::endAppearanceTransition()
{
    // Only a transitional state ends; in Appeared or Disappeared the call does nothing, which
    // finishPresentation and finishDismissal rely on when the host was never told to change.
    if (appearance_ == Appearance::Appearing) {
        appearance_ = Appearance::Appeared;
        viewDidAppear(appearanceAnimated_);
    } else if (appearance_ == Appearance::Disappearing) {
        appearance_ = Appearance::Disappeared;
        viewDidDisappear(appearanceAnimated_);
    } else {
        return;
    }
    for (const auto& child : childViewControllersForAppearance()) child->endAppearanceTransition();
}

// A child without a loaded view, or whose view is outside this one, is left out; with no view of
// its own the controller answers none.
std::vector<std::shared_ptr<UIViewController>> UIViewController::childViewControllersForAppearance() const
{
    std::vector<std::shared_ptr<UIViewController>> shown;
    if (!view_) return shown;
    for (const auto& child : children_) {
        auto childView = child->viewIfLoaded();
        if (childView && childView->isDescendantOfView(view_.get())) shown.push_back(child);
    }
    return shown;
}

// --- Title, navigation item, editing ------------------------------------------------------------------

void UIViewController::setTitle(std::string title)
{
    title_ = std::move(title);
    // The navigation item follows the title only once it exists; navigationItem seeds it with the
    // title when made.
    if (navigationItem_) navigationItem_->setTitle(title_);
}

std::shared_ptr<UINavigationItem> UIViewController::navigationItem()
{
    if (!navigationItem_) navigationItem_ = std::make_shared<UINavigationItem>(title_);
    return navigationItem_;
}

std::shared_ptr<UINavigationController> UIViewController::navigationController() const
{
    // Starts at this controller, so a navigation controller answers itself.
    for (auto c = std::const_pointer_cast<UIViewController>(
             std::static_pointer_cast<const UIViewController>(shared_from_this()));
         c; c = c->parentViewController()) {
        if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(c)) return navigation;
    }
    return nullptr;
}

void UIViewController::setEditing(bool editing, bool animated)
{
    editing_ = editing;
    // The edit button, once made, switches its title and style with the state.
    if (editButtonItem_) {
        editButtonItem_->setTitle(UISystemText(editing ? "Done" : "Edit"));
        editButtonItem_->setStyle(editing ? UIBarButtonItemStyleDone : UIBarButtonItemStyleBordered);
    }
}

std::shared_ptr<UIBarButtonItem> UIViewController::editButtonItem()
{
    if (!editButtonItem_) {
        // The action holds the controller weakly because the controller owns the button; a tap
        // after the controller is gone does nothing.
        std::weak_ptr<UIViewController> weak = sharedController();
        editButtonItem_ = std::make_shared<UIBarButtonItem>(
            UISystemText(editing_ ? "Done" : "Edit"), editing_ ? UIBarButtonItemStyleDone : UIBarButtonItemStyleBordered,
            [weak](UIBarButtonItem*) {
                if (auto self = weak.lock()) self->setEditing(!self->isEditing(), true);
            });
    }
    return editButtonItem_;
}

// --- Child controllers ----------------------------------------------------------------------------

void UIViewController::addChildViewController(const std::shared_ptr<UIViewController>& child)
{
    // Null or itself is ignored, as is a child already here.
    if (!child || child.get() == this) return;
    if (child->parentViewController().get() == this) return;
    // Leaving a former parent first runs the child's didMoveToParentViewController(null).
    if (child->parentViewController()) child->removeFromParentViewController();
    // isMovingToParentViewController answers true only during willMoveToParentViewController.
    child->movingToParent_ = true;
    child->willMoveToParentViewController(this);
    children_.push_back(child);
    // The parent link is set after the callback, so during willMoveToParentViewController
    // parentViewController still answers the former state.
    child->parent_ = sharedController();
    child->movingToParent_ = false;
}

void UIViewController::removeFromParentViewController()
{
    auto parent = parentViewController();
    if (!parent) return;
    auto self = sharedController();
    movingFromParent_ = true;
    // movingFromParent_ stays true through didMoveToParentViewController(null).
    std::erase(parent->children_, self);
    parent_.reset();
    didMoveToParentViewController(nullptr);
    movingFromParent_ = false;
}

// --- Presentation ---------------------------------------------------------------------------------

std::shared_ptr<UIViewController> UIViewController::presentedViewController() const
{
    return presented_;
}

std::shared_ptr<UIViewController> UIViewController::presentingViewController() const
{
    return presenting_.lock();
}

void UIViewController::presentViewController(std::shared_ptr<UIViewController> controller, bool animated,
                                             std::function<void()> completion)
{
    if (!controller) return;
    // The outermost parent hosts the presentation, so a child presenting behaves like its
    // container presenting.
    auto host = outermost(sharedController());
    // One presentation per host: a second request is logged and dropped without calling its
    // completion.
    if (host->presented_) {
        NSLog("Warning: attempt to present %@ on %@, which is already presenting %@", controller->className(),
              host->className(), host->presented_->className());
        return;
    }
    // A controller already presented, or inside a parent, cannot be presented.
    if (controller->presentingViewController() || controller->parentViewController()) {
        NSException::raise(NSInvalidArgumentException, "Application tried to present a controller that is already shown");
    }
    // The links are in place before the appearance calls, so those callbacks see
    // presentingViewController.
    host->presented_ = controller;
    controller->presenting_ = host;
    controller->beingPresented_ = true;

    // The host's window, else the key window; with neither, the presented view is added to no
    // hierarchy.
    UIWindow* window = host->isViewLoaded() ? host->viewIfLoaded()->window() : nullptr;
    if (!window) window = UIWindow::keyWindow();
    auto presentedView = controller->view();
    // The two over-styles keep the host on screen, so it gets no disappearance calls.
    const bool covers = controller->modalPresentationStyle() != UIModalPresentationOverFullScreen &&
                        controller->modalPresentationStyle() != UIModalPresentationOverCurrentContext;

    // The presented controller begins appearing before the host begins disappearing.
    controller->beginAppearanceTransition(true, animated);
    if (covers) host->beginAppearanceTransition(false, animated);
    if (window) {
        const CGRect bounds = window->bounds();
        // Resizes with the window once added.
        presentedView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        window->addSubview(presentedView);
        if (animated) {
            // Slides up from below the screen.
            presentedView->setFrame(CGRectOffset(bounds, 0, bounds.size.height));
            // Weak host: if it is gone when the slide ends, nothing finishes; the presented
            // controller is held until then.
            std::weak_ptr<UIViewController> weakHost = host;
            UIView::animateWithDuration(kTransitionDuration, [presentedView, bounds] { presentedView->setFrame(bounds); },
                                        [weakHost, controller, completion](bool) {
                                            if (auto h = weakHost.lock()) h->finishPresentation(controller, true, completion);
                                        });
            return;
        }
        presentedView->setFrame(bounds);
    } else if (animated) {
        // Nothing to slide; the transition still takes its time.
        std::weak_ptr<UIViewController> weakHost = host;
        // Scheduled in the common modes, like the animator's display link.
        NSRunLoop::mainRunLoop()->performAfterDelay(
            kTransitionDuration,
            [weakHost, controller, completion] {
                if (auto h = weakHost.lock()) h->finishPresentation(controller, true, completion);
            },
            NSRunLoopCommonModes);
        return;
    }
    // Without animation the whole transition, completion included, finishes before the call
    // returns.
    host->finishPresentation(controller, animated, completion);
}

void UIViewController::finishPresentation(const std::shared_ptr<UIViewController>& presented, bool animated,
                                          const std::function<void()>& completion)
{
    if (!presented->beingPresented_) return;   // finished early by a dismissal
    presented->beingPresented_ = false;
    presented->endAppearanceTransition();
    // The host ends its own transition; when it was never told to disappear this does nothing.
    endAppearanceTransition();
    if (completion) completion();
}

void UIViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion)
{
    std::shared_ptr<UIViewController> host;
    std::shared_ptr<UIViewController> presented;
    auto self = sharedController();
    // own is the outermost parent: when it presents, that controller is dismissed; otherwise, when
    // own was itself presented, its presenter dismisses it.
    if (auto own = outermost(self); own->presented_) {
        host = own;
        presented = own->presented_;
    } else if (auto presenter = own->presentingViewController()) {
        host = presenter;
        presented = own;
    } else {
        // Nothing to dismiss: the completion still runs, at once.
        if (completion) completion();
        return;
    }
    // A dismissal already under way makes a second request do nothing, not even call its
    // completion.
    if (presented->beingDismissed_) return;
    // A presentation still under way ends before the dismissal starts.
    if (presented->beingPresented_) host->finishPresentation(presented, false, {});
    // What the dismissed controller presents goes with it.
    if (presented->presented_) presented->dismissViewControllerAnimated(false);
    // Set after the nested dismissal, which ran without animation and has already finished.
    presented->beingDismissed_ = true;

    const bool covered = presented->modalPresentationStyle() != UIModalPresentationOverFullScreen &&
                         presented->modalPresentationStyle() != UIModalPresentationOverCurrentContext;
    presented->beginAppearanceTransition(false, animated);
    if (covered) host->beginAppearanceTransition(true, animated);
    auto presentedView = presented->viewIfLoaded();
    // A view in a hierarchy slides down by its own height, e.g. a frame at y 0 that is 480 tall
    // ends at y 480.
    if (animated && presentedView && presentedView->superview()) {
        const CGRect frame = presentedView->frame();
        std::weak_ptr<UIViewController> weakHost = host;
        UIView::animateWithDuration(kTransitionDuration,
                                    [presentedView, frame] { presentedView->setFrame(CGRectOffset(frame, 0, frame.size.height)); },
                                    [weakHost, presented, completion](bool) {
                                        if (auto h = weakHost.lock()) h->finishDismissal(presented, true, completion);
                                    });
        return;
    }
    // Animated but with no view shown: the same 0.3 s passes on the run loop instead.
    if (animated) {
        std::weak_ptr<UIViewController> weakHost = host;
        NSRunLoop::mainRunLoop()->performAfterDelay(
            kTransitionDuration,
            [weakHost, presented, completion] {
                if (auto h = weakHost.lock()) h->finishDismissal(presented, true, completion);
            },
            NSRunLoopCommonModes);
        return;
    }
    host->finishDismissal(presented, false, completion);
}

void UIViewController::finishDismissal(const std::shared_ptr<UIViewController>& presented, bool animated,
                                       const std::function<void()>& completion)
{
    // The view leaves the window before the appearance calls end.
    if (auto v = presented->viewIfLoaded()) v->removeFromSuperview();
    presented->endAppearanceTransition();
    endAppearanceTransition();
    // Flags and the back reference clear before the completion runs, so the completion can present
    // again.
    presented->beingDismissed_ = false;
    presented->presenting_.reset();
    // Cleared only if the host still presents this one.
    if (presented_ == presented) presented_.reset();
    if (completion) completion();
}

// --- Storyboard -----------------------------------------------------------------------------------

void UIViewController::performSegueWithIdentifier(const std::string& identifier, const void* sender)
{
    // No storyboard or no segue for this scene raises; otherwise prepareForSegue sees the segue
    // before it is performed.
    auto board = storyboard();
    auto segue = board ? board->segueFromScene(sceneIdentifier_, identifier, sharedController()) : nullptr;
    if (!segue) {
        NSException::raise(NSInvalidArgumentException,
                           NSString::format("Receiver (%@) has no segue with identifier '%@'", className(), identifier));
    }
    prepareForSegue(*segue, sender);
    segue->perform();
}

void UIViewController::triggerSegueWithIdentifier(const std::string& identifier, const void* sender)
{
    // A false answer from shouldPerformSegueWithIdentifier drops the segue without raising.
    if (shouldPerformSegueWithIdentifier(identifier, sender)) performSegueWithIdentifier(identifier, sender);
}

// --- Responder chain ------------------------------------------------------------------------------

std::shared_ptr<UIResponder> UIViewController::nextResponder() const
{
    // Order: the view's superview first, then the parent controller, then the presenter.
    if (view_ && view_->superview()) return view_->superview()->sharedView();
    if (auto parent = parentViewController()) return parent;
    return presentingViewController();
}

// typeid on the object gives its dynamic type, so subclasses report their own name.
std::string UIViewController::className() const { return NSStringFromClass(typeid(*this)); }

// Loaded on every call, so a replacement takes effect on the next appearance.
void UIViewController::viewDidAppear(bool animated) { viewDidAppearImplementation_.load()(*this, animated); }

void UIViewController::viewDidDisappear(bool animated) { viewDidDisappearImplementation_.load()(*this, animated); }

void UIViewController::platformViewDidAppear(UIViewController&, bool) {}

void UIViewController::platformViewDidDisappear(UIViewController&, bool) {}

UIViewController::AppearanceImplementation UIViewController::viewDidAppearImplementation() { return viewDidAppearImplementation_.load(); }

UIViewController::AppearanceImplementation UIViewController::viewDidDisappearImplementation()
{
    return viewDidDisappearImplementation_.load();
}

UIViewController::AppearanceImplementation UIViewController::replaceViewDidAppearImplementation(AppearanceImplementation implementation)
{
    // Exchanges atomically and answers the previous implementation, for calling through or
    // restoring later.
    return viewDidAppearImplementation_.exchange(implementation);
}

UIViewController::AppearanceImplementation UIViewController::replaceViewDidDisappearImplementation(AppearanceImplementation implementation)
{
    return viewDidDisappearImplementation_.exchange(implementation);
}
