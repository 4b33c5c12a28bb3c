/*
 * Tests for the text style: a new style is 12-point Helvetica in black, copies are immutable and
 * hold their own colour, styles turn into platform text attributes and back, measured sizes are
 * rounded up to whole points, drawing leaves the context as it found it, archives keep every
 * field, and a reference image is matched. Most tests build a style through
 * ChartMutableTextStyle::textStyle(), set its fields, then check one path: the copy methods,
 * attributes() with textStyleWithAttributes(), ChartTextStyleExtensions::sizeWithTextStyle,
 * ChartTextStyleExtensions::drawInRect into a bitmap context, or archiveOf with decoded. The
 * drawing tests read pixels back through the helpers in ChartDrawingSupport.
 */
#include "framework/Source/ChartTextStyle.h"

#include <cmath>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "framework/Source/ChartColor.h"
#include "framework/Source/ChartMutableTextStyle.h"
#include "framework/Source/NSStringExtensions.h"
#include "platform/foundation/NSLog.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIGraphics.h"
#include "tests/framework/ChartDrawingSupport.h"
#include "tests/support/ReferenceImage.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace chart_test;
using ChartPlatformSpecificTextStyleExtensions::attributes;
using ChartPlatformSpecificTextStyleExtensions::textStyleWithAttributes;

// Adds nothing to ChartStyleTest; the tests share its setup under their own suite name.
class ChartTextStyleTest : public ChartStyleTest {};

// Holds every field a fresh style must have, so the plain factory and an empty attribute set are
// held to the same defaults.
void expectDefaults(const ChartTextStyle& style)
{
    EXPECT_EQ(style.fontName(), "Helvetica");
    EXPECT_EQ(style.fontSize(), 12.0);
    // ASSERT rather than EXPECT, so a missing colour stops the check before the next line
    // dereferences it.
    ASSERT_TRUE(style.color());
    EXPECT_TRUE(style.color()->isEqual(ChartColor::blackColor().get()));
    EXPECT_EQ(style.textAlignment(), 0);
    EXPECT_EQ(style.lineBreakMode(), NSLineBreakByWordWrapping);
}

TEST_F(ChartTextStyleTest, ANewStyleIsTwelvePointHelveticaInBlack)
{
    expectDefaults(*ChartTextStyle::textStyle());
    // An empty attribute set must fall back to exactly these defaults, so no field is left unset
    // when an attribute is absent.
    expectDefaults(*textStyleWithAttributes({}));
    // typeid of a dereferenced pointer compares dynamic types: the immutable paths must give the
    // base class, the mutable paths the subclass.
    EXPECT_EQ(typeid(*textStyleWithAttributes({})), typeid(ChartTextStyle));
    EXPECT_EQ(typeid(*ChartPlatformSpecificMutableTextStyleExtensions::textStyleWithAttributes({})),
              typeid(ChartMutableTextStyle));
    EXPECT_EQ(typeid(*ChartMutableTextStyle::textStyle()), typeid(ChartMutableTextStyle));
}

TEST_F(ChartTextStyleTest, CopiesAreImmutableAndKeepTheirOwnColour)
{
    auto style = ChartMutableTextStyle::textStyle();
    auto color = ChartColor::colorWithComponentRed(0.1, 0.2, 0.3, 1);
    style->setColor(color);
    // Compares pointers, not values: the stored colour is a different object that is equal in
    // value, as the next line checks.
    EXPECT_NE(style->color(), color) << "the setter stores a copy";
    EXPECT_TRUE(style->color()->isEqual(color.get()));
    style->setFontName("DejaVuSans-Bold");
    style->setFontSize(9);

    // copy() of a mutable style gives the immutable class; the edits that follow then show that
    // the copy shares none of the style's state.
    std::shared_ptr<ChartTextStyle> copy = style->copy();
    EXPECT_EQ(typeid(*copy), typeid(ChartTextStyle));
    style->setFontSize(20);
    style->setColor(ChartColor::redColor());
    EXPECT_EQ(copy->fontName(), "DejaVuSans-Bold");
    EXPECT_EQ(copy->fontSize(), 9);
    EXPECT_TRUE(copy->color()->isEqual(color.get()));
    // mutableCopy() goes the other way, and its colour is again an object of its own.
    auto mutableCopy = copy->mutableCopy();
    EXPECT_EQ(typeid(*mutableCopy), typeid(ChartMutableTextStyle));
    EXPECT_NE(mutableCopy->color(), copy->color());
}

