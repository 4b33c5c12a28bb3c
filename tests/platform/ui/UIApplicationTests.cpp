/*
 * Drives the shared UIApplication through its lifecycle, the scheduling, delivery, persistence and
 * actions of local notifications, time zones, URL opening and settings registration, with time
 * advanced through the main run loop and Clock. JournalDelegate writes each delegate call into one
 * journal together with the state at that moment. The fixture's observers append each lifecycle
 * notification name to the same journal, so one vector shows how delegate calls and posts
 * interleave. A restart is modelled by resetSharedApplication: the next app() builds a fresh
 * instance from what the last one wrote to the library folder, and the persistence tests check
 * state across that boundary.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/WriteGathering.h"
#include "platform/ui/UIApplication.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WriteReports.h"

namespace {

// Writes every call it gets into one journal, with the application's state at the call.
class JournalDelegate : public UIApplicationDelegate {
public:
    // Holds every delegate call and, through the fixture's observers, every lifecycle
    // notification, in order.
    std::vector<std::string> journal;
    // Parallel to receivedAt: receivedAt[i] is the clock reading when received[i] arrived, which
    // the zone tests compare with exact fire dates.
    std::vector<std::shared_ptr<UILocalNotification>> received;
    std::vector<NSDate> receivedAt;
    std::vector<std::string> actions;
    // Keeps the action's completion handler uncalled, so a test can check that nothing completes
    // until it calls it, and what a second call does.
    std::function<void()> pendingCompletion;
    // Each incoming URL with its source, as "url from source".
    std::vector<std::string> openedURLs;

    bool applicationDidFinishLaunchingWithOptions(UIApplication& app, const Value::Dictionary&) override
    {
        note("didFinishLaunching", app);
        return true;
    }
    void applicationDidReceiveLocalNotification(UIApplication& app, const std::shared_ptr<UILocalNotification>& n) override
    {
        note("didReceiveLocalNotification", app);
        received.push_back(n);
        receivedAt.push_back(Clock::now());
    }
    void applicationHandleActionWithIdentifierForLocalNotificationCompletionHandler(
        UIApplication& app, const std::string& identifier, const std::shared_ptr<UILocalNotification>& n,
        std::function<void()> completionHandler) override
    {
        note("handleAction " + identifier, app);
        actions.push_back(identifier);
        pendingCompletion = std::move(completionHandler);
    }
    bool applicationOpenURLSourceApplicationAnnotation(UIApplication&, const std::string& url,
                                                       const std::string& source, const Value&) override
    {
        openedURLs.push_back(url + " from " + source);
        return true;
    }
    void applicationWillResignActive(UIApplication& app) override { note("willResignActive", app); }
    void applicationDidEnterBackground(UIApplication& app) override { note("didEnterBackground", app); }
    void applicationWillEnterForeground(UIApplication& app) override { note("willEnterForeground", app); }
    void applicationDidBecomeActive(UIApplication& app) override { note("didBecomeActive", app); }
    void applicationWillTerminate(UIApplication& app) override { note("willTerminate", app); }

    // states[] is indexed by applicationState(), so it relies on that being 0, 1 or 2 in the order
    // active, inactive, background.
    void note(const std::string& what, UIApplication& app)
    {
        static const char* states[] = {"active", "inactive", "background"};
        journal.push_back(what + " (" + states[app.applicationState()] + ")");
    }
};

class UIApplicationTest : public TrxTest {
protected:
    void SetUp() override
    {
        TrxTest::SetUp();
        delegate = std::make_shared<JournalDelegate>();
        // Observing all six lifecycle notifications into the delegate's journal shows where each
        // post falls relative to its delegate call.
        for (const char* name : {UIApplicationDidFinishLaunchingNotification, UIApplicationWillResignActiveNotification,
                                 UIApplicationDidEnterBackgroundNotification, UIApplicationWillEnterForegroundNotification,
                                 UIApplicationDidBecomeActiveNotification, UIApplicationWillTerminateNotification}) {
            // The tokens are kept for the fixture's lifetime; each block writes through the
            // captured this to the current delegate.
            tokens.push_back(NSNotificationCenter::defaultCenter()->addObserverForName(
                name, nullptr, nullptr, [this](const NSNotification& n) { delegate->journal.push_back(n.name()); }));
        }
    }

    // A one-time reminder in the current default zone, category addtime, badge 1; its user info
    // {key: "1"} tells otherwise equal reminders apart.
    static std::shared_ptr<UILocalNotification> reminder(NSDate fireDate, const std::string& key = "0")
    {
        auto n = std::make_shared<UILocalNotification>();
        n->setFireDate(fireDate);
        n->setTimeZone(NSTimeZone::defaultTimeZone());
        n->setAlertBody("Time to train");
        n->setSoundName(UILocalNotificationDefaultSoundName);
        n->setApplicationIconBadgeNumber(1);
        n->setCategory("addtime");
        n->setUserInfo({{key, Value("1")}});
        return n;
    }

    // Category addtime with two actions, "1hr" run in the background and "open" bringing the app
    // forward; reminder() uses the same category, so delivered reminders offer these actions.
    static std::shared_ptr<UIUserNotificationSettings> postponeSettings()
    {
        auto later = std::make_shared<UIMutableUserNotificationAction>();
        later->setIdentifier("1hr");
        later->setTitle("In an hour");
        later->setActivationMode(UIUserNotificationActivationModeBackground);
        auto open = std::make_shared<UIMutableUserNotificationAction>();
        open->setIdentifier("open");
        open->setTitle("Open");
        open->setActivationMode(UIUserNotificationActivationModeForeground);
        auto category = std::make_shared<UIMutableUserNotificationCategory>();
        category->setIdentifier("addtime");
        category->setActions({later, open}, UIUserNotificationActionContextDefault);
        return UIUserNotificationSettings::settingsForTypes(
            UIUserNotificationTypeAlert | UIUserNotificationTypeBadge | UIUserNotificationTypeSound, {category});
    }

    std::shared_ptr<UIApplication> app() { return UIApplication::sharedApplication(); }

    std::shared_ptr<JournalDelegate> delegate;
    std::vector<std::shared_ptr<NSNotificationObserverToken>> tokens;
};

// Each transition calls the delegate first and then posts; terminate from active passes through
// resign and background before willTerminate.
TEST_F(UIApplicationTest, LifecycleCallsTheDelegateThenPostsInThePlatformsOrder)
{
    EXPECT_TRUE(app()->launch(delegate));
    app()->enterBackground();
    app()->enterForeground();
    app()->resignActive();
    app()->becomeActive();
    app()->terminate();
    const std::vector<std::string> expected = {
        "didFinishLaunching (inactive)", UIApplicationDidFinishLaunchingNotification,
        "didBecomeActive (active)", UIApplicationDidBecomeActiveNotification,
        "willResignActive (active)", UIApplicationWillResignActiveNotification,
        "didEnterBackground (background)", UIApplicationDidEnterBackgroundNotification,
        // Observers of the foreground notification still see the background state.
        "willEnterForeground (background)", UIApplicationWillEnterForegroundNotification,
        "didBecomeActive (active)", UIApplicationDidBecomeActiveNotification,
        "willResignActive (active)", UIApplicationWillResignActiveNotification,
        "didBecomeActive (active)", UIApplicationDidBecomeActiveNotification,
        "willResignActive (active)", UIApplicationWillResignActiveNotification,
        "didEnterBackground (background)", UIApplicationDidEnterBackgroundNotification,
        "willTerminate (background)", UIApplicationWillTerminateNotification,
    };
    EXPECT_EQ(delegate->journal, expected);
    EXPECT_TRUE(app()->isTerminated());
    // A terminated application cannot be launched again; the attempt throws.
    EXPECT_THROW(app()->launch(delegate), NSException);
}

// Moving to the state the application is already in makes no delegate call and posts nothing.
TEST_F(UIApplicationTest, BecomingActiveWithoutLeavingTheForegroundChangesNothingElse)
{
    app()->launch(delegate);
    delegate->journal.clear();
    app()->becomeActive();      // already active
    app()->enterForeground();   // not in the background
    EXPECT_TRUE(delegate->journal.empty());
}

// Nothing has arrived at 3599 s; in the next 2 s it arrives, stamped with the fire date itself,
// not with the end of the run.
TEST_F(UIApplicationTest, ADueNotificationReachesTheDelegateWhileActive)
{
    app()->launch(delegate);
    const NSDate fire = startDate().dateByAddingTimeInterval(3600);
    app()->scheduleLocalNotification(reminder(fire));

    NSRunLoop::mainRunLoop()->runFor(3599);
    EXPECT_TRUE(delegate->received.empty());
    NSRunLoop::mainRunLoop()->runFor(2);
    ASSERT_EQ(delegate->received.size(), 1u);
    EXPECT_EQ(delegate->receivedAt[0], fire);
    EXPECT_EQ(delegate->received[0]->alertBody(), "Time to train");
    EXPECT_EQ(delegate->received[0]->userInfo(), (Value::Dictionary{{"0", Value("1")}}));
    // In front, the application handles it itself: no badge, nothing left for the system to show, and a
    // one-time notification is no longer scheduled.
    EXPECT_EQ(app()->applicationIconBadgeNumber(), 0);
    EXPECT_TRUE(app()->deliveredLocalNotifications().empty());
    EXPECT_TRUE(app()->scheduledLocalNotifications().empty());
}

// In the background the delegate gets nothing; the delivered list holds the reminder, the badge
// takes its number, and the weekly repeat keeps it scheduled.
TEST_F(UIApplicationTest, InTheBackgroundANotificationIsDeliveredAndItsActionReachesTheDelegate)
{
    app()->launch(delegate);
    app()->registerUserNotificationSettings(postponeSettings());
    app()->enterBackground();
    auto n = reminder(startDate().dateByAddingTimeInterval(60));
    n->setRepeatInterval(NSCalendarUnitWeekOfYear);
    app()->scheduleLocalNotification(n);
    NSRunLoop::mainRunLoop()->runFor(120);

    EXPECT_TRUE(delegate->received.empty());
    EXPECT_EQ(app()->applicationIconBadgeNumber(), 1);
    const auto delivered = app()->deliveredLocalNotifications();
    ASSERT_EQ(delivered.size(), 1u);
    // Compared through the notifications' operator==, not through the pointers.
    EXPECT_EQ(*delivered[0], *n);
    // A repeating notification stays scheduled with its first fire date.
    ASSERT_EQ(app()->scheduledLocalNotifications().size(), 1u);
    EXPECT_EQ(app()->scheduledLocalNotifications()[0]->fireDate(), n->fireDate());

    // The actions come from the registered category whose identifier matches the reminder's
    // category.
    const auto actions = app()->actionsForLocalNotification(delivered[0]);
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0]->identifier(), "1hr");
    EXPECT_EQ(actions[0]->title(), "In an hour");

    int completions = 0;
    // The completion handed over here does not run until the delegate calls its handler, and a
    // second call adds nothing, so completions ends at 1.
    app()->performActionForLocalNotification("1hr", delivered[0], [&] { ++completions; });
    EXPECT_EQ(delegate->actions, std::vector<std::string>{"1hr"});
    // A background-mode action runs without leaving the background.
    EXPECT_EQ(delegate->journal.back(), "handleAction 1hr (background)");   // a background action
    EXPECT_EQ(completions, 0);
    ASSERT_TRUE(delegate->pendingCompletion);
    delegate->pendingCompletion();
    delegate->pendingCompletion();
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(app()->deliveredLocalNotifications().empty());
}

TEST_F(UIApplicationTest, AForegroundActionOrOpeningANotificationBringsTheApplicationToTheFront)
{
    app()->launch(delegate);
    app()->registerUserNotificationSettings(postponeSettings());
    app()->enterBackground();
    app()->scheduleLocalNotification(reminder(startDate().dateByAddingTimeInterval(10), "0"));
    app()->scheduleLocalNotification(reminder(startDate().dateByAddingTimeInterval(20), "1"));
    NSRunLoop::mainRunLoop()->runFor(30);
    auto delivered = app()->deliveredLocalNotifications();
    ASSERT_EQ(delivered.size(), 2u);

    delegate->journal.clear();
    // A foreground action brings the app forward (willEnterForeground at 0, its post at 1), hands
    // the action over while inactive, then becomes active.
    app()->performActionForLocalNotification("open", delivered[0]);
    EXPECT_EQ(delegate->journal[0], "willEnterForeground (background)");
    EXPECT_EQ(delegate->journal[2], "handleAction open (inactive)");
    EXPECT_EQ(delegate->journal[3], "didBecomeActive (active)");

    app()->enterBackground();
    delegate->journal.clear();
    // Opening a delivered reminder takes the same route, with didReceiveLocalNotification while
    // inactive, and removes it from the delivered list.
    app()->openDeliveredLocalNotification(delivered[1]);
    EXPECT_EQ(delegate->journal[2], "didReceiveLocalNotification (inactive)");
    EXPECT_EQ(app()->applicationState(), UIApplicationStateActive);
    EXPECT_TRUE(app()->deliveredLocalNotifications().empty());
}

// A stretch of time that delivers a weekly notification again and again (a scripted wait) writes the
// list once, at its end, as it then stands.
TEST_F(UIApplicationTest, DeliveriesWhileWritesAreGatheredAreStoredOnceAtTheEnd)
{
    app()->launch(delegate);
    app()->enterBackground();
    auto weekly = reminder(startDate().dateByAddingTimeInterval(60), "w");
    weekly->setRepeatInterval(NSCalendarUnitWeekOfYear);
    app()->scheduleLocalNotification(weekly);
    // Read straight after scheduling, this file holds the scheduled entry and no deliveries.
    const auto file = Environment::libraryFolder() / "LocalNotifications.plist";
    const std::optional<Value> scheduledOnly = PropertyList::fromFile(file);
    ASSERT_TRUE(scheduledOnly);
    size_t delivered = 0;
    {
        // Scoped: the check inside the block sees the file unchanged, and the single write happens
        // when stretch is destroyed.
        WriteGathering stretch;
        // The weekly reminder fires at +60 s and every 7 days after, five times within 35 days.
        NSRunLoop::mainRunLoop()->runFor(35 * 86400);
        delivered = app()->deliveredLocalNotifications().size();
        EXPECT_GE(delivered, 5u);
        EXPECT_EQ(PropertyList::fromFile(file), scheduledOnly) << "written while the stretch lasts";
    }
    UIApplication::resetSharedApplication();   // the process ends; the next one starts on the same data
    auto restarted = app();
    // The new instance reads the gathered write, so it has every delivery and the weekly entry.
    EXPECT_EQ(restarted->deliveredLocalNotifications().size(), delivered);
    ASSERT_EQ(restarted->scheduledLocalNotifications().size(), 1u);
    restarted->launch(delegate);
    // The clock now stands at 35 days; the next firing, at 35 days plus 60 s, is the only one
    // within the following week, and no earlier week fires again.
    NSRunLoop::mainRunLoop()->runFor(7 * 86400);
    EXPECT_EQ(delegate->received.size(), 1u) << "the next week's comes in its week, none comes again";
}

TEST_F(UIApplicationTest, NotificationsBadgeAndSettingsSurviveARestart)
{
    app()->launch(delegate);
    app()->registerUserNotificationSettings(postponeSettings());
    auto weekly = reminder(startDate().dateByAddingTimeInterval(7200), "2");
    weekly->setRepeatInterval(NSCalendarUnitWeekOfYear);
    // A nested dictionary in the user info must survive the store too.
    weekly->setUserInfo({{"2", Value("3")}, {"nested", Value(Value::Dictionary{{"n", Value(1)}})}});
    app()->scheduleLocalNotification(weekly);
    app()->scheduleLocalNotification(reminder(startDate().dateByAddingTimeInterval(9000), "onetime2"));
    app()->setApplicationIconBadgeNumber(3);

    UIApplication::resetSharedApplication();   // the process ends; the next one starts on the same data
    auto restarted = app();
    const auto scheduled = restarted->scheduledLocalNotifications();
    ASSERT_EQ(scheduled.size(), 2u);
    EXPECT_EQ(*scheduled[0], *weekly);
    // reminder() stamped the default zone at scheduling; the assertion relies on that zone being
    // Europe/Berlin and on the store keeping its name.
    EXPECT_EQ(scheduled[0]->timeZone()->name(), "Europe/Berlin");
    EXPECT_EQ(scheduled[1]->userInfo(), (Value::Dictionary{{"onetime2", Value("1")}}));
    EXPECT_EQ(restarted->applicationIconBadgeNumber(), 3);
    const auto settings = restarted->currentUserNotificationSettings();
    EXPECT_EQ(settings->types(), uint64_t(UIUserNotificationTypeAlert | UIUserNotificationTypeBadge | UIUserNotificationTypeSound));
    ASSERT_NE(settings->categoryWithIdentifier("addtime"), nullptr);
    const auto actions = settings->categoryWithIdentifier("addtime")->actionsForContext(UIUserNotificationActionContextDefault);
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[1]->activationMode(), UIUserNotificationActivationModeForeground);

    // The restarted application fires them at their times.
    auto second = std::make_shared<JournalDelegate>();
    restarted->launch(second);
    // No time has passed since the start, so in 7200 s only the weekly reminder is due; the
    // one-time one at 9000 s is not.
    NSRunLoop::mainRunLoop()->runFor(7200);
    ASSERT_EQ(second->received.size(), 1u);
    EXPECT_EQ(*second->received[0], *weekly);
}

TEST_F(UIApplicationTest, NotificationsDueWhileNoProcessRanAreDeliveredAtTheNextStart)
{
    // No launch and no run: the reminder due at +600 s is written, then the clock jumps to +3600
    // with no instance alive.
    app()->scheduleLocalNotification(reminder(startDate().dateByAddingTimeInterval(600)));
    UIApplication::resetSharedApplication();
    Clock::advanceTo(startDate().dateByAddingTimeInterval(3600));

    auto restarted = app();
    // The next instance counts what fell due meanwhile as delivered: it shows in the list, sets
    // the badge, leaves the schedule and never reaches the delegate.
    EXPECT_EQ(restarted->deliveredLocalNotifications().size(), 1u);
    EXPECT_EQ(restarted->applicationIconBadgeNumber(), 1);
    EXPECT_TRUE(restarted->scheduledLocalNotifications().empty());
    restarted->launch(delegate);
    NSRunLoop::mainRunLoop()->runFor(1);
    EXPECT_TRUE(delegate->received.empty());

    // Clearing the badge clears what the system shows.
    restarted->setApplicationIconBadgeNumber(0);
    EXPECT_TRUE(restarted->deliveredLocalNotifications().empty());
}

TEST_F(UIApplicationTest, AWeeklyRepeatKeepsItsWallClockTimeInItsZoneAcrossADaylightSavingChange)
{
    // Monday 2014-03-24 09:00 in Berlin (08:00 UTC); clocks go forward on Sunday 2014-03-30.
    const NSDate first{417340800.0};
    auto inBerlin = reminder(first, "berlin");
    inBerlin->setTimeZone(NSTimeZone::timeZoneWithName("Europe/Berlin"));
    inBerlin->setRepeatInterval(NSCalendarUnitWeekOfYear);
    auto absolute = reminder(first, "absolute");
    // With no zone the fire date is an absolute moment, so each repeat adds exactly 7 * 86400 s.
    absolute->setTimeZone(nullptr);
    absolute->setRepeatInterval(NSCalendarUnitWeekOfYear);
    app()->launch(delegate);
    app()->scheduleLocalNotification(inBerlin);
    app()->scheduleLocalNotification(absolute);
    // Eight days cover the first firing of each and the one a week later.
    NSRunLoop::mainRunLoop()->runUntilDate(first.dateByAddingTimeInterval(8 * 86400));

    std::vector<std::pair<std::string, NSDate>> firings;
    for (size_t i = 0; i < delegate->received.size(); ++i)
        firings.emplace_back(delegate->received[i]->userInfo().begin()->first, delegate->receivedAt[i]);
    const NSDate mondayNineCEST{417337200.0 + 7 * 86400};   // 2014-03-31 07:00 UTC
    const std::vector<std::pair<std::string, NSDate>> expected = {
        {"berlin", first}, {"absolute", first},
        {"berlin", mondayNineCEST}, {"absolute", first.dateByAddingTimeInterval(7 * 86400)},
    };
    EXPECT_EQ(firings, expected);
    // The week after, the zoned reminder stays at 09:00 local, exactly 7 days after
    // mondayNineCEST, since both dates fall in summer time.
    EXPECT_EQ(app()->nextFireDateForLocalNotification(inBerlin), mondayNineCEST.dateByAddingTimeInterval(7 * 86400));
}

// A zoned notification keeps the wall-clock time it was scheduled for: a weekly Sunday 02:30 set before
// the spring change fires at 03:30 on the night the clocks skip 02:30, and at 02:30 every week after.
TEST_F(UIApplicationTest, AWeeklyTimeSkippedByTheSpringChangeFiresLaterThatNightAndAtItsTimeAfter)
{
    Clock::advanceTo(NSDate{417517200.0});   // Wednesday 2014-03-26 10:00 in Berlin
    // Sunday 02:30, which the calendar moves to 03:30 on that day, with the time it was made from.
    auto weekly = reminder(NSDate{417835800.0});
    weekly->setRepeatInterval(NSCalendarUnitWeekOfYear);
    NSDateComponents wallClock;
    wallClock.setYear(2014);
    wallClock.setMonth(3);
    wallClock.setDay(30);
    wallClock.setHour(2);
    wallClock.setMinute(30);
    // The components tie later firings to 02:30 local: the second comes 418437000 - 417835800 =
    // 601200 s after the first, an hour short of a week, and the third a full 604800 s later.
    weekly->setFireDateComponents(wallClock);
    app()->launch(delegate);
    app()->scheduleLocalNotification(weekly);
    NSRunLoop::mainRunLoop()->runUntilDate(NSDate{419126400.0});   // Monday 2014-04-14

    const std::vector<NSDate> expected = {
        NSDate{417835800.0},   // 2014-03-30 03:30 CEST
        NSDate{418437000.0},   // 2014-04-06 02:30 CEST
        NSDate{419041800.0},   // 2014-04-13 02:30 CEST
    };
    EXPECT_EQ(delegate->receivedAt, expected);
}

// Set at 10:30 on a Monday in Berlin, it rings at 10:30 in New York once the device is there.
TEST_F(UIApplicationTest, AZonedNotificationRingsAtItsWallClockTimeInTheZoneTheDeviceIsInWhenItFires)
{
    auto weekly = reminder(NSDate{416136600.0});   // Monday 2014-03-10 10:30 in Berlin
    weekly->setRepeatInterval(NSCalendarUnitWeekOfYear);
    auto absolute = reminder(NSDate{416136600.0}, "absolute");
    absolute->setTimeZone(nullptr);
    app()->scheduleLocalNotification(weekly);
    app()->scheduleLocalNotification(absolute);
    // Scheduled under the default zone and stored; the next instance starts after TZ has changed.
    UIApplication::resetSharedApplication();

    setenv("TZ", "America/New_York", 1);
    // The default zone is reset after TZ changes; the test relies on this to make New York the
    // device's zone.
    NSTimeZone::setDefaultTimeZone(nullptr);
    app()->launch(delegate);
    NSRunLoop::mainRunLoop()->runUntilDate(NSDate{416759400.0 + 60});

    // The absolute reminder fires once at its moment, and the weekly one twice at 10:30 New York
    // time, 416154600 - 416136600 = 18000 s later than 10:30 in Berlin on that date.
    ASSERT_EQ(delegate->received.size(), 3u);
    EXPECT_EQ(delegate->received[0]->userInfo().begin()->first, "absolute");
    EXPECT_EQ(delegate->receivedAt[0], NSDate{416136600.0});   // an absolute moment stays one
    EXPECT_EQ(delegate->receivedAt[1], NSDate{416154600.0});   // 2014-03-10 10:30 EDT
    EXPECT_EQ(delegate->receivedAt[2], NSDate{416759400.0});   // 2014-03-17 10:30 EDT
}

// TZ as the C library reads it; a stored notification survives any zone.
TEST_F(UIApplicationTest, TheDevicesZoneComesFromTZAsTheCLibraryReadsIt)
{
    const NSDate january{411350400.0}, july{427161600.0};   // 2014-01-15 and 2014-07-16, 00:00 UTC
    struct Case {
        const char* tz;
        int64_t january;
        int64_t july;
    } const cases[] = {
        { "Europe/Berlin", 3600, 7200 },
        { ":America/New_York", -18000, -14400 },
        { "CET-1CEST,M3.5.0,M10.5.0/3", 3600, 7200 },
        { "<+03>-3", 10800, 10800 },
        { "AEST-10AEDT,M10.1.0,M4.1.0/3", 39600, 36000 },
        { "Foo/Bar", 0, 0 },
        { "", 0, 0 },
    };
    // A leading colon is accepted as the C library does; POSIX rule strings give the offset with
    // the opposite sign, so "-1" means 3600 s east, and an unknown name or an empty TZ gives 0.
    for (const Case& c : cases) {
        setenv("TZ", c.tz, 1);
        const auto zone = NSTimeZone::systemTimeZone();
        EXPECT_EQ(zone->secondsFromGMTForDate(january), c.january) << "case " << c.tz;
        EXPECT_EQ(zone->secondsFromGMTForDate(july), c.july) << "case " << c.tz;
    }
    // The rule's change lies where the zone database puts Berlin's: 2014-03-30 01:00 UTC.
    const auto rule = NSTimeZone::timeZoneWithName("CET-1CEST,M3.5.0,M10.5.0/3");
    ASSERT_NE(rule, nullptr);
    // One second before the change the offset is still +3600; at the change it is +7200.
    EXPECT_EQ(rule->secondsFromGMTForDate(NSDate{417834000.0 - 1}), 3600);
    EXPECT_EQ(rule->secondsFromGMTForDate(NSDate{417834000.0}), 7200);
    // By name an unknown zone gives nothing, while the system zone above falls back to offset 0
    // for it.
    EXPECT_EQ(NSTimeZone::timeZoneWithName("Foo/Bar"), nullptr);

    // Scheduled under a rule, kept across a start with an unknown zone, and under a name this system
    // no longer knows.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    NSTimeZone::setDefaultTimeZone(nullptr);
    app()->scheduleLocalNotification(reminder(startDate().dateByAddingTimeInterval(3600)));
    UIApplication::resetSharedApplication();
    setenv("TZ", "Foo/Bar", 1);
    ASSERT_EQ(app()->scheduledLocalNotifications().size(), 1u);
    // The stored zone name is kept even though TZ now names an unknown zone.
    EXPECT_EQ(app()->scheduledLocalNotifications()[0]->timeZone()->name(), "CET-1CEST,M3.5.0,M10.5.0/3");
    Value stored = reminder(startDate())->dictionaryRepresentation();
    stored.set("timeZone", "Mars/Olympus_Mons");
    const auto unknown = UILocalNotification::fromDictionaryRepresentation(stored);
    ASSERT_NE(unknown, nullptr);
    // A stored name that resolves to no zone still yields a notification with a zone, not a
    // refusal.
    EXPECT_NE(unknown->timeZone(), nullptr);
}

TEST_F(UIApplicationTest, AStoredRepeatIntervalThatIsNoCalendarUnitReadsAsNoRepeat)
{
    const struct {
        long long stored;
        NSCalendarUnit read;
    } cases[] = {{NSCalendarUnitWeekOfYear, NSCalendarUnitWeekOfYear},
                 {NSCalendarUnitDay, NSCalendarUnitDay},
                 {NSCalendarUnitDay | NSCalendarUnitHour, NSCalendarUnit(0)},
                 {1, NSCalendarUnit(0)},
                 {3541320848LL, NSCalendarUnit(0)}};
    // Single known units read back as stored; the last three values read as 0, no repeat, and the
    // notification is still read.
    for (const auto& c : cases) {
        Value stored = reminder(startDate())->dictionaryRepresentation();
        stored.set("repeatInterval", Value(c.stored));
        const auto read = UILocalNotification::fromDictionaryRepresentation(stored);
        ASSERT_NE(read, nullptr) << "case " << c.stored;
        EXPECT_EQ(read->repeatInterval(), c.read) << "case " << c.stored;
    }
}

TEST_F(UIApplicationTest, CancellingTakesEveryNotificationEqualToTheGivenOne)
{
    app()->scheduleLocalNotification(reminder(startDate().dateByAddingTimeInterval(100), "0"));
    app()->scheduleLocalNotification(reminder(startDate().dateByAddingTimeInterval(100), "1"));
    app()->scheduleLocalNotification(reminder(startDate().dateByAddingTimeInterval(100), "0"));
    auto copies = app()->scheduledLocalNotifications();
    ASSERT_EQ(copies.size(), 3u);
    // Cancelling compares by value: both equal "0" reminders go and the "1" reminder stays.
    app()->cancelLocalNotification(copies[0]);
    auto left = app()->scheduledLocalNotifications();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->userInfo().begin()->first, "1");
    app()->cancelAllLocalNotifications();
    EXPECT_TRUE(app()->scheduledLocalNotifications().empty());
    // After cancelAll nothing fires, so nothing is delivered even well past +100 s.
    NSRunLoop::mainRunLoop()->runFor(200);
    EXPECT_TRUE(app()->deliveredLocalNotifications().empty());
}

TEST_F(UIApplicationTest, SettingTheScheduledListKeepsTheNotificationsItNamesAgainAsTheyStand)
{
    auto weekly = reminder(startDate().dateByAddingTimeInterval(60), "w");
    weekly->setRepeatInterval(NSCalendarUnitWeekOfYear);
    app()->scheduleLocalNotification(weekly);
    app()->scheduleLocalNotification(reminder(startDate().dateByAddingTimeInterval(3600), "dropped"));
    NSRunLoop::mainRunLoop()->runFor(120);
    ASSERT_EQ(app()->deliveredLocalNotifications().size(), 1u);
    ASSERT_EQ(app()->applicationIconBadgeNumber(), 1);
    // The weekly reminder is now scheduled twice: the entry that fired and an equal one that has
    // not.
    app()->scheduleLocalNotification(weekly);   // its twin, not yet fired

    const auto added = reminder(startDate().dateByAddingTimeInterval(7200), "added");
    // The list is replaced by the two given: "dropped" and one of the equal weekly entries go, and
    // the weekly entry kept is the fired one, not one starting over at +60 s.
    app()->setScheduledLocalNotifications({added, weekly});
    auto check = [&](const std::shared_ptr<UIApplication>& application) {
        const auto list = application->scheduledLocalNotifications();
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(*list[0], *added);
        EXPECT_EQ(*list[1], *weekly);
        // The fired one stays fired: next week is its next firing, and what it delivered stays shown.
        EXPECT_EQ(application->nextFireDateForLocalNotification(weekly), startDate().dateByAddingTimeInterval(7 * 86400 + 60));
        EXPECT_EQ(application->deliveredLocalNotifications().size(), 1u);
        EXPECT_EQ(application->applicationIconBadgeNumber(), 1);
    };
    check(app());
    UIApplication::resetSharedApplication();   // as kept in the data folder
    check(app());

    auto bad = reminder(startDate(), "bad");
    bad->setUserInfo({{"nothing", Value()}});
    // A list holding a user info that is not a property list is refused whole, and the previous
    // two entries stay.
    EXPECT_THROW(app()->setScheduledLocalNotifications({bad}), NSException);
    EXPECT_EQ(app()->scheduledLocalNotifications().size(), 2u);

    app()->launch(delegate);
    // With 120 s already run, "added" fires at 7200 s, within this run; the weekly reminder is
    // next due a week plus 60 s from the start.
    NSRunLoop::mainRunLoop()->runFor(7200);
    ASSERT_EQ(delegate->received.size(), 1u);
    EXPECT_EQ(*delegate->received[0], *added);
}

TEST_F(UIApplicationTest, AUserInfoThatIsNoPropertyListIsRefused)
{
    auto n = reminder(startDate());
    n->setUserInfo({{"nothing", Value()}});
    // An empty Value is not a property list, so scheduling throws and nothing is added.
    EXPECT_THROW(app()->scheduleLocalNotification(n), NSException);
    EXPECT_TRUE(app()->scheduledLocalNotifications().empty());
}

TEST_F(UIApplicationTest, URLsGoToTheHandlerOfTheirSchemeAndIncomingOnesToTheDelegate)
{
    std::vector<std::string> opened;
    UIApplication::registerURLHandler("snauthorize", [&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    // Registered schemes match whatever their case; a URL with an unregistered scheme, or with
    // none, cannot be opened.
    EXPECT_TRUE(app()->canOpenURL("SNAuthorize://authorize?client_id=1"));
    EXPECT_FALSE(app()->canOpenURL("itms-apps://store/app"));
    EXPECT_FALSE(app()->canOpenURL("no scheme"));
    EXPECT_TRUE(app()->openURL("snauthorize://authorize?client_id=1"));
    EXPECT_FALSE(app()->openURL("itms-apps://store/app"));
    EXPECT_EQ(opened, std::vector<std::string>{"snauthorize://authorize?client_id=1"});

    app()->launch(delegate);
    // After launch an incoming URL goes to the delegate along with its source.
    EXPECT_TRUE(app()->openURLFromSourceApplication("sn123://authorize#token=x", "com.network.client"));
    EXPECT_EQ(delegate->openedURLs, std::vector<std::string>{"sn123://authorize#token=x from com.network.client"});
}

TEST_F(UIApplicationTest, RegisteringSettingsIsAnsweredOnTheNextPass)
{
    class SettingsDelegate : public UIApplicationDelegate {
    public:
        int calls = 0;
        void applicationDidRegisterUserNotificationSettings(UIApplication&, const std::shared_ptr<UIUserNotificationSettings>&) override
        {
            ++calls;
        }
    };
    auto d = std::make_shared<SettingsDelegate>();
    app()->launch(d);
    // Before any registration the current settings have no types.
    EXPECT_EQ(app()->currentUserNotificationSettings()->types(), uint64_t(UIUserNotificationTypeNone));
    app()->registerUserNotificationSettings(postponeSettings());
    // The delegate hears of new settings only on a later pass of the run loop, not from inside
    // registerUserNotificationSettings.
    EXPECT_EQ(d->calls, 0);
    NSRunLoop::mainRunLoop()->runFor(0.01);
    EXPECT_EQ(d->calls, 1);
}

// Each write of the notification list tells the stores' listener how it went. A list that could not be
// written stays in memory as it is, and saveLocalNotifications writes it again: only then, and not
// before a gathering of the writes ends.
TEST_F(UIApplicationTest, AListThatCouldNotBeWrittenIsReportedAndWrittenAgainOnRequest)
{
    using Heard = WriteReports::Heard;
    namespace fs = std::filesystem;
    LogCapture log;
    // Gathers each write report as (path, errno), with 0 for success; take() returns what has come
    // in since the previous take.
    WriteReports reports;
    const fs::path file = Environment::libraryFolder() / "LocalNotifications.plist";
    // Counts the "scheduled" array in the stored file, or gives -1 when the file or the array is
    // missing.
    const auto scheduledInTheFile = [&file] {
        const std::optional<Value> list = PropertyList::fromFile(file);
        const Value* scheduled = list ? list->get("scheduled") : nullptr;
        return scheduled && scheduled->isArray() ? int(scheduled->count()) : -1;
    };
    // A directory where the file should be makes each write fail with EISDIR.
    fs::create_directories(file);
    app()->scheduleLocalNotification(reminder(startDate().dateByAddingTimeInterval(600)));
    // Scheduling writes at once and reports the failure; the list stays in memory.
    EXPECT_EQ(reports.take(), (std::vector<Heard>{{file, EISDIR}}));
    EXPECT_FALSE(app()->saveLocalNotifications());
    EXPECT_EQ(reports.take(), (std::vector<Heard>{{file, EISDIR}}));
    EXPECT_EQ(app()->scheduledLocalNotifications().size(), 1u);

    fs::remove(file);
    EXPECT_TRUE(app()->saveLocalNotifications());
    EXPECT_EQ(reports.take(), (std::vector<Heard>{{file, 0}}));
    EXPECT_EQ(scheduledInTheFile(), 1);
    // Nothing changed since the last good write, so a second save writes and reports nothing but
    // still returns true.
    EXPECT_TRUE(app()->saveLocalNotifications());
    EXPECT_EQ(reports.take(), std::vector<Heard>{}) << "written already";

    fs::remove(file);
    fs::create_directories(file);
    // cancelAll writes at once and fails again while the directory is in place.
    app()->cancelAllLocalNotifications();
    EXPECT_EQ(reports.take(), (std::vector<Heard>{{file, EISDIR}}));
    fs::remove(file);
    {
        WriteGathering stretch;
        // Inside a gathering, save leaves the write for the stretch's end and returns false; that
        // write then reports success with an empty list.
        EXPECT_FALSE(app()->saveLocalNotifications()) << "gathered for the stretch's end";
        EXPECT_EQ(reports.take(), std::vector<Heard>{});
    }
    EXPECT_EQ(reports.take(), (std::vector<Heard>{{file, 0}}));
    EXPECT_EQ(scheduledInTheFile(), 0);
    EXPECT_TRUE(app()->saveLocalNotifications());
}

}  // namespace
