/*
 * Tests how reminder notifications are scheduled, fired, postponed, cancelled and matched to
 * stored reminder rows at start-up, all through the IncrementBadge functions. Each test works on
 * state that the helpers share: the shared UIApplication's list of scheduled and delivered
 * notifications, the DataController's reminder rows, and a clock that the fixture starts on Monday
 * 2014-03-03 at 10:00 in Berlin. Tests add or fire notifications by running the main run loop to
 * move time forward, then check fire dates, user info, the badge and log lines. Expected moments
 * are written in UTC, so a Berlin time is one hour less in winter and two hours less after 30
 * March.
 */
#include "app/model/UILocalNotification+IncrementBadge.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/model/DataController.h"
#include "app/model/Reminder.h"
#include "app/model/Utils.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSCalendar.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSTimeZone.h"
#include "platform/ui/DesktopServices.h"
#include "platform/ui/UIApplication.h"
#include "tests/app/model/RawDatabase.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

namespace {

// A moment given in UTC, so that expectations do not lean on the calendar code under test.
NSDate utc(int year, int month, int day, int hour, int minute)
{
    // Zero-initialising the struct leaves the seconds at 0. timegm reads the fields as UTC, where
    // mktime would apply the machine's own zone and daylight saving.
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    // Example: utc(2014, 3, 4, 17, 30) is 18:30 in Berlin, because Berlin is UTC+1 before the
    // change.
    return NSDate::dateWithTimeIntervalSince1970(double(timegm(&tm)));
}

// Weekdays are numbered from Sunday = 0 to Saturday = 6. The same numbers appear as strings in the
// notifications' user info, so Tuesday is "2".
constexpr int32_t kSunday = 0, kMonday = 1, kTuesday = 2, kWednesday = 3, kSaturday = 6;

class ReminderNotificationsTest : public TrxTest {
protected:
    // The seven weekday rows of the exercise, as the reminders screen makes them, with the given ones
    // switched on.
    static void storeReminders(int32_t training, const std::vector<Reminder>& enabled)
    {
        DataController& store = DataController::instance();
        // All seven rows are created switched off (last argument 0), and then only the given ones
        // are updated. An ASSERT failure here returns only from this helper, and gtest still marks
        // the test as failed.
        for (int32_t weekday = 0; weekday < 7; ++weekday) ASSERT_TRUE(store.createReminder(Reminder(weekday, 0, 0, 0), training));
        for (const Reminder& reminder : enabled) ASSERT_TRUE(store.updateReminder(reminder, training));
    }

    static std::shared_ptr<UIApplication> app() { return UIApplication::sharedApplication(); }
    // Each call asks the application again, so the result reflects any scheduling done since the
    // last call.
    static std::vector<std::shared_ptr<UILocalNotification>> scheduled() { return app()->scheduledLocalNotifications(); }
    static void runFor(double seconds) { NSRunLoop::mainRunLoop()->runFor(seconds); }

    // The scheduled notification whose user info maps the key to the weekday.
    static std::shared_ptr<UILocalNotification> find(const std::string& key, int32_t weekday)
    {
        for (const auto& n : scheduled()) {
            auto it = n->userInfo().find(key);
            // User info maps the exercise number to the weekday as a decimal string. For example,
            // find("2", kTuesday) matches {"2": "2"}.
            if (it != n->userInfo().end() && it->second == Value(std::to_string(weekday))) return n;
        }
        return nullptr;
    }

