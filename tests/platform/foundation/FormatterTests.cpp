/*
 * Checks how dates and numbers turn into text and back: NSDate's UTC description, including how
 * intervals outside years 1 to 9999 clamp to the nearest end, NSDateFormatter patterns and
 * localized styles, and NSNumberFormatter styles, fraction digits, rounding increments, number
 * objects and archiving. The TrxTest fixture supplies startDate(). The expectations assume a
 * default time zone that shows that instant at 10:00 +0100. Several tests set LANG to de_DE.UTF-8
 * partway through, and the formatters and static calls made after that point are expected to use
 * German conventions.
 */
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/NSDateFormatter.h"
#include "platform/foundation/NSDecimalNumber.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/foundation/NSNumberFormatter.h"
#include "platform/foundation/NSTimeZone.h"
#include "tests/support/TestSupport.h"

namespace {

// An empty subclass, so these tests run under the TrxTest setup with their own fixture name.
class FormatterTest : public TrxTest {};

TEST_F(FormatterTest, TheDescriptionOfADateIsItsUtcTime)
{
    EXPECT_EQ("2014-03-03 09:00:00 +0000", startDate().description());
    EXPECT_EQ("2001-01-01 00:00:00 +0000", NSDate{}.description());
    // Half a second before the reference date floors to 23:59:59 of the day before rather than
    // truncating toward 00:00:00.
    EXPECT_EQ("2000-12-31 23:59:59 +0000", NSDate{-0.5}.description()) << "whole seconds, rounded down";
    EXPECT_EQ("1970-01-01 00:00:00 +0000", NSDate::dateWithTimeIntervalSince1970(0).description());
    // 1393837200 s is 16132 days (1393804800 s) plus 32400 s, which is 9 hours and matches the
    // 09:00 UTC description above.
    EXPECT_DOUBLE_EQ(1393837200.0, startDate().timeIntervalSince1970());
}

// Dates beyond the four-digit years, infinite or undefined, still read as a date of the same shape.
TEST_F(FormatterTest, DatesOutsideTheYearsOneTo9999ReadAsTheNearestEnd)
{
    const double infinity = std::numeric_limits<double>::infinity();
    // Each case pairs seconds since 1970 with the expected description. Fractions floor, so a half
    // second before the first second still falls below year 1 and clamps to it.
    const struct {
        double since1970;
        const char* text;
    } cases[] {
        { -62135596800.0, "0001-01-01 00:00:00 +0000" },   // the first second itself
        { -62135596800.5, "0001-01-01 00:00:00 +0000" },
        { 253402300799.9, "9999-12-31 23:59:59 +0000" },   // the last second itself
        { 253402300800.0, "9999-12-31 23:59:59 +0000" },
        { -1e300, "0001-01-01 00:00:00 +0000" },
        { 1e300, "9999-12-31 23:59:59 +0000" },
        { -infinity, "0001-01-01 00:00:00 +0000" },
        { infinity, "9999-12-31 23:59:59 +0000" },
        { std::nan(""), "0001-01-01 00:00:00 +0000" },
    };
    // The interval is streamed with a failure so the failing case can be identified.
    for (const auto& c : cases) EXPECT_EQ(NSDate::dateWithTimeIntervalSince1970(c.since1970).description(), c.text) << c.since1970;
    EXPECT_EQ(NSDate::distantPast().description(), "0001-01-01 00:00:00 +0000");
    // distantFuture lies inside the range, so it prints its own year, 4001, rather than the 9999
    // clamp.
    EXPECT_EQ(NSDate::distantFuture().description(), "4001-01-01 00:00:00 +0000");
}

// The input text, with the UTC description a successful parse must give, or nullopt when the parse
// must fail.
struct ParseCase {
    const char* text;
    std::optional<std::string> utc;
};

TEST_F(FormatterTest, ParsingADateWithItsOffset)
{
    NSDateFormatter f;
    // With "Z" in the pattern the offset is required. Text missing it fails, and so does text with
    // anything after it, so the whole string has to match.
    f.setDateFormat("yyyy-MM-dd HH:mm:ss Z");
    // The offset is subtracted to reach UTC: 03:30 at +0200 is 01:30. 23:59:59 at -0500 plus five
    // hours crosses into 04:59:59 on the next day and year.
    const ParseCase cases[] = {
        {"2014-03-03 09:00:00 +0000", "2014-03-03 09:00:00 +0000"},
        {"2014-03-30 03:30:00 +0200", "2014-03-30 01:30:00 +0000"},
        {"2013-12-31 23:59:59 -0500", "2014-01-01 04:59:59 +0000"},
        {"2014-03-03 09:00:00", std::nullopt},
        {"2014-03-03 09:00:00 +0000 and more", std::nullopt},
        {"yesterday", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto date = f.dateFromString(c.text);
        // Comparing optionals checks success and failure in one assertion. On success the parsed
        // date is described in UTC, whatever offset the text carried.
        EXPECT_EQ(c.utc, date ? std::optional<std::string>(date->description()) : std::nullopt) << c.text;
    }
    // Formatting with the same pattern uses the formatter's (default) time zone.
    EXPECT_EQ("2014-03-03 10:00:00 +0100", f.stringFromDate(startDate()));
    // With a zero offset, the same instant formats as its UTC time.
    f.setTimeZone(NSTimeZone::timeZoneForSecondsFromGMT(0));
    EXPECT_EQ("2014-03-03 09:00:00 +0000", f.stringFromDate(startDate()));
}

TEST_F(FormatterTest, LocalizedStylesFollowTheLocale)
{
    // startDate is 09:00 UTC, plus 8 h 05 min gives 17:05 UTC, which is 18:05 at the default
    // +0100.
    const NSDate evening = startDate().dateByAddingTimeInterval(8 * 3600 + 5 * 60);   // 18:05 in Berlin
    EXPECT_EQ("Mar 3, 2014, 6:05 PM",
              NSDateFormatter::localizedStringFromDate(evening, NSDateFormatterMediumStyle, NSDateFormatterShortStyle));
    EXPECT_EQ("6:05 PM", NSDateFormatter::localizedStringFromDate(evening, NSDateFormatterNoStyle, NSDateFormatterShortStyle));
    // With no date style and no time style the result is empty.
    EXPECT_EQ("", NSDateFormatter::localizedStringFromDate(evening, NSDateFormatterNoStyle, NSDateFormatterNoStyle));

    NSDateFormatter time;
    time.setTimeStyle(NSDateFormatterShortStyle);
    EXPECT_EQ("6:05 PM", time.stringFromDate(evening));
    // Setting a time style fills in the matching en_US pattern, which dateFormat then reports.
    EXPECT_EQ("h:mm a", time.dateFormat());

    // After LANG changes, the static call formats with German order and a 24-hour clock.
    setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ("03.03.2014, 18:05",
              NSDateFormatter::localizedStringFromDate(evening, NSDateFormatterMediumStyle, NSDateFormatterShortStyle));
    NSDateFormatter pattern;
    pattern.setDateFormat("EEEE, d. MMMM HH:mm");
    // EEEE and MMMM spell out the weekday and month names in German.
    EXPECT_EQ("Montag, 3. März 18:05", pattern.stringFromDate(evening));
}

TEST_F(FormatterTest, DecimalNumbers)
{
    // A formatter with no style rounds to whole numbers, half to even: 1234.5678 gives 1235 and
    // 2.5 gives 2.
    NSNumberFormatter plain;
    EXPECT_EQ("1235", plain.stringFromNumber(1234.5678));
    EXPECT_EQ("2", plain.stringFromNumber(2.5)) << "half to even";

    NSNumberFormatter decimal;
    // Decimal style defaults to zero to three fraction digits with thousands grouping, so
    // 1234.5678 gives 1,234.568.
    decimal.setNumberStyle(NSNumberFormatterDecimalStyle);
    EXPECT_EQ(0, decimal.minimumFractionDigits());
    EXPECT_EQ(3, decimal.maximumFractionDigits());
    EXPECT_EQ("1,234.568", decimal.stringFromNumber(1234.5678));
    EXPECT_EQ("-20", decimal.stringFromNumber(-20));
    // Parsing accepts grouping separators and a leading minus sign, but refuses trailing words and
    // empty text.
    EXPECT_EQ(std::optional<double>(1234.5), decimal.numberFromString("1,234.5"));
    EXPECT_EQ(std::optional<double>(-0.25), decimal.numberFromString("-0.25"));
    EXPECT_EQ(std::nullopt, decimal.numberFromString("12 apples"));
    EXPECT_EQ(std::nullopt, decimal.numberFromString(""));

    NSNumberFormatter fixed;
    fixed.setNumberStyle(NSNumberFormatterDecimalStyle);
    // Setting the minimum and maximum both to 2 pads 2 to "2.00". With grouping off, 12345.675
    // prints without a comma.
    fixed.setMinimumFractionDigits(2);
    fixed.setMaximumFractionDigits(2);
    fixed.setUsesGroupingSeparator(false);
    EXPECT_EQ("3.14", fixed.stringFromNumber(3.14159));
    EXPECT_EQ("2.00", fixed.stringFromNumber(2));
    EXPECT_EQ("12345.68", fixed.stringFromNumber(12345.675));

    // German decimal style swaps the separators, dot for groups and comma for the fraction, both
    // when formatting and when parsing.
    setenv("LANG", "de_DE.UTF-8", 1);
    NSNumberFormatter german;
    german.setNumberStyle(NSNumberFormatterDecimalStyle);
    EXPECT_EQ("1.234,568", german.stringFromNumber(1234.5678));
    EXPECT_EQ(std::optional<double>(-20.05), german.numberFromString("-20,05"));
}

TEST_F(FormatterTest, PercentStyleScalesByAHundredInTheLocalesConventions)
{
    // Each case holds a fraction and its expected en_US and de_DE texts.
    const struct {
        double value;
        const char* enUS;
        const char* deDE;   // with a no-break space before the sign
    } cases[] = {
        {0, "0%", "0\u00a0%"},
        {0.25, "25%", "25\u00a0%"},
        {1, "100%", "100\u00a0%"},
        {-0.5, "-50%", "-50\u00a0%"},
        {0.125, "12%", "12\u00a0%"},   // half to even, whole percents
        {0.135, "14%", "14\u00a0%"},
        {0.9999, "100%", "100\u00a0%"},
        {12.3456, "1,235%", "1.235\u00a0%"},
    };
    NSNumberFormatter percent;
    percent.setNumberStyle(NSNumberFormatterPercentStyle);
    // Percent style multiplies by a hundred and keeps whole percents: 12.3456 becomes 1234.56,
    // which rounds to 1235 and groups as 1,235%. The table's 0.125 and 0.135 become 12.5 and 13.5,
    // which round half to even to 12 and 14.
    EXPECT_EQ(0, percent.maximumFractionDigits());
    EXPECT_TRUE(percent.usesGroupingSeparator());
    for (const auto& c : cases) EXPECT_EQ(c.enUS, percent.stringFromNumber(c.value)) << c.value;
    // Parsing divides by a hundred again and requires the percent sign, so a bare "25" is refused.
    EXPECT_EQ(std::optional<double>(0.25), percent.numberFromString("25%"));
    EXPECT_EQ(std::nullopt, percent.numberFromString("25"));

    setenv("LANG", "de_DE.UTF-8", 1);
    NSNumberFormatter german;
    german.setNumberStyle(NSNumberFormatterPercentStyle);
    // The same values formatted in German group with a dot and put a no-break space before the
    // sign.
    for (const auto& c : cases) EXPECT_EQ(c.deDE, german.stringFromNumber(c.value)) << c.value;
    EXPECT_EQ(std::optional<double>(0.25), german.numberFromString("25\u00a0%"));
}

// A number with the text it must format to.
struct RoundingCase {
    double value;
    const char* text;
};

TEST_F(FormatterTest, ARoundingIncrementRoundsHalfToEven)
{
    // The rest timer rounds the time spent away to 0.05 s this way, then reads the text back.
    NSNumberFormatter f;
    f.setNumberStyle(NSNumberFormatterDecimalStyle);
    // The increment rounds to multiples of 0.05 in steps: -20.075 is 401.5 steps, which rounds to
    // 402 and gives -20.1. With no minimum fraction digits, trailing zeros are dropped.
    f.setRoundingIncrement(0.05);
    EXPECT_EQ(NSNumberFormatterRoundHalfEven, f.roundingMode());
    const RoundingCase cases[] = {
        {-20.0, "-20"},     {-20.02, "-20"},    {-20.03, "-20.05"},  {-20.025, "-20"},   // 400.5 -> 400
        {-20.075, "-20.1"}, {-20.125, "-20.1"}, {-19.97, "-19.95"},  {0.024, "0"},
        {0.025, "0"},       {0.075, "0.1"},     {-1.234567, "-1.25"}, {59.999, "60"},
    };
    // Each result must also parse back to the number it shows, within 1e-9.
    for (const auto& c : cases) {
        const std::string text = f.stringFromNumber(c.value);
        EXPECT_EQ(c.text, text) << c.value;
        const auto back = f.numberFromString(text);
        ASSERT_TRUE(back) << text;
        EXPECT_NEAR(std::stod(c.text), *back, 1e-9);
    }
    // Half-up settles the tie of 400.5 steps at 401, away from zero, giving -20.05 where half-even
    // gave -20.
    f.setRoundingMode(NSNumberFormatterRoundHalfUp);
    EXPECT_EQ("-20.05", f.stringFromNumber(-20.025));
}

// As a formatter of number objects: what a chart axis labels its ticks with.
TEST_F(FormatterTest, ANumberFormatterFormatsNumberObjectsAndDecimalsExactly)
{
    // No style, with exactly one fraction digit and at least one integer digit.
    NSNumberFormatter oneDecimal;
    oneDecimal.setMinimumIntegerDigits(1);
    oneDecimal.setMinimumFractionDigits(1);
    oneDecimal.setMaximumFractionDigits(1);
    const struct {
        const char* name;
        std::shared_ptr<NSNumber> value;
        std::optional<std::string> text;
    } cases[] = {
        {"whole", NSNumber::numberWithDouble(3), "3.0"},
        {"below one", NSNumber::numberWithDouble(0.25), "0.2"},
        {"negative", NSNumber::numberWithDouble(-12), "-12.0"},
        {"decimal", NSDecimalNumber::decimalNumberWithString("7.35"), "7.4"},
        {"large decimal", NSDecimalNumber::decimalNumberWithString("12345678901234567890.05"), "12345678901234567890.0"},
        {"null", nullptr, std::nullopt},
    };
    // stringForObjectValue returns an optional. A null object gives nullopt rather than text. The
    // decimal cases round from their decimal digits: 7.35 gives 7.4 (73.5 goes to the even 74),
    // and all twenty integer digits of the large value survive.
    for (const auto& c : cases) EXPECT_EQ(c.text, oneDecimal.stringForObjectValue(c.value)) << "case " << c.name;

    NSNumberFormatter noInteger;
    noInteger.setNumberStyle(NSNumberFormatterDecimalStyle);
    noInteger.setMinimumIntegerDigits(0);
    // With zero minimum integer digits the leading zero is dropped.
    EXPECT_EQ(".5", noInteger.stringFromNumber(0.5));
    // Setting a style resets digit settings to that style's defaults, even when it is the same
    // style again.
    noInteger.setNumberStyle(NSNumberFormatterDecimalStyle);
    EXPECT_EQ("0.5", noInteger.stringFromNumber(0.5)) << "a new style drops the digits set before";
}

TEST_F(FormatterTest, ANumberFormatterArchivesTheSettingsThatWereMade)
{
    // The settings go through a keyed property-list archive and are decoded as the base
    // NSFormatter. The German locale gives the comma in "03,0", and two minimum integer digits
    // give the leading zero.
    auto formatter = std::make_shared<NSNumberFormatter>();
    formatter->setMinimumIntegerDigits(2);
    formatter->setMinimumFractionDigits(1);
    formatter->setMaximumFractionDigits(1);
    formatter->setLocale(NSLocale("de_DE"));
    auto decoded = NSKeyedUnarchiver::unarchivedObjectOfClassFromPropertyList<NSFormatter>(
        NSKeyedArchiver::archivedPropertyListWithRootObject(formatter));
    ASSERT_NE(nullptr, decoded);
    EXPECT_EQ(std::optional<std::string>("03,0"), decoded->stringForObjectValue(NSNumber::numberWithDouble(3)));
    // The decoded object is still a number formatter. Its style, never set, comes back as NoStyle.
    auto number = std::dynamic_pointer_cast<NSNumberFormatter>(decoded);
    ASSERT_NE(nullptr, number);
    EXPECT_EQ(NSNumberFormatterNoStyle, number->numberStyle());
    EXPECT_EQ(2, number->minimumIntegerDigits());
}

}  // namespace
