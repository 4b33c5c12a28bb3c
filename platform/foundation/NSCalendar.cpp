/*
 * Wraps one ICU GregorianCalendar per NSCalendar to split dates into components, build dates from
 * components and add calendar units. Impl keeps the ICU calendar together with the locale and time
 * zone it was built from. Each method that reads or changes the calendar holds mutex_, because
 * each call overwrites the ICU object's field state. A new locale rebuilds the calendar, while a
 * new time zone is set on the existing one. A process-wide user first weekday, reset with the
 * environment, is applied by currentCalendar, and archiving stores the locale identifier, the zone
 * name and the week rules.
 */
#include "platform/foundation/NSCalendar.h"

#include <atomic>
#include <cmath>

#include <unicode/gregocal.h>

#include "platform/foundation/Environment.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/IcuSupport.h"

// calendar is built from locale and timeZone; setLocale rebuilds it and setTimeZone hands it the
// new zone, so the three stay in step.
struct NSCalendar::Impl {
    NSLocale locale{"en_US"};
    std::shared_ptr<NSTimeZone> timeZone;
    std::unique_ptr<icu::GregorianCalendar> calendar;
};

namespace {

// A static object made with the same class name that classForCoder returns.
const NSCodingRegistrar<NSCalendar> registrarOfNSCalendar("NSCalendar");

// Allocated once and never freed, so it outlives static destruction. The first call also registers
// a reset that sets it back to 0, meaning the locale's weekday.
std::atomic<int64_t>& userFirstWeekday()
{
    static std::atomic<int64_t>* weekday = [] {
        auto* made = new std::atomic<int64_t>(0);
        Environment::registerReset("NSCalendar.userFirstWeekday", [] { NSCalendar::setUserFirstWeekday(0); });
        return made;
    }();
    return *weekday;
}

// Falls back to the US locale when ICU cannot make a calendar for the given one. Lenient mode lets
// out-of-range fields roll over, which dateFromComponents relies on (day 32 of January becomes
// February 1).
std::unique_ptr<icu::GregorianCalendar> makeCalendar(const NSLocale& locale, const NSTimeZone& zone)
{
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(*zone.impl().zone, IcuSupport::icuLocale(locale), status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        calendar = std::make_unique<icu::GregorianCalendar>(*zone.impl().zone, icu::Locale::getUS(), status);
    }
    calendar->setLenient(true);
    return calendar;
}

// NSDateComponentUndefined marks a component that was not set.
bool has(int64_t value) { return value != NSDateComponentUndefined; }

// Clamps to the int32 range that ICU fields take, so a huge value saturates instead of wrapping:
// 5000000000 becomes 2147483647.
int32_t narrow(int64_t value)
{
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// The ICU field that a unit adds to; UCAL_FIELD_COUNT when there is none.
UCalendarDateFields fieldForUnit(NSCalendarUnit unit)
{
    // Weekday-ordinal and week-of-month steps count as whole weeks here. Quarter has no field, so
    // dateByAddingComponents adds it as three months, and nanoseconds are added as a time interval
    // outside ICU.
    switch (unit) {
    case NSCalendarUnitEra: return UCAL_ERA;
    case NSCalendarUnitYear: return UCAL_YEAR;
    case NSCalendarUnitMonth: return UCAL_MONTH;
    case NSCalendarUnitDay: return UCAL_DATE;
    case NSCalendarUnitHour: return UCAL_HOUR_OF_DAY;
    case NSCalendarUnitMinute: return UCAL_MINUTE;
    case NSCalendarUnitSecond: return UCAL_SECOND;
    case NSCalendarUnitWeekday: return UCAL_DATE;   // a weekday step is a day
    case NSCalendarUnitWeekdayOrdinal: return UCAL_WEEK_OF_YEAR;
    case NSCalendarUnitWeekOfMonth: return UCAL_WEEK_OF_YEAR;
    case NSCalendarUnitWeekOfYear:
    case NSCalendarUnitWeek: return UCAL_WEEK_OF_YEAR;
    case NSCalendarUnitYearForWeekOfYear: return UCAL_YEAR_WOY;
    case NSCalendarUnitQuarter:
    case NSCalendarUnitNanosecond: return UCAL_FIELD_COUNT;
    }
    return UCAL_FIELD_COUNT;
}

}  // namespace

// A new calendar on each call. The user's weekday applies only when it is 1 to 7; otherwise the
// locale's stays.
std::shared_ptr<NSCalendar> NSCalendar::currentCalendar()
{
    auto calendar = std::make_shared<NSCalendar>(NSLocale::currentLocale(), NSTimeZone::defaultTimeZone());
    if (const int64_t weekday = userFirstWeekday().load(); weekday >= 1 && weekday <= 7) calendar->setFirstWeekday(weekday);
    return calendar;
}

std::shared_ptr<NSCalendar> NSCalendar::calendarWithIdentifier(const std::string& identifier)
{
    // Compared as text, so only the exact string "gregorian" matches.
    if (identifier != NSCalendarIdentifierGregorian) return nullptr;
    return std::make_shared<NSCalendar>(NSLocale::currentLocale(), NSTimeZone::defaultTimeZone());
}

void NSCalendar::setUserFirstWeekday(int64_t weekday) { userFirstWeekday().store(weekday); }

// A null time zone means the default zone.
NSCalendar::NSCalendar(NSLocale locale, std::shared_ptr<NSTimeZone> timeZone) : impl_(std::make_unique<Impl>())
{
    impl_->locale = std::move(locale);
    impl_->timeZone = timeZone ? std::move(timeZone) : NSTimeZone::defaultTimeZone();
    impl_->calendar = makeCalendar(impl_->locale, *impl_->timeZone);
}

// Delegates to the main constructor, then applies the archived week rules. The setters ignore
// values outside 1 to 7, which leaves the locale's rules in place.
NSCalendar::NSCalendar(NSCoder& coder)
    : NSCalendar(NSLocale(coder.decodeStringForKey("NS.locale").value_or("en_US")),
                 NSTimeZone::timeZoneWithName(coder.decodeStringForKey("NS.timeZone").value_or("")))
{
    setFirstWeekday(coder.decodeIntegerForKey("NS.firstWeekday"));
    setMinimumDaysInFirstWeek(coder.decodeIntegerForKey("NS.minimumDaysInFirstWeek"));
}

NSCalendar::~NSCalendar() = default;

// Builds a fresh ICU calendar with the same settings; the copy shares only the time zone object.
std::shared_ptr<NSCalendar> NSCalendar::copy() const
{
    auto copied = std::make_shared<NSCalendar>(locale(), timeZone());
    copied->setFirstWeekday(firstWeekday());
    copied->setMinimumDaysInFirstWeek(minimumDaysInFirstWeek());
    return copied;
}

void NSCalendar::encodeWithCoder(NSCoder& coder) const
{
    coder.encodeString(locale().localeIdentifier(), "NS.locale");
    coder.encodeString(timeZone()->name(), "NS.timeZone");
    coder.encodeInteger(firstWeekday(), "NS.firstWeekday");
    coder.encodeInteger(minimumDaysInFirstWeek(), "NS.minimumDaysInFirstWeek");
}

// Returns a copy taken under the lock.
NSLocale NSCalendar::locale() const
{
    std::lock_guard lock(mutex_);
    return impl_->locale;
}

void NSCalendar::setLocale(NSLocale locale)
{
    std::lock_guard lock(mutex_);
    impl_->locale = std::move(locale);
    // Rebuilding instead of changing the locale in place resets the first weekday and the minimum
    // days to those of the new locale.
    impl_->calendar = makeCalendar(impl_->locale, *impl_->timeZone);
}

std::shared_ptr<NSTimeZone> NSCalendar::timeZone() const
{
    std::lock_guard lock(mutex_);
    return impl_->timeZone;
}

void NSCalendar::setTimeZone(std::shared_ptr<NSTimeZone> timeZone)
{
    // A null zone is ignored and the current one kept.
    if (!timeZone) return;
    std::lock_guard lock(mutex_);
    impl_->timeZone = std::move(timeZone);
    // The ICU calendar takes the zone in place, keeping its week settings.
    impl_->calendar->setTimeZone(*impl_->timeZone->impl().zone);
}

int64_t NSCalendar::firstWeekday() const
{
    std::lock_guard lock(mutex_);
    UErrorCode status = U_ZERO_ERROR;
    // ICU also counts Sunday as 1, so the value passes through unchanged.
    return impl_->calendar->getFirstDayOfWeek(status);
}

void NSCalendar::setFirstWeekday(int64_t weekday)
{
    // Values outside 1 to 7 are ignored, so 0 keeps the current first weekday.
    if (weekday < 1 || weekday > 7) return;
    std::lock_guard lock(mutex_);
    impl_->calendar->setFirstDayOfWeek(static_cast<UCalendarDaysOfWeek>(weekday));
}

int64_t NSCalendar::minimumDaysInFirstWeek() const
{
    std::lock_guard lock(mutex_);
    return impl_->calendar->getMinimalDaysInFirstWeek();
}

void NSCalendar::setMinimumDaysInFirstWeek(int64_t days)
{
    if (days < 1 || days > 7) return;
    std::lock_guard lock(mutex_);
    impl_->calendar->setMinimalDaysInFirstWeek(static_cast<uint8_t>(days));
}

// Sets the ICU calendar to the date's whole millisecond and reads only the requested fields; the
// other components stay undefined.
NSDateComponents NSCalendar::components(uint64_t unitFlags, NSDate date) const
{
    std::lock_guard lock(mutex_);
    icu::Calendar& cal = *impl_->calendar;
    UErrorCode status = U_ZERO_ERROR;
    const UDate ms = IcuSupport::toUDate(date);
    cal.setTime(std::floor(ms), status);
    auto get = [&](UCalendarDateFields field) { return int64_t(cal.get(field, status)); };
    NSDateComponents c;
    if (unitFlags & NSCalendarUnitEra) c.setEra(get(UCAL_ERA));
    if (unitFlags & NSCalendarUnitYear) c.setYear(get(UCAL_YEAR));
    // ICU months count from 0, so January's 0 becomes 1.
    if (unitFlags & NSCalendarUnitMonth) c.setMonth(get(UCAL_MONTH) + 1);
    if (unitFlags & NSCalendarUnitDay) c.setDay(get(UCAL_DATE));
    if (unitFlags & NSCalendarUnitHour) c.setHour(get(UCAL_HOUR_OF_DAY));
    if (unitFlags & NSCalendarUnitMinute) c.setMinute(get(UCAL_MINUTE));
    if (unitFlags & NSCalendarUnitSecond) c.setSecond(get(UCAL_SECOND));
    if (unitFlags & NSCalendarUnitNanosecond) {
        // The fraction of the second comes from the floating-point time: ms = 1500.25 gives
        // 1.50025 - 1 = 0.50025 s, or 500250000 ns. The modulo turns a value that rounds up to 1e9
        // into 0.
        const double intoSecond = ms / 1000.0 - std::floor(ms / 1000.0);
        c.setNanosecond(std::llround(intoSecond * 1e9) % 1000000000);
    }
    if (unitFlags & NSCalendarUnitWeekday) c.setWeekday(get(UCAL_DAY_OF_WEEK));
    if (unitFlags & NSCalendarUnitWeekdayOrdinal) c.setWeekdayOrdinal(get(UCAL_DAY_OF_WEEK_IN_MONTH));
    // The quarter comes from the 0-based month: 5 (June) gives 5/3 + 1 = 2.
    if (unitFlags & NSCalendarUnitQuarter) c.setQuarter(get(UCAL_MONTH) / 3 + 1);
    if (unitFlags & NSCalendarUnitWeekOfMonth) c.setWeekOfMonth(get(UCAL_WEEK_OF_MONTH));
    if (unitFlags & NSCalendarUnitWeekOfYear) c.setWeekOfYear(get(UCAL_WEEK_OF_YEAR));
    if (unitFlags & NSCalendarUnitYearForWeekOfYear) c.setYearForWeekOfYear(get(UCAL_YEAR_WOY));
    return c;
}

int64_t NSCalendar::component(NSCalendarUnit unit, NSDate date) const
{
    // Computes only the requested unit and reads it back.
    return components(unit, date).valueForComponent(unit);
}

// Clears the calendar, then sets each field that decides the date, so nothing from an earlier call
// leaks in. Era defaults to 1.
std::optional<NSDate> NSCalendar::dateFromComponents(const NSDateComponents& c) const
{
    std::lock_guard lock(mutex_);
    icu::Calendar& cal = *impl_->calendar;
    cal.clear();
    cal.set(UCAL_ERA, has(c.era()) ? narrow(c.era()) : 1);
    // Week-based parts decide the day only when no day of the month is given; ICU resolves by the
    // fields set last, so the day-of-month fields are set after the week ones.
    const bool weekBased = !has(c.day()) && (has(c.weekOfYear()) || has(c.weekOfMonth()) ||
                                             has(c.weekdayOrdinal()) || has(c.weekday()));
    // A missing weekday takes the calendar's first weekday, so week of year 10 alone names the
    // first day of that week. With neither a year nor a week-year, year 1 is used, as in the other
    // branch.
    if (weekBased) {
        if (has(c.year())) cal.set(UCAL_YEAR, narrow(c.year()));
        // Months go back to ICU's 0-based count.
        if (has(c.month())) cal.set(UCAL_MONTH, narrow(c.month() - 1));
        if (has(c.yearForWeekOfYear())) cal.set(UCAL_YEAR_WOY, narrow(c.yearForWeekOfYear()));
        if (!has(c.year()) && !has(c.yearForWeekOfYear())) cal.set(UCAL_YEAR, 1);
        if (has(c.weekOfYear())) cal.set(UCAL_WEEK_OF_YEAR, narrow(c.weekOfYear()));
        if (has(c.weekOfMonth())) cal.set(UCAL_WEEK_OF_MONTH, narrow(c.weekOfMonth()));
        if (has(c.weekdayOrdinal())) cal.set(UCAL_DAY_OF_WEEK_IN_MONTH, narrow(c.weekdayOrdinal()));
        cal.set(UCAL_DAY_OF_WEEK, has(c.weekday()) ? narrow(c.weekday()) : int32_t(cal.getFirstDayOfWeek()));
    } else {
        cal.set(UCAL_YEAR, has(c.year()) ? narrow(c.year()) : 1);
        cal.set(UCAL_MONTH, has(c.month()) ? narrow(c.month() - 1) : 0);
        cal.set(UCAL_DATE, has(c.day()) ? narrow(c.day()) : 1);
    }
    // The time of day defaults to midnight in both branches. Milliseconds are cleared because
    // components carry none.
    cal.set(UCAL_HOUR_OF_DAY, has(c.hour()) ? narrow(c.hour()) : 0);
    cal.set(UCAL_MINUTE, has(c.minute()) ? narrow(c.minute()) : 0);
    cal.set(UCAL_SECOND, has(c.second()) ? narrow(c.second()) : 0);
    cal.set(UCAL_MILLISECOND, 0);
    UErrorCode status = U_ZERO_ERROR;
    const UDate ms = cal.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    NSDate date = IcuSupport::fromUDate(ms);
    // Nanoseconds are added after ICU as a time interval, keeping precision finer than a
    // millisecond.
    if (has(c.nanosecond())) date = date.dateByAddingTimeInterval(double(c.nanosecond()) / 1e9);
    return date;
}

// Adds each unit in the fixed order, largest first, and skips undefined and zero values. The
// input's sub-millisecond fraction is split off before ICU, which works in whole milliseconds, and
// added back to the result. Adding one month to January 31 gives the last day of February, because
// ICU's add pins the day to the month's end.
std::optional<NSDate> NSCalendar::dateByAddingComponents(const NSDateComponents& c, NSDate date) const
{
    std::lock_guard lock(mutex_);
    icu::Calendar& cal = *impl_->calendar;
    UErrorCode status = U_ZERO_ERROR;
    const UDate ms = IcuSupport::toUDate(date);
    const double fraction = ms - std::floor(ms);
    cal.setTime(std::floor(ms), status);
    const NSCalendarUnit order[] = {NSCalendarUnitEra, NSCalendarUnitYear, NSCalendarUnitYearForWeekOfYear,
                                    NSCalendarUnitMonth, NSCalendarUnitWeekOfYear, NSCalendarUnitWeek, NSCalendarUnitWeekOfMonth,
                                    NSCalendarUnitWeekdayOrdinal, NSCalendarUnitDay, NSCalendarUnitWeekday,
                                    NSCalendarUnitHour, NSCalendarUnitMinute, NSCalendarUnitSecond};
    for (NSCalendarUnit unit : order) {
        const int64_t value = c.valueForComponent(unit);
        // Zero steps are skipped. Quarter and nanosecond are not in the order list and are handled
        // after the loop.
        if (!has(value) || value == 0) continue;
        cal.add(fieldForUnit(unit), narrow(value), status);
    }
    // Quarters have no ICU field and are added as three months each, so 2 quarters add 6 months.
    if (has(c.quarter()) && c.quarter() != 0) cal.add(UCAL_MONTH, narrow(c.quarter() * 3), status);
    if (U_FAILURE(status)) return std::nullopt;
    // The fraction split off before ICU is restored here, and status is checked again after
    // getTime.
    NSDate result = IcuSupport::fromUDate(cal.getTime(status) + fraction);
    if (U_FAILURE(status)) return std::nullopt;
    if (has(c.nanosecond())) result = result.dateByAddingTimeInterval(double(c.nanosecond()) / 1e9);
    return result;
}

// Wraps one unit in components; a value of 0 adds nothing and gives back the same date.
std::optional<NSDate> NSCalendar::dateByAddingUnit(NSCalendarUnit unit, int64_t value, NSDate date) const
{
    NSDateComponents c;
    c.setValue(value, unit);
    return dateByAddingComponents(c, date);
}

// Keeps the date's day in the calendar's time zone and sets the time to 00:00:00.000.
NSDate NSCalendar::startOfDayForDate(NSDate date) const
{
    std::lock_guard lock(mutex_);
    icu::Calendar& cal = *impl_->calendar;
    UErrorCode status = U_ZERO_ERROR;
    cal.setTime(std::floor(IcuSupport::toUDate(date)), status);
    // Where midnight is skipped by a daylight-saving change, the day starts at the first valid time.
    const UCalendarWallTimeOption previous = cal.getSkippedWallTimeOption();
    // The previous option is restored afterwards, so other methods keep whatever option was set
    // before.
    cal.setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    cal.set(UCAL_HOUR_OF_DAY, 0);
    cal.set(UCAL_MINUTE, 0);
    cal.set(UCAL_SECOND, 0);
    cal.set(UCAL_MILLISECOND, 0);
    const UDate ms = cal.getTime(status);
    cal.setSkippedWallTimeOption(previous);
    // On an ICU failure the input date is returned unchanged.
    return U_SUCCESS(status) ? IcuSupport::fromUDate(ms) : date;
}
