/*
 * Checks the palette helpers: named colours, colours parsed from hex text and numbers, conversions
 * to and from component lists in RGB, CMYK and HSB, hex output, the degree arithmetic behind
 * colour schemes, the schemes themselves, and images filled or tinted with a colour. expectColor
 * reads any colour back as RGBA and compares each component within a tolerance, naming the case in
 * every failure.
 */
#include "widgets/UIColor+Palette.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/MainScreen.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "tests/support/TestSupport.h"

namespace {

using PaletteTest = TrxTest;

std::array<CGFloat, 4> paletteRgba(const std::shared_ptr<UIColor>& color)
{
    // −1 cannot be a real component, so a failed read still stands out in the later comparisons.
    std::array<CGFloat, 4> c{-1, -1, -1, -1};
    EXPECT_TRUE(color->getRed(&c[0], &c[1], &c[2], &c[3]));
    return c;
}

void expectColor(const std::shared_ptr<UIColor>& color, CGFloat r, CGFloat g, CGFloat b, CGFloat a,
                 const std::string& what, double tolerance = 1e-6)
{
    // ASSERT inside a helper returns only from the helper, so a null colour ends this check but
    // not the calling test.
    ASSERT_NE(nullptr, color) << what;
    const auto c = paletteRgba(color);
    EXPECT_NEAR(r, c[0], tolerance) << what;
    EXPECT_NEAR(g, c[1], tolerance) << what;
    EXPECT_NEAR(b, c[2], tolerance) << what;
    EXPECT_NEAR(a, c[3], tolerance) << what;
}

TEST_F(PaletteTest, TheColoursTheApplicationUsesHaveTheirValues)
{
    struct Case { const char* name; std::function<std::shared_ptr<UIColor>()> make; CGFloat r, g, b; };
    const std::vector<Case> cases {
        { "skyeBlue", Palette::skyeBlueColor, 0, 178 / 255.0, 238 / 255.0 },
        { "iOS7yellowGradientEnd", Palette::iOS7yellowGradientEndColor, 1.0, 0.8, 0.01 },
        { "iOS7violetGradientStart", Palette::iOS7violetGradientStartColor, 0.78, 0.27, 0.99 },
        { "grass", Palette::grassColor, 99 / 255.0, 214 / 255.0, 74 / 255.0 },
        { "iOS7red", Palette::iOS7redColor, 1.0, 0.22, 0.22 },
        { "charcoal", Palette::charcoalColor, 34 / 255.0, 34 / 255.0, 34 / 255.0 },
        { "black25Percent", Palette::black25PercentColor, 0.25, 0.25, 0.25 },
        { "clouds", Palette::cloudsColor, 0xEC / 255.0, 0xF0 / 255.0, 0xF1 / 255.0 },
        { "infoBlue", Palette::infoBlueColor, 47 / 255.0, 112 / 255.0, 225 / 255.0 },
        { "success", Palette::successColor, 25 / 255.0, 188 / 255.0, 63 / 255.0 },
        { "warning", Palette::warningColor, 221 / 255.0, 170 / 255.0, 59 / 255.0 },
        { "danger", Palette::dangerColor, 229 / 255.0, 0, 15 / 255.0 },
    };
    for (const auto& c : cases) expectColor(c.make(), c.r, c.g, c.b, 1.0, c.name);
    // Made fresh on each call.
    EXPECT_NE(Palette::grassColor(), Palette::grassColor());
}

TEST_F(PaletteTest, HexTextsGiveColoursWithOrWithoutTheHashAndBlackWithoutDigits)
{
    struct Case { const char* text; CGFloat r, g, b; };
    const std::vector<Case> cases {
        { "#FF8000", 1, 128 / 255.0, 0 }, { "FF8000", 1, 128 / 255.0, 0 }, { "ff8000", 1, 128 / 255.0, 0 },
        { "#12#34#56", 0x12 / 255.0, 0x34 / 255.0, 0x56 / 255.0 },   // every "#" goes
        { "0A0B0Czz", 10 / 255.0, 11 / 255.0, 12 / 255.0 },          // digits up to the first non-digit
        { "", 0, 0, 0 }, { "#", 0, 0, 0 }, { "green!", 0, 0, 0 }, { "blue", 0, 0, 0x0B / 255.0 }, { "zz", 0, 0, 0 },
    };
    // Text without leading hex digits reads as 0, that is black; "green!" stops at g, while "blue"
    // keeps only its leading b.
    for (const auto& c : cases) expectColor(Palette::colorFromHexString(c.text), c.r, c.g, c.b, 1.0, c.text);
    // Bits above the lowest 24 are ignored.
    expectColor(Palette::colorWithHexNumber(0xAB102030, 0.5), 0x10 / 255.0, 0x20 / 255.0, 0x30 / 255.0, 0.5, "hex number");
}

TEST_F(PaletteTest, ComponentListsBuildAndReadColours)
{
    // RGB channels are given on a 0–255 scale and alpha as a fraction: 51 / 255 = 0.2.
    expectColor(Palette::colorWithRGBAArray({255, 51, 0, 0.25}), 1, 0.2, 0, 0.25, "rgba array");
    expectColor(Palette::colorWithCMYK({0, 0, 0, 0}), 1, 1, 1, 1, "cmyk white");
    expectColor(Palette::colorWithCMYK({0, 1, 1, 0}), 1, 0, 0, 1, "cmyk red");
    // Each channel comes out as (1 − ink) × (1 − black): red (1 − 0.5) × 0.5 = 0.25, green and
    // blue 1 × 0.5 = 0.5.
    expectColor(Palette::colorWithCMYK({0.5, 0, 0, 0.5}), 0.25, 0.5, 0.5, 1, "cmyk dark cyan");

    const auto color = UIColor::colorWithRed(0.2, 0.4, 0.6, 0.8);
    EXPECT_EQ((std::array<float, 4>{0.2f, 0.4f, 0.6f, 0.8f}), Palette::rgbaArray(*color));
    EXPECT_EQ((std::map<std::string, float>{{"r", 0.2f}, {"g", 0.4f}, {"b", 0.6f}, {"a", 0.8f}}),
              Palette::rgbaDict(*color));
    // rgbaValues scales the colour channels to 0–255 but leaves alpha a fraction: 0.2 × 255 = 51,
    // 0.6 × 255 = 153.
    const auto values = Palette::rgbaValues(*color);
    EXPECT_NEAR(51, values[0], 1e-9);
    EXPECT_NEAR(153, values[2], 1e-9);
    EXPECT_NEAR(0.8, values[3], 1e-9);
    // A gray colour reads as three equal components.
    EXPECT_EQ((std::array<float, 4>{0.5f, 0.5f, 0.5f, 1.0f}), Palette::rgbaArray(*UIColor::colorWithWhite(0.5, 1)));

    const auto hsba = Palette::hsbaArray(*UIColor::colorWithRed(0, 0.5, 1.0, 1));
    // Hue for (0, 0.5, 1) is 210°, returned as a fraction of a full turn.
    EXPECT_NEAR(210 / 360.0, hsba[0], 1e-6);
    EXPECT_NEAR(1.0, hsba[1], 1e-6);
    EXPECT_NEAR(1.0, hsba[2], 1e-6);
    EXPECT_EQ(4u, Palette::hsbaDict(*color).size());
}

TEST_F(PaletteTest, HexStringsAreLowerCaseWithoutAlpha)
{
    EXPECT_EQ("#ff0000", Palette::hexString(*UIColor::redColor()));
    EXPECT_EQ("#ecf0f1", Palette::hexString(*Palette::cloudsColor()));
    EXPECT_EQ("#7f7f7f", Palette::hexString(*UIColor::colorWithWhite(0.5, 0.3)));   // integer part of 127.5
}

TEST_F(PaletteTest, AddingDegreesNegatesBelowZeroAndWrapsAbove360)
{
    struct Case { float addend, degrees, sum; };
    const std::vector<Case> cases { { -15, 10, 5 }, { 30, 350, 20 }, { 15, 100, 115 }, { 0, 360, 360 }, { -30, 0, 30 } };
    // −15 + 10 = −5 becomes 5 and 350 + 30 = 380 becomes 20, while exactly 360 is left alone.
    for (const auto& c : cases) EXPECT_FLOAT_EQ(c.sum, Palette::addDegrees(c.addend, c.degrees)) << c.addend << "+" << c.degrees;
}

TEST_F(PaletteTest, SchemesFollowTheColoursHue)
{
    // Pure red: hue 0, saturation and brightness 100 %.
    const auto red = UIColor::redColor();
    // Scheme types outside the known ones, here 4 and −1, give no colours.
    EXPECT_TRUE(Palette::colorSchemeOfType(*red, 4).empty());
    EXPECT_TRUE(Palette::colorSchemeOfType(*red, -1).empty());

    const auto complementary = Palette::colorSchemeOfType(*red, Palette::ColorSchemeComplementary);
    ASSERT_EQ(4u, complementary.size());
    // The first complementary colour keeps red's hue at 80 % brightness.
    expectColor(complementary[0], 0.8, 0, 0, 1, "complementary 1");
    expectColor(complementary[2], 0, 1, 1, 1, "complementary 3");        // hue 180: cyan
    expectColor(complementary[3], 2 / 7.0, 1, 1, 1, "complementary 4", 1e-5);

    const auto triad = Palette::colorSchemeOfType(*red, Palette::ColorSchemeTriad);
    ASSERT_EQ(4u, triad.size());
    expectColor(triad[1], 0, 1, 0, 1, "triad 2");                          // hue 120: green
    expectColor(triad[2], 0, 0, 1, 1, "triad 3");                          // hue 240: blue

    // Hue in degrees, saturation and brightness in percent, then alpha as a fraction.
    const auto analogous = Palette::analagousColorsFromHue(200, 50, 80, 0.5);
    ASSERT_EQ(4u, analogous.size());
    const auto first = Palette::hsbaArray(*analogous[0]);
    // The first analogous colour moves 30° round and lowers saturation by 5 and brightness by 10
    // points: 230°, 45 %, 70 %, with alpha kept at 0.5.
    EXPECT_NEAR(230 / 360.0, first[0], 1e-5);
    EXPECT_NEAR(0.45, first[1], 1e-5);
    EXPECT_NEAR(0.70, first[2], 1e-5);
    EXPECT_NEAR(0.5, first[3], 1e-6);

    const auto mono = Palette::monochromaticColorsFromHue(120, 60, 90, 1);
    const auto third = Palette::hsbaArray(*mono[2]);
    // The third monochromatic colour keeps the hue and drops saturation from 60 to 20 % and
    // brightness from 90 to 60 %.
    EXPECT_NEAR(0.2, third[1], 1e-5);
    EXPECT_NEAR(0.6, third[2], 1e-5);
}

TEST_F(PaletteTest, AColourImageIsOnePointAtTheScreensScaleKeepingTransparency)
{
    // The scale is set before the image is made, since the image takes the screen's scale.
    MainScreen::setScale(2);
    const auto image = Palette::imageWithColor(UIColor::colorWithRed(0, 0, 1, 0.5));
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(CGSizeMake(1, 1), image->size());
    // One point at scale 2 is 2 pixels wide.
    EXPECT_EQ(2u, CGImageGetWidth(image->CGImage()));
    const CGPixel pixel = CGImageGetPixel(image->CGImage(), 1, 1);
    // Half alpha reads as about 128, with full blue and no red in the colour channels.
    EXPECT_NEAR(128, pixel.a, 1);
    EXPECT_NEAR(255, pixel.b, 2);
    EXPECT_EQ(0, pixel.r);
}

TEST_F(PaletteTest, TintingPaintsTheColourThroughTheImagesShapeUpright)
{
    // Source: 4 × 4 points at scale 1, the top half opaque black, the bottom half transparent.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(4, 4), false, 1);
    CGContextSetRGBFillColor(UIGraphicsGetCurrentContext(), 0, 0, 0, 1);
    CGContextFillRect(UIGraphicsGetCurrentContext(), CGRectMake(0, 0, 4, 2));
    const auto source = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();

    // Tinting keeps the source's size and scale; the colour shows only where the source is opaque.
    const auto tinted = Palette::image(source, UIColor::colorWithRed(1, 0.5, 0, 1));
    ASSERT_NE(nullptr, tinted);
    EXPECT_EQ(source->size(), tinted->size());
    EXPECT_EQ(source->scale(), tinted->scale());
    // The top row of the result is opaque orange and the bottom transparent, so the shape was not
    // turned upside down while tinting.
    const CGPixel top = CGImageGetPixel(tinted->CGImage(), 1, 0);
    EXPECT_EQ(255, top.a);
    EXPECT_EQ(255, top.r);
    EXPECT_NEAR(128, top.g, 1);
    EXPECT_EQ(0, CGImageGetPixel(tinted->CGImage(), 1, 3).a);
}

}  // namespace
