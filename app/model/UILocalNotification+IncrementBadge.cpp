#include "app/model/UILocalNotification+IncrementBadge.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/model/DataController.h"
#include "app/model/Reminder.h"
#include "app/model/Utils.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSCalendar.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSTimeZone.h"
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

}  // namespace

namespace IncrementBadge {

void addNotification(const Reminder& reminder, int32_t training, bool oneTime)
{
    deleteNotification(reminder, training, oneTime);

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
    notification->setCategory(ReminderCategory);
    notification->setUserInfo({{userInfoKey(training, oneTime), NSString::format("%d", reminder.dayOFWeek())}});
    UIApplication::sharedApplication()->scheduleLocalNotification(notification);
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

    if (identity->oneTime) deleteNotification(reminder, identity->training, true);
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

}  // namespace IncrementBadge
