// The time and calendar formatters: texts of axis values in Europe/Berlin (the test zone), copies and
// archives, and the units a calendar formatter cannot count in.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "framework/Source/ChartCalendarFormatter.h"
#include "framework/Source/ChartDefinitions.h"
#include "framework/Source/ChartTimeFormatter.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSNumber.h"
#include "tests/framework/ChartDrawingSupport.h"

namespace {

using chart_test::archivedAndDecoded;

std::shared_ptr<NSDateFormatter> patternFormatter()
{
    auto formatter = std::make_shared<NSDateFormatter>();
    formatter->setDateFormat("yyyy-MM-dd HH:mm:ss");
    return formatter;
}

// 31 January 2014, 12:00 in Berlin.
NSDate lastOfJanuary() { return NSDate::dateWithTimeIntervalSince1970(1391166000.0); }

// Expected texts rely on the zone TrxTest runs in. For example, the platform reference instant,
// midnight UTC on 1 January 2001, reads 01:00 because Berlin is one hour ahead of UTC in winter.
class ChartDateFormatterTest : public TrxTest {};

TEST_F(ChartDateFormatterTest, TimeFormatterCountsSecondsAfterItsReferenceDate)
{
    // An empty reference leaves the formatter on the platform reference date. An empty expected
    // text means the formatter returns no string at all.
    struct Case {
        const char* name;
        std::optional<NSDate> reference;
        std::shared_ptr<NSNumber> value;
        std::optional<std::string> text;
    };
    // 86400 seconds is exactly one day, so 01:00 on 1 January becomes 01:00 on 2 January. -3600
    // seconds from noon on 31 January gives 11:00. A null value yields no text, not a formatted
    // zero.
    const Case cases[] = {
        {"platform reference date", std::nullopt, NSNumber::numberWithInt(0), "2001-01-01 01:00:00"},
        {"one day later", std::nullopt, NSNumber::numberWithDouble(86400.0), "2001-01-02 01:00:00"},
        {"hour before a reference", lastOfJanuary(), NSNumber::numberWithInt(-3600), "2014-01-31 11:00:00"},
        {"not a number", std::nullopt, nullptr, std::nullopt},
    };
    // A new formatter per case keeps a reference date set by one row from carrying into the next.
    for (const Case& c : cases) {
        ChartTimeFormatter formatter(patternFormatter());
        formatter.setReferenceDate(c.reference);
        // The case name is streamed so that a failing row can be told apart from the other
        // iterations of the loop.
        EXPECT_EQ(formatter.stringForObjectValue(c.value), c.text) << "case " << c.name;
    }
}

TEST_F(ChartDateFormatterTest, TimeFormatterDefaultsToMediumStylesAndServesAsANumberFormatter)
{
    // Built without a date formatter, the time formatter makes its own, and the checks below
    // require both of its styles to be medium.
    auto formatter = std::make_shared<ChartTimeFormatter>();
    EXPECT_EQ(formatter->dateFormatter()->dateStyle(), NSDateFormatterMediumStyle);
    EXPECT_EQ(formatter->dateFormatter()->timeStyle(), NSDateFormatterMediumStyle);
    // Calling through the NSFormatter base pointer shows that the overridden stringForObjectValue
    // is reached virtually. Value 0 is the platform reference date, 01:00 in Berlin, rendered in
    // medium styles.
    std::shared_ptr<NSFormatter> asLabelFormatter = formatter;
    EXPECT_EQ(asLabelFormatter->stringForObjectValue(NSNumber::numberWithInt(0)), "Jan 1, 2001, 1:00:00 AM");
}

TEST_F(ChartDateFormatterTest, CalendarFormatterCountsCalendarUnits)
{
    // Each case varies only the unit and the count. A null value stands for a count of zero here,
    // unlike the time formatter, which returns nothing.
    struct Case {
        const char* name;
        uint64_t unit;
        std::shared_ptr<NSNumber> value;
        std::string text;
    };
    // Month steps clamp to the month's end: one month after 31 January is 28 February, and one
    // quarter is 30 April. -31 days reaches 31 December 2013, and two weeks give 14 February. 1440
    // hours is 60 days, landing on 1 April, but the clocks moved forward on 30 March, so noon
    // reads 13:00. Value 0, a null value and a bit naming no unit all return the reference date
    // itself.
    const Case cases[] = {
        {"month after 31 January", NSCalendarUnitMonth, NSNumber::numberWithInt(1), "2014-02-28 12:00:00"},
        {"default unit, value 0", NSCalendarUnitEra, NSNumber::numberWithInt(0), "2014-01-31 12:00:00"},
        {"no value counts 0", NSCalendarUnitDay, nullptr, "2014-01-31 12:00:00"},
        {"days", NSCalendarUnitDay, NSNumber::numberWithInt(-31), "2013-12-31 12:00:00"},
        {"weeks", NSCalendarUnitWeek, NSNumber::numberWithInt(2), "2014-02-14 12:00:00"},
        {"quarters", NSCalendarUnitQuarter, NSNumber::numberWithInt(1), "2014-04-30 12:00:00"},
        {"hours across the clock change", NSCalendarUnitHour, NSNumber::numberWithInt(24 * 60),
         "2014-04-01 13:00:00"},
        {"unit naming nothing", 1u << 16, NSNumber::numberWithInt(5), "2014-01-31 12:00:00"},
    };
    for (const Case& c : cases) {
        ChartCalendarFormatter formatter(patternFormatter());
        // Every case starts at noon on 31 January, so each expected text differs from the
        // reference only by the unit and value under test.
        formatter.setReferenceDate(lastOfJanuary());
        formatter.setReferenceCalendarUnit(c.unit);
        EXPECT_EQ(formatter.stringForObjectValue(c.value), c.text) << "case " << c.name;
    }
}

TEST_F(ChartDateFormatterTest, CalendarFormatterRefusesTheCalendarAndTimeZoneUnits)
{
    struct Case {
        uint64_t unit;
        const char* reason;
    };
    // Both reasons use the older constant names for these units, and the exception name must be
    // ChartException.
    const Case cases[] = {
        {ChartCalendarUnitCalendar, "Unsupported calendar unit: NSCalendarCalendarUnit"},
        {ChartCalendarUnitTimeZone, "Unsupported calendar unit: NSTimeZoneCalendarUnit"},
    };
    for (const Case& c : cases) {
        ChartCalendarFormatter formatter(patternFormatter());
        formatter.setReferenceCalendarUnit(c.unit);
        // try/catch is used instead of EXPECT_THROW so that the exception's name and reason can be
        // compared, not only its type.
        try {
            (void)formatter.stringForObjectValue(NSNumber::numberWithInt(1));
            ADD_FAILURE() << "case " << c.reason << ": nothing raised";
        } catch (const NSException& e) {
            EXPECT_EQ(e.name(), ChartException);
            EXPECT_EQ(e.reason(), c.reason);
        }
        // The unit is still stored after the exception, so these units are refused only when
        // formatting, not by the setter.
        EXPECT_EQ(formatter.referenceCalendarUnit(), c.unit);
    }
}

TEST_F(ChartDateFormatterTest, CalendarFormatterUsesItsOwnCalendarsTimeZone)
{
    ChartCalendarFormatter formatter(patternFormatter());
    // This calendar counts days in UTC, while the pattern formatter still prints in the Berlin
    // test zone.
    auto utc = std::make_shared<NSCalendar>(NSLocale("en_US"), NSTimeZone::timeZoneWithName("UTC"));
    formatter.setReferenceCalendar(utc);
    // EXPECT_NE compares pointers, so the getter must hand back a different object from the one
    // passed in.
    EXPECT_NE(formatter.referenceCalendar(), utc) << "the calendar is kept as a copy";
    formatter.setReferenceDate(NSDate::dateWithTimeIntervalSince1970(1396135800.0));   // 2014-03-29 23:30 UTC
    // With the UTC calendar, one day after 23:30 UTC on 29 March is 23:30 UTC on 30 March. In
    // Berlin summer time that prints as 01:30 on 31 March.
    formatter.setReferenceCalendarUnit(NSCalendarUnitDay);
    // A day of the UTC calendar is 24 hours; Berlin's clocks went forward an hour on 30 March.
    EXPECT_EQ(formatter.stringForObjectValue(NSNumber::numberWithInt(1)), "2014-03-31 01:30:00");
    // With the current calendar in Berlin, the reference reads 00:30 on 30 March. One calendar day
    // later is 00:30 on 31 March, only 23 elapsed hours, so the result is one hour earlier than
    // with the UTC calendar.
    formatter.setReferenceCalendar(nullptr);   // the current calendar, in Berlin
    EXPECT_EQ(formatter.stringForObjectValue(NSNumber::numberWithInt(1)), "2014-03-31 00:30:00");
}

TEST_F(ChartDateFormatterTest, CopiesAndArchivesKeepEverySetting)
{
    auto dates = patternFormatter();
    // A New York zone makes the expected texts differ from the Berlin default, which shows that
    // the zone survives copying and archiving.
    dates->setTimeZone(NSTimeZone::timeZoneWithName("America/New_York"));
    auto time = std::make_shared<ChartTimeFormatter>(dates);
    time->setReferenceDate(lastOfJanuary());
    auto calendar = std::make_shared<ChartCalendarFormatter>(dates);
    calendar->setReferenceDate(lastOfJanuary());
    calendar->setReferenceCalendar(std::make_shared<NSCalendar>(NSLocale("de_DE"), NSTimeZone::timeZoneWithName("UTC")));
    calendar->setReferenceCalendarUnit(NSCalendarUnitMonth);

    const auto value = NSNumber::numberWithInt(1);
    // Noon in Berlin is 06:00 in New York, and one second is added. The UTC calendar adds one
    // month to 11:00 UTC on 31 January, clamped to 28 February, which prints as 06:00 in New York.
    const std::string timeText = "2014-01-31 06:00:01";
    const std::string calendarText = "2014-02-28 06:00:00";
    ASSERT_EQ(time->stringForObjectValue(value), timeText);
    ASSERT_EQ(calendar->stringForObjectValue(value), calendarText);

    const auto timeCopy = time->copy();
    const auto calendarCopy = calendar->copy();
    // Pointer comparison shows that the copy holds a different date formatter object from the
    // shared one.
    EXPECT_NE(timeCopy->dateFormatter(), dates);
    EXPECT_NE(calendarCopy->referenceCalendar(), calendar->referenceCalendar());
    dates->setDateFormat("yyyy");   // the copies hold their own date formatters
    // The original's pattern is now "yyyy", yet the copies still print the full date, so they did
    // not share the formatter.
    EXPECT_EQ(timeCopy->stringForObjectValue(value), timeText);
    EXPECT_EQ(calendarCopy->stringForObjectValue(value), calendarText);

    // The archives are made from the copies, so decoding must restore the pattern, the zone, the
    // reference date, the calendar with its locale, and the unit.
    const auto timeDecoded = archivedAndDecoded<ChartTimeFormatter>(timeCopy);
    const auto calendarDecoded = archivedAndDecoded<ChartCalendarFormatter>(calendarCopy);
    ASSERT_TRUE(timeDecoded && calendarDecoded);
    EXPECT_EQ(timeDecoded->stringForObjectValue(value), timeText);
    EXPECT_EQ(calendarDecoded->stringForObjectValue(value), calendarText);
    EXPECT_EQ(calendarDecoded->referenceCalendar()->locale().localeIdentifier(), "de_DE");
    EXPECT_EQ(calendarDecoded->referenceCalendarUnit(), uint64_t(NSCalendarUnitMonth));

    // A formatter built with defaults round-trips with no reference date and no calendar, and it
    // keeps the medium-style date formatter it was made with.
    const auto bare = archivedAndDecoded<ChartCalendarFormatter>(std::make_shared<ChartCalendarFormatter>());
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->referenceDate());
    EXPECT_FALSE(bare->referenceCalendar());
    EXPECT_EQ(bare->dateFormatter()->dateStyle(), NSDateFormatterMediumStyle);
}

}  // namespace