    // The one scheduled notification with that user-info key.
    static std::shared_ptr<UILocalNotification> withKey(const std::string& key)
    {
        std::shared_ptr<UILocalNotification> found;
        for (const auto& n : scheduled()) {
            if (n->userInfo().count(key)) {
                // A non-fatal check, so a duplicate is recorded but the search goes on and the
                // last match is returned.
                EXPECT_EQ(found, nullptr) << "two notifications with key " << key;
                found = n;
            }
        }
        return found;
    }
};

TEST_F(ReminderNotificationsTest, AWeeklyNotificationCarriesTheReminder)
{
    // The arguments are weekday, hour, minute and switched-on flag, then exercise 3, and false for
    // a weekly rather than a one-time notification.
    IncrementBadge::addNotification(Reminder(kTuesday, 18, 30, 1), 3, false);

    const auto list = scheduled();
    ASSERT_EQ(list.size(), 1u);
    const UILocalNotification& n = *list[0];
    // The clock starts on Monday 3 March, so the next Tuesday 18:30 Berlin (UTC+1) is 17:30 UTC on
    // 4 March.
    EXPECT_EQ(n.fireDate(), utc(2014, 3, 4, 17, 30));   // tomorrow, Tuesday 18:30 in Berlin
    ASSERT_NE(n.timeZone(), nullptr);
    EXPECT_EQ(n.timeZone()->name(), "Europe/Berlin");
    EXPECT_EQ(n.alertBody(), "Time for your training \"200 Squats\"");
    EXPECT_EQ(n.soundName(), UILocalNotificationDefaultSoundName);
    EXPECT_EQ(n.repeatInterval(), NSCalendarUnitWeekOfYear);
    EXPECT_EQ(n.applicationIconBadgeNumber(), 1);
    EXPECT_EQ(n.category(), "addtime");
    // The key is the exercise number and the value is the weekday, Tuesday = "2".
    EXPECT_EQ(n.userInfo(), (Value::Dictionary{{"3", Value("2")}}));
}

// Start moments (Berlin), reminder weekday and time, and the first firing (UTC). The fixture's clock
// starts on Monday 2014-03-03 at 10:00 in Berlin, which moves to summer time on Sunday 2014-03-30.
struct WeeklyCase {
    // Labels the case in SCOPED_TRACE output.
    const char* name;
    // The moment the clock is moved to before the notification is added.
    NSDate now;
    int32_t weekday, hour, minute;
    // The first firing in UTC. In summer time the same Berlin hour is one hour earlier in UTC than
    // in winter.
    NSDate expected;
};

TEST_F(ReminderNotificationsTest, WeeklyFireDates)
{
    // Example for "earlier today": the clock is at 10:00 Berlin on Monday, and 09:00 has passed,
    // so the next Monday 09:00 (UTC+1) is 08:00 UTC on 10 March. The three "over the change" cases
    // all end on Monday 31 March at 09:00 summer time, which is 07:00 UTC; adding a plain 7 × 24
    // hours to a winter date would give 08:00 UTC instead.
    const WeeklyCase cases[] = {
        {"later today", utc(2014, 3, 3, 9, 0), kMonday, 11, 0, utc(2014, 3, 3, 10, 0)},
        {"earlier today: next week", utc(2014, 3, 3, 9, 0), kMonday, 9, 0, utc(2014, 3, 10, 8, 0)},
        {"Saturday from a Sunday: six days on", utc(2014, 3, 9, 9, 0), kSaturday, 9, 0, utc(2014, 3, 15, 8, 0)},
        {"Sunday from a Saturday: tomorrow", utc(2014, 3, 15, 9, 0), kSunday, 9, 0, utc(2014, 3, 16, 8, 0)},
        {"over the change, a week added", utc(2014, 3, 24, 9, 0), kMonday, 9, 0, utc(2014, 3, 31, 7, 0)},
        {"over the change, days ahead", utc(2014, 3, 27, 9, 0), kMonday, 9, 0, utc(2014, 3, 31, 7, 0)},
        {"over the change, days back and a week", utc(2014, 3, 29, 9, 0), kMonday, 9, 0, utc(2014, 3, 31, 7, 0)},
        {"on the day of the change", utc(2014, 3, 30, 8, 0), kSunday, 20, 15, utc(2014, 3, 30, 18, 15)},
    };
    for (const WeeklyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case moves the clock to its own moment, and later cases move it further forward.
        Clock::advanceTo(c.now);
        IncrementBadge::addNotification(Reminder(c.weekday, c.hour, c.minute, 1), 0, false);
        // Exercise 0 is used, so the notification's key is "0".
        const auto n = withKey("0");
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->fireDate(), c.expected);
        // Clears the schedule so the next case's withKey("0") finds only its own notification.
        IncrementBadge::deleteAllNotifications();
    }
}

TEST_F(ReminderNotificationsTest, AWeeklyReminderKeepsItsTimeAfterTheChange)
{
    storeReminders(1, {Reminder(kMonday, 9, 0, 1)});
    Clock::advanceTo(utc(2014, 3, 27, 9, 0));
    // On Thursday 27 March the next Monday 09:00 is already in summer time.
    IncrementBadge::addNotification(Reminder(kMonday, 9, 0, 1), 1, false);

    // The first firing is Monday 09:00 summer time, the next one a week later at the same hour.
    runFor(utc(2014, 3, 31, 7, 0).timeIntervalSinceNow());
    EXPECT_EQ(app()->deliveredLocalNotifications().size(), 1u);
    // The repeat keeps the Berlin wall-clock time, so a week later is again 07:00 UTC (09:00 CEST)
    // on 7 April.
    EXPECT_EQ(app()->nextFireDateForLocalNotification(withKey("1")), utc(2014, 4, 7, 7, 0));
}

// Sunday 02:30, set in the week before the spring change: that night the clocks skip 02:30, so it
// comes at 03:30; from then on at 02:30 again, while the application is not there to set it anew.
TEST_F(ReminderNotificationsTest, AWeeklyReminderAtATimeTheChangeSkipsComesBackToItsTime)
{
    storeReminders(2, {Reminder(kSunday, 2, 30, 1)});
    Clock::advanceTo(utc(2014, 3, 26, 9, 0));
    IncrementBadge::addNotification(Reminder(kSunday, 2, 30, 1), 2, false);

    std::vector<NSDate> fired;
    // next holds the moment the loop has reached. Each pass runs from there to one second past the
    // coming firing, so that firing is delivered before the next one is asked for.
    for (NSDate next = utc(2014, 3, 26, 9, 0); fired.size() < 3;) {
        const auto at = app()->nextFireDateForLocalNotification(withKey("2"));
        ASSERT_TRUE(at);
        runFor(at->timeIntervalSinceDate(next) + 1);
        next = at->dateByAddingTimeInterval(1);
        fired.push_back(*at);
    }
    // 01:30 UTC on 30 March is 03:30 CEST, because the 02:30 hour does not exist that night. The
    // later firings, 00:30 UTC, are 02:30 CEST again.
    EXPECT_EQ(fired, (std::vector<NSDate> {utc(2014, 3, 30, 1, 30), utc(2014, 4, 6, 0, 30), utc(2014, 4, 13, 0, 30)}));
    EXPECT_EQ(app()->deliveredLocalNotifications().size(), 3u);
}

