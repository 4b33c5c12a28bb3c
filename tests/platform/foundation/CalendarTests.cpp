/*
 * Tests the calendar and time zone classes: splitting a date into local components, building dates
 * from components, adding calendar units across a daylight saving change, the first weekday from
 * the locale or a user setting, and choosing the time zone. The helpers build the expected values,
 * `utc` from a UTC text and `dayAndTime` from local parts. The expectations rely on the fixture's
 * setup: the local zone is Europe/Berlin, the locale is en_US, and `startDate()` is Monday
 * 2014-03-03 09:00 UTC.
 */
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/NSCalendar.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/foundation/NSTimeZone.h"
#include "tests/support/TestSupport.h"

namespace {

class CalendarTest : public TrxTest {
protected:
    // A date by its UTC parts.
    static NSDate utc(const std::string& text)
    {
        // The en_US_POSIX locale and a zero offset make the text parse as UTC under a fixed
        // format, whatever the user's settings.
        NSDateFormatter f;
        f.setLocale(NSLocale("en_US_POSIX"));
        f.setTimeZone(NSTimeZone::timeZoneForSecondsFromGMT(0));
        f.setDateFormat("yyyy-MM-dd HH:mm:ss");
        auto date = f.dateFromString(text);
        EXPECT_TRUE(date) << text;
        // On a parse failure the EXPECT reports the text, and the default date makes the caller's
        // comparison fail instead of crashing.
        return date.value_or(NSDate{});
    }
    // Leaves seconds and the other units unset; the expectations below show them counted as zero.
    static NSDateComponents dayAndTime(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute)
    {
        NSDateComponents c;
        c.setYear(year);
        c.setMonth(month);
        c.setDay(day);
        c.setHour(hour);
        c.setMinute(minute);
        return c;
    }
};

TEST_F(CalendarTest, ComponentsOfADateInTheLocalTimeZone)
{
    auto calendar = NSCalendar::currentCalendar();
    EXPECT_EQ("Europe/Berlin", calendar->timeZone()->name());
    const NSDateComponents c =
        calendar->components(NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay | NSCalendarUnitHour |
                                 NSCalendarUnitMinute | NSCalendarUnitWeekday, startDate());
    EXPECT_EQ(2014, c.year());
    EXPECT_EQ(3, c.month());
    EXPECT_EQ(3, c.day());
    EXPECT_EQ(10, c.hour()) << "09:00 UTC is 10:00 in Berlin in winter";
    EXPECT_EQ(0, c.minute());
    EXPECT_EQ(2, c.weekday()) << "weekdays count from 1 = Sunday";
    // Only the requested units are filled, and seconds were not requested.
    EXPECT_EQ(NSDateComponentUndefined, c.second());

    // A week of weekdays, Sunday first.
    std::vector<int64_t> weekdays;
    // startDate is a Monday, so d = -1 gives Sunday 2014-03-02 (1) and d = 5 gives Saturday (7).
    // Plain 86400 s steps work because no clock change falls in that week.
    for (int d = -1; d < 6; ++d)
        weekdays.push_back(calendar->component(NSCalendarUnitWeekday, startDate().dateByAddingTimeInterval(d * 86400.0)));
    EXPECT_EQ((std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7}), weekdays);
}

TEST_F(CalendarTest, ADateFromComponentsIsReadInTheLocalTimeZone)
{
    auto calendar = NSCalendar::currentCalendar();
    // Winter is UTC+1, so 10:00 local is 09:00 UTC. In summer, UTC+2 turns 08:30 into 06:30.
    EXPECT_EQ(utc("2014-03-03 09:00:00"), calendar->dateFromComponents(dayAndTime(2014, 3, 3, 10, 0)));
    EXPECT_EQ(utc("2014-07-01 06:30:00"), calendar->dateFromComponents(dayAndTime(2014, 7, 1, 8, 30))) << "summer time";
    // Day 33 of January is 2 February, and local midnight is 23:00 UTC the day before.
    EXPECT_EQ(utc("2014-02-01 23:00:00"), calendar->dateFromComponents(dayAndTime(2014, 1, 33, 0, 0))) << "carries over";
    // 02:30 does not exist on the night the clocks go forward: it moves on by the gap.
    EXPECT_EQ(utc("2014-03-30 01:30:00"), calendar->dateFromComponents(dayAndTime(2014, 3, 30, 2, 30)));

    // Today's year, month, day and weekday with a new time, as the weekly reminders build their date.
    NSDateComponents today = calendar->components(
        NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay | NSCalendarUnitWeekday, startDate());
    // Weekday stays set next to year, month and day without conflict. 07:45 local is 06:45 UTC.
    today.setHour(7);
    today.setMinute(45);
    EXPECT_EQ(utc("2014-03-03 06:45:00"), calendar->dateFromComponents(today));

    NSDateComponents week;
    week.setYearForWeekOfYear(2014);
    week.setWeekOfYear(10);
    week.setWeekday(2);
    // Monday of that week is 3 March, and its local midnight is 2 March 23:00 UTC.
    EXPECT_EQ(utc("2014-03-02 23:00:00"), calendar->dateFromComponents(week)) << "Monday of week 10";
}

