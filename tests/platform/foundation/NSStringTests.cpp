/*
 * Checks NSString's helpers. These cover printf-style formatting, with %@ for objects, positional
 * arguments and tolerance of missing or unknown specifiers. Number parsing reads a leading prefix
 * the way C does, apart from the edges shown. There are also tests for trimming, splitting and
 * replacing, Unicode case mapping, and lengths and ranges counted in UTF-16 units. Percent
 * encoding is tested both ways. One test runs formatting and parsing under a decimal-comma process
 * locale to show that the locale is ignored.
 */
#include <clocale>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSString.h"
#include "tests/support/ValuePrinter.h"

namespace {

// Holds the expected text and the already formatted result, so a table formats every entry before
// any check runs.
struct FormatCase {
    std::string expected;
    std::string actual;
};

TEST(NSStringFormat, EverySpecifierFormatsAsThePlatformDoes)
{
    // Length modifiers behave as in C: %hhd of 255 keeps the low byte as signed -1, %hd of 65535
    // gives -1, and %x of -1 shows the 32-bit pattern. Width, the - and 0 flags, + and * apply,
    // and %@ takes width and - the same way %s does.
    const FormatCase cases[] = {
        {"7", NSString::format("%d", 7)},
        {"-7", NSString::format("%i", -7)},
        {"4294967295", NSString::format("%u", 4294967295u)},
        {"-9000000000", NSString::format("%ld", int64_t(-9000000000))},
        {"9000000000", NSString::format("%lld", int64_t(9000000000))},
        {"12", NSString::format("%lli", 12)},
        {"18446744073709551615", NSString::format("%lu", std::numeric_limits<uint64_t>::max())},
        {"5", NSString::format("%llu", uint64_t(5))},
        {"-1", NSString::format("%hhd", 255)},
        {"-1", NSString::format("%hd", 65535)},
        {"3.141593", NSString::format("%f", 3.14159265)},
        {"3.1", NSString::format("%.1f", 3.14159265)},
        {"0.1", NSString::format("%g", 0.1)},
        {"1e+20", NSString::format("%g", 1e20)},
        {"1.500000e+00", NSString::format("%e", 1.5)},
        {"text", NSString::format("%s", "text")},
        {"A", NSString::format("%c", 'A')},
        {"0a", NSString::format("%02x", 10)},
        {"FF", NSString::format("%X", 255)},
        {"ffffffff", NSString::format("%x", -1)},
        {"17", NSString::format("%o", 15)},
        {"42", NSString::format("%zu", size_t(42))},
        {"-42", NSString::format("%zd", -42)},
        {"100%", NSString::format("%d%%", 100)},
        {"[   5]", NSString::format("[%4d]", 5)},
        {"[5   ]", NSString::format("[%-4d]", 5)},
        {"[0005]", NSString::format("[%04d]", 5)},
        {"[+5]", NSString::format("[%+d]", 5)},
        {"[  ab]", NSString::format("[%*s]", 4, "ab")},
        {"[2.50]", NSString::format("[%.*f]", 2, 2.5)},
        {"[ab  ]", NSString::format("[%-4@]", std::string("ab"))},
    };
    // Expected comes first, so a failure prints the wanted text before the formatted one.
    for (const auto& c : cases) EXPECT_EQ(c.expected, c.actual);
}

TEST(NSStringFormat, ObjectSpecifierDescribesTextsNumbersAndValues)
{
    // %@ prints a std::string as its text and numbers as they print with %@ alone. A Value holding
    // an array prints as a parenthesized list with four-space indents, and a string containing a
    // space is quoted.
    EXPECT_EQ("Hi Ann, 3 sets", NSString::format("Hi %@, %@ sets", std::string("Ann"), 3));
    EXPECT_EQ("0.5", NSString::format("%@", 0.5));
    EXPECT_EQ("12", NSString::format("%@", Value(12)));
    // A numeric specifier such as %.1f accepts a Value that wraps a number.
    EXPECT_EQ("2.5 km", NSString::format("%.1f km", Value(2.5)));
    EXPECT_EQ("(\n    1,\n    \"a b\"\n)", NSString::format("%@", Value(Value::Array{1, "a b"})));
    // A null pointer passed to %s prints "(null)".
    EXPECT_EQ("(null)", NSString::format("%s", static_cast<const char*>(nullptr)));
}

TEST(NSStringFormat, PositionalAndMissingArguments)
{
    // %2$@ takes the second argument, so the order can differ from the argument list.
    EXPECT_EQ("b a", NSString::format("%2$@ %1$@", "a", "b"));
    // Missing arguments print as empty for %@ and as 0 for %d; an unknown specifier or a lone
    // trailing % stays as written.
    EXPECT_EQ("x= y=0", NSString::format("x=%@ y=%d"));
    EXPECT_EQ("unknown %y stays", NSString::format("unknown %y stays"));
    EXPECT_EQ("trailing %", NSString::format("trailing %"));
}

TEST(NSStringFormat, DecimalPointIgnoresTheProcessLocale)
{
    // A locale with a decimal comma, when the machine has one; the result must not change either way.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copies the name before changing the locale, since the next setlocale call may overwrite the
    // string it returned.
    const std::string saved = previous ? previous : "C";
    // If this locale is not installed, setlocale fails and changes nothing; the checks must pass
    // either way.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ("1.25", NSString::format("%.2f", 1.25));
    EXPECT_DOUBLE_EQ(1.25, NSString::doubleValue("1.25"));
    // Restores the saved locale so later tests are not affected.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

struct NumberCase {
    const char* text;
    int32_t expected;
};

TEST(NSStringNumbers, IntValueReadsLeadingDigitsOnly)
{
    // Leading spaces, tabs and newlines are skipped and one sign is read; reading stops at the
    // first non-digit, so "3.9" gives 3 and "- 5" gives 0. Values past 32 bits clamp to INT32_MAX
    // or INT32_MIN.
    const NumberCase cases[] = {
        {"42", 42},          {"  42", 42},       {"\n\t-17abc", -17}, {"+8", 8},
        {"3.9", 3},          {"abc", 0},         {"", 0},             {"- 5", 0},
        {"2147483648", 2147483647}, {"-99999999999", -2147483647 - 1}, {"0012", 12},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, NSString::intValue(c.text)) << '"' << c.text << '"';
    // longLongValue clamps at the 64-bit limits, and INT64_MIN itself reads exactly.
    EXPECT_EQ(std::numeric_limits<int64_t>::max(), NSString::longLongValue("99999999999999999999"));
    EXPECT_EQ(std::numeric_limits<int64_t>::min(), NSString::longLongValue("-9223372036854775808"));
}

TEST(NSStringNumbers, DoubleValueReadsADecimalPrefix)
{
    // Reads a decimal prefix with an optional exponent, and "1.5e" with no exponent digits stops
    // before the e. Unlike strtod, inf, nan, hex and a lone point all give 0.
    EXPECT_DOUBLE_EQ(2.5, NSString::doubleValue(" 2.5kg"));
    EXPECT_DOUBLE_EQ(-0.5, NSString::doubleValue("-.5"));
    EXPECT_DOUBLE_EQ(1500.0, NSString::doubleValue("1.5e3"));
    EXPECT_DOUBLE_EQ(1.5, NSString::doubleValue("1.5e"));
    EXPECT_DOUBLE_EQ(0.0, NSString::doubleValue("inf"));
    EXPECT_DOUBLE_EQ(0.0, NSString::doubleValue("nan"));
    EXPECT_DOUBLE_EQ(0.0, NSString::doubleValue("0x10"));
    EXPECT_DOUBLE_EQ(0.0, NSString::doubleValue("."));
}

TEST(NSStringNumbers, BoolValue)
{
    // Words such as YES, true and T are true, and so are " 7" and "+01", which read as nonzero
    // integers; "000" reads as zero and "abc" as nothing.
    for (const char* yes : {"YES", "yes", "true", "T", "1", " 7", "+01"}) EXPECT_TRUE(NSString::boolValue(yes)) << yes;
    for (const char* no : {"NO", "false", "0", "", "abc", "000"}) EXPECT_FALSE(NSString::boolValue(no)) << no;
}

TEST(NSStringTrimming, WhitespaceAndNewlinesVersusBlanksAndTabs)
{
    // trimWhitespaceAndNewlines also strips Unicode spaces and breaks such as the no-break space
    // and line separator. trimWhitespace strips blanks, tabs and the ideographic space but keeps
    // newlines.
    EXPECT_EQ("a b", NSString::trimWhitespaceAndNewlines(" \t\r\n a b \n\u00a0\u2028"));
    EXPECT_EQ("\na b\n", NSString::trimWhitespace(" \t\na b\n\t "));
    EXPECT_EQ("", NSString::trimWhitespaceAndNewlines(" \n "));
    EXPECT_EQ("\u00e9", NSString::trimWhitespace("\u3000\u00e9\u3000"));
}

TEST(NSStringSplitting, SeparatorsJoinAndReplace)
{
    using V = std::vector<std::string>;
    // Adjacent separators give an empty piece, and empty input gives one empty piece. A text that
    // is just the separator gives two empty pieces, and an empty separator leaves the text whole.
    EXPECT_EQ((V{"a", "", "b"}), NSString::componentsSeparatedByString("a,,b", ","));
    EXPECT_EQ((V{""}), NSString::componentsSeparatedByString("", ","));
    EXPECT_EQ((V{"", ""}), NSString::componentsSeparatedByString(", ", ", "));
    EXPECT_EQ((V{"abc"}), NSString::componentsSeparatedByString("abc", ""));
    EXPECT_EQ("a-b-c", NSString::componentsJoinedByString({"a", "b", "c"}, "-"));
    EXPECT_EQ("x.y.z", NSString::replaceOccurrences("x--y--z", "--", "."));
    // An empty search string replaces nothing, and contains reports false for it.
    EXPECT_EQ("aaa", NSString::replaceOccurrences("aaa", "", "b"));
    EXPECT_TRUE(NSString::contains("push-ups", "-up"));
    EXPECT_FALSE(NSString::contains("push-ups", ""));
}

TEST(NSStringCase, UnicodeCaseMapping)
{
    // Case mapping follows Unicode, so ß uppercases to SS and accented and Greek letters change
    // case.
    EXPECT_EQ("STRASSE \u00c9T\u00c9", NSString::uppercaseString("stra\u00dfe \u00e9t\u00e9"));
    EXPECT_EQ("\u00e9t\u00e9 istanbul", NSString::lowercaseString("\u00c9T\u00c9 ISTANBUL"));
    EXPECT_EQ("\u0391\u0392\u0393", NSString::uppercaseString("\u03b1\u03b2\u03b3"));
    // Each word gets an uppercase first letter and a lowercase rest. Words start only after a
    // space or tab, so "push-UPS" becomes "Push-ups" and "(PARIS)" becomes "(paris)".
    EXPECT_EQ("Push-ups And\tSit-ups", NSString::capitalizedString("push-UPS and\tSIT-UPS"));
    EXPECT_EQ("\u00c9cole (paris)", NSString::capitalizedString("\u00e9COLE (PARIS)"));
}

TEST(NSStringUTF16, LengthAndRangesCountUTF16Units)
{
    // é counts as one UTF-16 unit and a character outside the basic plane as two, a surrogate
    // pair.
    EXPECT_EQ(0u, NSString::length(""));
    EXPECT_EQ(5u, NSString::length("h\u00e9llo"));
    EXPECT_EQ(2u, NSString::length("\U0001F4AA"));
    EXPECT_EQ(3u, NSString::length("a\U0001F4AA"));
    // Ranges are in UTF-16 units: the pair sits at 1 and 2, so index 3 is the "b".
    EXPECT_EQ("\U0001F4AA", NSString::substringWithRange("a\U0001F4AAb", 1, 2));
    EXPECT_EQ("a", NSString::substringToIndex("a\U0001F4AAb", 1));
    EXPECT_EQ("b", NSString::substringFromIndex("a\U0001F4AAb", 3));
    EXPECT_EQ("h\u00e9llo", NSString::fromUTF16(NSString::toUTF16("h\u00e9llo")));
    // Cutting a surrogate pair in half gives the replacement character U+FFFD.
    EXPECT_EQ("\ufffd", NSString::substringWithRange("\U0001F4AA", 0, 1));
    try {
        // Location 2 plus length 2 runs past the length 3, so NSRangeException is thrown.
        NSString::substringWithRange("abc", 2, 2);
        FAIL() << "no exception";
    } catch (const NSException& e) {
        EXPECT_EQ(NSRangeException, e.name());
    }
}

TEST(NSStringPercent, EncodesEverythingButUnreserved)
{
    // Only letters, digits and ~ _ . - stay as they are, and é is encoded as its two UTF-8 bytes.
    // Decoding leaves a lone % or a % followed by non-hex digits unchanged.
    EXPECT_EQ("a%20b%26c%3D%C3%A9~_.-", NSString::percentEncode("a b&c=\u00e9~_.-"));
    EXPECT_EQ("a b&c=\u00e9", NSString::percentDecode("a%20b%26c%3D%C3%A9"));
    EXPECT_EQ("100%", NSString::percentDecode("100%"));
    EXPECT_EQ("%zz", NSString::percentDecode("%zz"));
}

}  // namespace
