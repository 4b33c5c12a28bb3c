#pragma once
// UILocalNotification: a notification the application asks the system to show at a time, possibly
// repeating by a calendar unit. The application hands it to UIApplication::scheduleLocalNotification,
// which keeps a copy; what the application gets back (scheduledLocalNotifications, the delegate's
// calls) are copies too, so two notifications are "the same" when their contents are equal.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSCalendar.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDateComponents.h"
#include "platform/foundation/NSTimeZone.h"
#include "platform/foundation/Value.h"

// The system's own notification sound.
inline constexpr const char* UILocalNotificationDefaultSoundName = "UILocalNotificationDefaultSoundName";

class UILocalNotification {
public:
    UILocalNotification() = default;

    std::shared_ptr<UILocalNotification> copy() const { return std::make_shared<UILocalNotification>(*this); }

    // When it fires. Empty: at once. A repeating notification keeps its first fire date; the system
    // works out each next firing from it.
    std::optional<NSDate> fireDate() const { return fireDate_; }
    void setFireDate(std::optional<NSDate> date) { fireDate_ = date; }
    // The zone in which the fire date and its repeats keep their wall-clock time (a weekly 09:00 stays at
    // 09:00 across a daylight-saving change). Null: the fire date is an absolute time and repeats count
    // in GMT.
    std::shared_ptr<NSTimeZone> timeZone() const { return timeZone_; }
    void setTimeZone(std::shared_ptr<NSTimeZone> zone) { timeZone_ = std::move(zone); }
    // For a zoned notification, the wall-clock time its fire date was made from (year, month, day, hour,
    // minute, second). Where a change of the clocks skips that time the fire date lies after it, and
    // only these fields keep what was meant: repeats come back to this time of day. Without them the
    // fire date's own reading in the zone counts.
    void setFireDateComponents(const NSDateComponents& components);
    // That wall-clock time as a date whose fields, read in GMT, are the time; empty when not set.
    std::optional<NSDate> fireDateWallClock() const { return fireDateWallClock_; }
    // A calendar unit (NSCalendarUnitWeekOfYear, NSCalendarUnitDay, ...); 0 fires once.
    NSCalendarUnit repeatInterval() const { return repeatInterval_; }
    void setRepeatInterval(NSCalendarUnit unit) { repeatInterval_ = unit; }

    const std::string& alertBody() const { return alertBody_; }
    void setAlertBody(std::string text) { alertBody_ = std::move(text); }
    const std::string& alertAction() const { return alertAction_; }
    void setAlertAction(std::string text) { alertAction_ = std::move(text); }
    bool hasAction() const { return hasAction_; }
    void setHasAction(bool hasAction) { hasAction_ = hasAction; }
    // A sound file of the bundle, or UILocalNotificationDefaultSoundName; empty: silent.
    const std::string& soundName() const { return soundName_; }
    void setSoundName(std::string name) { soundName_ = std::move(name); }
    // The application's badge becomes this number when the notification is shown; 0 leaves it.
    int64_t applicationIconBadgeNumber() const { return applicationIconBadgeNumber_; }
    void setApplicationIconBadgeNumber(int64_t number) { applicationIconBadgeNumber_ = number; }
    // The identifier of a registered UIUserNotificationCategory, whose actions the notification offers.
    const std::string& category() const { return category_; }
    void setCategory(std::string identifier) { category_ = std::move(identifier); }
    // Must be a property list (no null values); scheduling raises NSInvalidArgumentException otherwise.
    const Value::Dictionary& userInfo() const { return userInfo_; }
    void setUserInfo(Value::Dictionary info) { userInfo_ = std::move(info); }

    // The platform's description, for logs.
    std::string description() const;

    // The property-list form kept in the data folder, and back (null when it is not one).
    Value dictionaryRepresentation() const;
    static std::shared_ptr<UILocalNotification> fromDictionaryRepresentation(const Value& value);

    friend bool operator==(const UILocalNotification& a, const UILocalNotification& b);

private:
    std::optional<NSDate> fireDate_;
    std::shared_ptr<NSTimeZone> timeZone_;
    std::optional<NSDate> fireDateWallClock_;
    NSCalendarUnit repeatInterval_ = NSCalendarUnit(0);
    std::string alertBody_;
    std::string alertAction_;
    bool hasAction_ = true;
    std::string soundName_;
    int64_t applicationIconBadgeNumber_ = 0;
    std::string category_;
    Value::Dictionary userInfo_;
};
