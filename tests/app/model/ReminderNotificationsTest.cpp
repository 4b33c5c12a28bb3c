#include "app/model/UILocalNotification+IncrementBadge.h"

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/model/DataController.h"
#include "app/model/Reminder.h"
#include "app/model/Utils.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSTimeZone.h"
#include "platform/ui/UIApplication.h"
#include "tests/support/TestSupport.h"

namespace {

// A moment given in UTC, so that expectations do not lean on the calendar code under test.
NSDate utc(int year, int month, int day, int hour, int minute)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    return NSDate::dateWithTimeIntervalSince1970(double(timegm(&tm)));
}

constexpr int32_t kSunday = 0, kMonday = 1, kTuesday = 2, kSaturday = 6;

class ReminderNotificationsTest : public TrxTest {
protected:
    // The seven weekday rows of the exercise, as the reminders screen makes them, with the given ones
    // switched on.
    static void storeReminders(int32_t training, const std::vector<Reminder>& enabled)
    {
        DataController& store = DataController::instance();
        for (int32_t weekday = 0; weekday < 7; ++weekday) ASSERT_TRUE(store.createReminder(Reminder(weekday, 0, 0, 0), training));
        for (const Reminder& reminder : enabled) ASSERT_TRUE(store.updateReminder(reminder, training));
    }

    static std::shared_ptr<UIApplication> app() { return UIApplication::sharedApplication(); }
    static std::vector<std::shared_ptr<UILocalNotification>> scheduled() { return app()->scheduledLocalNotifications(); }
    static void runFor(double seconds) { NSRunLoop::mainRunLoop()->runFor(seconds); }

    // The scheduled notification whose user info maps the key to the weekday.
    static std::shared_ptr<UILocalNotification> find(const std::string& key, int32_t weekday)
    {
        for (const auto& n : scheduled()) {
            auto it = n->userInfo().find(key);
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
                EXPECT_EQ(found, nullptr) << "two notifications with key " << key;
                found = n;
            }
        }
        return found;
    }
};

TEST_F(ReminderNotificationsTest, AWeeklyNotificationCarriesTheReminder)
{
    IncrementBadge::addNotification(Reminder(kTuesday, 18, 30, 1), 3, false);

    const auto list = scheduled();
    ASSERT_EQ(list.size(), 1u);
    const UILocalNotification& n = *list[0];
    EXPECT_EQ(n.fireDate(), utc(2014, 3, 4, 17, 30));   // tomorrow, Tuesday 18:30 in Berlin
    ASSERT_NE(n.timeZone(), nullptr);
    EXPECT_EQ(n.timeZone()->name(), "Europe/Berlin");
    EXPECT_EQ(n.alertBody(), "Time for your training \"200 Squats\"");
    EXPECT_EQ(n.soundName(), UILocalNotificationDefaultSoundName);
    EXPECT_EQ(n.repeatInterval(), NSCalendarUnitWeekOfYear);
    EXPECT_EQ(n.applicationIconBadgeNumber(), 1);
    EXPECT_EQ(n.category(), "addtime");
    EXPECT_EQ(n.userInfo(), (Value::Dictionary{{"3", Value("2")}}));
}

// Start moments (Berlin), reminder weekday and time, and the first firing (UTC). The fixture's clock
// starts on Monday 2014-03-03 at 10:00 in Berlin, which moves to summer time on Sunday 2014-03-30.
struct WeeklyCase {
    const char* name;
    NSDate now;
    int32_t weekday, hour, minute;
    NSDate expected;
};

TEST_F(ReminderNotificationsTest, WeeklyFireDates)
{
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
        Clock::advanceTo(c.now);
        IncrementBadge::addNotification(Reminder(c.weekday, c.hour, c.minute, 1), 0, false);
        const auto n = withKey("0");
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->fireDate(), c.expected);
        IncrementBadge::deleteAllNotifications();
    }
}

