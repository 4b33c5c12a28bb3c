/*
 * Tests for the script driver, which runs a line-based command script against the demo application
 * inside the FrontendTest fixture and answers with an exit status and its output and error text. A
 * passing script gives status 0. A failing one gives status 1, an error that starts with "line N:
 * command: reason" followed by a dump of the screen, and it runs no later line. Several values
 * outlast a single runScript call within a test: the tap count in the user defaults key
 * "demo_taps", DemoApp's journal, the application state and the clock, which scripts move forward.
 * Some tests rely on that and run several scripts in a row.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/desktop/DesktopSession.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/frontend/ScreenViews.h"
#include "platform/graphics/CGImage.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UILocalNotification.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/UIWindowSnapshot.h"
#include "tests/platform/frontend/FrontendTestSupport.h"
#include "tests/support/NotificationServer.h"

namespace {

using ScriptDriverTest = FrontendTest;

TEST_F(ScriptDriverTest, AJourneyThroughPushedAndPresentedScreensPasses)
{
    // Lines starting with # and blank lines are skipped. A pushed screen can be left by its own
    // Done button or by the bar's Home back button, and a quoted argument such as "Close" names
    // the same text as a bare one.
    const auto r = runScript(R"(# the home screen
expect Taps: 0
tap Count
tap Count
expect Taps: 2

# a pushed screen, left through its own button and through the bar's back button
tap Details
expect Detail text
expect-not Taps: 2
tap Done
expect Taps: 2
tap Details
tap Home
expect Taps: 2

# a presented screen, closed by its own button
tap Sheet
expect Sheet text
tap "Close"
expect-not Sheet text
expect Taps: 2
)");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Each tap on Count is stored under "demo_taps", so two taps leave 2 there after the script
    // has ended.
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->integerForKey("demo_taps"), 2);
}

TEST_F(ScriptDriverTest, AFailingCommandNamesItsLineAndWhyAndStopsTheScript)
{
    struct Case {
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {"tap Nowhere\ntap Count", "line 1: tap Nowhere: no visible view shows \"Nowhere\""},
        {"# home\n\nexpect Taps: 0\nexpect-not Taps\ntap Count", "line 4: expect-not Taps: a visible view shows \"Taps\": UILabel"},
        {"jump", "line 1: jump: unknown command"},
        {"wait", "line 1: wait: needs an argument"},
        {"wait -1", "line 1: wait -1: wants a number of seconds, not below 0"},
        {"wait soon", "line 1: wait soon: wants a number of seconds"},
        {"dump all", "line 1: dump all: takes no argument"},
        {"tap-at 10", "line 1: tap-at 10: wants two numbers, X and Y"},
        {"foreground", "line 1: foreground: the application is not in the background"},
        {"action 30min", "line 1: action 30min: no notification has been delivered"},
        {"pick 0 1", "line 1: pick 0 1: no picker on the screen"},
        {"pick-time 25:00", "line 1: pick-time 25:00: wants a time HH:MM"},
        {"pick-time 10:00", "line 1: pick-time 10:00: no time picker on the screen"},
        {"shot /nonexistent-folder/x.png", "line 1: shot /nonexistent-folder/x.png: cannot write \"/nonexistent-folder/x.png\""},
        {"expect-opened auth", "line 1: expect-opened auth: no URL has been handed to another application"},
        {"return", "line 1: return: no text field is being edited"},
        {"return now", "line 1: return now: takes no argument"},
        {"wait-network 0", "line 1: wait-network 0: wants a number of seconds, above 0 and at most 600"},
        {"wait-network 601", "line 1: wait-network 601: wants a number of seconds, above 0 and at most 600"},
        {"wait-desktop 0", "line 1: wait-desktop 0: wants a number of seconds, above 0 and at most 600"},
        {"wait-desktop 600.5", "line 1: wait-desktop 600.5: wants a number of seconds, above 0 and at most 600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const auto r = runScript(c.script);
        EXPECT_EQ(r.status, 1);
        // rfind(message, 0) == 0 only checks that the error begins with the message, because the
        // screen dump is appended after it.
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
        // What the screen showed comes with it.
        EXPECT_NE(r.err.find("The screen shows:\nUIWindow {{0, 0}, {320, 568}}"), std::string::npos) << r.err;
    }
    // No command after a failing one ran.
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->integerForKey("demo_taps"), 0);
}

TEST_F(ScriptDriverTest, QuitEndsTheScriptWithSuccess)
{
    // quit ends the script with status 0, so the "tap Nowhere" after it, which would fail, never
    // runs.
    const auto r = runScript("expect Taps: 0\nquit\ntap Nowhere\n");
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(ScriptDriverTest, TapAtTapsWhatLiesAtTheScreenPoint)
{
    const auto count = ScreenViews::frontmostShowing("Count");
    ASSERT_TRUE(count);
    const CGPoint p = count->screenCenter();
    EXPECT_EQ(p.x, 240);
    // The centre is 64 + 80 + 15 = 159, which is why the script below taps at (240, 159).
    EXPECT_EQ(p.y, 64 + 80 + 15);   // below the status and navigation bars
    // tap-at accepts fractional points, and a tap at (10, 500) meets nothing that counts taps yet
    // still passes, so the count stays 2.
    const auto r = runScript("tap-at 240 159\ntap-at 240.5 159\nexpect Taps: 2\ntap-at 10 500\nexpect Taps: 2");
    EXPECT_EQ(r.status, 0) << r.err;
}

// A tap on a view that lies under another (an alert's dimming, a sheet, a window above) would reach
// that one: the command fails, naming the text in front, and taps nothing. Once it has gone the tap
// reaches the button (the front-most "Count" is the button's title label, which its button takes the
// touch for).
TEST_F(ScriptDriverTest, ATapOnAViewLyingUnderAnotherFailsNamingWhatIsInFront)
{
    struct Case {
        const char* name;
        // Each cover sets up whatever lies on top and returns a function that removes it, for
        // covers the after script cannot dismiss itself.
        std::function<std::function<void()>()> cover;   // puts it up; answers what takes it down
        const char* script;
        const char* message;
        const char* after;   // with the cover down
    };
    const Case cases[] = {
        {"alert",
         [] {
             // The alert has no delegate, and its take-down does nothing because the after script
             // dismisses it with "tap OK".
             auto alert = std::make_shared<UIAlertView>("Data damaged", "Some days were lost.", std::weak_ptr<UIAlertViewDelegate>(), "OK");
             alert->show();
             return [] {};
         },
         "tap Count", "line 1: tap Count: \"Count\" lies under UIDimmingView showing \"Data damaged\"", "tap OK\ntap Count"},
        {"sheet", [] { return std::function<void()>([] {}); }, "tap Sheet\ntap Count",
         "line 2: tap Count: \"Count\" lies under UIView showing \"Sheet text\"", "tap Close\ntap Count"},
        {"window above",
         [] {
             // The banner spans y 120 to 200, which covers Count's centre at y 159.
             auto banner = std::make_shared<UIWindow>(CGRectMake(0, 120, 320, 80));
             auto label = std::make_shared<UILabel>(CGRectMake(10, 10, 300, 30));
             label->setText("Update ready");
             banner->addSubview(label);
             banner->setHidden(false);
             return std::function<void()>([banner] { banner->setHidden(true); });
         },
         "tap Count", "line 1: tap Count: \"Count\" lies under UIWindow showing \"Update ready\"", "tap Count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto taps = [] { return NSUserDefaults::standardUserDefaults()->integerForKey("demo_taps"); };
        // The count is read before each case so that each case can check its own change: none
        // while covered, exactly one once uncovered.
        const int64_t before = taps();
        auto takeDown = c.cover();
        auto r = runScript(c.script);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
        EXPECT_EQ(taps(), before);
        takeDown();
        r = runScript(c.after);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(taps(), before + 1);
    }
}

TEST_F(ScriptDriverTest, WaitRunsTheClockWithItsTimersAndEachMoveTakesHalfASecond)
{
    const NSDate start = Clock::now();
    // The tap's half second and "wait 2.5" add up to 3.0 s. The expects, the dump and "wait 0" add
    // nothing.
    const auto r = runScript("tap Start timer\nwait 2.5\nexpect Ticks: 3\nexpect-not Ticks: 4\ndump\nwait 0\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_DOUBLE_EQ(Clock::now().timeIntervalSinceDate(start), 3.0);
}

TEST_F(ScriptDriverTest, SwipesAndTypingGoThroughTheTouchAndKeyPaths)
{
    const NSDate start = Clock::now();
    // "swipe up" leaves the label at "right" and no swipe counts as a tap. The three swipes each
    // add 11/60 + 0.5 s to the clock.
    auto r = runScript("swipe left\nexpect Swiped: left\nswipe right\nexpect Swiped: right\nswipe up\nexpect Swiped: right\nexpect Taps: 0");
    EXPECT_EQ(r.status, 0) << r.err;
    // A swipe takes ten frames and a person's half second.
    EXPECT_NEAR(Clock::now().timeIntervalSinceDate(start), 3 * (11.0 / 60 + 0.5), 1e-5);

    r = runScript("type Ada");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("line 1: type Ada: no text field is being edited", 0), 0u) << r.err;
    r = runScript("tap Name\ntype Ada\ntype \" L\"\nexpect Ada L\nswipe sideways");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("line 5: swipe sideways: wants a direction: left, right, up or down", 0), 0u) << r.err;
}

TEST_F(ScriptDriverTest, DumpListsTheVisibleViewsIndentedWithFramesAndTexts)
{
    const auto r = runScript("dump");
    ASSERT_EQ(r.status, 0) << r.err;
    // The dump starts with the key window's frame, and each view line then gives the class name,
    // the frame and any shown text in quotes.
    EXPECT_EQ(r.out.rfind("UIWindow {{0, 0}, {320, 568}}\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("UILabel {{20, 144}, {140, 30}} \"Taps: 0\"\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("UIButton {{180, 144}, {120, 30}} \"Count\"\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("UITextField {{20, 234}, {280, 30}} \"Name\"\n"), std::string::npos) << r.out;
}

TEST_F(ScriptDriverTest, ShotWritesTheScreenAsTheWindowRendersIt)
{
    const auto file = dataFolder() / "home.png";
    const auto r = runScript("tap Count\nshot " + file.string());
    ASSERT_EQ(r.status, 0) << r.err;
    auto shot = CGImageCreateWithPNGDataProvider(CGDataProviderCreateWithFilename(file.string()), nullptr, false,
                                                 kCGRenderingIntentDefault);
    ASSERT_TRUE(shot);
    // 640 × 1136 is twice the 320 × 568 points of the window.
    ASSERT_EQ(CGImageGetWidth(shot), 640u);
    ASSERT_EQ(CGImageGetHeight(shot), 1136u);
    auto window = UIWindowSnapshot::imageOfWindow(*UIWindow::keyWindow())->CGImage();
    const auto a = CGDataProviderCopyData(CGImageGetDataProvider(shot));
    const auto b = CGDataProviderCopyData(CGImageGetDataProvider(window));
    ASSERT_EQ(a.size(), b.size());
    size_t differing = 0;
    // Only the first three bytes of each four-byte pixel are compared, so the fourth byte may
    // differ.
    for (size_t i = 0; i < a.size(); i += 4)
        if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ++differing;
    EXPECT_EQ(differing, 0u);
}

TEST_F(ScriptDriverTest, BackgroundForegroundAndANotificationsAction)
{
    auto app = UIApplication::sharedApplication();
    auto reminder = std::make_shared<UILocalNotification>();
    // The reminder falls due 60 s after the current clock. Its category "addtime" decides which
    // actions it offers.
    reminder->setFireDate(Clock::now().dateByAddingTimeInterval(60));
    reminder->setAlertBody("Time to train");
    reminder->setCategory("addtime");
    app->scheduleLocalNotification(reminder);

    // The first "background" succeeds and the application stays in the background for the scripts
    // that follow.
    auto r = runScript("background\nbackground");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("line 2: background: the application is in the background already", 0), 0u) << r.err;

    // Waiting 60 s delivers the reminder. "1hr" fails because the category offers only "30min".
    r = runScript("wait 60\naction 1hr");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("line 2: action 1hr: the last notification offers no action \"1hr\" (it offers 30min)", 0), 0u) << r.err;

    r = runScript("action 30min\nforeground\nexpect Taps: 0");
    EXPECT_EQ(r.status, 0) << r.err;
    // Acting on the notification leaves none delivered, and the journal records launch,
    // background, action and foreground in order.
    EXPECT_TRUE(app->deliveredLocalNotifications().empty());
    const std::vector<std::string> expected{"launch", "background", "action 30min", "foreground"};
    EXPECT_EQ(DemoApp::journal(), expected);
}

// The desktop's answer to a notification comes over the bus in real time: wait-desktop waits for it,
// the clock standing, and the application has handled it when the next line runs. Without a desktop,
// or with a notification nobody answers, it fails saying so.
TEST_F(ScriptDriverTest, WaitDesktopWaitsForTheDesktopsAnswerWithTheClockStanding)
{
    auto r = runScript("wait-desktop");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("line 1: wait-desktop: no desktop takes part (headless, start with --desktop-notifications)", 0), 0u)
        << r.err;

    PrivateSessionBus bus;
    // Without a private session bus the desktop part of this test cannot run, so it is skipped
    // rather than failed.
    if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon cannot be started (Debian package dbus-daemon)";
    NotificationServer server(bus.address());
    ASSERT_TRUE(server.ready());
    DesktopSession::Settings settings;
    settings.notifications = true;
    settings.answersBetweenSteps = true;
    DesktopServices::install(std::make_shared<DesktopSession>(settings));
    auto app = UIApplication::sharedApplication();
    // Two reminders are scheduled at 60 s and 120 s. The first is answered below, and the second
    // is the one left unanswered in the final script.
    for (double in : {60.0, 120.0}) {
        auto reminder = std::make_shared<UILocalNotification>();
        reminder->setFireDate(Clock::now().dateByAddingTimeInterval(in));
        reminder->setAlertBody("Time to train");
        reminder->setCategory("addtime");
        app->scheduleLocalNotification(reminder);
    }

    r = runScript("background\nwait 60");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(server.waitForShown(1));
    const NSDate shown = Clock::now();
    // The user answers while the script waits.
    NSRunLoop::mainRunLoop()->performBlock([&] { server.invokeAction(server.shown().back().id, "30min"); });
    r = runScript("wait-desktop");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> answered{"launch", "background", "action 30min"};
    EXPECT_EQ(DemoApp::journal(), answered);
    // The clock has not moved at all while wait-desktop waited in real time.
    EXPECT_DOUBLE_EQ(Clock::now().timeIntervalSinceDate(shown), 0);

    r = runScript("wait 60\nwait-desktop 0.2");
    EXPECT_EQ(r.status, 1);
    // The count of 1 is the 120 s reminder, delivered by "wait 60" and never answered within 0.2
    // s.
    EXPECT_EQ(r.err.rfind("line 2: wait-desktop 0.2: the desktop has not answered 1 notification(s) after 0.2 s", 0), 0u) << r.err;
}

TEST_F(ScriptDriverTest, OpenURLReachesTheDelegateAsFromTheBrowser)
{
    const auto r = runScript("open-url sn4871203://authorize#access_token=abc");
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(DemoApp::journal().size(), 2u);
    // The journal's second entry follows "launch" and ends with "from " and no source after it.
    EXPECT_EQ(DemoApp::journal()[1], "url sn4871203://authorize#access_token=abc from ");
}

TEST_F(ScriptDriverTest, ExpectOpenedLooksAtTheLastURLHandedToAnotherApplicationAndWaitNetworkKeepsTheClock)
{
    std::vector<std::string> handed;
    UIApplication::registerURLHandler("snauthorize", [&](const std::string& url) {
        handed.push_back(url);
        return true;
    });
    EXPECT_FALSE(UIApplication::sharedApplication()->openURL("nohandler://x"));
    ASSERT_TRUE(UIApplication::sharedApplication()->openURL("snauthorize://authorize?client_id=7"));
    const NSDate start = Clock::now();
    auto r = runScript("expect-opened client_id=7\nwait-network\nwait-network 2.5\nexpect-opened snauthorize://");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(handed.size(), 1u);
    EXPECT_DOUBLE_EQ(Clock::now().timeIntervalSinceDate(start), 0);
    r = runScript("expect-opened nohandler");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("line 1: expect-opened nohandler: the last URL handed on was \"snauthorize://authorize?client_id=7\"", 0), 0u)
        << r.err;
}

TEST_F(ScriptDriverTest, RestartEndsTheApplicationAndLaunchesAnotherOnTheSameData)
{
    int afterRestart = 0;
    // The driver is rebuilt with a callback that runs after each restart. host, out and err come
    // from the fixture.
    driver = std::make_unique<ScriptDriver>(*host, out, err, [&] { ++afterRestart; });
    auto before = UIApplication::sharedApplication();
    // The tap stored before the restart is still there afterwards (Taps: 1), while the pushed
    // Details screen is gone.
    const auto r = runScript("tap Count\ntap Details\nrestart\nexpect Taps: 1\nexpect-not Detail text\ntap Count\nexpect Taps: 2");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(afterRestart, 1);
    EXPECT_NE(UIApplication::sharedApplication(), before);
    // Ending an application in front takes it through the background.
    const std::vector<std::string> expected{"launch", "background", "terminate", "launch"};
    EXPECT_EQ(DemoApp::journal(), expected);
}

TEST_F(ScriptDriverTest, SwitchAndDeleteRowWorkTheFrontTableScrollingRowsIntoSight)
{
    // Switching a row to the state it already has passes. Rows are addressed by their position:
    // once row 0 is deleted, position 3 holds the row labelled "Row 4", so deleting it leaves "Row
    // 3" and "Row 5". Twelve rows less three deletions leaves nine.
    auto r = runScript(R"(tap Rows
switch 1 on
expect Row 1 on
switch 1 on
expect Row 1 on
switch 1 off
expect Row 1 off
# Row 11 lies mostly below the screen, its switch out of sight: a finger scrolls it up first.
switch 11 on
expect Row 11 on
delete-row 11
expect-not Row 11
delete-row 0
expect-not Row 0 off
delete-row 3
expect-not Row 4 off
expect Row 3 off
expect Row 5 off
)");
    EXPECT_EQ(r.status, 0) << r.err;

    r = runScript("delete-row 9");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("line 1: delete-row 9: the table has no row 9 (it has 9)", 0), 0u) << r.err;
    // An argument other than on or off fails before the driver looks for a table.
    r = runScript("switch 2 maybe");
    EXPECT_EQ(r.err.rfind("line 1: switch 2 maybe: wants a row number and on or off", 0), 0u) << r.err;
    // On the home screen there is no table, so a well-formed switch command fails there.
    r = runScript("tap Home\nswitch 0 on");
    EXPECT_EQ(r.err.rfind("line 2: switch 0 on: no table on the screen", 0), 0u) << r.err;
}

TEST_F(ScriptDriverTest, PickTurnsAWheelOfTheFrontPickerWithAFinger)
{
    const auto r = runScript("tap Wheels\npick 1 7\nexpect Picked: 1 7\npick 0 9\nexpect Picked: 0 9\npick 1 2\nexpect Picked: 1 2\npick 0 10");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("line 8: pick 0 10: wheel 0 has no row 10 (it has 10)", 0), 0u) << r.err;
    // The picker screen is still in front after the failed script, so this script reaches the
    // wheel check.
    const auto wheel = runScript("pick 2 0");
    EXPECT_EQ(wheel.err.rfind("line 1: pick 2 0: the picker has no wheel 2 (it has 2)", 0), 0u) << wheel.err;
}

TEST_F(ScriptDriverTest, PickTimeTurnsTheHourMinuteAndDayPeriodWheels)
{
    // en_US writes times with AM and PM: the picker has three wheels.
    const auto r = runScript(R"(tap Wheels
pick-time 07:05
expect Time: 07:05
pick-time 19:30
expect Time: 19:30
pick-time 00:00
expect Time: 00:00
pick-time 12:59
expect Time: 12:59
)");
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(ScriptDriverTest, PickTimeOnTwentyFourHourWheels)
{
    // The locale is switched and the environment reset before a fresh launch. The journal is
    // cleared first so that the relaunch starts it again.
    setenv("LANG", "de_DE.UTF-8", 1);
    Environment::resetAll();
    DemoApp::journal().clear();
    host->launch();
    const auto r = runScript("tap Wheels\npick-time 21:45\nexpect Time: 21:45\npick-time 00:05\nexpect Time: 00:05");
    EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
