/*
 * Tests AppDelegate's launch and notification handling against the simulated UIApplication. It
 * covers the rating prompt's configuration, the order of the launch steps, where the analytics key
 * comes from, clearing notifications on first launch, the reminder category and its actions, and
 * handing opened URLs to the social network client. The fixture copies the bundle into the data
 * folder with an Info.plist that sends the prompt's store lookup to a local port. It lets pending
 * lookups and requests end before teardown. relaunchProcess resets the process state but keeps the
 * data folder, the bundle and the current time, so the next launch behaves as a second run of the
 * application. Tests launch through app()->launch and let time pass by running the main run loop.
 */
#include "app/model/AppDelegate.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "analytics/Pulse.h"
#include "app/model/DataController.h"
#include "app/model/Reminder.h"
#include "app/model/UILocalNotification+IncrementBadge.h"
#include "crashreporting/Blackbox.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSURLSession.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PropertyList.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "rating/RatePrompt.h"
#include "social/SNSdk.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/MainLoopWait.h"

namespace {

// The weekday index used as the first argument of Reminder; storeReminders creates indices 0 to 6.
constexpr int32_t kMondayIndex = 1;

// Each test gets the state TrxTest sets up plus a bundle copy, and ends only after settle has let
// outstanding requests finish.
class AppDelegateTest : public TrxTest {
protected:
    void SetUp() override
    {
        TrxTest::SetUp();
        // Cleared so the analytics key comes from the bundle unless a test sets the variable
        // itself.
        unsetenv(AppDelegate::AnalyticsAPIKeyVariable);
        makeBundle();
    }

    void TearDown() override
    {
        // Runs before TrxTest::TearDown so that pending lookups and requests end while the state
        // they use still exists.
        settle();
        unsetenv(AppDelegate::AnalyticsAPIKeyVariable);
        TrxTest::TearDown();
    }

    // The application's bundle, with the rating prompt's store lookups sent to a closed local port so
    // that the prompt the delegate configures never leaves the machine.
    void makeBundle()
    {
        // The bundle the process was given; tests edit its copy in the data folder and leave the
        // source untouched.
        const std::filesystem::path source = Environment::bundleFolder();
        const std::filesystem::path bundle = dataFolder() / "bundle";
        std::filesystem::create_directories(bundle);
        for (const auto& entry : std::filesystem::directory_iterator(source)) {
            const std::string name = entry.path().filename().string();
            // Only these entries are copied; Info.plist is written separately below with the
            // prompt's settings changed.
            if (name.ends_with(".lproj") || name.ends_with(".bundle") || name == "Localizable.plist" || name == "fonts")
                std::filesystem::copy(entry.path(), bundle / name, std::filesystem::copy_options::recursive);
        }
        // A missing or unreadable Info.plist yields an empty dictionary, and the copy then carries
        // only the two RatePrompt settings.
        Value info = PropertyList::fromFile(source / "Info.plist").value_or(Value::dictionary());
        info["RatePrompt"]["LookupHost"] = Value("127.0.0.1:1");
        // One second bounds how long a store lookup can keep settle waiting.
        info["RatePrompt"]["LookupTimeout"] = Value(1.0);
        ASSERT_TRUE(PropertyList::write(info, bundle / "Info.plist", PropertyList::Format::XML));
        // From here on, the launch reads the copied bundle.
        Environment::setBundleFolder(bundle);
    }

    // Lets the rating prompt's store lookup end before the process state goes, and the launch's other
    // requests (the crash-reporting kit's settings request) with their queued work: a request still out
    // when the state goes keeps the kit that made it alive.
    static void settle()
    {
        // Both waits run the main loop, so work queued on it by the lookup or the requests also
        // gets to run. A timeout is reported as a failure but does not stop the test.
        EXPECT_TRUE(runMainLoopUntil("the store lookup's end", [] { return !RatePrompt::isLookupRunning(); })) << "a store lookup did not end";
        EXPECT_TRUE(runMainLoopUntilQuiet()) << "the launch's requests did not end";
    }

    // The process ends; the next one finds the same data folder at the same time.
    void relaunchProcess()
    {
        settle();
        // Taken before resetAll so the next process's clock can be set to the same moment.
        const NSDate now = NSDate::date();
        const std::filesystem::path bundle = Environment::bundleFolder();
        // resetAll also drops the data folder and bundle settings, so both are set again from the
        // values kept above.
        Environment::resetAll();
        Environment::setDataFolder(dataFolder());
        Environment::setBundleFolder(bundle);
        // A manual clock at the saved moment lets the relaunch see the same time at which the
        // previous process ended.
        Clock::setManual(now);
    }

