/*
 * Checks Value's type tags, its strict accessors that give null or nullopt on a mismatch, its
 * lenient int, double, bool and string readings, deep copying with equality by contents, and the
 * text each kind describes itself as. Values of different tags never compare equal, so 1, 1.0 and
 * true are three different values.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/foundation/Value.h"
#include "tests/support/ValuePrinter.h"

namespace {

TEST(Value, TypesAndStrictAccess)
{
    const Value values[] = {Value(), Value(true), Value(3), Value(2.5), Value("t"), Value(Value::Data{1, 2}),
                            Value(NSDate{10}), Value::array(), Value::dictionary()};
    // The array lists one value per type in the enum's order, so index i must equal
    // Value::Type(i); a new type has to be inserted at its enum position.
    for (size_t i = 0; i < std::size(values); ++i) EXPECT_EQ(Value::Type(i), values[i].type());
    EXPECT_EQ(nullptr, Value(3).asString());
    EXPECT_EQ("t", *Value("t").asString());
    // asInteger accepts a real only when it has no fraction: 4.0 gives 4, and 4.5 gives nullopt.
    EXPECT_EQ(std::optional<int64_t>(4), Value(4.0).asInteger());
    EXPECT_EQ(std::nullopt, Value(4.5).asInteger());
    EXPECT_EQ(std::optional<double>(1.0), Value(true).asNumber());
    EXPECT_EQ(std::nullopt, Value("1").asNumber());
}

TEST(Value, LenientReadingsFollowThePlatform)
{
    // Leading spaces are skipped and parsing stops at the first non-digit. A real truncates (3.9
    // gives 3), and 1e12 clamps to 2147483647.
    EXPECT_EQ(12, Value("  12 reps").intValue());
    EXPECT_EQ(3, Value(3.9).intValue());
    EXPECT_EQ(2147483647, Value(1e12).intValue());
    EXPECT_DOUBLE_EQ(2.5, Value("2.5").doubleValue());
    EXPECT_TRUE(Value("YES").boolValue());
    EXPECT_FALSE(Value(Value::Array{1}).boolValue());
    EXPECT_EQ("3", Value(3).stringValue());
    EXPECT_EQ("", Value(Value::Array{}).stringValue());
}

TEST(Value, ContainersCopyDeeplyAndCompareByContents)
{
    Value a;
    a["sets"] = Value::Array{10, 12, 15};
    a["name"] = "Push-ups";
    // b is a deep copy: pushing 20 onto its array leaves a with three items.
    Value b = a;
    b["sets"].push_back(20);
    EXPECT_EQ(3u, a.get("sets")->count());
    EXPECT_EQ(4u, b.get("sets")->count());
    EXPECT_NE(a, b);
    b.get("sets")->asArray()->pop_back();
    EXPECT_EQ(a, b);
    EXPECT_EQ(nullptr, a.get("missing"));
    EXPECT_TRUE(a.remove("name"));
    EXPECT_FALSE(a.remove("name"));
    EXPECT_EQ(15, a.get("sets")->at(2).intValue());
    EXPECT_THROW(a.get("sets")->at(3), std::out_of_range);
    EXPECT_NE(Value(1), Value(1.0));
    EXPECT_NE(Value(1), Value(true));
}

TEST(Value, Description)
{
    Value d;
    d["b"] = Value::Array{1, "two words"};
    d["a"] = 0.25;
    // Keys come out sorted, each level indents four more spaces, and only the string with a space
    // is quoted.
    EXPECT_EQ("{\n    a = 0.25;\n    b = (\n        1,\n        \"two words\"\n    );\n}", d.description());
    // Dates count seconds from 2001-01-01 00:00:00 UTC, so 60 is one minute past.
    EXPECT_EQ("2001-01-01 00:01:00 +0000", Value(NSDate{60}).description());
    EXPECT_EQ("<01020304 05>", Value(Value::Data{1, 2, 3, 4, 5}).description());
    EXPECT_EQ("1", Value(true).description());
}

// A date read from a stored file may lie far beyond any calendar: its description says its seconds
// instead of a time it is not (and the conversion stays defined).
TEST(Value, DescriptionOfADateNoCalendarNames)
{
    const struct {
        const char* name;
        double seconds;
        const char* description;
    } cases[] = {
        {"the year 9999", 252423993599, "9999-12-31 23:59:59 +0000"},
        {"past the calendar's years", 1e17, "1e+17 s after 2001-01-01 00:00:00 +0000"},
        {"past the integer seconds", -7.73138e304, "-7.73138e+304 s after 2001-01-01 00:00:00 +0000"},
        {"not a number", std::nan(""), "nan s after 2001-01-01 00:00:00 +0000"},
        {"infinite", HUGE_VAL, "inf s after 2001-01-01 00:00:00 +0000"},
    };
    // A date inside the calendar prints as a time; one beyond it, NaN or infinite prints as its
    // seconds after the 2001 reference.
    for (const auto& c : cases) EXPECT_EQ(Value(NSDate{c.seconds}).description(), c.description) << "case " << c.name;
}

}  // namespace