TEST_F(ChartTextStyleTest, StylesConvertToAttributesAndBack)
{
    auto style = ChartMutableTextStyle::textStyle();
    style->setFontName("DejaVuSans-Bold");
    style->setFontSize(17);
    style->setColor(ChartColor::colorWithComponentRed(0.2, 0.4, 0.6, 0.8));
    style->setTextAlignment(NSTextAlignmentRight);
    style->setLineBreakMode(NSLineBreakByTruncatingMiddle);

    // Only the font size and the alignment are read straight from the attributes; the other fields
    // are checked by the round trip below.
    NSTextAttributes converted = attributes(*style);
    ASSERT_TRUE(converted.font);
    EXPECT_EQ(converted.font->pointSize(), 17);
    ASSERT_TRUE(converted.paragraphStyle);
    EXPECT_EQ(converted.paragraphStyle->alignment, NSTextAlignmentRight);

    // Converting back must restore every field, including the truncating line break mode that
    // lives in the paragraph style.
    auto back = textStyleWithAttributes(converted);
    EXPECT_EQ(back->fontName(), "DejaVuSans-Bold");
    EXPECT_EQ(back->fontSize(), 17);
    EXPECT_TRUE(back->color()->isEqual(style->color().get()));
    EXPECT_EQ(back->textAlignment(), NSTextAlignmentRight);
    EXPECT_EQ(back->lineBreakMode(), NSLineBreakByTruncatingMiddle);

    // A font name no shipped font has: no font entry, the rest is there.
    style->setFontName("NoSuchFont");
    // An unknown font drops only the font entry; the colour and paragraph style entries are still
    // produced.
    NSTextAttributes unknown = attributes(*style);
    EXPECT_FALSE(unknown.font);
    EXPECT_TRUE(unknown.foregroundColor);
    EXPECT_TRUE(unknown.paragraphStyle);
    // A null colour leaves out the foreground colour entry instead of setting a null one.
    style->setColor(nullptr);
    EXPECT_FALSE(attributes(*style).foregroundColor);
}

TEST_F(ChartTextStyleTest, MeasuredSizesAreWholeNumbersOfTheLaidOutText)
{
    auto style = ChartMutableTextStyle::textStyle();
    // 15.5 is a fractional size, so rounding up has an effect on the measured box.
    for (CGFloat size : {9.0, 12.0, 15.5}) {
        style->setFontSize(size);
        // The style's measurement must equal the platform's bounding box for the same attributes
        // with each side rounded up by ceil, e.g. a laid-out width of 101.3 gives 102.
        const CGSize measured = ChartTextStyleExtensions::sizeWithTextStyle("Weekly total 1234", style.get());
        const CGRect laidOut =
            NSStringDrawing::boundingRectWithSize("Weekly total 1234", {10000, 10000}, 35, attributes(*style));
        EXPECT_EQ(measured.width, std::ceil(laidOut.size.width)) << size;
        EXPECT_EQ(measured.height, std::ceil(laidOut.size.height)) << size;
        // Stops the check above from passing when both sides are zero.
        EXPECT_GT(measured.width, 0);
    }
    // Two lines are measured as two lines; no style measures in the platform's default text.
    EXPECT_GT(ChartTextStyleExtensions::sizeWithTextStyle("one\ntwo", style.get()).height,
              ChartTextStyleExtensions::sizeWithTextStyle("one", style.get()).height);
    // A null style measures as the default style does.
    EXPECT_EQ(ChartTextStyleExtensions::sizeWithTextStyle("Label", nullptr),
              ChartTextStyleExtensions::sizeWithTextStyle("Label", ChartTextStyle::textStyle().get()));
    // An empty string measures exactly zero by zero, with no line height added.
    EXPECT_EQ(ChartTextStyleExtensions::sizeWithTextStyle("", style.get()), CGSizeMake(0, 0));
}

TEST_F(ChartTextStyleTest, DrawingWithoutAColourDrawsNothingAndLeavesTheContextAsItWas)
{
    auto style = ChartMutableTextStyle::textStyle();
    style->setColor(nullptr);
    // Every pixel is later compared with CGPixel{}, so any mark the text draws on the fresh bitmap
    // shows up.
    CGContextRef context = bitmap(60, 20);
    // The green fill is set before drawing so that the fill at the end of the test shows whether
    // drawInRect restored the context's fill colour.
    CGContextSetRGBFillColor(context, 0, 1, 0, 1);
    ChartTextStyleExtensions::drawInRect("Nothing", CGRectMake(0, 0, 60, 20), style.get(), context);
    // A null style draws nothing either.
    ChartTextStyleExtensions::drawInRect("Nothing", CGRectMake(0, 0, 60, 20), nullptr, context);
    // drawInRect must remove any current context it made active, leaving the stack empty as it
    // was.
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
    CGImageRef image = imageOf(context);
    for (size_t y = 0; y < 20; ++y)
        for (size_t x = 0; x < 60; ++x) ASSERT_EQ(CGImageGetPixel(image, x, y), CGPixel{}) << x << ", " << y;

    // With a colour, the text is drawn in it and the context's colours and current-context stack are
    // as they were.
    style->setColor(ChartColor::redColor());
    ChartTextStyleExtensions::drawInRect("III", CGRectMake(0, 0, 60, 20), style.get(), context);
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
    // This fill comes after the red text, so it must still be green; a fill colour left over from
    // drawing would make it red.
    CGContextFillRect(context, CGRectMake(50, 0, 10, 20));
    EXPECT_EQ(pixelAt(context, 55, 10), pixelOf(0, 1, 0));
    bool red = false;
    image = imageOf(context);
    // Only columns 0 to 39 are scanned, away from the green strip at 50 to 60; the thresholds
    // accept an anti-aliased red pixel.
    for (size_t y = 0; y < 20; ++y) {
        for (size_t x = 0; x < 40; ++x) {
            const CGPixel p = CGImageGetPixel(image, x, y);
            red = red || (p.a > 128 && p.r > 200 && p.g < 60 && p.b < 60);
        }
    }
    EXPECT_TRUE(red);
}