TEST_F(ReminderNotificationsTest, AddingTheSameReminderTwiceLeavesOne)
{
    // For the same exercise and weekday, the later call replaces the earlier one: the Tuesday
    // 08:00 is dropped in favour of 09:00.
    IncrementBadge::addNotification(Reminder(kTuesday, 8, 0, 1), 2, false);
    IncrementBadge::addNotification(Reminder(kTuesday, 9, 0, 1), 2, false);
    IncrementBadge::addNotification(Reminder(kSaturday, 9, 0, 1), 2, false);
    // A different exercise with the same weekday and time is kept as a separate notification.
    IncrementBadge::addNotification(Reminder(kTuesday, 9, 0, 1), 4, false);

    ASSERT_EQ(scheduled().size(), 3u);
    std::vector<Value::Dictionary> infos;
    for (const auto& n : scheduled()) infos.push_back(n->userInfo());
    // The list is compared in the order the application returns it, not sorted.
    EXPECT_EQ(infos, (std::vector<Value::Dictionary>{{{"2", Value("2")}}, {{"2", Value("6")}}, {{"4", Value("2")}}}));
    // 09:00 Berlin in winter is 08:00 UTC.
    EXPECT_EQ(find("2", kTuesday)->fireDate(), utc(2014, 3, 4, 8, 0));   // the later one replaced the first
    EXPECT_EQ(withKey("4")->alertBody(), "Time for your training \"20 Pull-ups\"");
}

TEST_F(ReminderNotificationsTest, AOneTimeNotificationFiresMinutesFromNow)
{
    Reminder reminder(kMonday, 7, 0, 1);
    // The reminder's own weekday, hour and minute play no part in the firing time. Only these 30
    // minutes count, which is 1800 seconds from the start moment.
    reminder.setMinutesNotification(30);
    // true asks for a one-time notification; its key is "onetime" followed by the exercise number.
    IncrementBadge::addNotification(reminder, 4, true);

    const auto n = withKey("onetime4");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->fireDate(), startDate().dateByAddingTimeInterval(1800));
    // The test expects a yearly repeat interval here, not the weekly one of the regular reminders.
    EXPECT_EQ(n->repeatInterval(), NSCalendarUnitYear);
    EXPECT_EQ(n->userInfo(), (Value::Dictionary{{"onetime4", Value("1")}}));
    EXPECT_EQ(n->category(), "addtime");
}

TEST_F(ReminderNotificationsTest, NotificationsAreKeptAcrossARestart)
{
    IncrementBadge::addNotification(Reminder(kTuesday, 9, 0, 1), 0, false);
    // Replacing the shared application acts like a restart; the test expects the schedule to
    // survive it.
    UIApplication::resetSharedApplication();

    ASSERT_EQ(scheduled().size(), 1u);
    EXPECT_EQ(scheduled()[0]->userInfo(), (Value::Dictionary{{"0", Value("2")}}));
    // Runs until Tuesday 09:00 Berlin. When the notification fires, the badge number it carries is
    // shown.
    runFor(utc(2014, 3, 4, 8, 0).timeIntervalSinceNow());
    EXPECT_EQ(app()->applicationIconBadgeNumber(), 1);
}

TEST_F(ReminderNotificationsTest, AFiredReminderShowsUntilRestarted)
{
    storeReminders(0, {Reminder(kTuesday, 9, 0, 1)});
    storeReminders(2, {Reminder(kTuesday, 12, 0, 1)});
    IncrementBadge::addNotification(Reminder(kTuesday, 9, 0, 1), 0, false);
    IncrementBadge::addNotification(Reminder(kTuesday, 12, 0, 1), 2, false);
    // Before anything has fired, neither check reports a notification for the exercise.
    EXPECT_FALSE(IncrementBadge::existsNotificationForTraining(0));
    EXPECT_EQ(IncrementBadge::countOldNotifications(), 0);

    // Runs to 13:00 Berlin on Tuesday, past both the 09:00 and 12:00 firings. The badge shows 1,
    // not 2, because each notification carries the badge number 1.
    runFor(utc(2014, 3, 4, 12, 0).timeIntervalSinceNow());   // both have fired by Tuesday 13:00
    EXPECT_EQ(app()->applicationIconBadgeNumber(), 1);
    EXPECT_TRUE(IncrementBadge::existsNotificationForTraining(0));
    EXPECT_TRUE(IncrementBadge::existsNotificationForTraining(2));
    // Exercise 1 has no notification at all, so it reports false.
    EXPECT_FALSE(IncrementBadge::existsNotificationForTraining(1));
    EXPECT_EQ(IncrementBadge::countOldNotifications(), 2);

    // The badge stays while another exercise still has a fired reminder.
    IncrementBadge::restartOldNotificationsForTraining(0);
    EXPECT_FALSE(IncrementBadge::existsNotificationForTraining(0));
    EXPECT_EQ(withKey("0")->fireDate(), utc(2014, 3, 11, 8, 0));
    EXPECT_EQ(IncrementBadge::countOldNotifications(), 1);
    EXPECT_EQ(app()->applicationIconBadgeNumber(), 1);

    IncrementBadge::restartOldNotificationsForTraining(2);
    EXPECT_EQ(IncrementBadge::countOldNotifications(), 0);
    EXPECT_EQ(app()->applicationIconBadgeNumber(), 0);
    // Both weekly notifications remain scheduled after being handled; handling does not cancel
    // them.
    EXPECT_EQ(scheduled().size(), 2u);
}

TEST_F(ReminderNotificationsTest, PostponingAFiredWeeklyReminder)
{
    storeReminders(1, {Reminder(kMonday, 10, 30, 1)});
    IncrementBadge::addNotification(Reminder(kMonday, 10, 30, 1), 1, false);
    // Runs to 10:40 Berlin, so the Monday 10:30 reminder has just fired.
    runFor(utc(2014, 3, 3, 9, 40).timeIntervalSinceNow());
    ASSERT_TRUE(IncrementBadge::existsNotificationForTraining(1));

    // Postponing by 30 minutes does two things: it moves the weekly notification to the next
    // Monday (10:30 Berlin, which is 09:30 UTC) and adds a one-time notification 30 minutes from
    // now.
    IncrementBadge::restartNotification(withKey("1"), 30);
    EXPECT_EQ(withKey("1")->fireDate(), utc(2014, 3, 10, 9, 30));
    const auto postponed = withKey("onetime1");
    ASSERT_NE(postponed, nullptr);
    EXPECT_EQ(postponed->fireDate(), utc(2014, 3, 3, 9, 40).dateByAddingTimeInterval(1800));
    EXPECT_EQ(postponed->userInfo(), (Value::Dictionary{{"onetime1", Value("1")}}));
    // Postponing clears the badge until the one-time notification fires.
    EXPECT_EQ(app()->applicationIconBadgeNumber(), 0);

    // The postponement fires, shows the badge, and handling it removes it.
    runFor(1800);
    EXPECT_EQ(app()->applicationIconBadgeNumber(), 1);
    EXPECT_TRUE(IncrementBadge::existsNotificationForTraining(1));
    // Handling the fired one-time notification removes it, while the weekly one stays.
    IncrementBadge::restartOldNotificationsForTraining(1);
    EXPECT_EQ(withKey("onetime1"), nullptr);
    EXPECT_NE(withKey("1"), nullptr);
    EXPECT_EQ(app()->applicationIconBadgeNumber(), 0);
}

TEST_F(ReminderNotificationsTest, PostponingAFiredPostponementAgain)
{
    storeReminders(3, {Reminder(kMonday, 10, 30, 1)});
    Reminder reminder(kMonday, 10, 30, 1);
    reminder.setMinutesNotification(60);
    // A one-time notification for exercise 3, 60 minutes after the start. runFor then makes it
    // fire.
    IncrementBadge::addNotification(reminder, 3, true);
    runFor(3600);

    // Postponing a one-time notification reschedules only it: 60 more minutes gives 7200 seconds
    // from the start.
    IncrementBadge::restartNotification(withKey("onetime3"), 60);
    const auto again = withKey("onetime3");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->fireDate(), startDate().dateByAddingTimeInterval(7200));
    // Even though the row for exercise 3 is switched on, postponing a one-time notification adds
    // no weekly one.
    EXPECT_EQ(scheduled().size(), 1u);   // no weekly one appears
}

TEST_F(ReminderNotificationsTest, NotificationsThatMatchNoReminderAreIgnored)
{
    storeReminders(2, {Reminder(kMonday, 9, 0, 1)});
    // These notifications are built by hand, bypassing addNotification, so they can carry user
    // info that matches no stored row.
    auto make = [](Value::Dictionary info) {
        auto n = std::make_shared<UILocalNotification>();
        n->setFireDate(startDate());
        n->setRepeatInterval(NSCalendarUnitWeekOfYear);
        n->setUserInfo(std::move(info));
        return n;
    };
    const std::vector<Value::Dictionary> strays = {
        {{"1", Value("1")}},          // an exercise without reminder rows
        {{"2", Value("9")}},          // no row of that weekday
        {{"2", Value("-1")}},
        {{"7", Value("1")}},          // no such exercise
        {{"onetimex", Value("1")}},
        {{"", Value("1")}},
        {},
    };
    for (const auto& info : strays) app()->scheduleLocalNotification(make(info));
    const size_t before = scheduled().size();

    // Postponing a notification that matches no reminder must neither add a notification nor
    // change its fire date.
    for (const auto& n : scheduled()) IncrementBadge::restartNotification(n, 30);
    EXPECT_EQ(scheduled().size(), before);
    for (const auto& n : scheduled()) EXPECT_EQ(n->fireDate(), startDate());
}

TEST_F(ReminderNotificationsTest, DeletingRemindersCancelsBothKindsAndClearsTheBadge)
{
    storeReminders(0, {Reminder(kMonday, 9, 0, 1), Reminder(kTuesday, 9, 0, 1)});
    // The notification is set at 10:30 while the row says 09:00. Deleting goes by weekday and
    // exercise, so the time difference does not stop it.
    IncrementBadge::addNotification(Reminder(kMonday, 10, 30, 1), 0, false);
    IncrementBadge::addNotification(Reminder(kTuesday, 9, 0, 1), 0, false);
    // Runs to 11:00 Berlin, so the Monday 10:30 notification has fired. Postponing it then adds
    // onetime0, which makes three in total.
    runFor(3600);
    IncrementBadge::restartNotification(find("0", kMonday), 60);
    ASSERT_EQ(scheduled().size(), 3u);

    app()->setApplicationIconBadgeNumber(1);
    // The time in this Reminder is 0:00, yet both the weekly Monday and the one-time notification
    // of exercise 0 go, and the Tuesday one stays.
    IncrementBadge::deleteNotifications(Reminder(kMonday, 0, 0, 0), 0);
    ASSERT_EQ(scheduled().size(), 1u);
    EXPECT_EQ(scheduled()[0]->userInfo(), (Value::Dictionary{{"0", Value("2")}}));
    EXPECT_EQ(app()->applicationIconBadgeNumber(), 0);

    IncrementBadge::deleteAllNotifications();
    EXPECT_TRUE(scheduled().empty());
}

// --- The start's matching of notifications to stored reminders -----------------------------------------

// A notification as the tests below compare it: its user info and when it rings in Berlin.
std::string described(const UILocalNotification& n)
{
    // Each user-info pair is written as "key=value " with a trailing space, so a notification with
    // no user info starts directly with the weekday.
    std::string text;
    for (const auto& [key, value] : n.userInfo()) text += key + "=" + value.stringValue() + " ";
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    // A notification without a fire date is described as "at once".
    if (!n.fireDate()) return text + "at once";
    // The weekday and time are taken from the current calendar, which gives Berlin wall-clock
    // time. Its weekday runs from 1 (Sunday), so it is lowered by one to index days. Example: "0=1
    // Mon 10:30".
    const NSDateComponents at = NSCalendar::currentCalendar()->components(
        NSCalendarUnitWeekday | NSCalendarUnitHour | NSCalendarUnitMinute, *n.fireDate());
    return text + NSString::format("%@ %02d:%02d", days[at.weekday() - 1], at.hour(), at.minute());
}

std::vector<std::string> describedSorted(const std::vector<std::shared_ptr<UILocalNotification>>& list)
{
    std::vector<std::string> texts;
    for (const auto& n : list) texts.push_back(described(*n));
    // Sorting makes the comparisons independent of the order in which the application lists
    // notifications.
    std::sort(texts.begin(), texts.end());
    return texts;
}

// What a process left: reminder rows (exercise, row) and the notifications it had scheduled.
struct MatchCase {
    const char* name;
    // Each row pairs an exercise number with the reminder stored for it; the reminder's fourth
    // argument is whether it is switched on.
    std::vector<std::pair<int32_t, Reminder>> rows;
    // Schedules what a previous process left behind before the start-up matching runs.
    std::function<void(UIApplication&)> scheduled;
    std::vector<std::string> left;   // after the start, sorted
    const char* logged;              // the start's line; "" when nothing changed
};

void weekly(int32_t training, int32_t weekday, int32_t hour, int32_t minute)
{
    // Schedules the weekly notification that the reminders screen would make for this row.
    IncrementBadge::addNotification(Reminder(weekday, hour, minute, 1), training, false);
}

void postponed(int32_t training, int32_t weekday, int32_t minutes)
{
    // The hour and minute are 0 because a one-time notification fires only by the minutes given.
    Reminder reminder(weekday, 0, 0, 1);
    reminder.setMinutesNotification(minutes);
    IncrementBadge::addNotification(reminder, training, true);
}

