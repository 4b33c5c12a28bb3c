/*
 * Tests the shared view controller tracker, which replaces UIViewController's appear and disappear
 * implementations so that calls reaching the base class are reported to a delegate. SetUp takes
 * the shared instance and gives it a recording delegate. Each test starts tracking, drives
 * controllers through showAndHide and compares the delegate's recorded lines. The blacklist is
 * keyed by exact typeid. The second test checks that a previously installed implementation still
 * runs once per call and is restored when the tracker goes away, then puts the platform
 * implementations back for later tests.
 */
#include "crashreporting/BBXAnalyticsViewControllerTrackingController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/Environment.h"
#include "tests/support/TestSupport.h"

namespace {

class PlainScreen : public UIViewController {};
class CallingScreen : public UIViewController {
public:
    // These overrides forward to the base class, so the replaced implementation is still reached.
    void viewDidAppear(bool animated) override { UIViewController::viewDidAppear(animated); }
    void viewDidDisappear(bool animated) override { UIViewController::viewDidDisappear(animated); }
};
class SilentScreen : public UIViewController {
public:
    // These never call the base class, so the tracker never sees this controller.
    void viewDidAppear(bool) override {}
    void viewDidDisappear(bool) override {}
};
class HiddenScreen : public UIViewController {};
// Has a typeid distinct from HiddenScreen's, so it is not caught by HiddenScreen's blacklist
// entry.
class HiddenScreenChild : public HiddenScreen {};

class RecordingDelegate : public BBXAnalyticsViewControllerTrackingDelegate {
public:
    void viewControllerTrackingControllerDidDetectAppearanceOfViewController(BBXAnalyticsViewControllerTrackingController&,
                                                                             UIViewController& controller) override
    {
        // Lines are recorded in call order as "appeared ClassName" or "disappeared ClassName".
        calls.push_back("appeared " + controller.className());
    }
    void viewControllerTrackingControllerDidDetectDisappearanceOfViewController(BBXAnalyticsViewControllerTrackingController&,
                                                                                UIViewController& controller) override
    {
        calls.push_back("disappeared " + controller.className());
    }
    std::vector<std::string> calls;
};

// What the implementation in place before tracking saw.
int earlierCalls = 0;
// Counts calls to the implementation installed before tracking; SetUp resets the count for each
// test.
void earlierImplementation(UIViewController&, bool) { ++earlierCalls; }

class BBXAnalyticsViewControllerTrackingTest : public TrxTest {
protected:
    void SetUp() override
    {
        TrxTest::SetUp();
        earlierCalls = 0;
        tracker = BBXAnalyticsViewControllerTrackingController::sharedInstance();
        tracker->setDelegate(delegate);
    }

    // Shows and hides the controller as a container would.
    static void showAndHide(UIViewController& controller)
    {
        controller.viewDidAppear(false);
        controller.viewDidDisappear(false);
    }

    std::shared_ptr<BBXAnalyticsViewControllerTrackingController> tracker;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(BBXAnalyticsViewControllerTrackingTest, ControllersThatReachTheBaseAreReportedUnlessTheirExactClassIsBlacklisted)
{
    // The class is blacklisted before tracking starts; matching is by exact type.
    tracker->addBlackListViewControllerClass(typeid(HiddenScreen));
    tracker->startTracking();
    struct Case {
        const char* name;
        std::shared_ptr<UIViewController> controller;
        bool reported;
    };
    const Case cases[] = {
        {"no override", std::make_shared<PlainScreen>(), true},
        {"override calling the base", std::make_shared<CallingScreen>(), true},
        {"override not calling the base", std::make_shared<SilentScreen>(), false},
        {"blacklisted class", std::make_shared<HiddenScreen>(), false},
        {"subclass of a blacklisted class", std::make_shared<HiddenScreenChild>(), true},
    };
    for (const Case& c : cases) {
        delegate->calls.clear();
        showAndHide(*c.controller);
        const std::vector<std::string> expected =
            c.reported ? std::vector<std::string>{"appeared " + c.controller->className(), "disappeared " + c.controller->className()}
                       : std::vector<std::string>{};
        EXPECT_EQ(delegate->calls, expected) << "case " << c.name;
    }

    tracker->removeBlackListViewControllerClass(typeid(HiddenScreen));
    // Removing a class that was never added has no effect and raises no error.
    tracker->removeBlackListViewControllerClass(typeid(PlainScreen));   // not there: nothing happens
    EXPECT_FALSE(tracker->isBlacklistedViewControllerClass(typeid(HiddenScreen)));
    delegate->calls.clear();
    HiddenScreen hidden;
    showAndHide(hidden);
    // Once removed from the blacklist, HiddenScreen is reported for both its appear and its
    // disappear call.
    EXPECT_EQ(delegate->calls.size(), 2u);
}

TEST_F(BBXAnalyticsViewControllerTrackingTest, TrackingRunsTheEarlierImplementationOnceAndUndoingPutsItBack)
{
    UIViewController::replaceViewDidAppearImplementation(&earlierImplementation);
    UIViewController::replaceViewDidDisappearImplementation(&earlierImplementation);
    tracker->startTracking();
    // A second start must not wrap the hooks again; otherwise one show and hide would run the
    // earlier implementation more than twice.
    tracker->startTracking();
    EXPECT_TRUE(tracker->isTracking());

    PlainScreen screen;
    showAndHide(screen);
    EXPECT_EQ(earlierCalls, 2) << "each call runs the earlier implementation once, never the tracker's own again";
    EXPECT_EQ(delegate->calls.size(), 2u);

    // Without a delegate only the earlier implementations run.
    tracker->setDelegate(std::weak_ptr<BBXAnalyticsViewControllerTrackingDelegate>());
    showAndHide(screen);
    EXPECT_EQ(earlierCalls, 4);
    EXPECT_EQ(delegate->calls.size(), 2u);

    // Releasing the tracker puts the earlier implementations back.
    tracker.reset();
    Environment::resetAll();
    Environment::setDataFolder(dataFolder());
    EXPECT_EQ(UIViewController::viewDidAppearImplementation(), &earlierImplementation);
    EXPECT_EQ(UIViewController::viewDidDisappearImplementation(), &earlierImplementation);
    // Puts the platform implementations back, so later tests do not call earlierImplementation.
    UIViewController::replaceViewDidAppearImplementation(&UIViewController::platformViewDidAppear);
    UIViewController::replaceViewDidDisappearImplementation(&UIViewController::platformViewDidDisappear);
}

}  // namespace