TEST_F(ReminderNotificationsTest, AWeeklyReminderKeepsItsTimeAfterTheChange)
{
    storeReminders(1, {Reminder(kMonday, 9, 0, 1)});
    Clock::advanceTo(utc(2014, 3, 27, 9, 0));
    IncrementBadge::addNotification(Reminder(kMonday, 9, 0, 1), 1, false);

    // The first firing is Monday 09:00 summer time, the next one a week later at the same hour.
    runFor(utc(2014, 3, 31, 7, 0).timeIntervalSinceNow());
    EXPECT_EQ(app()->deliveredLocalNotifications().size(), 1u);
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
    for (NSDate next = utc(2014, 3, 26, 9, 0); fired.size() < 3;) {
        const auto at = app()->nextFireDateForLocalNotification(withKey("2"));
        ASSERT_TRUE(at);
        runFor(at->timeIntervalSinceDate(next) + 1);
        next = at->dateByAddingTimeInterval(1);
        fired.push_back(*at);
    }
    EXPECT_EQ(fired, (std::vector<NSDate> {utc(2014, 3, 30, 1, 30), utc(2014, 4, 6, 0, 30), utc(2014, 4, 13, 0, 30)}));
    EXPECT_EQ(app()->deliveredLocalNotifications().size(), 3u);
}

TEST_F(ReminderNotificationsTest, AddingTheSameReminderTwiceLeavesOne)
{
    IncrementBadge::addNotification(Reminder(kTuesday, 8, 0, 1), 2, false);
    IncrementBadge::addNotification(Reminder(kTuesday, 9, 0, 1), 2, false);
    IncrementBadge::addNotification(Reminder(kSaturday, 9, 0, 1), 2, false);
    IncrementBadge::addNotification(Reminder(kTuesday, 9, 0, 1), 4, false);

    ASSERT_EQ(scheduled().size(), 3u);
    std::vector<Value::Dictionary> infos;
    for (const auto& n : scheduled()) infos.push_back(n->userInfo());
    EXPECT_EQ(infos, (std::vector<Value::Dictionary>{{{"2", Value("2")}}, {{"2", Value("6")}}, {{"4", Value("2")}}}));
    EXPECT_EQ(find("2", kTuesday)->fireDate(), utc(2014, 3, 4, 8, 0));   // the later one replaced the first
    EXPECT_EQ(withKey("4")->alertBody(), "Time for your training \"20 Pull-ups\"");
}

TEST_F(ReminderNotificationsTest, AOneTimeNotificationFiresMinutesFromNow)
{
    Reminder reminder(kMonday, 7, 0, 1);
    reminder.setMinutesNotification(30);
    IncrementBadge::addNotification(reminder, 4, true);

    const auto n = withKey("onetime4");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->fireDate(), startDate().dateByAddingTimeInterval(1800));
    EXPECT_EQ(n->repeatInterval(), NSCalendarUnitYear);
    EXPECT_EQ(n->userInfo(), (Value::Dictionary{{"onetime4", Value("1")}}));
    EXPECT_EQ(n->category(), "addtime");
}

TEST_F(ReminderNotificationsTest, NotificationsAreKeptAcrossARestart)
{
    IncrementBadge::addNotification(Reminder(kTuesday, 9, 0, 1), 0, false);
    UIApplication::resetSharedApplication();

    ASSERT_EQ(scheduled().size(), 1u);
    EXPECT_EQ(scheduled()[0]->userInfo(), (Value::Dictionary{{"0", Value("2")}}));
    runFor(utc(2014, 3, 4, 8, 0).timeIntervalSinceNow());
    EXPECT_EQ(app()->applicationIconBadgeNumber(), 1);
}

