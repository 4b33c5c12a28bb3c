/*
 * Tests the desktop session installed into DesktopServices, which backs the application's link
 * opening, local notifications, wake-up timers and mail on a Linux desktop. Links go to xdg-open
 * or are only recorded; due reminders are shown through a notification server on a private D-Bus
 * session bus, and the user's button comes back to the application delegate; the next firing is
 * handed to the user's service manager through systemd-run; mail goes to xdg-email. The tools'
 * invocations are read back as argument lists through RecordingTools, and TearDown uninstalls the
 * session so that each test starts without a desktop.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/DesktopNotifier.h"
#include "platform/desktop/DesktopSession.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/system/AudioServices.h"
#include "platform/system/MFMailComposeViewController.h"
#include "platform/ui/UIApplication.h"
#include "tests/platform/desktop/DesktopTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MainLoopWait.h"
#include "tests/support/NotificationServer.h"
#include "tests/support/TestSupport.h"

namespace {

// What reaches the application from the desktop.
class RecordingDelegate : public UIApplicationDelegate {
public:
    // Identifiers of the buttons the delegate was told about, in order.
    std::vector<std::string> actions;
    // How many times a notification reached the application directly.
    int opened = 0;
    void applicationDidReceiveLocalNotification(UIApplication&, const std::shared_ptr<UILocalNotification>&) override { ++opened; }
    void applicationHandleActionWithIdentifierForLocalNotificationCompletionHandler(
        UIApplication&, const std::string& identifier, const std::shared_ptr<UILocalNotification>&, std::function<void()> done) override
    {
        actions.push_back(identifier);
        // Calls the completion handler when one is given, so the caller's answer is finished.
        if (done) done();
    }
};

class DesktopTest : public TrxTest {
protected:
    void TearDown() override
    {
        // Uninstalls the desktop and drops any log sink a test set, so the next test starts
        // headless.
        DesktopServices::install(nullptr);
        NSLogSetSink(nullptr);
        TrxTest::TearDown();
    }

    // Each flag turns one desktop service on; the program path is what a timer will start.
    std::shared_ptr<DesktopSession> install(bool links, bool notifications, bool timers, bool mail)
    {
        DesktopSession::Settings settings;
        settings.links = links;
        settings.notifications = notifications;
        settings.timers = timers;
        settings.mail = mail;
        settings.program = "/opt/trevanolix/trevanolix";
        auto session = std::make_shared<DesktopSession>(settings);
        DesktopServices::install(session);
        return session;
    }

    // The application launched with the postponement category and sent to the background.
    std::shared_ptr<RecordingDelegate> launchInBackground()
    {
        auto app = UIApplication::sharedApplication();
        auto delegate = std::make_shared<RecordingDelegate>();
        app->launch(delegate);
        UIUserNotificationCategory::Actions actions;
        // The two buttons the desktop shows after its own open button, in this order.
        for (auto [identifier, title] : {std::pair{"1hr", "+1 h"}, std::pair{"30min", "+30 min"}}) {
            auto action = std::make_shared<UIMutableUserNotificationAction>();
            action->setIdentifier(identifier);
            action->setTitle(title);
            // Background activation: pressing a button reaches the delegate without opening the
            // application.
            action->setActivationMode(UIUserNotificationActivationModeBackground);
            actions.push_back(action);
        }
        auto category = std::make_shared<UIMutableUserNotificationCategory>();
        category->setIdentifier("addtime");
        category->setActions(actions, UIUserNotificationActionContextDefault);
        app->registerUserNotificationSettings(
            UIUserNotificationSettings::settingsForTypes(UIUserNotificationTypeAlert | UIUserNotificationTypeSound, {category}));
        // Only in the background are due reminders shown on the desktop; in front the application
        // is told itself.
        app->enterBackground();
        return delegate;
    }

    std::shared_ptr<UILocalNotification> reminderIn(double seconds)
    {
        auto n = std::make_shared<UILocalNotification>();
        // The fire date is counted from startDate(), so runFor(seconds + 1) from the start passes
        // it.
        n->setFireDate(startDate().dateByAddingTimeInterval(seconds));
        n->setAlertBody("Time for \"Push-ups\"");
        n->setSoundName(UILocalNotificationDefaultSoundName);
        n->setApplicationIconBadgeNumber(1);
        // Links the reminder to the "addtime" category registered in launchInBackground, which
        // gives it the two buttons.
        n->setCategory("addtime");
        return n;
    }
};

// --- Links

// The window hands links to the desktop's opener; the headless mode takes the same links, opens nothing
// and records them as opened (a script's expect-opened).
TEST_F(DesktopTest, LinksNoApplicationTakesGoToTheDesktopOpenerAsOneArgumentOrAreRecorded)
{
    struct Case {
        const char* url;
        const char* opened;   // null: not opened
    };
    // Web and mail links open as given; the store's scheme is rewritten to https; a custom scheme,
    // a file URL, and URLs holding a space or shell text with a newline are refused in both modes.
    const Case cases[] = {
        {"https://oauth.snetwork.example/authorize?client_id=4871203&scope=wall,offline", "https://oauth.snetwork.example/authorize?client_id=4871203&scope=wall,offline"},
        {"http://example.com/a;b", "http://example.com/a;b"},
        {"mailto:someone@example.com", "mailto:someone@example.com"},
        // The store's own scheme: its web page.
        {"itms-apps://store.example/app/id123", "https://store.example/app/id123"},
        {"snauthorize://authorize", nullptr},
        {"file:///etc/passwd", nullptr},
        {"https://example.com/a b", nullptr},
        {"https://example.com/$(touch x)\n", nullptr},
    };
    for (const bool recorded : {false, true}) {
        // A separate folder per mode, so the calls of one mode are not counted in the other.
        RecordingTools tools(dataFolder() / (recorded ? "recorded" : "opened"), {"xdg-open"});
        DesktopSession::Settings settings;
        settings.links = !recorded;
        settings.recordLinks = recorded;
        DesktopServices::install(std::make_shared<DesktopSession>(settings));
        auto app = UIApplication::sharedApplication();
        // Only real opening calls xdg-open, so the expected count grows only in that mode.
        size_t expectedCalls = 0;
        for (const Case& c : cases) {
            const std::string name = std::string(c.url) + (recorded ? " (recorded)" : " (opened)");
            EXPECT_EQ(app->canOpenURL(c.url), c.opened != nullptr) << "case " << name;
            EXPECT_EQ(app->openURL(c.url), c.opened != nullptr) << "case " << name;
            if (!c.opened) continue;
            // The application remembers the URL as asked, not its rewritten form.
            EXPECT_EQ(UIApplication::lastOpenedURL(), c.url) << "case " << name;
            if (!recorded) ++expectedCalls;
            const auto calls = tools.calls("xdg-open");
            ASSERT_EQ(calls.size(), expectedCalls) << "case " << name;
            if (!recorded) {
                // The opener gets the URL as its only argument.
                EXPECT_EQ(calls.back(), std::vector<std::string>{c.opened}) << "case " << name;
            }
        }
    }
}

TEST_F(DesktopTest, WithoutTheDesktopOrItsOpenerLinksOpenNothing)
{
    RecordingTools tools(dataFolder() / "bin", {}, true);
    auto app = UIApplication::sharedApplication();
    // Before any desktop is installed, opening fails.
    EXPECT_FALSE(app->openURL("https://example.com/"));
    install(true, false, false, false);   // no xdg-open on PATH
    EXPECT_FALSE(app->canOpenURL("https://example.com/"));
    EXPECT_FALSE(app->openURL("https://example.com/"));
    // Nothing was opened, so no URL was remembered.
    EXPECT_EQ(UIApplication::lastOpenedURL(), "");
}

// --- Notifications

class DesktopNotificationTest : public DesktopTest {
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        bus_ = std::make_unique<PrivateSessionBus>();
        // The test is skipped, not failed, when no bus can be started.
        if (bus_->address().empty()) GTEST_SKIP() << "dbus-daemon cannot be started (Debian package dbus-daemon)";
    }
    void TearDown() override
    {
        // The desktop is uninstalled before the server and the bus it talks to are stopped.
        DesktopTest::TearDown();
        server_.reset();
        bus_.reset();
    }
    NotificationServer& startServer()
    {
        server_ = std::make_unique<NotificationServer>(bus_->address());
        EXPECT_TRUE(server_->ready());
        return *server_;
    }

    std::unique_ptr<PrivateSessionBus> bus_;
    std::unique_ptr<NotificationServer> server_;
};

TEST_F(DesktopNotificationTest, AReminderDueOutOfFrontIsShownWithItsActionsSoundAndBadge)
{
    NotificationServer& server = startServer();
    auto desktop = install(false, true, false, false);
    std::vector<int64_t> badges;
    desktop->onBadgeChanged = [&](int64_t badge) { badges.push_back(badge); };
    launchInBackground();
    SystemSoundLog::clear();
    UIApplication::sharedApplication()->scheduleLocalNotification(reminderIn(60));

    // The clock passes the fire date 60 s after the start.
    NSRunLoop::mainRunLoop()->runFor(61);
    ASSERT_TRUE(server.waitForShown(1));
    const auto shown = server.shown().front();
    auto name = NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleDisplayName");
    // The application name is the bundle's display name when it is a string, otherwise a fixed
    // default.
    EXPECT_EQ(shown.appName, name && name->isString() ? *name->asString() : "Trevanolix");
    EXPECT_EQ(shown.body, "Time for \"Push-ups\"");
    EXPECT_EQ(shown.icon, (Environment::bundleFolder() / "AppIcon.png").string());
    EXPECT_TRUE(std::filesystem::exists(shown.icon));
    using Button = std::pair<std::string, std::string>;
    // The desktop's own open button comes first, then the category's buttons in the order
    // registered.
    EXPECT_EQ(shown.actions, (std::vector<Button>{{"default", "Open"}, {"1hr", "+1 h"}, {"30min", "+30 min"}}));
    // The program plays the sound itself.
    EXPECT_EQ(shown.hints.at("suppress-sound"), "true");
    const auto sounds = SystemSoundLog::entries();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(std::filesystem::path(sounds[0].path).filename(), "plink_08.caf");
    // The badge is reported once, with the reminder's number 1.
    EXPECT_EQ(badges, std::vector<int64_t>{1});
    // Showing on the desktop still counts the reminder as delivered to the application.
    EXPECT_EQ(UIApplication::sharedApplication()->deliveredLocalNotifications().size(), 1u);
}

// The button that opens the notification speaks the screen's language, as the category's buttons do
// (their titles are the application's texts).
TEST_F(DesktopNotificationTest, TheOpenButtonIsLabelledInTheScreensLanguage)
{
    NotificationServer& server = startServer();
    install(false, true, false, false);
    launchInBackground();
    struct Case {
        const char* lang;
        const char* open;
    };
    // One language per case, each with the open button's expected label.
    const Case cases[] = {{"en_US.UTF-8", "Open"}, {"de_DE.UTF-8", "Öffnen"}, {"ru_RU.UTF-8", "Открыть"}};
    size_t count = 0;
    for (const Case& c : cases) {
        // The language is set before the reminder falls due, so it is read at showing time.
        setenv("LANG", c.lang, 1);
        // Fire dates 30, 90 and 150 s after the start; each runFor(60) carries the clock past the
        // next one (to 60, 120 and 180 s).
        UIApplication::sharedApplication()->scheduleLocalNotification(reminderIn(60.0 * double(count) + 30));
        NSRunLoop::mainRunLoop()->runFor(60);
        // The server's list grows across cases, so the wait is for the running total of reminders
        // shown.
        ASSERT_TRUE(server.waitForShown(++count)) << "case " << c.lang;
        const auto actions = server.shown().back().actions;
        ASSERT_FALSE(actions.empty()) << "case " << c.lang;
        EXPECT_EQ(actions.front(), (std::pair<std::string, std::string>{"default", c.open})) << "case " << c.lang;
    }
}

TEST_F(DesktopNotificationTest, TheUsersAnswerOnTheDesktopReachesTheApplication)
{
    struct Case {
        const char* key;
        std::vector<std::string> actions;   // what the delegate is told
        int opened;
        bool broughtToFront;
    };
    // Each key is the button pressed on the desktop, then what the delegate should see and whether
    // the application comes to the front.
    const Case cases[] = {
        {"30min", {"30min"}, 0, false},
        {"1hr", {"1hr"}, 0, false},
        {"default", {}, 1, true},
        // A button the notification does not offer is not passed on.
        {"delete-everything", {}, 0, false},
    };
    NotificationServer& server = startServer();
    for (const Case& c : cases) {
        // A fresh application and session per case, so one case's delegate records nothing from
        // another.
        UIApplication::resetSharedApplication();
        auto desktop = install(false, true, false, false);
        bool raised = false;
        desktop->onBringToFront = [&] { raised = true; };
        auto delegate = launchInBackground();
        // The server keeps every reminder shown across cases; the next one is awaited past that
        // number.
        const size_t before = server.shown().size();
        UIApplication::sharedApplication()->scheduleLocalNotification(reminderIn(60));
        NSRunLoop::mainRunLoop()->runFor(61);
        ASSERT_TRUE(server.waitForShown(before + 1)) << "case " << c.key;
        server.invokeAction(server.shown().back().id, c.key);
        // The answer arrives on the bus's thread and is handled on the main run loop.
        EXPECT_TRUE(runMainLoopUntil("the answer handled", [&] { return desktop->notificationsShown() == 0; }));
        EXPECT_EQ(delegate->actions, c.actions) << "case " << c.key;
        EXPECT_EQ(delegate->opened, c.opened) << "case " << c.key;
        EXPECT_EQ(raised, c.broughtToFront) << "case " << c.key;
    }
}

// For a script on the manual clock the answer waits for the front end's next step: the run loop alone
// never hands it on (a stretch of time would take it at whatever moment it had reached).
TEST_F(DesktopNotificationTest, AnswersHeldBetweenStepsReachTheApplicationOnlyWhenTheFrontEndHandsThemOn)
{
    NotificationServer& server = startServer();
    DesktopSession::Settings settings;
    settings.notifications = true;
    // Answers arriving from the bus are held until handleArrivedAnswers is called.
    settings.answersBetweenSteps = true;
    auto desktop = std::make_shared<DesktopSession>(settings);
    DesktopServices::install(desktop);
    auto delegate = launchInBackground();
    UIApplication::sharedApplication()->scheduleLocalNotification(reminderIn(60));
    NSRunLoop::mainRunLoop()->runFor(61);
    ASSERT_TRUE(server.waitForShown(1));
    server.invokeAction(server.shown().back().id, "30min");

    bool handedByTheLoop = false;
    size_t handed = 0;
    EXPECT_TRUE(runMainLoopUntil("the answer, held or handed on", [&] {
        // Checked before this pass's own hand-on: an action already present while nothing was
        // handed on would mean the run loop delivered it.
        handedByTheLoop = handed == 0 && !delegate->actions.empty();
        // handleArrivedAnswers returns how many held answers it passed to the application.
        handed += desktop->handleArrivedAnswers();
        return handedByTheLoop || handed > 0;
    }));
    EXPECT_FALSE(handedByTheLoop);
    EXPECT_EQ(delegate->actions, std::vector<std::string>{"30min"});
    EXPECT_EQ(desktop->notificationsShown(), 0u);
}

TEST_F(DesktopNotificationTest, InFrontOrWithoutTheServiceNothingIsShownAndDeliveryGoesOnAsBefore)
{
    // No server is started here, so reminders cannot be shown on the desktop.
    LogCapture log;
    install(false, true, false, false);
    auto app = UIApplication::sharedApplication();
    launchInBackground();
    app->scheduleLocalNotification(reminderIn(60));
    app->scheduleLocalNotification(reminderIn(120));
    NSRunLoop::mainRunLoop()->runFor(121);
    // Both reminders are delivered to the application as usual.
    EXPECT_EQ(app->deliveredLocalNotifications().size(), 2u);
    const auto lines = log.lines();
    // The missing service is reported in a single line, not once per reminder.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("not shown on the desktop") != std::string::npos; }), 1)
        << ::testing::PrintToString(lines);

    // In front, the application is told itself.
    NotificationServer& server = startServer();
    UIApplication::resetSharedApplication();
    install(false, true, false, false);
    auto delegate = launchInBackground();
    // The application comes to the front before the next reminder falls due.
    UIApplication::sharedApplication()->enterForeground();
    UIApplication::sharedApplication()->scheduleLocalNotification(reminderIn(180));
    NSRunLoop::mainRunLoop()->runFor(181);
    EXPECT_EQ(delegate->opened, 1);
    // The reminder went to the delegate and never to the server.
    EXPECT_TRUE(server.shown().empty());
}

// A notifier may go as soon as it connected, before its bus thread entered its loop: the quit must
// reach that loop all the same, or the destructor waits for the thread for ever. Many rounds make the
// early quit likely; a round that does not end within the hang guard fails the test with its number.
TEST_F(DesktopNotificationTest, ANotifierDestroyedAsSoonAsItConnectedEnds)
{
    // The notification server must be on the bus for connect to succeed.
    startServer();
    constexpr int kRounds = 300;
    std::mutex mutex;
    std::condition_variable changed;
    int completed = 0;
    bool done = false;
    std::string failure;
    // The rounds run on their own thread, so the main thread can give up after the hang guard
    // instead of hanging too.
    std::thread rounds([&] {
        for (int i = 0; i < kRounds; ++i) {
            // The notifier is destroyed at the end of each round, straight after connecting.
            DesktopNotifier notifier({});
            std::string why;
            const bool connected = notifier.connect(why);
            // completed and failure are shared with the waiting thread, so they change only under
            // the mutex.
            std::lock_guard lock(mutex);
            if (!connected) {
                failure = "round " + std::to_string(i) + " did not connect: " + why;
                break;
            }
            completed = i + 1;
        }
        std::lock_guard lock(mutex);
        done = true;
        changed.notify_all();
    });
    std::unique_lock lock(mutex);
    // Waits until the rounds thread sets done, or at most kHangGuard.
    if (!changed.wait_for(lock, kHangGuard, [&] { return done; })) {
        // The rounds' thread cannot be joined: say which round hangs and end here.
        std::fprintf(stderr, "still waiting for notifier %d of %d to end after %lld s\n", completed + 1, kRounds, static_cast<long long>(kHangGuard.count()));
        // A joinable std::thread cannot be destroyed without terminating, so the process ends here
        // after printing.
        std::abort();
    }
    lock.unlock();
    rounds.join();
    // An empty failure means every round connected.
    EXPECT_EQ(failure, "");
}

// --- Timers

TEST_F(DesktopTest, TheNextFiringIsHandedToTheServiceManagerOncePerChangeAndAtQuit)
{
    // Both service-manager tools are recorded.
    RecordingTools tools(dataFolder() / "bin", {"systemd-run", "systemctl"});
    install(false, false, true, false);
    auto app = UIApplication::sharedApplication();
    app->launch(nullptr);
    // Two changes in one pass of the run loop: one hand-over, of the earliest.
    app->scheduleLocalNotification(reminderIn(7200));
    app->scheduleLocalNotification(reminderIn(3600));
    // runFor(0) lets one pass of the run loop handle the pending changes without moving the clock.
    NSRunLoop::mainRunLoop()->runFor(0);
    auto runs = tools.calls("systemd-run");
    ASSERT_EQ(runs.size(), 1u);
    const std::string prefix = DesktopSession::timerUnitPrefix();
    const auto& argv = runs[0];
    auto has = [&](const std::string& a) { return std::find(argv.begin(), argv.end(), a) != argv.end(); };
    // 2014-03-03 10:00 UTC, an hour after the start.
    EXPECT_TRUE(has("--on-calendar=2014-03-03 10:00:00 UTC")) << ::testing::PrintToString(argv);
    // The timer goes to the user's service manager, not the system's.
    EXPECT_TRUE(has("--user"));
    // The timed run is given the same data folder, as an absolute path.
    EXPECT_TRUE(has("--setenv=TREVANOLIX_DATA_DIR=" + std::filesystem::absolute(dataFolder()).string()));
    // The timed run starts the program with a flag that delivers due notifications.
    EXPECT_EQ(argv[argv.size() - 2], "/opt/trevanolix/trevanolix");
    EXPECT_EQ(argv.back(), "--deliver-notifications");
    // Exactly one unit name, formed from the prefix and a hyphen.
    EXPECT_EQ(std::count_if(argv.begin(), argv.end(), [&](const std::string& a) { return a.rfind("--unit=" + prefix + "-", 0) == 0; }), 1);
    // The previous timer of this data folder goes first.
    const auto stops = tools.calls("systemctl");
    ASSERT_EQ(stops.size(), 1u);
    // The stop pattern matches every timer with this prefix.
    EXPECT_EQ(stops[0].back(), prefix + "-*.timer");

    // Cancelling everything leaves no timer; at quit nothing changed, so nothing is run again.
    app->cancelAllLocalNotifications();
    NSRunLoop::mainRunLoop()->runFor(0);
    app->terminate();
    // Quitting with nothing changed runs no tool: still one systemd-run and two systemctl calls.
    EXPECT_EQ(tools.calls("systemd-run").size(), 1u);
    EXPECT_EQ(tools.calls("systemctl").size(), 2u);
}

TEST_F(DesktopTest, WithoutAServiceManagerOneLineSaysRemindersWaitForTheNextStart)
{
    // An empty tool folder, so systemd-run cannot be found.
    RecordingTools tools(dataFolder() / "bin", {}, true);
    LogCapture log;
    install(false, false, true, false);
    auto app = UIApplication::sharedApplication();
    app->scheduleLocalNotification(reminderIn(3600));
    NSRunLoop::mainRunLoop()->runFor(0);
    app->scheduleLocalNotification(reminderIn(600));
    NSRunLoop::mainRunLoop()->runFor(0);
    const auto lines = log.lines();
    // Two schedule changes, yet the missing service manager is reported once.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("appear at the next start") != std::string::npos; }), 1)
        << ::testing::PrintToString(lines);
}

// The desktop's tools talk on their output and error streams, failing or not (a session without a
// user service manager, a broken opener). None of it reaches the program's terminal: each line goes to
// the log after the program's own line about the tool.
TEST_F(DesktopTest, WhatTheDesktopsToolsSayGoesToTheLogNeverToTheTerminal)
{
    struct Case {
        std::string tool;
        int status;
        std::function<void(DesktopSession&)> use;
        // Empty means the program writes no line of its own for this case.
        std::string programLine;   // the program's own line, before the tool's (empty: none)
    };
    const Case cases[] = {
        {"systemd-run", 1,
         [](DesktopSession& desktop) {
             // One pending firing date, so the session tries to hand it to systemd-run.
             desktop.scheduleChanged({NSDate::dateWithTimeIntervalSinceReferenceDate(8e8)}, true);
         },
         "Desktop: no user service manager takes the reminders (systemd-run failed); they appear at the next start"},
        {"xdg-open", 4, [](DesktopSession& desktop) { EXPECT_FALSE(desktop.openExternalURL("https://a.example/x")); },
         "Desktop: xdg-open could not open https://a.example/x (status 4)"},
        {"xdg-open", 0, [](DesktopSession& desktop) { EXPECT_TRUE(desktop.openExternalURL("https://a.example/x")); }, ""},
        {"xdg-email", 2,
         [](DesktopSession& desktop) { EXPECT_FALSE(desktop.sendMail({{"friend@example.com"}, {}, {}, "Day 1", "100", {}})); },
         "Desktop: xdg-email did not take the mail (status 2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + c.tool + " ending with " + std::to_string(c.status));
        // A folder per tool and exit status, so each script is written fresh.
        const auto bin = dataFolder() / ("bin-" + c.tool + std::to_string(c.status));
        RecordingTools path(bin, {}, false);
        {
            std::ofstream script(bin / c.tool);
            // The script writes one line to its output, one to its error stream, then exits with
            // the case's status.
            script << "#!/bin/sh\necho 'Opening in a window of its own'\necho 'Failed to reach the service: no such name' >&2\nexit "
                   << c.status << "\n";
        }
        ::chmod((bin / c.tool).c_str(), 0755);
        // All four services are installed, so links, timers and mail all reach their tool.
        auto desktop = install(true, false, true, true);
        LogCapture log;
        // The terminal: this process's output and error streams, which the tools would inherit.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        c.use(*desktop);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        std::vector<std::string> expected;
        // The program's line, when there is one, comes before the tool's output line and then its
        // error line; a successful xdg-open still has its output logged.
        if (!c.programLine.empty()) expected.push_back(c.programLine);
        expected.push_back("Desktop: " + c.tool + " said: Opening in a window of its own");
        expected.push_back("Desktop: " + c.tool + " said: Failed to reach the service: no such name");
        // The timer's stop before the hand-over says nothing (its tool is missing here).
        EXPECT_EQ(log.lines(), expected);
    }
}

// --- Mail

class RecordingMailDelegate : public MFMailComposeViewControllerDelegate {
public:
    std::vector<MFMailComposeResult> results;
    void mailComposeControllerDidFinishWithResultError(MFMailComposeViewController*, MFMailComposeResult result, const NSError*) override
    {
        results.push_back(result);
    }
};

TEST_F(DesktopTest, SendHandsTheMailToTheDesktopsMailProgram)
{
    RecordingTools tools(dataFolder() / "bin", {"xdg-email"});
    install(false, false, false, true);
    ASSERT_TRUE(MFMailComposeViewController::canSendMail());
    auto delegate = std::make_shared<RecordingMailDelegate>();
    auto mail = std::make_shared<MFMailComposeViewController>();
    mail->setMailComposeDelegate(delegate);
    mail->setSubject("My training");
    mail->setToRecipients({"friend@example.com"});
    // An HTML body is sent as text, its link written as "text <address>".
    mail->setMessageBody("<html><body>100 push-ups on <a href='https://store.example/app'>iOS</a></body></html>", true);
    // The attachment name's folder part is dropped, so the file lands as day.txt inside the
    // caches' Mail folder.
    mail->addAttachmentData(Value::Data{'d', 'a', 't', 'a'}, "text/plain", "../day.txt");
    mail->send();

    EXPECT_EQ(delegate->results, std::vector<MFMailComposeResult>{MFMailComposeResultSent});
    const auto calls = tools.calls("xdg-email");
    ASSERT_EQ(calls.size(), 1u);
    const auto attachment = Environment::cachesFolder() / "Mail" / "day.txt";
    // Arguments in order: UTF-8 flag, subject, body, attachment path, then the recipient last.
    EXPECT_EQ(calls[0], (std::vector<std::string>{"--utf8", "--subject", "My training", "--body",
                                                  "100 push-ups on iOS <https://store.example/app>", "--attach",
                                                  attachment.string(), "friend@example.com"}));
    std::ifstream in(attachment);
    // The attachment file holds exactly the given bytes.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "data");
}

TEST_F(DesktopTest, MailThatCannotBeHandedOnFailsAndWithoutTheToolCannotBeSent)
{
    {
        RecordingTools tools(dataFolder() / "bin", {"xdg-email"});
        install(false, false, false, true);
        auto delegate = std::make_shared<RecordingMailDelegate>();
        auto mail = std::make_shared<MFMailComposeViewController>();
        mail->setMailComposeDelegate(delegate);
        // A recipient that looks like an option is refused before any tool runs.
        mail->setToRecipients({"--attach=/etc/passwd"});
        mail->send();
        EXPECT_EQ(delegate->results, std::vector<MFMailComposeResult>{MFMailComposeResultFailed});
        EXPECT_TRUE(tools.calls("xdg-email").empty());
        // A refused mail is not counted as sent.
        EXPECT_TRUE(MFMailComposeViewController::sentMessages().empty());
    }
    // An empty PATH with the desktop still installed: without xdg-email, mail cannot be sent.
    RecordingTools none(dataFolder() / "empty", {}, true);
    EXPECT_FALSE(MFMailComposeViewController::canSendMail());
    // Headless (no desktop): the composer answers as before.
    DesktopServices::install(nullptr);
    // With no desktop installed, canSendMail answers true.
    EXPECT_TRUE(MFMailComposeViewController::canSendMail());
}

// --- The data folder

TEST_F(DesktopTest, TheDataFolderAndItsFoldersAreOwnerOnly)
{
    const auto folder = dataFolder() / "fresh";
    // Setting the folder and asking for each subfolder creates them.
    Environment::setDataFolder(folder);
    for (const auto& sub : {Environment::cachesFolder(), Environment::libraryFolder(), Environment::documentsFolder(),
                            Environment::appGroupFolder("group.example"), folder, folder / "Groups"}) {
        struct stat st{};
        ASSERT_EQ(::stat(sub.c_str(), &st), 0) << sub;
        // Only the owner's permission bits may be set, whoever's umask applies.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << sub;
    }
    // An existing folder made with the usual mode is narrowed.
    const auto old = dataFolder() / "old";
    std::filesystem::create_directories(old);
    ::chmod(old.c_str(), 0755);
    // An existing folder with mode 0755 is used as the data folder.
    Environment::setDataFolder(old);
    // Asking for one subfolder is enough to narrow the existing folder to 0700.
    Environment::libraryFolder();
    struct stat st{};
    ASSERT_EQ(::stat(old.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace
