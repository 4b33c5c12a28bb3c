/*
 * Checks the colour helpers used by icon buttons and the icon font's glyph lookup. Type colours
 * are compared component by component, lightening, darkening and desaturating are traced with
 * small numbers, and the lightness test is probed just above and below its threshold. Glyph
 * lookups are compared against hand-built UTF-8 texts of the font's code points.
 */
#include "widgets/UIColor+IconButton.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "widgets/NSString+IconFont.h"

namespace {

std::array<CGFloat, 4> rgba(const std::shared_ptr<UIColor>& color)
{
    // Filled with −1 so that a component getRed leaves unset cannot pass for a real value.
    std::array<CGFloat, 4> c{-1, -1, -1, -1};
    EXPECT_TRUE(color->getRed(&c[0], &c[1], &c[2], &c[3]));
    return c;
}

TEST(IconButtonColorTest, TypeColoursOfBothLooks)
{
    struct Case { const char* name; std::function<std::shared_ptr<UIColor>()> make; std::array<CGFloat, 4> rgba; };
    const std::vector<Case> cases {
        { "defaultV2", IconButtonColor::defaultColorV2, { 0.85, 0.85, 0.85, 1 } },
        { "primaryV2", IconButtonColor::primaryColorV2, { 0, 0.33, 0.8, 1 } },
        { "inverseV2", IconButtonColor::inverseColorV2, { 0.13, 0.13, 0.13, 1 } },
        { "defaultV3", IconButtonColor::defaultColorV3, { 1, 1, 1, 1 } },
        { "inverseV3", IconButtonColor::inverseColorV3, { 0.75, 0.75, 0.75, 1 } },
        { "successV3", IconButtonColor::successColorV3, { 0.36, 0.72, 0.36, 1 } },   // HSB (120°, 0.5, 0.72)
        { "twitter", IconButtonColor::twitterColor, { 0.25, 0.6, 1.0, 1 } },
        { "gray", IconButtonColor::grayIconButtonColor, { 0.6, 0.6, 0.6, 1 } },
    };
    for (const auto& c : cases) {
        const auto got = rgba(c.make());
        for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(c.rgba[i], got[i], 1e-9) << c.name << " " << i;
    }
    CGFloat h = 0, s = 0, b = 0, a = 0;
    // Checked in hue, saturation and brightness, the form its expected values are given in.
    IconButtonColor::primaryColorV3()->getHue(&h, &s, &b, &a);
    EXPECT_NEAR(208 / 360.0, h, 1e-9);
    EXPECT_NEAR(0.72, s, 1e-9);
    EXPECT_NEAR(0.69, b, 1e-9);
}

TEST(IconButtonColorTest, LighteningAndDarkeningCapAtTheEndsAndKeepAlpha)
{
    EXPECT_EQ((std::array<CGFloat, 4>{1, 1, 1, 1}), rgba(IconButtonColor::lightenColorWithValue(*UIColor::whiteColor(), 0.5)));
    EXPECT_EQ((std::array<CGFloat, 4>{0, 0, 0, 1}), rgba(IconButtonColor::darkenColorWithValue(*UIColor::blackColor(), 0.5)));

    // Each channel gains 0.12: 0.2 becomes 0.32 and 0.5 becomes 0.62, while 0.95 stops at 1; alpha
    // 0.4 is untouched.
    const auto c = rgba(IconButtonColor::lightenColorWithValue(*UIColor::colorWithRed(0.2, 0.95, 0.5, 0.4), 0.12));
    EXPECT_NEAR(0.32, c[0], 1e-9);
    EXPECT_EQ(1.0, c[1]);
    EXPECT_NEAR(0.62, c[2], 1e-9);
    EXPECT_EQ(0.4, c[3]);
    // A gray colour lends its level to all three and becomes device RGB.
    const auto gray = IconButtonColor::darkenColorWithValue(*UIColor::colorWithWhite(0.5, 1), 0.06);
    EXPECT_EQ(4u, CGColorGetNumberOfComponents(gray->CGColor()));
    const auto g = rgba(gray);
    EXPECT_NEAR(0.44, g[0], 1e-9);
    EXPECT_NEAR(0.44, g[2], 1e-9);
}

TEST(IconButtonColorTest, DesaturatingKeepsHueAndBrightness)
{
    const auto color = UIColor::colorWithHue(0.3, 0.8, 0.6, 0.9);
    CGFloat h = 0, s = 0, b = 0, a = 0;
    // Saturation is scaled by the share: 0.8 × 0.6 = 0.48.
    IconButtonColor::desaturatedColorToPercentSaturation(*color, 0.6)->getHue(&h, &s, &b, &a);
    EXPECT_NEAR(0.3, h, 1e-9);
    EXPECT_NEAR(0.48, s, 1e-9);
    EXPECT_NEAR(0.6, b, 1e-9);
    EXPECT_NEAR(0.9, a, 1e-9);
}

TEST(IconButtonColorTest, ALightColourHasAMeanOfAtLeastThreeQuarters)
{
    EXPECT_TRUE(IconButtonColor::isLightColor(*UIColor::colorWithRed(0.75, 0.75, 0.75, 1)));
    // The threshold is the mean of the three channels: (1 + 0.5 + 0.75) / 3 = 0.75 exactly counts
    // as light, a mean of 0.74 does not.
    EXPECT_TRUE(IconButtonColor::isLightColor(*UIColor::colorWithRed(1.0, 0.5, 0.75, 1)));
    EXPECT_FALSE(IconButtonColor::isLightColor(*UIColor::colorWithRed(0.74, 0.74, 0.74, 1)));
    EXPECT_TRUE(IconButtonColor::isLightColor(*UIColor::colorWithWhite(0.8, 1)));
    EXPECT_FALSE(IconButtonColor::isLightColor(*UIColor::colorWithWhite(0.7, 1)));
    EXPECT_TRUE(IconButtonColor::isLightColor(*IconButtonColor::defaultColorV3()));
    EXPECT_FALSE(IconButtonColor::isLightColor(*IconButtonColor::primaryColorV3()));
}

// The UTF-8 text of one code point of the private-use block.
std::string glyph(char32_t cp)
{
    // Three-byte UTF-8, for code points U+0800 to U+FFFF: the top 4 bits go into the lead byte
    // after 1110, the next 6 and the last 6 into two continuation bytes after 10. U+F000 gives EF
    // 80 80.
    return std::string{char(0xE0 | (cp >> 12)), char(0x80 | ((cp >> 6) & 0x3F)), char(0x80 | (cp & 0x3F))};
}

TEST(IconFontGlyphTest, IconNumbersMapToTheFontsCodePointsSkippingTheGaps)
{
    struct Case { int32_t icon; char32_t cp; };
    const std::vector<Case> cases {
        { 0, 0xF000 }, { 14, 0xF00E }, { 15, 0xF010 },   // U+F00F is not in the table
        { 29, 0xF01E }, { 30, 0xF021 },                  // nor U+F01F and U+F020
        { 300, 0xF14D },
    };
    for (const auto& c : cases) EXPECT_EQ(glyph(c.cp), IconFont::stringFromAwesomeIcon(c.icon)) << c.icon;

    // Every entry is one distinct code point, rising through the block; none is a gap.
    std::string previous;
    // For three-byte UTF-8, byte order equals code-point order, so strictly rising texts mean
    // distinct, rising code points.
    for (int32_t icon = 0; icon < IconFont::kIconCount; ++icon) {
        const std::string text = IconFont::stringFromAwesomeIcon(icon);
        ASSERT_EQ(3u, text.size()) << icon;
        EXPECT_LT(previous, text) << icon;
        // Two further gaps in the block must not appear anywhere in the table.
        EXPECT_NE(glyph(0xF0B3), text);
        EXPECT_NE(glyph(0xF113), text);
        previous = text;
    }
}

// An icon number outside the table would read past its end; it gives the empty text instead.
TEST(IconFontGlyphTest, IconNumbersOutsideTheTableGiveTheEmptyText)
{
    // Negative numbers, the first number past the last entry and both integer extremes.
    for (int32_t icon : {-1, 301, 1000, INT32_MIN, INT32_MAX}) EXPECT_EQ("", IconFont::stringFromAwesomeIcon(icon)) << icon;
}

}  // namespace