TEST_F(ChartTextStyleTest, ArchivesKeepTheStyleAndMissingKeysReadAsNothing)
{
    auto style = ChartMutableTextStyle::textStyle();
    style->setFontName("DejaVuSans-Bold");
    style->setFontSize(14.5);
    style->setColor(ChartColor::blueColor());
    style->setTextAlignment(NSTextAlignmentCenter);
    style->setLineBreakMode(NSLineBreakByClipping);
    // The archived style is mutable and the decoded copy is the mutable class as well; the last
    // check below shows that an immutable style also decodes as its own class.
    Value archive = archiveOf(style);
    auto copy = decoded<ChartTextStyle>(archive);
    ASSERT_TRUE(copy);
    EXPECT_EQ(typeid(*copy), typeid(ChartMutableTextStyle));
    EXPECT_EQ(copy->fontName(), "DejaVuSans-Bold");
    EXPECT_EQ(copy->fontSize(), 14.5);
    EXPECT_TRUE(copy->color()->isEqual(ChartColor::blueColor().get()));
    EXPECT_EQ(copy->textAlignment(), NSTextAlignmentCenter);
    EXPECT_EQ(copy->lineBreakMode(), NSLineBreakByClipping);
    EXPECT_EQ(typeid(*archivedAndDecoded<ChartTextStyle>(ChartTextStyle::textStyle())), typeid(ChartTextStyle));

    // With these three keys removed, decoding still succeeds and gives an empty name, a zero size
    // and no colour, not the defaults of textStyle().
    for (const char* key : {"ChartTextStyle.fontName", "ChartTextStyle.fontSize", "ChartTextStyle.color"})
        rootEntries(archive).asDictionary()->erase(key);
    auto bare = decoded<ChartTextStyle>(archive);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->fontName(), "");
    EXPECT_EQ(bare->fontSize(), 0);
    EXPECT_FALSE(bare->color());
}

TEST_F(ChartTextStyleTest, TextsInAStyleDrawAsTheReference)
{
    // As the text layer does: y runs down from the top edge.
    CGContextRef context = whiteBitmap(150, 64);
    // Translating by the height and flipping y makes y grow downwards, so each rectangle's y is
    // its distance from the top edge.
    CGContextTranslateCTM(context, 0, 64);
    CGContextScaleCTM(context, 1, -1);

    auto style = ChartMutableTextStyle::textStyle();
    // The first line uses the default style; the later lines change font, colour, alignment and
    // line break mode on the same object.
    ChartTextStyleExtensions::drawInRect("Push-ups 42", CGRectMake(4, 2, 142, 16), style.get(), context);
    style->setFontName("DejaVuSans-Bold");
    style->setFontSize(14);
    style->setColor(ChartColor::colorWithComponentRed(0.8, 0.1, 0.1, 1));
    style->setTextAlignment(NSTextAlignmentCenter);
    ChartTextStyleExtensions::drawInRect("Centred", CGRectMake(4, 20, 142, 20), style.get(), context);
    style->setFontName("Helvetica");
    style->setFontSize(11);
    style->setColor(ChartColor::blueColor());
    style->setTextAlignment(NSTextAlignmentRight);
    style->setLineBreakMode(NSLineBreakByTruncatingTail);
    // The text is longer than its 142-point box, so the truncating-tail mode decides how it is
    // cut.
    ChartTextStyleExtensions::drawInRect("A title far too long for its box", CGRectMake(4, 44, 142, 16), style.get(), context);

    EXPECT_TRUE(matchesReferenceImage(imageOf(context), "framework/textstyles.png", 16, 0.01));
}

}  // namespace
