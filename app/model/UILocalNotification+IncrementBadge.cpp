#include "app/model/UILocalNotification+IncrementBadge.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/model/DataController.h"
#include "app/model/Reminder.h"
#include "app/model/Utils.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSCalendar.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSLocale.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSTimeZone.h"
#include "platform/foundation/WriteGathering.h"
#include "platform/ui/UIApplication.h"

namespace {

constexpr int32_t ExerciseCount = 5;
constexpr const char* OneTimePrefix = "onetime";

// What a reminder notification's user info names: the exercise, the kind and the weekday.
struct ReminderIdentity {
    int32_t training = 0;
    bool oneTime = false;
    std::string weekday;
};

// A whole number of plain digits; nothing for anything else (an empty text, signs, blanks, letters).
std::optional<int64_t> digitsValue(std::string_view text)
{
    if (text.empty() || text.size() > 9) return std::nullopt;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    return NSString::longLongValue(text);
}

// The identity of a notification whose first user-info key names an exercise; nothing for one that
// does not, so that such a notification is never taken for a reminder.
std::optional<ReminderIdentity> identityOf(const UILocalNotification& notification)
{
    const Value::Dictionary& info = notification.userInfo();
    if (info.empty()) return std::nullopt;
    const auto& [key, value] = *info.begin();
    const std::optional<int64_t> training = digitsValue(NSString::replaceOccurrences(key, OneTimePrefix, ""));
    if (!training || *training >= ExerciseCount) return std::nullopt;
    return ReminderIdentity{int32_t(*training), NSString::contains(key, OneTimePrefix), value.stringValue()};
}

std::string userInfoKey(int32_t training, bool oneTime)
{
    return oneTime ? NSString::format("onetime%d", training) : NSString::format("%d", training);
}

bool hasFired(const UILocalNotification& notification, NSDate now)
{
    return notification.fireDate() && *notification.fireDate() <= now;
}

std::vector<std::shared_ptr<UILocalNotification>> scheduled()
{
    return UIApplication::sharedApplication()->scheduledLocalNotifications();
}

// The notification addNotification schedules for the reminder.
std::shared_ptr<UILocalNotification> notificationFor(const Reminder& reminder, int32_t training, bool oneTime)
{
    const NSDate now = Clock::now();
    NSDate fireDate;
    if (oneTime) {
        fireDate = now.dateByAddingTimeInterval(double(int64_t(reminder.minutesNotification()) * 60));
    } else {
        fireDate = Utils::dateFromReminder(reminder);
        // A week later, in calendar days, so that the reminder keeps its time across a daylight-saving
        // change.
        if (fireDate < now)
            fireDate = NSCalendar::currentCalendar()->dateByAddingUnit(NSCalendarUnitDay, 7, fireDate).value_or(fireDate);
    }

    auto notification = std::make_shared<UILocalNotification>();
    notification->setTimeZone(NSTimeZone::defaultTimeZone());
    notification->setFireDate(fireDate);
    if (!oneTime) {
        // The reminder's own time of day on the fire date's day: where the clocks skip it (02:30 on the
        // night of the spring change) the first firing comes later, and the repeats keep this time.
        NSDateComponents wallClock = NSCalendar::currentCalendar()->components(
            NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay, fireDate);
        wallClock.setHour(reminder.hour());
        wallClock.setMinute(reminder.minute());
        wallClock.setSecond(0);
        notification->setFireDateComponents(wallClock);
    }
    const std::string title = Utils::localizedEntry("TrainingTitle", training).value_or("");
    notification->setAlertBody(NSLocalizedString("new_training_message") + " \"" + title + "\"");
    notification->setSoundName(UILocalNotificationDefaultSoundName);
    notification->setRepeatInterval(oneTime ? NSCalendarUnitYear : NSCalendarUnitWeekOfYear);
    notification->setApplicationIconBadgeNumber(1);
    notification->setCategory(IncrementBadge::ReminderCategory);
    notification->setUserInfo({{userInfoKey(training, oneTime), NSString::format("%d", reminder.dayOFWeek())}});
    return notification;
}

// When a notification rings by the clock of its zone: weekday (0 = Sunday), hour and minute.
struct WallClock {
    int64_t weekday = 0;
    int64_t hour = 0;
    int64_t minute = 0;
    friend bool operator==(const WallClock&, const WallClock&) = default;
};

std::optional<WallClock> wallClockOf(const UILocalNotification& notification)
{
    if (!notification.fireDate()) return std::nullopt;
    // The wall-clock time the notification was made from reads in GMT; without it the fire date reads
    // in the notification's zone.
    const std::optional<NSDate> wall = notification.fireDateWallClock();
    std::shared_ptr<NSTimeZone> zone = wall ? NSTimeZone::timeZoneForSecondsFromGMT(0) : notification.timeZone();
    if (!zone) zone = NSTimeZone::defaultTimeZone();
    const NSDateComponents parts = NSCalendar(NSLocale("en_US_POSIX"), zone)
        .components(NSCalendarUnitWeekday | NSCalendarUnitHour | NSCalendarUnitMinute, wall.value_or(*notification.fireDate()));
    return WallClock{parts.weekday() - 1, parts.hour(), parts.minute()};
}

// Whether the weekly notification is the one addNotification makes for the reminder, whichever week it
// was made in.
bool isNotificationOf(const UILocalNotification& notification, const Reminder& reminder, int32_t training)
{
    const std::shared_ptr<UILocalNotification> made = notificationFor(reminder, training, false);
    const WallClock time{reminder.dayOFWeek(), reminder.hour(), reminder.minute()};
    return notification.timeZone() && wallClockOf(notification) == time &&
           notification.repeatInterval() == made->repeatInterval() && notification.alertBody() == made->alertBody() &&
           notification.alertAction() == made->alertAction() && notification.hasAction() == made->hasAction() &&
           notification.soundName() == made->soundName() &&
           notification.applicationIconBadgeNumber() == made->applicationIconBadgeNumber() &&
           notification.category() == made->category() && notification.userInfo() == made->userInfo();
}

// How the log names an exercise and a time.
constexpr std::array<const char*, ExerciseCount> ExerciseLogNames = {"push-ups", "sit-ups", "dips", "squats", "pull-ups"};
constexpr std::array<const char*, 7> WeekdayLogNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                        "Thursday", "Friday", "Saturday"};

std::string logTime(int64_t weekday, int64_t hour, int64_t minute)
{
    const std::string day =
        weekday >= 0 && weekday < 7 ? WeekdayLogNames[size_t(weekday)] : NSString::format("weekday %d", weekday);
    return NSString::format("%@ %02d:%02d", day, hour, minute);
}

// " at Monday 22:30 for push-ups", or as much of it as the notification tells.
std::string logPlace(const UILocalNotification& notification, int32_t training)
{
    const std::optional<WallClock> wall = wallClockOf(notification);
    return (wall ? " at " + logTime(wall->weekday, wall->hour, wall->minute) : std::string()) + " for " +
           ExerciseLogNames[size_t(training)];
}

// The switched-on reminders of the listed weekdays (the reminders screen shows 0 to 6), by exercise;
// nothing when the database is not open or a row cannot be read (said in the log).
using SwitchedOnReminders = std::array<std::vector<Reminder>, ExerciseCount>;

std::optional<SwitchedOnReminders> readSwitchedOnReminders()
{
    DataController& store = DataController::instance();
    if (!store.isOpen()) return std::nullopt;
    SwitchedOnReminders reminders;
    for (int32_t training = 0; training < ExerciseCount; ++training) {
        NSError error;
        for (const Reminder& reminder : store.selectRemindersByTraining(training, &error)) {
            if (reminder.enable() && reminder.dayOFWeek() >= 0 && reminder.dayOFWeek() < 7)
                reminders[size_t(training)].push_back(reminder);
        }
        if (!error.domain.empty()) {
            NSLog("reminders: the stored reminders cannot be read (%@); the notifications are left as they are",
                  error.localizedDescription());
            return std::nullopt;
        }
    }
    return reminders;
}

}  // namespace

namespace IncrementBadge {

void addNotification(const Reminder& reminder, int32_t training, bool oneTime)
{
    // The old one out and the new one in, in one write: a process that ends between them would leave the
    // reminder without any.
    WriteGathering oneWrite;
    deleteNotification(reminder, training, oneTime);
    UIApplication::sharedApplication()->scheduleLocalNotification(notificationFor(reminder, training, oneTime));
}

void deleteNotification(const Reminder& reminder, int32_t training, bool oneTime)
{
    auto application = UIApplication::sharedApplication();
    const std::string key = userInfoKey(training, oneTime);
    const std::string weekday = NSString::format("%d", reminder.dayOFWeek());
    for (const auto& notification : application->scheduledLocalNotifications()) {
        auto it = notification->userInfo().find(key);
        if (it != notification->userInfo().end() && it->second.stringValue() == weekday)
            application->cancelLocalNotification(notification);
    }
    clearBadge();
}

void deleteNotifications(const Reminder& reminder, int32_t training)
{
    WriteGathering oneWrite;
    deleteNotification(reminder, training, true);
    deleteNotification(reminder, training, false);
}

void restartNotification(const std::shared_ptr<UILocalNotification>& notification, int32_t minutes)
{
    if (!notification) return;
    const std::optional<ReminderIdentity> identity = identityOf(*notification);
    if (!identity) return;
    const std::optional<int64_t> weekday = digitsValue(identity->weekday);
    if (!weekday) return;

    // The row of that weekday, looked up rather than indexed: the user info is only as good as whatever
    // wrote it.
    const std::vector<Reminder> reminders = DataController::instance().selectRemindersByTraining(identity->training);
    auto row = std::find_if(reminders.begin(), reminders.end(), [&](const Reminder& r) { return r.dayOFWeek() == *weekday; });
    if (row == reminders.end()) return;
    Reminder reminder = *row;

    WriteGathering oneWrite;
    // A switched-off reminder rings no more: its weekly notification, fired before the switch or left
    // by a process that ended in between, is not made again.
    if (identity->oneTime || !reminder.enable()) deleteNotification(reminder, identity->training, identity->oneTime);
    else addNotification(reminder, identity->training, false);

    if (minutes >= 1) {
        reminder.setMinutesNotification(minutes);
        addNotification(reminder, identity->training, true);
    }
}

void restartOldNotificationsForTraining(int32_t training)
{
    const NSDate now = Clock::now();
    for (const auto& notification : scheduled()) {
        const std::optional<ReminderIdentity> identity = identityOf(*notification);
        if (identity && identity->training == training && hasFired(*notification, now)) restartNotification(notification, 0);
    }
    clearBadge();
}

bool existsNotificationForTraining(int32_t training)
{
    const NSDate now = Clock::now();
    const auto list = scheduled();
    return std::any_of(list.begin(), list.end(), [&](const auto& notification) {
        const std::optional<ReminderIdentity> identity = identityOf(*notification);
        return identity && identity->training == training && hasFired(*notification, now);
    });
}

int64_t countOldNotifications()
{
    const NSDate now = Clock::now();
    const auto list = scheduled();
    return std::count_if(list.begin(), list.end(), [&](const auto& notification) {
        return identityOf(*notification) && hasFired(*notification, now);
    });
}

void clearBadge()
{
    auto application = UIApplication::sharedApplication();
    if (application->applicationIconBadgeNumber() >= 1 && countOldNotifications() == 0)
        application->setApplicationIconBadgeNumber(0);
}

void deleteAllNotifications()
{
    UIApplication::sharedApplication()->cancelAllLocalNotifications();
    clearBadge();
}

bool matchNotificationsToReminders()
{
    const std::optional<SwitchedOnReminders> reminders = readSwitchedOnReminders();
    if (!reminders) return false;

    const NSDate now = Clock::now();
    const std::vector<std::shared_ptr<UILocalNotification>> list = scheduled();
    std::vector<bool> removed(list.size(), false);
    std::vector<std::string> changes, removals;
    std::vector<std::shared_ptr<UILocalNotification>> added;
    for (int32_t training = 0; training < ExerciseCount; ++training) {
        // Each weekly notification of the exercise goes to the reminder it matches, or is removed.
        const std::vector<Reminder>& rows = (*reminders)[size_t(training)];
        std::vector<std::vector<size_t>> matching(rows.size());
        for (size_t i = 0; i < list.size(); ++i) {
            const std::optional<ReminderIdentity> identity = identityOf(*list[i]);
            if (!identity || identity->oneTime || identity->training != training) continue;
            const auto row = std::find_if(rows.begin(), rows.end(), [&](const Reminder& r) {
                return NSString::format("%d", r.dayOFWeek()) == identity->weekday && isNotificationOf(*list[i], r, training);
            });
            if (row != rows.end()) {
                matching[size_t(row - rows.begin())].push_back(i);
                continue;
            }
            removed[i] = true;
            removals.push_back("removed a notification" + logPlace(*list[i], training) + " that matched no reminder");
        }
        for (size_t r = 0; r < matching.size(); ++r) {
            const Reminder& reminder = rows[r];
            if (matching[r].empty()) {
                added.push_back(notificationFor(reminder, training, false));
                changes.push_back("scheduled " + logTime(reminder.dayOFWeek(), reminder.hour(), reminder.minute()) + " for " +
                                  ExerciseLogNames[size_t(training)]);
                continue;
            }
            // One stays: a fired one keeps the reminder's badge until it is handled.
            const auto fired =
                std::find_if(matching[r].begin(), matching[r].end(), [&](size_t i) { return hasFired(*list[i], now); });
            const size_t kept = fired != matching[r].end() ? *fired : matching[r].front();
            for (size_t i : matching[r]) {
                if (i == kept) continue;
                removed[i] = true;
                removals.push_back("removed a second notification" + logPlace(*list[i], training));
            }
        }
    }
    if (changes.empty() && removals.empty()) return true;

    std::vector<std::shared_ptr<UILocalNotification>> matched;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!removed[i]) matched.push_back(list[i]);
    }
    matched.insert(matched.end(), added.begin(), added.end());
    UIApplication::sharedApplication()->setScheduledLocalNotifications(matched);
    changes.insert(changes.end(), removals.begin(), removals.end());
    std::string line;
    for (const std::string& change : changes) line += (line.empty() ? "" : ", ") + change;
    NSLog("reminders: %@", line);
    return true;
}

}  // namespace IncrementBadge
