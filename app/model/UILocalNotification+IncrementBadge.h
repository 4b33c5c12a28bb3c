#pragma once
// The reminder category on local notifications: scheduling, cancelling and restarting the weekly
// reminders of the exercises (and their one-time postponements) with the application object, keeping
// the application badge in step, and matching the notifications to the stored reminders at a start.
//
// A change of a reminder is two stored changes, its row in the database and its notification here; a
// process that ends between them leaves them apart until the next start matches them again.
//
// A reminder notification carries in its user info one entry: key "<exercise>" (weekly) or
// "onetime<exercise>" (one-time), value "<weekday>" (0 = Sunday). Both kinds repeat (weekly by the
// week, one-time by the year), so a notification that has fired stays scheduled with its first fire
// date in the past: that is a fired, unhandled reminder, shown as a badge until it is restarted.
//
// Main thread.

#include <cstdint>
#include <memory>

class Reminder;
class UILocalNotification;

namespace IncrementBadge {

// The category of reminder notifications, whose actions postpone them.
inline constexpr const char* ReminderCategory = "addtime";

// Schedules the reminder's notification for the exercise, replacing one of the same kind and weekday:
// weekly at the reminder's next weekday and time (a week later when that is past), or once
// reminder.minutesNotification() minutes from now. The notification list is written once for both.
void addNotification(const Reminder& reminder, int32_t training, bool oneTime);
// Cancels the notifications of that kind for the exercise and the reminder's weekday; then clearBadge().
void deleteNotification(const Reminder& reminder, int32_t training, bool oneTime);
// Both kinds, in one write of the notification list.
void deleteNotifications(const Reminder& reminder, int32_t training);
// Handles a fired notification: a weekly one is scheduled again for its next week (removed instead when
// its row is switched off), a one-time one is removed; with `minutes` 1 or more a one-time postponement
// that many minutes from now is added; all in one write of the notification list. A notification that
// names no exercise, or no reminder row of that weekday, is ignored.
void restartNotification(const std::shared_ptr<UILocalNotification>& notification, int32_t minutes);
// Makes the weekly notifications of every exercise match its switched-on reminders one to one, as a
// start does once the database is open (a process that ended between a reminder's row and its
// notification left them apart): a reminder without its notification gets one, a weekly notification
// that matches no reminder (weekday, hour and minute of its wall-clock time, texts, sound) is removed,
// and of two for one reminder one stays, the fired one when one has fired. A matching notification
// stays as it is, fired and unhandled or not; one-time postponements, notifications that name no
// exercise, the delivered notifications and the badge are left alone. A change is one write of the
// notification list and one line in the log. Answers false, changing nothing, when the database is not
// open or a reminder row cannot be read.
[[nodiscard]] bool matchNotificationsToReminders();
// restartNotification(n, 0) for every fired notification of the exercise; then clearBadge().
void restartOldNotificationsForTraining(int32_t training);
// Whether a notification of the exercise has fired and not been handled.
bool existsNotificationForTraining(int32_t training);
// Number of fired, unhandled notifications of all exercises.
int64_t countOldNotifications();
// Sets the badge to 0 when it shows and no notification is left fired and unhandled.
void clearBadge();
// Cancels every notification of the application and clears the badge.
void deleteAllNotifications();

}  // namespace IncrementBadge