TEST_F(ReminderNotificationsTest, TheStartMatchesTheWeeklyNotificationsToTheSwitchedOnReminders)
{
    // Exercise names in the expected log lines: 0 is push-ups, 2 is dips, 3 is squats and 4 is
    // pull-ups. A changed notification is removed and made again, rather than edited, and the log
    // line names both actions.
    const MatchCase cases[] = {
        {"missing", {{0, Reminder(kMonday, 10, 30, 1)}}, [](UIApplication&) {},
         {"0=1 Mon 10:30"}, "reminders: scheduled Monday 10:30 for push-ups"},
        {"stale time", {{0, Reminder(kMonday, 10, 30, 1)}}, [](UIApplication&) { weekly(0, kMonday, 22, 30); },
         {"0=1 Mon 10:30"},
         "reminders: scheduled Monday 10:30 for push-ups, removed a notification at Monday 22:30 for push-ups that "
         "matched no reminder"},
        {"a minute off", {{0, Reminder(kMonday, 22, 30, 1)}}, [](UIApplication&) { weekly(0, kMonday, 22, 0); },
         {"0=1 Mon 22:30"},
         "reminders: scheduled Monday 22:30 for push-ups, removed a notification at Monday 22:00 for push-ups that "
         "matched no reminder"},
        {"ringing on another weekday than it names", {{0, Reminder(kMonday, 10, 30, 1)}},
         [](UIApplication& app) {
             // Schedules a Tuesday firing and then relabels it as Monday in its user info, so
             // matching must go by when it actually rings.
             weekly(0, kTuesday, 10, 30);
             auto tuesday = app.scheduledLocalNotifications().at(0);
             tuesday->setUserInfo({{"0", Value("1")}});
             app.cancelAllLocalNotifications();
             app.scheduleLocalNotification(tuesday);
         },
         {"0=1 Mon 10:30"},
         "reminders: scheduled Monday 10:30 for push-ups, removed a notification at Tuesday 10:30 for push-ups that "
         "matched no reminder"},
        {"switched off", {{0, Reminder(kMonday, 10, 30, 0)}}, [](UIApplication&) { weekly(0, kMonday, 10, 30); },
         {}, "reminders: removed a notification at Monday 10:30 for push-ups that matched no reminder"},
        {"an exercise without rows", {}, [](UIApplication&) { weekly(3, kTuesday, 18, 0); },
         {}, "reminders: removed a notification at Tuesday 18:00 for squats that matched no reminder"},
        {"duplicate", {{0, Reminder(kWednesday, 18, 0, 1)}},
         [](UIApplication& app) {
             weekly(0, kWednesday, 18, 0);
             // Schedules the same notification object a second time. Matching removes one of them
             // and logs it as a "second" notification.
             app.scheduleLocalNotification(app.scheduledLocalNotifications().at(0));
         },
         {"0=3 Wed 18:00"}, "reminders: removed a second notification at Wednesday 18:00 for push-ups"},
        {"texts of another language", {{4, Reminder(kSaturday, 9, 0, 1)}},
         [](UIApplication& app) {
             weekly(4, kSaturday, 9, 0);
             auto old = app.scheduledLocalNotifications().at(0);
             // Only the alert text differs from what addNotification makes, and that alone is
             // enough to get it replaced.
             old->setAlertBody("Zeit f\u00fcr dein Training \"20 Klimmz\u00fcge\"");
             app.cancelAllLocalNotifications();
             app.scheduleLocalNotification(old);
         },
         {"4=6 Sat 09:00"},
         "reminders: scheduled Saturday 09:00 for pull-ups, removed a notification at Saturday 09:00 for pull-ups that "
         "matched no reminder"},
        {"postponed ones stay, switched on or off",
         {{0, Reminder(kMonday, 10, 30, 1)}, {1, Reminder(kMonday, 7, 0, 0)}},
         [](UIApplication&) {
             // One-time notifications stay even when their row is switched off (exercise 1), and
             // nothing is logged.
             weekly(0, kMonday, 10, 30);
             postponed(0, kMonday, 30);
             postponed(1, kMonday, 60);
         },
         {"0=1 Mon 10:30", "onetime0=1 Mon 10:30", "onetime1=1 Mon 11:00"}, ""},
        {"another exercise's are left alone",
         {{1, Reminder(kTuesday, 8, 0, 1)}, {1, Reminder(kSunday, 20, 15, 1)}, {0, Reminder(kMonday, 10, 30, 1)}},
         [](UIApplication&) {
             weekly(1, kTuesday, 8, 0);
             weekly(1, kSunday, 20, 15);
             weekly(0, kMonday, 22, 30);
         },
         {"0=1 Mon 10:30", "1=0 Sun 20:15", "1=2 Tue 08:00"},
         "reminders: scheduled Monday 10:30 for push-ups, removed a notification at Monday 22:30 for push-ups that "
         "matched no reminder"},
        {"notifications that name no exercise", {},
         [](UIApplication& app) {
             // Notifications whose key is not a known exercise are left alone. Sorted, "7" comes
             // before "Mon", which comes before "x".
             for (Value::Dictionary info : {Value::Dictionary{{"7", Value("1")}}, Value::Dictionary{{"x", Value("1")}}, Value::Dictionary{}}) {
                 auto n = std::make_shared<UILocalNotification>();
                 n->setFireDate(startDate().dateByAddingTimeInterval(3600));
                 n->setUserInfo(std::move(info));
                 app.scheduleLocalNotification(n);
             }
         },
         {"7=1 Mon 11:00", "Mon 11:00", "x=1 Mon 11:00"}, ""},
        {"all in place", {{2, Reminder(kMonday, 10, 30, 1)}, {2, Reminder(kWednesday, 18, 0, 1)}},
         [](UIApplication&) {
             weekly(2, kWednesday, 18, 0);
             weekly(2, kMonday, 10, 30);
         },
         {"2=1 Mon 10:30", "2=3 Wed 18:00"}, ""},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(std::string("case ") + c.name);
        // Each case starts from an empty schedule and an empty reminder table.
        IncrementBadge::deleteAllNotifications();
        DataController& store = DataController::instance();
        RawDatabase().exec("DELETE FROM REMINDERS");
        for (const auto& [training, row] : c.rows) {
            // As in storeReminders, each row is created and then updated with the same reminder.
            ASSERT_TRUE(store.createReminder(row, training));
            ASSERT_TRUE(store.updateReminder(row, training));
        }
        c.scheduled(*app());

        LogCapture log;
        EXPECT_TRUE(IncrementBadge::matchNotificationsToReminders());
        EXPECT_EQ(describedSorted(scheduled()), c.left);
        // An empty logged string means no log line is expected.
        const std::vector<std::string> expectedLog = *c.logged ? std::vector<std::string>{c.logged} : std::vector<std::string>{};
        EXPECT_EQ(log.lines(), expectedLog);
        // Made whole, it stays so: a second start changes nothing.
        LogCapture again;
        // A second run on the repaired schedule must succeed and log nothing. The streamed front()
        // is evaluated only when the list is not empty, which is when the check fails.
        EXPECT_TRUE(IncrementBadge::matchNotificationsToReminders());
        EXPECT_TRUE(again.lines().empty()) << again.lines().front();
    }
}