    static std::shared_ptr<UIApplication> app() { return UIApplication::sharedApplication(); }

    // A new delegate for every launch, as a new process would have; the launch must report
    // success.
    static std::shared_ptr<AppDelegate> launch()
    {
        auto delegate = std::make_shared<AppDelegate>();
        EXPECT_TRUE(app()->launch(delegate));
        return delegate;
    }

    // A reminder for each of the seven weekdays is created first, so each update below finds a
    // stored one to change. training selects which training the reminders belong to.
    static void storeReminders(int32_t training, const std::vector<Reminder>& enabled)
    {
        DataController& store = DataController::instance();
        for (int32_t weekday = 0; weekday < 7; ++weekday) ASSERT_TRUE(store.createReminder(Reminder(weekday, 0, 0, 0), training));
        for (const Reminder& reminder : enabled) ASSERT_TRUE(store.updateReminder(reminder, training));
    }

    // A notification left by an earlier installation of the application.
    static void scheduleLeftover()
    {
        // Fires a day ahead, so it stays scheduled through the launch unless the launch cancels
        // it.
        auto n = std::make_shared<UILocalNotification>();
        n->setFireDate(NSDate::date().dateByAddingTimeInterval(86400));
        n->setUserInfo({{"0", Value("3")}});
        app()->scheduleLocalNotification(n);
    }
};

TEST_F(AppDelegateTest, ClassInitialisationConfiguresTheRatingPrompt)
{
    // Constructing a delegate is enough to configure the shared prompt: five events, no waiting
    // days and no remind period.
    auto delegate = std::make_shared<AppDelegate>();
    auto prompt = RatePrompt::sharedInstance();
    EXPECT_EQ(prompt->eventsUntilPrompt(), 5u);
    EXPECT_EQ(prompt->daysUntilPrompt(), 0.0f);
    EXPECT_EQ(prompt->remindPeriod(), 0.0f);

    // The prompt's delegate is the application's delegate; reminding later starts the count of events
    // again.
    app()->setDelegate(delegate);
    EXPECT_EQ(prompt->delegate(), delegate);
    // One event short of the five that trigger the prompt.
    prompt->setEventCount(4);
    prompt->remindLater();
    EXPECT_EQ(prompt->eventCount(), 0u);
}

// Notes the launch steps as they run, and what the earlier ones have left by then.
class OrderedAppDelegate : public AppDelegate {
public:
    // The launch steps in the order they ran. A step's name gets a suffix only when an earlier
    // step had not yet left its effect, or a later step already had.
    std::vector<std::string> steps;

protected:
    void startCrashReporting() override
    {
        // The suffix marks crash reporting starting after analytics had already opened a session.
        steps.push_back(std::string("crash reporting") + (Pulse::startSessionCalled() ? " after analytics" : ""));
        AppDelegate::startCrashReporting();
    }
    void startAnalytics() override
    {
        // The suffix marks analytics starting before the crash reporter had started.
        steps.push_back(std::string("analytics") + (Blackbox::sharedInstance()->isStarted() ? "" : " before crash reporting"));
        AppDelegate::startAnalytics();
    }
    void clearNotificationsOnFirstLaunch(UIApplication& application) override
    {
        // The suffixes mark the first-launch step running before analytics, or after the
        // notification settings had been registered.
        steps.push_back(std::string("first launch") + (Pulse::startSessionCalled() ? "" : " before analytics")
                        + (application.currentUserNotificationSettings()->categories().empty() ? "" : " after settings"));
        AppDelegate::clearNotificationsOnFirstLaunch(application);
    }
    void registerNotificationSettings(UIApplication& application) override
    {
        // The first-launch step stores the first-run flag, so its absence here means the settings
        // step ran first.
        const bool firstRunStored = NSUserDefaults::standardUserDefaults()->objectForKey(FirstRunKey).has_value();
        steps.push_back(std::string("settings") + (firstRunStored ? "" : " before first launch"));
        AppDelegate::registerNotificationSettings(application);
    }
};

TEST_F(AppDelegateTest, LaunchRunsItsStepsInOrder)
{
    auto delegate = std::make_shared<OrderedAppDelegate>();
    EXPECT_TRUE(app()->launch(delegate));

    // No step carries a suffix, so each ran after the one before it and before the one after it.
    EXPECT_EQ(delegate->steps, (std::vector<std::string>{"crash reporting", "analytics", "first launch", "settings"}));
    EXPECT_TRUE(Blackbox::sharedInstance()->isStarted());
    // With the variable unset, the key is the bundle's.
    EXPECT_EQ(Pulse::apiKey(), "QW7PE9TMF1XXZQ7FJX8D");
    // The first-launch step stores first_run as false once it has run.
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->objectForKey("first_run"), Value(false));
    EXPECT_EQ(app()->applicationState(), UIApplicationStateActive);
}

