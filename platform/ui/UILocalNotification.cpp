/*
 * Turns a local notification into a property-list dictionary and back, builds its wall-clock date
 * from date components, formats it for logs, and compares two notifications. Dates are stored as
 * numbers of seconds and the zone by its name. Reading is lenient: a missing or wrongly typed key
 * leaves that property at its default. Equality compares zones by name and leaves the wall-clock
 * date out.
 */
#include "platform/ui/UILocalNotification.h"

#include "platform/foundation/KnownEnum.h"
#include "platform/foundation/NSCalendar.h"
#include "platform/foundation/NSLocale.h"
#include "platform/foundation/NSString.h"

namespace {

// Dates are kept as seconds since the reference date: the property-list date form only reaches 2069.
constexpr const char* kFireDate = "fireDate";
// These keys are shared by writing and reading, so renaming one makes stored notifications lose
// that property.
constexpr const char* kTimeZone = "timeZone";
constexpr const char* kFireDateWallClock = "fireDateWallClock";
constexpr const char* kRepeatInterval = "repeatInterval";
constexpr const char* kAlertBody = "alertBody";
constexpr const char* kAlertAction = "alertAction";
constexpr const char* kHasAction = "hasAction";
constexpr const char* kSoundName = "soundName";
constexpr const char* kBadge = "applicationIconBadgeNumber";
constexpr const char* kCategory = "category";
constexpr const char* kUserInfo = "userInfo";

// A missing key and a non-string value both read as an empty string.
std::string text(const Value& dictionary, const char* key)
{
    const Value* v = dictionary.get(key);
    return v && v->isString() ? *v->asString() : std::string();
}

}  // namespace

void UILocalNotification::setFireDateComponents(const NSDateComponents& components)
{
    // A fixed locale and GMT make the date's fields, read in GMT, equal to the components whatever
    // the device's zone is.
    NSCalendar gmt(NSLocale("en_US_POSIX"), NSTimeZone::timeZoneForSecondsFromGMT(0));
    fireDateWallClock_ = gmt.dateFromComponents(components);
}

std::string UILocalNotification::description() const
{
    // A missing date or zone prints as "(null)", and the repeat interval prints as an unsigned
    // number.
    return NSString::format("<UILocalNotification fire date = %@, time zone = %@, repeat interval = %llu, "
                            "alert body = %@, category = %@, user info = %@>",
                            fireDate_ ? fireDate_->description() : std::string("(null)"),
                            timeZone_ ? timeZone_->name() : std::string("(null)"), uint64_t(repeatInterval_),
                            alertBody_, category_, Value(userInfo_));
}

Value UILocalNotification::dictionaryRepresentation() const
{
    Value d = Value::dictionary();
    // Optional values are written only when set, so an absent key reads back as empty or null.
    if (fireDate_) d.set(kFireDate, fireDate_->secondsSinceReferenceDate);
    if (timeZone_) d.set(kTimeZone, timeZone_->name());
    if (fireDateWallClock_) d.set(kFireDateWallClock, fireDateWallClock_->secondsSinceReferenceDate);
    // The remaining properties are always written, with defaults included.
    d.set(kRepeatInterval, int64_t(repeatInterval_));
    d.set(kAlertBody, alertBody_);
    d.set(kAlertAction, alertAction_);
    d.set(kHasAction, hasAction_);
    d.set(kSoundName, soundName_);
    d.set(kBadge, applicationIconBadgeNumber_);
    d.set(kCategory, category_);
    d.set(kUserInfo, userInfo_);
    return d;
}

std::shared_ptr<UILocalNotification> UILocalNotification::fromDictionaryRepresentation(const Value& value)
{
    // Anything other than a dictionary yields null rather than a default notification.
    if (!value.isDictionary()) return nullptr;
    auto n = std::make_shared<UILocalNotification>();
    // A fire date that is not a number is ignored, leaving it to fire at once.
    if (const Value* date = value.get(kFireDate); date && date->isNumber()) n->fireDate_ = NSDate{date->doubleValue()};
    // A missing or empty zone name leaves the zone null, so the fire date is read as an absolute
    // time.
    if (const std::string zone = text(value, kTimeZone); !zone.empty()) {
        n->timeZone_ = NSTimeZone::timeZoneWithName(zone);
        // A zone this system does not know (the device's TZ changed) loses nothing: the notification stays
        // zoned, read in GMT, and keeps the wall-clock time it was scheduled for.
        if (!n->timeZone_) n->timeZone_ = NSTimeZone::timeZoneForSecondsFromGMT(0);
    }
    if (const Value* wall = value.get(kFireDateWallClock); wall && wall->isNumber())
        n->fireDateWallClock_ = NSDate { wall->doubleValue() };
    // A repeat interval is one calendar unit; any other number is not one this system can repeat by, and
    // the notification then fires once.
    if (const Value* unit = value.get(kRepeatInterval)) {
        // When the key is missing, the default of 0 stays and the notification fires once.
        n->repeatInterval_ = knownEnumerator(unit->longLongValue(),
                                             {NSCalendarUnitEra, NSCalendarUnitYear, NSCalendarUnitMonth, NSCalendarUnitDay,
                                              NSCalendarUnitHour, NSCalendarUnitMinute, NSCalendarUnitSecond, NSCalendarUnitWeek,
                                              NSCalendarUnitWeekday, NSCalendarUnitWeekdayOrdinal, NSCalendarUnitQuarter,
                                              NSCalendarUnitWeekOfMonth, NSCalendarUnitWeekOfYear,
                                              NSCalendarUnitYearForWeekOfYear, NSCalendarUnitNanosecond})
                                 .value_or(NSCalendarUnit(0));
    }
    n->alertBody_ = text(value, kAlertBody);
    n->alertAction_ = text(value, kAlertAction);
    // A missing key keeps the default, which is true.
    if (const Value* has = value.get(kHasAction)) n->hasAction_ = has->boolValue();
    n->soundName_ = text(value, kSoundName);
    if (const Value* badge = value.get(kBadge)) n->applicationIconBadgeNumber_ = badge->longLongValue();
    n->category_ = text(value, kCategory);
    // User info that is not a dictionary leaves it empty.
    if (const Value* info = value.get(kUserInfo); info && info->isDictionary()) n->userInfo_ = *info->asDictionary();
    return n;
}

bool operator==(const UILocalNotification& a, const UILocalNotification& b)
{
    // A null zone compares equal to a zone whose name is empty.
    const std::string zoneA = a.timeZone_ ? a.timeZone_->name() : std::string();
    const std::string zoneB = b.timeZone_ ? b.timeZone_->name() : std::string();
    // fireDateWallClock is not compared, so notifications that differ only in it count as equal.
    return a.fireDate_ == b.fireDate_ && zoneA == zoneB && a.repeatInterval_ == b.repeatInterval_ &&
           a.alertBody_ == b.alertBody_ && a.alertAction_ == b.alertAction_ && a.hasAction_ == b.hasAction_ &&
           a.soundName_ == b.soundName_ && a.applicationIconBadgeNumber_ == b.applicationIconBadgeNumber_ &&
           a.category_ == b.category_ && a.userInfo_ == b.userInfo_;
}
