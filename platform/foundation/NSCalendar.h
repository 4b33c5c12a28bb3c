#pragma once
// NSCalendar: the Gregorian calendar (ICU) in a time zone, with the week rules of a locale. Weekdays
// count 1 = Sunday ... 7 = Saturday whatever the first weekday is. Archivable: the locale, the time zone
// (by name) and the week rules; copy() makes an independent calendar with the same settings.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/NSCoding.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDateComponents.h"
#include "platform/foundation/NSLocale.h"
#include "platform/foundation/NSTimeZone.h"

inline constexpr const char* NSCalendarIdentifierGregorian = "gregorian";

class NSCalendar : public NSCoding {
public:
    // The user's calendar: current locale, default time zone, and the user's first weekday (the
    // locale's, unless set with setUserFirstWeekday). A new object each call, as on the platform.
    static std::shared_ptr<NSCalendar> currentCalendar();
    // Only NSCalendarIdentifierGregorian is known; null for anything else.
    static std::shared_ptr<NSCalendar> calendarWithIdentifier(const std::string& identifier);
    // The user's own choice of first weekday (1 = Sunday ... 7), which wins over the locale's; 0 goes
    // back to the locale's. Reset between tests.
    static void setUserFirstWeekday(int64_t weekday);

    NSCalendar(NSLocale locale, std::shared_ptr<NSTimeZone> timeZone);
    // initWithCoder: -- a zone name the database no longer knows falls back to the default zone.
    explicit NSCalendar(NSCoder& coder);
    ~NSCalendar() override;
    NSCalendar(const NSCalendar&) = delete;
    NSCalendar& operator=(const NSCalendar&) = delete;

    // A new calendar with this one's locale, time zone, first weekday and minimum days in the first week.
    std::shared_ptr<NSCalendar> copy() const;

    std::string calendarIdentifier() const { return NSCalendarIdentifierGregorian; }
    NSLocale locale() const;
    // Also takes the locale's week rules (first weekday, minimum days in the first week).
    void setLocale(NSLocale locale);
    std::shared_ptr<NSTimeZone> timeZone() const;
    void setTimeZone(std::shared_ptr<NSTimeZone> timeZone);
    int64_t firstWeekday() const;
    void setFirstWeekday(int64_t weekday);
    int64_t minimumDaysInFirstWeek() const;
    void setMinimumDaysInFirstWeek(int64_t days);

    // The units asked for (a set of NSCalendarUnit flags) of `date` in this calendar's time zone; the
    // others stay undefined.
    NSDateComponents components(uint64_t unitFlags, NSDate date) const;
    int64_t component(NSCalendarUnit unit, NSDate date) const;
    // The date the components name in this calendar's time zone. Missing parts take the start of their
    // range (year 1, January, day 1, midnight); out-of-range parts carry over (day 32 of January is
    // February 1st). A wall time skipped by a daylight-saving change moves forward by the gap.
    std::optional<NSDate> dateFromComponents(const NSDateComponents& components) const;
    // Adds the given components, largest unit first. Whole days, weeks, months and years keep the
    // wall-clock time across daylight-saving changes; hours, minutes and seconds are absolute.
    std::optional<NSDate> dateByAddingComponents(const NSDateComponents& components, NSDate date) const;
    std::optional<NSDate> dateByAddingUnit(NSCalendarUnit unit, int64_t value, NSDate date) const;
    // The first moment of the day of `date`.
    NSDate startOfDayForDate(NSDate date) const;

    // "NS.locale", "NS.timeZone" (texts), "NS.firstWeekday", "NS.minimumDaysInFirstWeek".
    std::string classForCoder() const override { return "NSCalendar"; }
    void encodeWithCoder(NSCoder& coder) const override;

private:
    struct Impl;
    mutable std::mutex mutex_;
    std::unique_ptr<Impl> impl_;
};
