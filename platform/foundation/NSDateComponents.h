/*
 * Declares the calendar unit flags and a plain holder of date parts, one int64_t per unit, each
 * starting as NSDateComponentUndefined. The named accessors and valueForComponent/setValue reach
 * the same fields, so a part set one way reads back the other way. Nothing checks ranges: a month
 * of 13 or a negative day is kept as given.
 */
#pragma once
// NSDateComponents: the parts of a date in some calendar (year, month, day, weekday...). A part that is
// not given holds NSDateComponentUndefined.

#include <cstdint>
#include <limits>

// The largest int64_t marks a missing part, so a real value of that size cannot be told apart from
// undefined.
inline constexpr int64_t NSDateComponentUndefined = std::numeric_limits<int64_t>::max();

// The platform's calendar units, usable as a set of flags.
enum NSCalendarUnit : uint64_t {
    // Each unit is its own bit, starting at bit 1, so units can be combined with | into a set.
    NSCalendarUnitEra = 1u << 1,
    NSCalendarUnitYear = 1u << 2,
    NSCalendarUnitMonth = 1u << 3,
    NSCalendarUnitDay = 1u << 4,
    NSCalendarUnitHour = 1u << 5,
    NSCalendarUnitMinute = 1u << 6,
    NSCalendarUnitSecond = 1u << 7,
    NSCalendarUnitWeek = 1u << 8,   // the older name of a week step; adds as a week of the year
    NSCalendarUnitWeekday = 1u << 9,
    NSCalendarUnitWeekdayOrdinal = 1u << 10,
    NSCalendarUnitQuarter = 1u << 11,
    NSCalendarUnitWeekOfMonth = 1u << 12,
    NSCalendarUnitWeekOfYear = 1u << 13,
    NSCalendarUnitYearForWeekOfYear = 1u << 14,
    // Nanosecond takes bit 15, after the week units, so bit order does not follow the size of the
    // unit.
    NSCalendarUnitNanosecond = 1u << 15,
};

// Holds no calendar or time zone; its numbers only take meaning from whatever calendar interprets
// them.
class NSDateComponents {
public:
    int64_t era() const { return era_; }
    void setEra(int64_t v) { era_ = v; }
    int64_t year() const { return year_; }
    void setYear(int64_t v) { year_ = v; }
    int64_t month() const { return month_; }   // 1 = January
    void setMonth(int64_t v) { month_ = v; }
    int64_t day() const { return day_; }
    void setDay(int64_t v) { day_ = v; }
    int64_t hour() const { return hour_; }
    void setHour(int64_t v) { hour_ = v; }
    int64_t minute() const { return minute_; }
    void setMinute(int64_t v) { minute_ = v; }
    int64_t second() const { return second_; }
    void setSecond(int64_t v) { second_ = v; }
    int64_t nanosecond() const { return nanosecond_; }
    void setNanosecond(int64_t v) { nanosecond_ = v; }
    // week and weekOfYear are separate fields; setting one leaves the other unchanged.
    int64_t week() const { return week_; }
    void setWeek(int64_t v) { week_ = v; }
    int64_t weekday() const { return weekday_; }   // 1 = Sunday ... 7 = Saturday
    void setWeekday(int64_t v) { weekday_ = v; }
    int64_t weekdayOrdinal() const { return weekdayOrdinal_; }
    void setWeekdayOrdinal(int64_t v) { weekdayOrdinal_ = v; }
    int64_t quarter() const { return quarter_; }
    void setQuarter(int64_t v) { quarter_ = v; }
    int64_t weekOfMonth() const { return weekOfMonth_; }
    void setWeekOfMonth(int64_t v) { weekOfMonth_ = v; }
    int64_t weekOfYear() const { return weekOfYear_; }
    void setWeekOfYear(int64_t v) { weekOfYear_ = v; }
    int64_t yearForWeekOfYear() const { return yearForWeekOfYear_; }
    void setYearForWeekOfYear(int64_t v) { yearForWeekOfYear_ = v; }

    // The value of one unit; NSDateComponentUndefined for anything else.
    int64_t valueForComponent(NSCalendarUnit unit) const;
    // Gives no result, so a unit it does not handle is dropped silently.
    void setValue(int64_t value, NSCalendarUnit unit);

private:
    // All fields start undefined, so a default-constructed object describes no date at all.
    int64_t era_ = NSDateComponentUndefined;
    int64_t year_ = NSDateComponentUndefined;
    int64_t month_ = NSDateComponentUndefined;
    int64_t day_ = NSDateComponentUndefined;
    int64_t hour_ = NSDateComponentUndefined;
    int64_t minute_ = NSDateComponentUndefined;
    int64_t second_ = NSDateComponentUndefined;
    int64_t nanosecond_ = NSDateComponentUndefined;
    int64_t week_ = NSDateComponentUndefined;
    int64_t weekday_ = NSDateComponentUndefined;
    int64_t weekdayOrdinal_ = NSDateComponentUndefined;
    int64_t quarter_ = NSDateComponentUndefined;
    int64_t weekOfMonth_ = NSDateComponentUndefined;
    int64_t weekOfYear_ = NSDateComponentUndefined;
    int64_t yearForWeekOfYear_ = NSDateComponentUndefined;
};