TEST_F(AppDelegateTest, TheAnalyticsKeyIsASetting)
{
    EXPECT_EQ(AppDelegate::analyticsAPIKey(), "QW7PE9TMF1XXZQ7FJX8D");
    // The environment variable overrides the bundle's key.
    setenv(AppDelegate::AnalyticsAPIKeyVariable, "ZZ00ZZ00ZZ00ZZ00ZZ00", 1);
    launch();
    EXPECT_EQ(Pulse::apiKey(), "ZZ00ZZ00ZZ00ZZ00ZZ00");
}

TEST_F(AppDelegateTest, WithoutAnAnalyticsKeyTheLaunchLogsItAndGoesOnWithoutAnalytics)
{
    const std::filesystem::path plist = Environment::bundleFolder() / "Info.plist";
    Value info = PropertyList::fromFile(plist).value_or(Value::dictionary());
    // Removes the key from the bundle copy, so only the variable could still supply one.
    ASSERT_TRUE(info.remove(AppDelegate::AnalyticsAPIKeyInfoKey));
    ASSERT_TRUE(PropertyList::write(info, plist, PropertyList::Format::XML));
    // The crash kit's workers log during the launch too.
    LogCapture log;

    // No variable, then an empty one: neither is a key.
    for (const char* variable : {static_cast<const char*>(nullptr), ""}) {
        // The first pass runs in this process as SetUp left it; the second relaunches and sets the
        // variable to an empty string.
        SCOPED_TRACE(variable ? "empty variable" : "no variable");
        if (variable) {
            relaunchProcess();
            setenv(AppDelegate::AnalyticsAPIKeyVariable, variable, 1);
        }
        log.clear();
        // An empty value counts as no key. Each launch logs the missing key exactly once and
        // starts no session.
        EXPECT_EQ(AppDelegate::analyticsAPIKey(), "");
        launch();
        EXPECT_FALSE(Pulse::startSessionCalled());
        EXPECT_EQ(log.count("AppDelegate: no analytics API key (TREVANOLIX_ANALYTICS_API_KEY or the bundle's AnalyticsAPIKey); "
                            "analytics not started"),
                  1u);
        // The rest of the launch ran.
        EXPECT_TRUE(Blackbox::sharedInstance()->isStarted());
        // The notification settings were still registered and first_run stored, although analytics
        // was skipped.
        EXPECT_FALSE(app()->currentUserNotificationSettings()->categories().empty());
        EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->objectForKey("first_run").has_value());
        EXPECT_EQ(app()->applicationState(), UIApplicationStateActive);
    }
}

TEST_F(AppDelegateTest, OnlyTheFirstLaunchWithoutRemindersCancelsNotifications)
{
    scheduleLeftover();
    launch();
    // The first launch, with no reminders stored, cancels the leftover notification.
    EXPECT_TRUE(app()->scheduledLocalNotifications().empty());

    // The relaunch keeps the data folder, so first_run is already stored and the second leftover
    // survives.
    relaunchProcess();
    scheduleLeftover();
    launch();
    EXPECT_EQ(app()->scheduledLocalNotifications().size(), 1u);
}

TEST_F(AppDelegateTest, AFirstLaunchWithRestoredRemindersKeepsTheirNotifications)
{
    // Reminders already stored before the first launch, as after a restore: one enabled reminder,
    // for training 4.
    storeReminders(4, {Reminder(kMondayIndex, 18, 0, 1)});
    scheduleLeftover();
    auto delegate = launch();
    EXPECT_EQ(delegate->countEnabledReminders(), 1);
    // The leftover survives because reminders exist, even though this is the first launch.
    EXPECT_EQ(app()->scheduledLocalNotifications().size(), 1u);
    // first_run is stored all the same.
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->objectForKey("first_run"));
}

TEST_F(AppDelegateTest, RemindersOfferTheTwoPostponements)
{
    launch();
    const auto settings = app()->currentUserNotificationSettings();
    // The three notification types the launch asks for.
    EXPECT_EQ(settings->types(), uint64_t(UIUserNotificationTypeAlert | UIUserNotificationTypeBadge | UIUserNotificationTypeSound));
    ASSERT_EQ(settings->categories().size(), 1u);
    EXPECT_EQ(settings->categories()[0]->identifier(), "addtime");

    // Schedules the Monday reminder for training 0 so there is a notification to ask actions for.
    IncrementBadge::addNotification(Reminder(kMondayIndex, 18, 0, 1), 0, false);
    const auto actions = app()->actionsForLocalNotification(app()->scheduledLocalNotifications().at(0));
    // The hour comes before the half hour in the category's actions.
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0]->identifier(), "1hr");
    EXPECT_EQ(actions[0]->title(), "In 1 hour");
    EXPECT_EQ(actions[1]->identifier(), "30min");
    EXPECT_EQ(actions[1]->title(), "In 30 minutes");
    for (const auto& action : actions) {
        // Both actions run in the background; neither is destructive nor requires unlocking.
        EXPECT_EQ(action->activationMode(), UIUserNotificationActivationModeBackground);
        EXPECT_FALSE(action->isDestructive());
        EXPECT_FALSE(action->isAuthenticationRequired());
    }
}

TEST_F(AppDelegateTest, AReminderFiringInFrontIsRestartedASecondLater)
{
    storeReminders(2, {Reminder(kMondayIndex, 10, 30, 1)});
    launch();
    // Schedules training 2's Monday reminder while the application is active.
    IncrementBadge::addNotification(Reminder(kMondayIndex, 10, 30, 1), 2, false);
    const NSDate fires = app()->scheduledLocalNotifications().at(0)->fireDate().value();

    // Runs the loop until half a second past the firing.
    NSRunLoop::mainRunLoop()->runFor(fires.timeIntervalSinceNow() + 0.5);
    EXPECT_TRUE(app()->deliveredLocalNotifications().empty());   // the delegate had it, not the system
    EXPECT_TRUE(IncrementBadge::existsNotificationForTraining(2));
    const auto alerts = UIAlertView::visibleAlertViews();
    ASSERT_EQ(alerts.size(), 1u);
    // The alert's title is the training's name.
    EXPECT_EQ(alerts[0]->title(), "150 Dips");
    EXPECT_EQ(alerts[0]->message(), "Time for your training");
    ASSERT_EQ(alerts[0]->numberOfButtons(), 1);
    EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), "OK");
    alerts[0]->dismissWithClickedButtonIndex(0, false);

    NSRunLoop::mainRunLoop()->runFor(0.5);
    // Once the alert is dismissed, the training no longer counts as notified. The only scheduled
    // notification is at the same time a week on, 7 * 86400 seconds after the first firing.
    EXPECT_FALSE(IncrementBadge::existsNotificationForTraining(2));
    ASSERT_EQ(app()->scheduledLocalNotifications().size(), 1u);
    EXPECT_EQ(app()->scheduledLocalNotifications()[0]->fireDate(), fires.dateByAddingTimeInterval(7 * 86400));
}

TEST_F(AppDelegateTest, AReminderFiringInTheBackgroundIsLeftForTheExerciseList)
{
    storeReminders(2, {Reminder(kMondayIndex, 10, 30, 1)});
    launch();
    IncrementBadge::addNotification(Reminder(kMondayIndex, 10, 30, 1), 2, false);
    // Backgrounded, so the firing goes to the system instead of the delegate.
    app()->enterBackground();

    // An hour of main loop, over which the system delivers the notification and raises the badge.
    NSRunLoop::mainRunLoop()->runFor(3600);
    EXPECT_TRUE(UIAlertView::visibleAlertViews().empty());
    EXPECT_EQ(app()->deliveredLocalNotifications().size(), 1u);
    EXPECT_EQ(app()->applicationIconBadgeNumber(), 1);
    EXPECT_TRUE(IncrementBadge::existsNotificationForTraining(2));

    // Opening the application from it (inactive at the call) does not handle it either.
    app()->openDeliveredLocalNotification(app()->deliveredLocalNotifications().at(0));
    // Five seconds after opening, the training's notification still exists and no alert is shown.
    NSRunLoop::mainRunLoop()->runFor(5);
    EXPECT_TRUE(IncrementBadge::existsNotificationForTraining(2));
    EXPECT_TRUE(UIAlertView::visibleAlertViews().empty());
}

TEST_F(AppDelegateTest, ANotificationNamingNoExerciseShowsNoAlert)
{
    launch();
    auto stray = std::make_shared<UILocalNotification>();
    // The notification's only user-info key is onetime9, and it has no fire date set.
    stray->setUserInfo({{"onetime9", Value("1")}});
    app()->scheduleLocalNotification(stray);
    NSRunLoop::mainRunLoop()->runFor(2);
    // Two seconds later, nothing has been shown.
    EXPECT_TRUE(UIAlertView::visibleAlertViews().empty());
}

TEST_F(AppDelegateTest, PostponementActions)
{
    storeReminders(0, {Reminder(kMondayIndex, 10, 30, 1)});
    launch();
    // Backgrounded, so firings are delivered and actions arrive through
    // performActionForLocalNotification.
    app()->enterBackground();

    struct Case { const char* identifier; std::optional<double> postponedBy; };
    // 30min and 1hr postpone by 1800 and 3600 seconds; snooze and the empty identifier are not
    // postponements.
    const Case cases[] = {{"30min", 1800}, {"1hr", 3600}, {"snooze", std::nullopt}, {"", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        // The weekly reminder fires (today, then each following Monday) and the user acts on it a few
        // seconds later.
        IncrementBadge::deleteAllNotifications();
        // Cleared and rescheduled each round, so exactly one notification is delivered per case.
        IncrementBadge::addNotification(Reminder(kMondayIndex, 10, 30, 1), 0, false);
        const NSDate fires = app()->scheduledLocalNotifications().at(0)->fireDate().value();
        NSRunLoop::mainRunLoop()->runFor(fires.timeIntervalSinceNow() + 5);
        ASSERT_EQ(app()->deliveredLocalNotifications().size(), 1u);

        bool completed = false;
        // The completion handler has run by the time performActionForLocalNotification returns.
        app()->performActionForLocalNotification(c.identifier, app()->deliveredLocalNotifications().at(0), [&] { completed = true; });
        EXPECT_TRUE(completed);

        std::optional<NSDate> oneTime;
        // A postponement shows up as a notification whose user info has the key onetime0, for
        // training 0.
        for (const auto& n : app()->scheduledLocalNotifications())
            if (n->userInfo().count("onetime0")) oneTime = n->fireDate();
        if (c.postponedBy) {
            // Compared for equality with now plus the delay, so the action and this check must see
            // the same time.
            EXPECT_EQ(oneTime, NSDate::date().dateByAddingTimeInterval(*c.postponedBy));
            // Postponing also removes training 0's own notification; the other identifiers leave
            // it in place.
            EXPECT_FALSE(IncrementBadge::existsNotificationForTraining(0));
        } else {
            EXPECT_EQ(oneTime, std::nullopt);
            EXPECT_TRUE(IncrementBadge::existsNotificationForTraining(0));
        }
    }
}

TEST_F(AppDelegateTest, OpenedURLsGoToTheSocialNetworkClient)
{
    launch();
    // Initialises the client with the id 4871203, which the callback URLs below carry in their
    // sn4871203 scheme.
    SNSdk::initializeWithDelegate(nullptr, "4871203");
    // The client takes a callback only while a login of its own waits for one (in the browser here).
    UIApplication::registerURLHandler("https", [](const std::string&) { return true; });
    SNSdk::authorize({"wall"}, true, false, false);
    // A string that is no URL, from another application, is still accepted.
    EXPECT_TRUE(app()->openURLFromSourceApplication("not a url at all", "com.someone.else"));
    // A denied login leaves no access token.
    EXPECT_TRUE(app()->openURLFromSourceApplication("sn4871203://authorize#error=access_denied", ""));
    EXPECT_EQ(SNSdk::getAccessToken(), nullptr);

    // A fresh login, so the client waits for a callback again.
    SNSdk::authorize({"wall"}, true, false, false);
    EXPECT_TRUE(app()->openURLFromSourceApplication("sn4871203://authorize#access_token=T&expires_in=0&user_id=1", ""));
    ASSERT_NE(SNSdk::getAccessToken(), nullptr);
    // The token is taken from the callback's fragment.
    EXPECT_EQ(SNSdk::getAccessToken()->accessToken(), "T");
}

}  // namespace
