/*
 * Builds in code a storyboard with the scenes and segues a storyboard file would name, launches
 * the application with it, and checks how segues, pushes, pops, modal presentations and a launch
 * driven by the bundle's settings move the controllers. JournalController and its subclasses log
 * every lifecycle call into one shared journal, so tests can compare the exact order of calls
 * across controllers. makeStoryboard registers "Main", and later lookups by that name find the
 * registration. StoryboardTest launches with an AppDelegate that builds its own window, while
 * MainStoryboardTest lets the application make the window from the Info.plist it writes.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Environment.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/PropertyList.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIStoryboard.h"
#include "platform/ui/UIStoryboardSegue.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UIDriver.h"

namespace {

using Journal = std::vector<std::string>;

// Writes its lifecycle into a shared journal under its name.
class JournalController : public UIViewController {
public:
    // The journal is shared so that several controllers append to one ordered list.
    JournalController(std::string name, std::shared_ptr<Journal> journal) : name_(std::move(name)), journal_(std::move(journal)) {}
    void viewDidLoad() override { note("viewDidLoad"); }
    void viewWillAppear(bool) override { note("viewWillAppear"); }
    void viewDidAppear(bool) override { note("viewDidAppear"); }
    void viewWillDisappear(bool) override { note("viewWillDisappear"); }
    void viewDidDisappear(bool) override { note("viewDidDisappear"); }
    // Each entry reads as the name, a space and the call, for example "detail viewDidLoad".
    void note(const std::string& what) { journal_->push_back(name_ + " " + what); }

protected:
    std::string name_;
    std::shared_ptr<Journal> journal_;
};

// The first scene: a button performs the segue "detail" and hands the destination a value.
class ListController : public JournalController {
public:
    using JournalController::JournalController;
    // Copied into a DetailController destination in prepareForSegue.
    int valueToPass = 0;
    bool allowDetail = true;
    void prepareForSegue(UIStoryboardSegue& segue, const void* sender) override;
    // The answer is the same for every identifier; when it is false, tapping Next performs no
    // segue.
    bool shouldPerformSegueWithIdentifier(const std::string& identifier, const void*) override { return allowDetail; }
};

// The second scene: a label outlet and a button whose action changes the label.
class DetailController : public JournalController {
public:
    using JournalController::JournalController;
    int value = 0;
    // Stays -1 until viewDidLoad runs; tests read it to see whether value was set before loading.
    int valueAtLoad = -1;
    // Weak because the view owns the label. The view builder fills it, and viewDidLoad
    // dereferences it, so the builder has to run first.
    std::weak_ptr<UILabel> label;   // outlet
    void viewDidLoad() override
    {
        JournalController::viewDidLoad();
        valueAtLoad = value;
        label.lock()->setText("Value " + std::to_string(value));
    }
    void changeButtonPressed() { label.lock()->setText("Changed"); }
};

void ListController::prepareForSegue(UIStoryboardSegue& segue, const void* sender)
{
    // Logged first, so the journal shows preparation before any of the appearance calls.
    note("prepareForSegue " + segue.identifier());
    EXPECT_EQ(segue.sourceViewController().get(), this);
    // Only a DetailController destination takes the value; any other destination is left
    // unchanged.
    if (auto detail = std::dynamic_pointer_cast<DetailController>(segue.destinationViewController()))
        detail->value = valueToPass;
}

std::shared_ptr<UIButton> makeButton(const std::string& title, CGRect frame)
{
    auto button = UIButton::buttonWithType(UIButtonTypeSystem);
    button->setTitle(title, UIControlStateNormal);
    button->setFrame(frame);
    return button;
}

// The storyboard as a storyboard file would describe it: a navigation controller whose root is the
// list, and the detail scene reached by the push segue "detail" or the modal segue "modal".
std::shared_ptr<UIStoryboard> makeStoryboard(const std::shared_ptr<Journal>& journal)
{
    // Registers under "Main"; callers may drop the returned pointer because
    // storyboardWithName("Main") finds it later.
    auto board = UIStoryboard::registerStoryboard("Main");
    board->registerScene("Navigation", [](UIStoryboard& sb) {
        // The initial scene instantiates the List scene as the navigation root.
        return std::make_shared<UINavigationController>(sb.instantiateViewControllerWithIdentifier("List"));
    });
    // Each call of a scene factory makes a new controller that writes into the same journal.
    board->registerScene("List", [journal](UIStoryboard&) {
        auto list = std::make_shared<ListController>("list", journal);
        list->setViewBuilder([](UIViewController& c) {
            auto view = std::make_shared<UIView>(CGRectMake(0, 0, 320, 568));
            view->setBackgroundColor(UIColor::whiteColor());
            auto next = makeButton("Next", CGRectMake(20, 100, 120, 44));
            // The target captures the controller by reference and the button as a raw pointer,
            // which is passed as the segue's sender. This keeps the button's action from holding a
            // shared_ptr to the button itself.
            next->addTarget([&c, raw = next.get()](UIControl*) { c.triggerSegueWithIdentifier("detail", raw); },
                            UIControlEventTouchUpInside);
            view->addSubview(next);
            return view;
        });
        list->setTitle("List");
        return list;
    });
    board->registerScene("Detail", [journal](UIStoryboard&) {
        auto detail = std::make_shared<DetailController>("detail", journal);
        detail->setViewBuilder([](UIViewController& c) {
            // This builder is only ever set on a DetailController, which keeps the static cast
            // valid.
            auto& self = static_cast<DetailController&>(c);
            auto view = std::make_shared<UIView>(CGRectMake(0, 0, 320, 568));
            view->setBackgroundColor(UIColor::whiteColor());
            auto label = std::make_shared<UILabel>(CGRectMake(20, 40, 280, 30));
            view->addSubview(label);
            self.label = label;
            auto change = makeButton("Change", CGRectMake(20, 100, 120, 44));
            // Captures the controller by reference, so the controller must outlive this button.
            change->addTarget([&self](UIControl*) { self.changeButtonPressed(); }, UIControlEventTouchUpInside);
            view->addSubview(change);
            return view;
        });
        return detail;
    });
    board->setInitialSceneIdentifier("Navigation");
    // Both segues start from List: "detail" pushes Detail onto the navigation stack, and "modal"
    // presents it over the whole screen.
    board->registerSegue("List", "detail", "Detail", UIStoryboardSegueKindPush);
    board->registerSegue("List", "modal", "Detail", UIStoryboardSegueKindModal);
    return board;
}

class AppDelegate : public UIApplicationDelegate {
public:
    std::shared_ptr<UIWindow> window() const override { return window_; }
    void setWindow(std::shared_ptr<UIWindow> window) override { window_ = std::move(window); }
    bool applicationDidFinishLaunchingWithOptions(UIApplication&, const Value::Dictionary&) override
    {
        // A window already set by the application is kept; only without one does the delegate make
        // its own window rooted at the storyboard's initial controller.
        if (!window_) {
            window_ = std::make_shared<UIWindow>();
            window_->setRootViewController(UIStoryboard::storyboardWithName("Main")->instantiateInitialViewController());
        }
        return true;
    }

private:
    std::shared_ptr<UIWindow> window_;
};

class StoryboardTest : public TrxTest {
protected:
    void SetUp() override
    {
        TrxTest::SetUp();
        journal = std::make_shared<Journal>();
        // The returned storyboard is dropped; the registration is what the delegate's lookup at
        // launch uses.
        makeStoryboard(journal);
        delegate = std::make_shared<AppDelegate>();
        // The delegate never makes its window key, yet the first test expects it key after launch,
        // with the list already loaded and shown.
        UIApplication::sharedApplication()->launch(delegate);
        window = delegate->window();
        navigation = std::dynamic_pointer_cast<UINavigationController>(window->rootViewController());
        ASSERT_NE(navigation, nullptr);
        list = std::dynamic_pointer_cast<ListController>(navigation->topViewController());
        ASSERT_NE(list, nullptr);
    }

    std::shared_ptr<Journal> journal;
    std::shared_ptr<AppDelegate> delegate;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<ListController> list;
};

TEST_F(StoryboardTest, ASeguePassesAValueAndPushAndPopAppearInOrder)
{
    // Launch alone has already taken the list through loading and appearance.
    EXPECT_EQ(*journal, (Journal{"list viewDidLoad", "list viewWillAppear", "list viewDidAppear"}));
    EXPECT_TRUE(window->isKeyWindow());
    journal->clear();

    list->valueToPass = 42;
    // Tapping the Next button runs the "detail" segue, which asks shouldPerformSegueWithIdentifier
    // and then prepareForSegue.
    UIDriver::tapText(window, "Next");
    auto detail = std::dynamic_pointer_cast<DetailController>(navigation->topViewController());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->valueAtLoad, 42);   // set before the destination loaded
    EXPECT_EQ(detail->navigationController(), navigation);
    EXPECT_EQ(detail->storyboard()->name(), "Main");
    // In a push the list begins disappearing before detail loads, and both did-calls follow both
    // will-calls.
    EXPECT_EQ(*journal, (Journal{"list prepareForSegue detail", "list viewWillDisappear", "detail viewDidLoad",
                                 "detail viewWillAppear", "list viewDidDisappear", "detail viewDidAppear"}));
    EXPECT_TRUE(UIDriver::showsText(*window, "Value 42"));
    EXPECT_FALSE(UIDriver::showsText(*window, "Next"));

    UIDriver::tapText(window, "Change");
    EXPECT_EQ(detail->label.lock()->text(), "Changed");
    EXPECT_TRUE(UIDriver::showsText(*window, "Changed"));

    // The bar's back button, titled for the screen below, pops.
    EXPECT_EQ(navigation->navigationBar()->topItem(), detail->navigationItem());
    journal->clear();
    // The back button carries the title of the controller below, "List", which is the text tapped
    // here.
    UIDriver::tapText(window, "List");
    EXPECT_EQ(*journal, (Journal{"detail viewWillDisappear", "list viewWillAppear", "detail viewDidDisappear",
                                 "list viewDidAppear"}));
    EXPECT_EQ(navigation->navigationBar()->items().size(), 1u);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    // The popped controller no longer has a parent.
    EXPECT_EQ(detail->parentViewController(), nullptr);
    EXPECT_TRUE(UIDriver::showsText(*window, "Next"));
}

TEST_F(StoryboardTest, ASegueTheScreenRefusesOrDoesNotHaveIsNotPerformed)
{
    list->allowDetail = false;
    UIDriver::tapText(window, "Next");
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    // With allowDetail still false, calling performSegueWithIdentifier directly with an identifier
    // no segue has throws. So do an unknown storyboard name and an unknown scene.
    EXPECT_THROW(list->performSegueWithIdentifier("nowhere", nullptr), NSException);
    EXPECT_THROW(UIStoryboard::storyboardWithName("Other"), NSException);
    EXPECT_THROW(UIStoryboard::storyboardWithName("Main")->instantiateViewControllerWithIdentifier("Nothing"), NSException);
}

TEST_F(StoryboardTest, AModalSeguePresentsOverTheWholeScreenUntilDismissed)
{
    journal->clear();
    list->valueToPass = 7;
    list->performSegueWithIdentifier("modal", nullptr);
    auto detail = std::dynamic_pointer_cast<DetailController>(navigation->presentedViewController());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->presentingViewController(), navigation);   // the outermost controller presents
    // The presentation is animated: isBeingPresented holds until the run loop has run for 0.3
    // seconds.
    EXPECT_TRUE(detail->isBeingPresented());
    NSRunLoop::mainRunLoop()->runFor(0.3);
    EXPECT_FALSE(detail->isBeingPresented());
    // The presented view takes the whole window's bounds.
    EXPECT_EQ(detail->view()->frame(), window->bounds());
    // Unlike a push, detail loads and begins appearing before the list begins disappearing.
    EXPECT_EQ(*journal, (Journal{"list prepareForSegue modal", "detail viewDidLoad", "detail viewWillAppear",
                                 "list viewWillDisappear", "detail viewDidAppear", "list viewDidDisappear"}));

    // A second presentation while one is shown is refused.
    navigation->presentViewController(std::make_shared<UIViewController>(), false);
    // The refused presentation leaves the shown controller in place.
    EXPECT_EQ(navigation->presentedViewController(), detail);

    journal->clear();
    bool completed = false;
    detail->dismissViewControllerAnimated(true, [&] { completed = true; });   // the presented one asks
    EXPECT_TRUE(detail->isBeingDismissed());
    // The completion waits until the slide down has ended.
    EXPECT_FALSE(completed);
    NSRunLoop::mainRunLoop()->runFor(0.3);
    EXPECT_TRUE(completed);
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
    EXPECT_EQ(detail->presentingViewController(), nullptr);
    // The dismissed controller's view leaves the window.
    EXPECT_EQ(detail->view()->superview(), nullptr);
    EXPECT_EQ(*journal, (Journal{"detail viewWillDisappear", "list viewWillAppear", "detail viewDidDisappear",
                                 "list viewDidAppear"}));
}

TEST_F(StoryboardTest, ADismissalDuringThePresentationEndsThePresentationFirst)
{
    // Runs the same sequence once with an immediate dismissal and once with an animated one.
    for (bool animatedDismissal : {false, true}) {
        SCOPED_TRACE(animatedDismissal ? "animated dismissal" : "immediate dismissal");
        auto detail = std::make_shared<JournalController>("detail", journal);
        journal->clear();
        navigation->presentViewController(detail, true);
        ASSERT_TRUE(detail->isBeingPresented());
        bool dismissed = false;
        detail->dismissViewControllerAnimated(animatedDismissal, [&] { dismissed = true; });
        // Dismissing during the slide up ends the presentation at once, before the dismissal goes
        // on.
        EXPECT_FALSE(detail->isBeingPresented());
        // The slide up, had it gone on, would have ended after the slide down; neither leaves anything.
        NSRunLoop::mainRunLoop()->runFor(1);
        EXPECT_TRUE(dismissed);
        EXPECT_FALSE(detail->isBeingDismissed());
        EXPECT_EQ(navigation->presentedViewController(), nullptr);
        EXPECT_EQ(detail->presentingViewController(), nullptr);
        EXPECT_EQ(detail->viewIfLoaded()->superview(), nullptr);
        // The full appearance is logged before the full disappearance, as if the presentation had
        // finished normally.
        EXPECT_EQ(*journal, (Journal{"detail viewDidLoad", "detail viewWillAppear", "list viewWillDisappear",
                                     "detail viewDidAppear", "list viewDidDisappear", "detail viewWillDisappear",
                                     "list viewWillAppear", "detail viewDidDisappear", "list viewDidAppear"}));
        // The list can present again.
        auto next = std::make_shared<UIViewController>();
        navigation->presentViewController(next, false);
        EXPECT_EQ(navigation->presentedViewController(), next);
        // Clears this presentation so the next round starts with nothing presented.
        navigation->dismissViewControllerAnimated(false);
    }
}

TEST_F(StoryboardTest, ACustomSegueIsMadeByItsFactoryAndPerformedAfterPreparing)
{
    auto board = UIStoryboard::storyboardWithName("Main");
    std::vector<std::string> performed;
    // The factory receives the identifier, source and destination and returns the segue; the
    // closure given to segueWithIdentifier runs when the segue is performed.
    board->registerSegue("List", "custom", "Detail", UIStoryboardSegueKindCustom,
                         [&](const std::string& id, auto source, auto destination) {
                             return UIStoryboardSegue::segueWithIdentifier(id, source, destination, [&performed, destination] {
                                 // The value is read inside the perform closure, so 5 rather than
                                 // 0 shows that prepareForSegue ran before the segue was
                                 // performed.
                                 performed.push_back("value " + std::to_string(
                                                                    std::static_pointer_cast<DetailController>(destination)->value));
                             });
                         });
    list->valueToPass = 5;
    list->performSegueWithIdentifier("custom", nullptr);
    EXPECT_EQ(performed, std::vector<std::string>{"value 5"});
    // A custom segue does only what its closure does, so the navigation stack keeps just the list.
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(StoryboardTest, AnAnimatedPopEndsItsAppearanceCallsWhenTheSlideIsOver)
{
    auto detail = std::make_shared<JournalController>("detail", journal);
    navigation->pushViewController(detail, false);
    journal->clear();
    // The animated pop returns the popped controller at once, but only the will-calls happen right
    // away; the did-calls follow after 0.3 seconds of sliding.
    EXPECT_EQ(navigation->popViewControllerAnimated(true), detail);
    EXPECT_EQ(*journal, (Journal{"detail viewWillDisappear", "list viewWillAppear"}));
    NSRunLoop::mainRunLoop()->runFor(0.3);
    EXPECT_EQ(*journal, (Journal{"detail viewWillDisappear", "list viewWillAppear", "detail viewDidDisappear",
                                 "list viewDidAppear"}));
    // The popped view leaves the hierarchy once the slide is over.
    EXPECT_EQ(detail->viewIfLoaded()->superview(), nullptr);
}

TEST_F(StoryboardTest, PoppingToTheRootTakesEveryControllerAboveIt)
{
    auto first = std::make_shared<JournalController>("first", journal);
    auto second = std::make_shared<JournalController>("second", journal);
    navigation->pushViewController(first, false);
    // This push is animated and is still running when popToRoot is called.
    navigation->pushViewController(second, true);
    // A controller already on the stack cannot be pushed again.
    EXPECT_THROW(navigation->pushViewController(first, false), NSException);
    journal->clear();
    const auto popped = navigation->popToRootViewControllerAnimated(false);
    EXPECT_EQ(popped, (std::vector<std::shared_ptr<UIViewController>>{first, second}));
    // The running push animation was finished first; only the shown one disappears.
    EXPECT_EQ(*journal, (Journal{"first viewDidDisappear", "second viewDidAppear", "second viewWillDisappear", "list viewWillAppear",
                                 "second viewDidDisappear", "list viewDidAppear"}));
    EXPECT_EQ(navigation->topViewController(), list);
    // With only the root left, popping returns nullptr and changes nothing.
    EXPECT_EQ(navigation->popViewControllerAnimated(false), nullptr);
}

}  // namespace

namespace {

class MainStoryboardTest : public TrxTest {};

// A delegate that keeps the window the application gives it, as the application's own does.
class WindowKeeper : public UIApplicationDelegate {
public:
    std::shared_ptr<UIWindow> window() const override { return window_; }
    void setWindow(std::shared_ptr<UIWindow> window) override { window_ = std::move(window); }
    // Records whether the application had already handed over a window when launching finished.
    bool sawWindowAtLaunch = false;
    bool applicationDidFinishLaunchingWithOptions(UIApplication&, const Value::Dictionary&) override
    {
        sawWindowAtLaunch = window_ != nullptr;
        return true;
    }

private:
    std::shared_ptr<UIWindow> window_;
};

TEST_F(MainStoryboardTest, LaunchingShowsTheInitialSceneOfTheStoryboardNamedByTheBundle)
{
    const auto bundle = dataFolder() / "Bundle";
    std::filesystem::create_directories(bundle);
    // The Info.plist names "Main" under UIMainStoryboardFile; with the bundle folder set here,
    // launch looks up that storyboard itself.
    ASSERT_TRUE(PropertyList::write(Value(Value::Dictionary{{"UIMainStoryboardFile", Value("Main")}}), bundle / "Info.plist"));
    Environment::setBundleFolder(bundle);
    auto journal = std::make_shared<Journal>();
    // The storyboard must be registered before launch, because the application instantiates its
    // initial scene during launch.
    makeStoryboard(journal);

    auto delegate = std::make_shared<WindowKeeper>();
    UIApplication::sharedApplication()->launch(delegate);
    // The application gave the delegate its window before applicationDidFinishLaunchingWithOptions
    // ran.
    EXPECT_TRUE(delegate->sawWindowAtLaunch);
    ASSERT_NE(delegate->window(), nullptr);
    // The application makes the window key and visible itself, since this delegate does neither.
    EXPECT_TRUE(delegate->window()->isKeyWindow());
    EXPECT_FALSE(delegate->window()->isHidden());
    EXPECT_NE(std::dynamic_pointer_cast<UINavigationController>(delegate->window()->rootViewController()), nullptr);
    EXPECT_EQ(*journal, (Journal{"list viewDidLoad", "list viewWillAppear", "list viewDidAppear"}));
    EXPECT_EQ(UIApplication::sharedApplication()->applicationState(), UIApplicationStateActive);
}

}  // namespace