TEST_F(ReminderNotificationsTest, TheStartSchedulesWhatTheRemindersScreenWould)
{
    storeReminders(3, {Reminder(kSunday, 20, 15, 1)});
    // With no notifications scheduled, matching creates one for the switched-on Sunday row.
    EXPECT_TRUE(IncrementBadge::matchNotificationsToReminders());
    ASSERT_EQ(scheduled().size(), 1u);
    const auto made = scheduled()[0];
    IncrementBadge::deleteAllNotifications();
    IncrementBadge::addNotification(Reminder(kSunday, 20, 15, 1), 3, false);
    // The notification made at start-up must equal the one addNotification makes for the same row.
    EXPECT_EQ(*made, *withKey("3"));
}

// A weekly reminder that fired while the application was away keeps its badge and its place across the
// start; of two for it, the fired one stays.
TEST_F(ReminderNotificationsTest, AFiredReminderStaysFiredThroughTheStart)
{
    storeReminders(2, {Reminder(kMonday, 10, 30, 1)});
    weekly(2, kMonday, 10, 30);
    const auto fired = withKey("2");
    // The same reminder made a week later, listed first, as a process that ended in the middle of
    // handling it might have left it beside.
    auto nextWeek = fired->copy();
    // A copy shifted one week later, with wall-clock components for Monday 10 March 10:30 to
    // match.
    nextWeek->setFireDate(fired->fireDate()->dateByAddingTimeInterval(7 * 86400));
    NSDateComponents wallClock;
    wallClock.setYear(2014);
    wallClock.setMonth(3);
    wallClock.setDay(10);
    wallClock.setHour(10);
    wallClock.setMinute(30);
    wallClock.setSecond(0);
    nextWeek->setFireDateComponents(wallClock);
    app()->cancelAllLocalNotifications();
    app()->scheduleLocalNotification(nextWeek);
    // The copy is scheduled first, then the original. After 45 minutes, at 10:45 Berlin, only the
    // original has fired.
    app()->scheduleLocalNotification(fired);
    runFor(45 * 60);
    ASSERT_TRUE(IncrementBadge::existsNotificationForTraining(2));
    ASSERT_EQ(app()->deliveredLocalNotifications().size(), 1u);
    ASSERT_EQ(app()->applicationIconBadgeNumber(), 1);

    LogCapture log;
    EXPECT_TRUE(IncrementBadge::matchNotificationsToReminders());
    // Of the two notifications, the one that has already fired is kept and the later copy is the
    // one removed.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"reminders: removed a second notification at Monday 10:30 for dips"}));
    ASSERT_EQ(scheduled().size(), 1u);
    EXPECT_EQ(*scheduled()[0], *fired);
    EXPECT_TRUE(IncrementBadge::existsNotificationForTraining(2));
    // The kept notification next fires on Monday 10 March at 10:30 Berlin, which is 09:30 UTC.
    EXPECT_EQ(app()->nextFireDateForLocalNotification(fired), utc(2014, 3, 10, 9, 30));
    EXPECT_EQ(app()->applicationIconBadgeNumber(), 1);
    EXPECT_EQ(app()->deliveredLocalNotifications().size(), 1u);

    // It does not fire again before its next week.
    runFor(utc(2014, 3, 10, 9, 29).timeIntervalSinceNow());
    EXPECT_EQ(app()->deliveredLocalNotifications().size(), 1u);
    runFor(120);
    EXPECT_EQ(app()->deliveredLocalNotifications().size(), 2u);
}