TEST_F(ReminderNotificationsTest, AFiredReminderShowsUntilRestarted)
{
    storeReminders(0, {Reminder(kTuesday, 9, 0, 1)});
    storeReminders(2, {Reminder(kTuesday, 12, 0, 1)});
    IncrementBadge::addNotification(Reminder(kTuesday, 9, 0, 1), 0, false);
    IncrementBadge::addNotification(Reminder(kTuesday, 12, 0, 1), 2, false);
    EXPECT_FALSE(IncrementBadge::existsNotificationForTraining(0));
    EXPECT_EQ(IncrementBadge::countOldNotifications(), 0);

    runFor(utc(2014, 3, 4, 12, 0).timeIntervalSinceNow());   // both have fired by Tuesday 13:00
    EXPECT_EQ(app()->applicationIconBadgeNumber(), 1);
    EXPECT_TRUE(IncrementBadge::existsNotificationForTraining(0));
    EXPECT_TRUE(IncrementBadge::existsNotificationForTraining(2));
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
    EXPECT_EQ(scheduled().size(), 2u);
}

TEST_F(ReminderNotificationsTest, PostponingAFiredWeeklyReminder)
{
    storeReminders(1, {Reminder(kMonday, 10, 30, 1)});
    IncrementBadge::addNotification(Reminder(kMonday, 10, 30, 1), 1, false);
    runFor(utc(2014, 3, 3, 9, 40).timeIntervalSinceNow());
    ASSERT_TRUE(IncrementBadge::existsNotificationForTraining(1));

    IncrementBadge::restartNotification(withKey("1"), 30);
    EXPECT_EQ(withKey("1")->fireDate(), utc(2014, 3, 10, 9, 30));
    const auto postponed = withKey("onetime1");
    ASSERT_NE(postponed, nullptr);
    EXPECT_EQ(postponed->fireDate(), utc(2014, 3, 3, 9, 40).dateByAddingTimeInterval(1800));
    EXPECT_EQ(postponed->userInfo(), (Value::Dictionary{{"onetime1", Value("1")}}));
    EXPECT_EQ(app()->applicationIconBadgeNumber(), 0);

    // The postponement fires, shows the badge, and handling it removes it.
    runFor(1800);
    EXPECT_EQ(app()->applicationIconBadgeNumber(), 1);
    EXPECT_TRUE(IncrementBadge::existsNotificationForTraining(1));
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
    IncrementBadge::addNotification(reminder, 3, true);
    runFor(3600);

    IncrementBadge::restartNotification(withKey("onetime3"), 60);
    const auto again = withKey("onetime3");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->fireDate(), startDate().dateByAddingTimeInterval(7200));
    EXPECT_EQ(scheduled().size(), 1u);   // no weekly one appears
}

TEST_F(ReminderNotificationsTest, NotificationsThatMatchNoReminderAreIgnored)
{
    storeReminders(2, {Reminder(kMonday, 9, 0, 1)});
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

    for (const auto& n : scheduled()) IncrementBadge::restartNotification(n, 30);
    EXPECT_EQ(scheduled().size(), before);
    for (const auto& n : scheduled()) EXPECT_EQ(n->fireDate(), startDate());
}

TEST_F(ReminderNotificationsTest, DeletingRemindersCancelsBothKindsAndClearsTheBadge)
{
    storeReminders(0, {Reminder(kMonday, 9, 0, 1), Reminder(kTuesday, 9, 0, 1)});
    IncrementBadge::addNotification(Reminder(kMonday, 10, 30, 1), 0, false);
    IncrementBadge::addNotification(Reminder(kTuesday, 9, 0, 1), 0, false);
    runFor(3600);
    IncrementBadge::restartNotification(find("0", kMonday), 60);
    ASSERT_EQ(scheduled().size(), 3u);

    app()->setApplicationIconBadgeNumber(1);
    IncrementBadge::deleteNotifications(Reminder(kMonday, 0, 0, 0), 0);
    ASSERT_EQ(scheduled().size(), 1u);
    EXPECT_EQ(scheduled()[0]->userInfo(), (Value::Dictionary{{"0", Value("2")}}));
    EXPECT_EQ(app()->applicationIconBadgeNumber(), 0);

    IncrementBadge::deleteAllNotifications();
    EXPECT_TRUE(scheduled().empty());
}

}  // namespace