TEST_F(CalendarTest, AddingDaysKeepsTheWallClockTimeThroughADaylightSavingWeek)
{
    // The clocks go forward in the night to Sunday 2014-03-30.
    auto calendar = NSCalendar::currentCalendar();
    // 10:00 local in winter is 09:00 UTC.
    const NSDate saturday = *calendar->dateFromComponents(dayAndTime(2014, 3, 29, 10, 0));
    std::vector<std::string> days;
    for (int d = 0; d < 7; ++d) {
        // Each step keeps 10:00 local. From Sunday on, summer time makes that 08:00 UTC, as the
        // list shows.
        const NSDate day = *calendar->dateByAddingUnit(NSCalendarUnitDay, d, saturday);
        days.push_back(day.description());
        EXPECT_EQ(10, calendar->component(NSCalendarUnitHour, day));
    }
    EXPECT_EQ((std::vector<std::string>{"2014-03-29 09:00:00 +0000", "2014-03-30 08:00:00 +0000",
                                        "2014-03-31 08:00:00 +0000", "2014-04-01 08:00:00 +0000",
                                        "2014-04-02 08:00:00 +0000", "2014-04-03 08:00:00 +0000",
                                        "2014-04-04 08:00:00 +0000"}),
              days);
    // The first added day lasts only 23 hours because the clocks skip one.
    EXPECT_DOUBLE_EQ(23 * 3600.0, days.size() ? calendar->dateByAddingUnit(NSCalendarUnitDay, 1, saturday)
                                                    ->timeIntervalSinceDate(saturday)
                                              : 0);
    // Hours are absolute; a week is seven calendar days; components add largest first.
    EXPECT_EQ(11, calendar->component(NSCalendarUnitHour, *calendar->dateByAddingUnit(NSCalendarUnitHour, 24, saturday)));
    // A week is seven calendar days: Saturday 5 April at 10:00 summer time, which is 08:00 UTC.
    EXPECT_EQ(utc("2014-04-05 08:00:00"), calendar->dateByAddingUnit(NSCalendarUnitWeekOfYear, 1, saturday));
    NSDateComponents monthAndDay;
    monthAndDay.setMonth(1);
    monthAndDay.setDay(-1);
    // The month is added first, giving 29 April; minus one day gives 28 April at 10:00 local,
    // which is 08:00 UTC.
    EXPECT_EQ(utc("2014-04-28 08:00:00"), calendar->dateByAddingComponents(monthAndDay, saturday));

    // The day starts at midnight local time, also on the short day.
    EXPECT_EQ(utc("2014-03-29 23:00:00"), calendar->startOfDayForDate(utc("2014-03-30 20:00:00")));
    // startDate's day begins at 3 March 00:00 winter time, which is 2 March 23:00 UTC.
    EXPECT_EQ(utc("2014-03-02 23:00:00"), calendar->startOfDayForDate(startDate()));
}

TEST_F(CalendarTest, TheFirstWeekdayComesFromTheLocaleOrTheUsersChoice)
{
    EXPECT_EQ(1, NSCalendar::currentCalendar()->firstWeekday()) << "en_US weeks start on Sunday";
    // The calendar is fetched again after LANG changes, so the new locale's rule shows.
    setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(2, NSCalendar::currentCalendar()->firstWeekday()) << "German weeks start on Monday";
    setenv("LANG", "en_US.UTF-8", 1);
    // The user's choice overrides the locale's rule.
    NSCalendar::setUserFirstWeekday(2);
    EXPECT_EQ(2, NSCalendar::currentCalendar()->firstWeekday());
    EXPECT_EQ(2, NSCalendar::currentCalendar()->component(NSCalendarUnitWeekday, startDate()))
        << "the first weekday does not renumber the weekdays";
    // Zero clears the choice, and the locale decides again.
    NSCalendar::setUserFirstWeekday(0);
    EXPECT_EQ(1, NSCalendar::currentCalendar()->firstWeekday());
}

TEST_F(CalendarTest, TimeZonesFromTheEnvironmentOrSetByName)
{
    EXPECT_EQ("Europe/Berlin", NSTimeZone::defaultTimeZone()->name());
    // Berlin is +3600 s in winter and +7200 s with daylight saving time in summer.
    EXPECT_EQ(3600, NSTimeZone::localTimeZone()->secondsFromGMTForDate(startDate()));
    EXPECT_EQ(7200, NSTimeZone::localTimeZone()->secondsFromGMTForDate(utc("2014-07-01 00:00:00")));
    EXPECT_TRUE(NSTimeZone::localTimeZone()->isDaylightSavingTimeForDate(utc("2014-07-01 00:00:00")));
    EXPECT_EQ(nullptr, NSTimeZone::timeZoneWithName("Nowhere/Special"));

    // New York is UTC-5 on 3 March, so 09:00 UTC is 04:00 there.
    NSTimeZone::setDefaultTimeZone(NSTimeZone::timeZoneWithName("America/New_York"));
    EXPECT_EQ(4, NSCalendar::currentCalendar()->component(NSCalendarUnitHour, startDate()));
    // Clearing the default lets TZ decide. Tokyo is UTC+9, so 09:00 UTC is 18:00.
    NSTimeZone::setDefaultTimeZone(nullptr);
    setenv("TZ", "Asia/Tokyo", 1);
    EXPECT_EQ(18, NSCalendar::currentCalendar()->component(NSCalendarUnitHour, startDate()));
    // 19800 s is 5 h 30 min, hence the name "GMT+0530".
    EXPECT_EQ("GMT+0530", NSTimeZone::timeZoneForSecondsFromGMT(19800)->name());
}

}  // namespace
