// The date and number formatters reading texts: the database's stored dates ("yyyy-MM-dd HH:mm:ss Z"),
// the headless mode's start time ("yyyy-MM-dd HH:mm", local), dates in a locale's styles, and numbers
// in the decimal and percent styles of two locales.
//
// Properties: reading never crashes; a date read with a fixed pattern prints as a text that reads back
// as the same date; a number read prints as a text that reads back.

#include <cmath>
#include <memory>

#include "fuzz/FuzzSupport.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/foundation/NSLocale.h"
#include "platform/foundation/NSNumberFormatter.h"
#include "platform/foundation/NSTimeZone.h"

namespace {

std::unique_ptr<NSDateFormatter> patternFormatter(const char* pattern)
{
    auto formatter = std::make_unique<NSDateFormatter>();
    formatter->setLocale(NSLocale("en_US_POSIX"));
    formatter->setTimeZone(NSTimeZone::defaultTimeZone());
    formatter->setDateFormat(pattern);
    return formatter;
}

std::unique_ptr<NSDateFormatter> styleFormatter(const char* locale, NSDateFormatterStyle date, NSDateFormatterStyle time)
{
    auto formatter = std::make_unique<NSDateFormatter>();
    formatter->setLocale(NSLocale(locale));
    formatter->setDateStyle(date);
    formatter->setTimeStyle(time);
    return formatter;
}

std::unique_ptr<NSNumberFormatter> numberFormatter(const char* locale, NSNumberFormatterStyle style)
{
    auto formatter = std::make_unique<NSNumberFormatter>();
    formatter->setLocale(NSLocale(locale));
    formatter->setNumberStyle(style);
    return formatter;
}

struct Formatters {
    std::unique_ptr<NSDateFormatter> stored = patternFormatter("yyyy-MM-dd HH:mm:ss Z");
    std::unique_ptr<NSDateFormatter> startTime = patternFormatter("yyyy-MM-dd HH:mm");
    std::unique_ptr<NSDateFormatter> english = styleFormatter("en_US", NSDateFormatterMediumStyle, NSDateFormatterShortStyle);
    std::unique_ptr<NSDateFormatter> german = styleFormatter("de_DE", NSDateFormatterLongStyle, NSDateFormatterNoStyle);
    std::unique_ptr<NSNumberFormatter> decimal = numberFormatter("en_US", NSNumberFormatterDecimalStyle);
    std::unique_ptr<NSNumberFormatter> decimalComma = numberFormatter("de_DE", NSNumberFormatterDecimalStyle);
    std::unique_ptr<NSNumberFormatter> percent = numberFormatter("ru_RU", NSNumberFormatterPercentStyle);
};

Formatters& formatters()
{
    static Formatters f;
    return f;
}

void readDate(const NSDateFormatter& formatter, const std::string& text, bool fixedPattern)
{
    const auto date = formatter.dateFromString(text);
    if (!date) return;
    const std::string printed = formatter.stringFromDate(*date);
    const auto again = formatter.dateFromString(printed);
    if (!fixedPattern) return;
    FUZZ_CHECK(again.has_value(), "a date read prints as a text that reads back: " + text + " -> " + printed);
    FUZZ_CHECK(formatter.stringFromDate(*again) == printed, "a printed date reads back as itself: " + text + " -> " + printed);
}

void readNumber(const NSNumberFormatter& formatter, const std::string& text)
{
    const auto number = formatter.numberFromString(text);
    if (!number || !std::isfinite(*number)) return;
    const std::string printed = formatter.stringFromNumber(*number);
    FUZZ_CHECK(formatter.numberFromString(printed).has_value(), "a number read prints as a text that reads back: " + printed);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::setUp();
    formatters();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(FuzzSupport::text(data, size));
    Formatters& f = formatters();
    readDate(*f.stored, text, true);
    readDate(*f.startTime, text, true);
    readDate(*f.english, text, false);
    readDate(*f.german, text, false);
    readNumber(*f.decimal, text);
    readNumber(*f.decimalComma, text);
    readNumber(*f.percent, text);
    return 0;
}
