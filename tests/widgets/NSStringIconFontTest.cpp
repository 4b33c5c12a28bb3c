/*
 * Checks the text helpers of the icon-font code: trimWhitespace removes blanks and line breaks
 * from both ends, Unicode ones included, and isEmpty is true only for texts made of nothing else,
 * such as the ideographic space, while any visible character, even a dot, counts.
 */
#include "widgets/NSString+IconFont.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(NSStringIconFontTest, TrimsWhiteSpaceAndLineBreaksAtBothEnds)
{
    const std::vector<std::pair<std::string, std::string>> cases {
        { "  10, 12 \n", "10, 12" }, { "\t\r\nx y\r\n", "x y" }, { "", "" }, { " \n ", "" },
        { "\u00a0a\u2028", "a" },   // no-break space and line separator count too
    };
    for (const auto& [text, trimmed] : cases) EXPECT_EQ(IconFont::trimWhitespace(text), trimmed) << text;
}

TEST(NSStringIconFontTest, EmptyMeansNothingButBlanksAndLineBreaks)
{
    for (const char* text : { "", " ", "\n", " \t\r\n ", "\u3000" }) EXPECT_TRUE(IconFont::isEmpty(text)) << text;
    for (const char* text : { "0", " . ", "\n-\n", "a" }) EXPECT_FALSE(IconFont::isEmpty(text)) << text;
}

}  // namespace