// A removed notification that was delivered before stays where the system shows it, and the badge with it.
TEST_F(ReminderNotificationsTest, TheStartLeavesTheDeliveredNotificationsAndTheBadge)
{
    storeReminders(0, {Reminder(kMonday, 10, 30, 1)});
    weekly(0, kMonday, 10, 30);
    // 45 minutes take the clock to 10:45, after the 10:30 firing.
    runFor(45 * 60);
    ASSERT_EQ(app()->deliveredLocalNotifications().size(), 1u);
    // The row was switched off; the process ended before the notification went.
    ASSERT_TRUE(DataController::instance().updateReminder(Reminder(kMonday, 10, 30, 0), 0));

    // The row is now switched off, so the scheduled notification goes. The delivered one and the
    // badge stay.
    EXPECT_TRUE(IncrementBadge::matchNotificationsToReminders());
    EXPECT_TRUE(scheduled().empty());
    EXPECT_EQ(app()->deliveredLocalNotifications().size(), 1u);
    EXPECT_EQ(app()->applicationIconBadgeNumber(), 1);

    // Handled later, it is not made again for the switched-off reminder; a postponement asked for comes.
    IncrementBadge::restartNotification(app()->deliveredLocalNotifications().at(0), 30);
    EXPECT_EQ(describedSorted(scheduled()), (std::vector<std::string>{"onetime0=1 Mon 11:15"}));
}

// A database that cannot be opened, or whose reminders cannot be read now, leaves every notification
// as it is until a start can read them.
TEST_F(ReminderNotificationsTest, RemindersThatCannotBeReadChangeNothing)
{
    weekly(0, kMonday, 22, 30);
    weekly(1, kTuesday, 8, 0);
    const auto before = describedSorted(scheduled());

    {
        // Another process holds the database's lock.
        storeReminders(0, {Reminder(kMonday, 10, 30, 1)});
        RawDatabase other;
        // An exclusive transaction from a second connection locks the database, so reading the
        // reminders fails.
        other.exec("BEGIN EXCLUSIVE");
        LogCapture log;
        // Matching returns false and the schedule stays as it was.
        EXPECT_FALSE(IncrementBadge::matchNotificationsToReminders());
        EXPECT_EQ(describedSorted(scheduled()), before);
        EXPECT_TRUE(log.contains("reminders: the stored reminders cannot be read (database is locked)")) << log.lines().at(0);
        other.exec("ROLLBACK");
    }

    // No database file can be made where it belongs.
    Environment::resetAll();
    std::filesystem::remove(RawDatabase::path());
    // A directory now sits at the database file's path, so the store cannot open it.
    std::filesystem::create_directories(RawDatabase::path());
    ASSERT_FALSE(DataController::instance().isOpen());
    EXPECT_FALSE(IncrementBadge::matchNotificationsToReminders());
    EXPECT_EQ(describedSorted(scheduled()), before);

    // Once it reads, the start mends the schedule.
    Environment::resetAll();
    // Removes the directory so that storeReminders can create the database again.
    std::filesystem::remove(RawDatabase::path());
    storeReminders(1, {Reminder(kTuesday, 8, 0, 1)});
    EXPECT_TRUE(IncrementBadge::matchNotificationsToReminders());
    // The Monday 22:30 notification of exercise 0 is removed because no row of exercise 0 exists
    // in the new database. The Tuesday 08:00 one of exercise 1 stays.
    EXPECT_EQ(describedSorted(scheduled()), (std::vector<std::string>{"1=2 Tue 08:00"}));
}

// The desktop hears of the mended schedule as of any other change: its timer takes the next firing.
TEST_F(ReminderNotificationsTest, TheDesktopsTimerFollowsTheMendedSchedule)
{
    struct Recorder : DesktopServices {
        std::vector<std::vector<NSDate>> schedules;
        // Records each list of next fire dates it is told about; the flag is ignored.
        void scheduleChanged(const std::vector<NSDate>& nextFireDates, bool) override { schedules.push_back(nextFireDates); }
    };
    storeReminders(0, {Reminder(kWednesday, 18, 0, 1)});
    // This stale Monday 22:30 notification is what the matching step has to replace with the
    // Wednesday 18:00 one.
    weekly(0, kMonday, 22, 30);
    auto recorder = std::make_shared<Recorder>();
    DesktopServices::install(recorder);

    EXPECT_TRUE(IncrementBadge::matchNotificationsToReminders());
    // Uninstalls the recorder so later tests do not report to it.
    DesktopServices::install(nullptr);
    ASSERT_FALSE(recorder->schedules.empty());
    // The last report holds only the Wednesday reminder: 18:00 Berlin on 5 March, which is 17:00
    // UTC.
    EXPECT_EQ(recorder->schedules.back(), (std::vector<NSDate>{utc(2014, 3, 5, 17, 0)}));
}

}  // namespace
