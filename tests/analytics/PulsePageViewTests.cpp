/*
 * Tests the page-view proxies that Pulse puts in front of navigation and tab-bar controller
 * delegates. HostDelegate stands for the application's own delegate and records what the proxy
 * passes on, or answers selections as scripted. The fixture shows a navigation controller in a key
 * window so its transitions run, and reads the count after settle(). The tests check several
 * things: a user-driven step counts once, and steps within 0.3 s of a count are not counted again.
 * The host's delegate still hears and answers every call, and removing or replacing a proxy
 * restores the delegate or ends counting.
 */
#include <gtest/gtest.h>

#include "analytics/PulsePageViewDelegate.h"
#include "analytics/PulsePageViewDelegateOld.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UIWindow.h"
#include "tests/analytics/AgentTestSupport.h"

namespace {

// The application's own delegate of a controller: what it heard, and its answer to a selection.
class HostDelegate : public UINavigationControllerDelegate, public UITabBarControllerDelegate {
public:
    void navigationControllerDidShowViewController(UINavigationController&, UIViewController&, bool) override { ++shown; }
    // Returns allowSelection as is; the tab test sets it to false to refuse a selection and then
    // to true.
    std::optional<bool> tabBarControllerShouldSelectViewController(UITabBarController&, UIViewController&) override
    {
        return allowSelection;
    }
    void tabBarControllerDidSelectViewController(UITabBarController&, UIViewController&) override { ++selected; }
    void tabBarControllerDidEndCustomizingViewControllers(UITabBarController&, const Controllers&, bool changed) override
    {
        customized = changed;
    }

    int shown = 0;
    int selected = 0;
    std::optional<bool> allowSelection;
    bool customized = false;
};

class PulsePageViewTest : public AgentTest {
protected:
    // Lets pending work finish before reading the facade's count.
    int32_t pageViews()
    {
        settle();
        return PulseImpl::instance()->pageViewCount();
    }
    // A navigation controller in a key window, so that its transitions run.
    std::shared_ptr<UINavigationController> shownNavigation()
    {
        auto navigation = std::make_shared<UINavigationController>(std::make_shared<UIViewController>());
        // Kept in the fixture so the window outlives this helper for the rest of the test.
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        return navigation;
    }

    std::shared_ptr<UIWindow> window;
};

TEST_F(PulsePageViewTest, EachShownNavigationStepCountsOnceAndReachesTheHostsDelegate)
{
    start();
    auto navigation = shownNavigation();
    auto host = std::make_shared<HostDelegate>();
    navigation->setDelegate(host);
    Pulse::logAllPageViewsForTarget(navigation);
    EXPECT_NE(navigation->delegate(), host) << "the proxy stands in front";

    navigation->pushViewController(std::make_shared<UIViewController>(), false);
    EXPECT_EQ(host->shown, 1);
    EXPECT_EQ(pageViews(), 1);
    // The second push comes 0.2 s after the counted one and is skipped. The pop comes 0.6 s after
    // it and counts, making 2, while the host heard all three steps.
    advance(0.2);
    navigation->pushViewController(std::make_shared<UIViewController>(), false);
    EXPECT_EQ(pageViews(), 1) << "within 0.3 s";
    advance(0.4);
    navigation->popViewControllerAnimated(false);
    EXPECT_EQ(pageViews(), 2);
    EXPECT_EQ(host->shown, 3);

    // The host sets a new delegate: the proxy goes back in front and passes on to the new one.
    auto replacement = std::make_shared<HostDelegate>();
    navigation->setDelegate(replacement);
    EXPECT_NE(navigation->delegate(), replacement);
    advance(1);
    navigation->pushViewController(std::make_shared<UIViewController>(), false);
    EXPECT_EQ(replacement->shown, 1);
    EXPECT_EQ(pageViews(), 3);
    Pulse::stopLogPageViewsForTarget(navigation);
    EXPECT_EQ(navigation->delegate(), replacement) << "removing restores the new delegate";
}

TEST_F(PulsePageViewTest, TabSelectionsAskTheEarlierDelegateAndCount)
{
    start();
    auto tabs = std::make_shared<UITabBarController>();
    tabs->setViewControllers({std::make_shared<UIViewController>(), std::make_shared<UIViewController>()});
    Pulse::logAllPageViewsForTarget(tabs);
    // selectFromTabBar acts as a user tap: the delegate is asked first, and only a completed tap
    // counts.
    tabs->selectFromTabBar(1);
    EXPECT_EQ(tabs->selectedIndex(), 1) << "without a delegate the proxy answers YES";
    EXPECT_EQ(pageViews(), 1);
    Pulse::stopLogPageViewsForTarget(tabs);

    auto host = std::make_shared<HostDelegate>();
    host->allowSelection = false;
    tabs->setDelegate(host);
    Pulse::logAllPageViewsForTarget(tabs);
    advance(1);
    // The host refuses, so the tap neither selects nor counts; the allowed tap below raises the
    // count from 1 to 2.
    tabs->selectFromTabBar(0);
    EXPECT_EQ(tabs->selectedIndex(), 1) << "the earlier delegate said NO";
    host->allowSelection = true;
    tabs->selectFromTabBar(0);
    EXPECT_EQ(tabs->selectedIndex(), 0);
    EXPECT_EQ(host->selected, 1);
    // Customizing reaches the host through the proxy and adds no page view.
    tabs->beginCustomizing();
    tabs->endCustomizing(true);
    EXPECT_TRUE(host->customized);
    EXPECT_EQ(pageViews(), 2);
    tabs->setSelectedIndex(1);
    EXPECT_EQ(pageViews(), 2) << "a selection in code tells nobody";
}

TEST_F(PulsePageViewTest, TheOlderProxyStaysUntilReplacedAndPlainControllersAreIgnored)
{
    start();
    auto plain = std::make_shared<UIViewController>();
    // A plain view controller has no delegate to stand in front of, so neither call does anything.
    Pulse::logAllPageViews(plain);
    Pulse::logAllPageViewsForTarget(plain);

    auto navigation = shownNavigation();
    Pulse::logAllPageViews(navigation);
    Pulse::logAllPageViews(navigation);   // two proxies in a row: a step asks for two counts, one is kept
    navigation->pushViewController(std::make_shared<UIViewController>(), false);
    EXPECT_EQ(pageViews(), 1);
    // Clearing the delegate replaces the older proxy, which does not put itself back as the newer
    // one does.
    navigation->setDelegate(nullptr);
    advance(1);
    navigation->pushViewController(std::make_shared<UIViewController>(), false);
    EXPECT_EQ(pageViews(), 1) << "replaced: the counting ends";
}

}  // namespace
