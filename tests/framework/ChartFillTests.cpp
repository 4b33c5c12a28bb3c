/*
 * Tests the fill classes that ChartFill's factory methods return for a colour, a gradient or an
 * image. The checks cover each one's opacity, its deep copies, its archives under the base class
 * name, and how it paints a rect or the context's current path. Images come from the local checker
 * helper, a two-by-two-quarter bitmap made with or without an alpha channel. Pixels are read
 * through the drawing-support helpers in user coordinates with y up, and the last test compares a
 * composed canvas with a stored reference image.
 */
#include "framework/Source/ChartFill.h"

#include <string>

#include <gtest/gtest.h>

#include "framework/Source/ChartColor.h"
#include "framework/Source/ChartFillColor.h"
#include "framework/Source/ChartFillGradient.h"
#include "framework/Source/ChartFillImage.h"
#include "framework/Source/ChartGradient.h"
#include "framework/Source/ChartImage.h"
#include "platform/foundation/NSLog.h"
#include "tests/framework/ChartDrawingSupport.h"
#include "tests/support/ReferenceImage.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace chart_test;

// An image of four square quarters, each `side` pixels wide: red and green above, blue and white below.
CGImageRef checker(bool opaque = false, size_t side = 1)
{
    // The opaque variant uses an alpha-skipping format, which the opacity test expects a fill to
    // report as opaque. The other variant keeps premultiplied alpha.
    CGContextRef context = CGBitmapContextCreate(
        nullptr, 2 * side, 2 * side, 8, 0, CGColorSpaceCreateDeviceRGB(),
        (opaque ? kCGImageAlphaNoneSkipFirst : kCGImageAlphaPremultipliedFirst) | kCGBitmapByteOrder32Little);
    // With the origin at the bottom-left, index i fills column i % 2 and row i / 2. For example, i
    // = 3 fills the quarter at (s, s), the top-right one, with a green of 0.6.
    const CGFloat colours[4][3] = {{0, 0, 1}, {1, 1, 1}, {1, 0, 0}, {0, 0.6, 0}};   // from the bottom-left
    const CGFloat s = CGFloat(side);
    for (int i = 0; i < 4; ++i) {
        CGContextSetRGBFillColor(context, colours[i][0], colours[i][1], colours[i][2], 1);
        CGContextFillRect(context, CGRectMake((i % 2) * s, (i / 2) * s, s, s));
    }
    return CGBitmapContextCreateImage(context);
}

class ChartFillTest : public ChartStyleTest {};

TEST_F(ChartFillTest, EachKindIsOpaqueWhenWhatItPaintsWithIs)
{
    EXPECT_TRUE(ChartFill::fillWithColor(ChartColor::redColor())->isOpaque());
    EXPECT_FALSE(ChartFill::fillWithColor(ChartColor::clearColor())->isOpaque());
    EXPECT_TRUE(ChartFill::fillWithGradient(redToBlue())->isOpaque());
    // The same red-to-blue gradient at half alpha must make the fill non-opaque.
    EXPECT_FALSE(ChartFill::fillWithGradient(redToBlue()->gradientWithAlphaComponent(0.5))->isOpaque());
    EXPECT_TRUE(ChartFill::fillWithImage(ChartImage::imageWithCGImage(checker(true)))->isOpaque());
    EXPECT_FALSE(ChartFill::fillWithImage(ChartImage::imageWithCGImage(checker(false)))->isOpaque());
    // A bare ChartFill paints with nothing, so it is never opaque, and copying it gives null.
    EXPECT_FALSE(ChartFill().isOpaque());
    EXPECT_EQ(ChartFill().copy(), nullptr);
}

TEST_F(ChartFillTest, FillsKeepTheObjectTheyAreMadeWithAndCopiesCopyIt)
{
    auto color = ChartColor::colorWithComponentRed(0.2, 0.4, 0.6, 1);
    auto fill = std::dynamic_pointer_cast<ChartFillColor>(ChartFill::fillWithColor(color));
    ASSERT_TRUE(fill);
    EXPECT_EQ(fill->fillColor(), color);
    auto copy = std::dynamic_pointer_cast<ChartFillColor>(fill->copy());
    ASSERT_TRUE(copy);
    // The copy holds a distinct colour object that is equal in value to the original.
    EXPECT_NE(copy->fillColor(), color);
    EXPECT_TRUE(copy->fillColor()->isEqual(color.get()));
    fill->setFillColor(ChartColor::greenColor());
    EXPECT_NE(fill->fillColor(), ChartColor::greenColor()) << "the setter stores a copy";

    auto gradient = redToBlue();
    auto gradientFill = std::dynamic_pointer_cast<ChartFillGradient>(ChartFill::fillWithGradient(gradient));
    ASSERT_TRUE(gradientFill);
    EXPECT_EQ(gradientFill->fillGradient(), gradient);
    auto gradientCopy = std::dynamic_pointer_cast<ChartFillGradient>(gradientFill->copy());
    ASSERT_TRUE(gradientCopy);
    EXPECT_TRUE(gradientCopy->fillGradient()->isEqual(gradient.get()));
    EXPECT_NE(gradientCopy->fillGradient(), gradient);

    auto image = ChartImage::imageWithCGImage(checker());
    auto imageCopy = std::dynamic_pointer_cast<ChartFillImage>(ChartFill::fillWithImage(image)->copy());
    ASSERT_TRUE(imageCopy);
    EXPECT_TRUE(imageCopy->fillImage()->isEqual(image.get()));
    EXPECT_NE(imageCopy->fillImage(), image);
}

TEST_F(ChartFillTest, ArchivesNameTheClusterAndKeepTheKind)
{
    auto color = ChartColor::colorWithComponentRed(0.2, 0.4, 0.6, 0.8);
    Value archive = archiveOf(ChartFill::fillWithColor(color));
    // The root object's class is always the base name, so decoding as ChartFill must choose the
    // subclass from whichever prefixed key is present.
    EXPECT_EQ(*rootEntries(archive).get("$class")->asString(), "ChartFill");
    EXPECT_TRUE(rootEntries(archive).get("_ChartFillColor.fillColor"));
    auto colorFill = std::dynamic_pointer_cast<ChartFillColor>(decoded<ChartFill>(archive));
    ASSERT_TRUE(colorFill);
    EXPECT_TRUE(colorFill->fillColor()->isEqual(color.get()));

    auto gradient = redToBlue();
    gradient->setAngle(30);
    auto gradientFill = std::dynamic_pointer_cast<ChartFillGradient>(
        archivedAndDecoded<ChartFill>(ChartFill::fillWithGradient(gradient)));
    ASSERT_TRUE(gradientFill);
    EXPECT_TRUE(gradientFill->fillGradient()->isEqual(gradient.get()));

    auto image = ChartImage::imageWithCGImage(checker(), 2);
    auto imageFill = std::dynamic_pointer_cast<ChartFillImage>(archivedAndDecoded<ChartFill>(ChartFill::fillWithImage(image)));
    ASSERT_TRUE(imageFill);
    EXPECT_TRUE(imageFill->fillImage()->isEqual(image.get()));

    // None of the three keys: a fill that paints nothing.
    rootEntries(archive).asDictionary()->erase("_ChartFillColor.fillColor");
    // The colour key is removed from the same archive, so decoding yields a plain ChartFill
    // instead of failing.
    auto plain = decoded<ChartFill>(archive);
    ASSERT_TRUE(plain);
    // typeid compares dynamic types, so any subclass instance would fail this check.
    EXPECT_EQ(typeid(*plain), typeid(ChartFill));
    EXPECT_FALSE(plain->isOpaque());
    CGContextRef context = bitmap(4, 4);
    plain->fillRect(CGRectMake(0, 0, 4, 4), context);
    CGContextAddRect(context, CGRectMake(0, 0, 4, 4));
    plain->fillPathInContext(context);
    // CGPixel{} has every channel at zero, which means the rect fill and the path fill both left
    // the bitmap untouched.
    EXPECT_EQ(pixelAt(context, 2, 2), CGPixel{});
}

TEST_F(ChartFillTest, FillingAPathLeavesTheContextsFillColour)
{
    CGContextRef context = bitmap(20, 10);
    // The context's own fill colour is green. The fillRect after the red path fill must still
    // paint green, so the fill must leave that colour as it found it.
    CGContextSetRGBFillColor(context, 0, 1, 0, 1);
    CGContextAddRect(context, CGRectMake(0, 0, 10, 10));
    ChartFill::fillWithColor(ChartColor::redColor())->fillPathInContext(context);
    // The fill consumes the current path, so a later path starts empty.
    EXPECT_TRUE(CGContextIsPathEmpty(context));
    CGContextFillRect(context, CGRectMake(10, 0, 10, 10));
    EXPECT_EQ(pixelAt(context, 5, 5), pixelOf(1, 0, 0));
    EXPECT_EQ(pixelAt(context, 15, 5), pixelOf(0, 1, 0));
}

TEST_F(ChartFillTest, AnImageFillOfACircleIsTheImageScaledIntoItsBoxAndClipped)
{
    CGContextRef context = bitmap(40, 40);
    CGContextAddEllipseInRect(context, CGRectMake(0, 0, 40, 40));
    ChartFill::fillWithImage(ChartImage::imageWithCGImage(checker()))->fillPathInContext(context);
    // The corners of the 40-point box lie outside the inscribed circle and must stay transparent.
    EXPECT_EQ(pixelAt(context, 1, 1), CGPixel{}) << "outside the circle";
    EXPECT_EQ(pixelAt(context, 38, 38), CGPixel{});
    // The image is smoothed as it is scaled up, so its quarters blend a little.
    EXPECT_TRUE(nearPixel(pixelAt(context, 10, 30), pixelOf(1, 0, 0), 16)) << "the image's top-left quarter";
    // Each quarter is scaled to a 20-point square, and sampling at the centres 10 and 30 keeps the
    // points away from the blurred seams.
    EXPECT_TRUE(nearPixel(pixelAt(context, 30, 30), pixelOf(0, 0.6, 0), 16));
    EXPECT_TRUE(nearPixel(pixelAt(context, 10, 10), pixelOf(0, 0, 1), 16));
    EXPECT_TRUE(nearPixel(pixelAt(context, 30, 10), pixelOf(1, 1, 1), 16));

    // Without a path there is nothing to paint.
    context = bitmap(4, 4);
    ChartFill::fillWithImage(ChartImage::imageWithCGImage(checker()))->fillPathInContext(context);
    // Both the image fill and the gradient fill leave the bitmap untouched when no path has been
    // added.
    ChartFill::fillWithGradient(ChartGradient::unifiedDarkGradient())->fillPathInContext(context);
    EXPECT_EQ(pixelAt(context, 2, 2), CGPixel{});
}

TEST_F(ChartFillTest, TheThreeKindsDrawAsTheReference)
{
    // The canvas has three 44-point columns, one each for colour, gradient and image. The top row
    // is filled with fillRect and the bottom row with a path fill.
    CGContextRef context = whiteBitmap(132, 64);
    // Each triangle matches the 36 by 26 boxes of the rects above it.
    auto triangle = [&](CGFloat x, CGFloat y) {
        CGContextMoveToPoint(context, x, y);
        CGContextAddLineToPoint(context, x + 36, y);
        CGContextAddLineToPoint(context, x + 18, y + 26);
        CGContextClosePath(context);
    };
    auto colorFill = ChartFill::fillWithColor(ChartColor::orangeColor());
    colorFill->fillRect(CGRectMake(4, 34, 36, 26), context);
    triangle(4, 4);
    colorFill->fillPathInContext(context);

    // A yellow stop at 0.5 sits between red and blue.
    auto gradient = redToBlue()->addColorStop(*ChartColor::yellowColor(), 0.5);
    gradient->setAngle(90);
    auto gradientFill = ChartFill::fillWithGradient(gradient);
    gradientFill->fillRect(CGRectMake(48, 34, 36, 26), context);
    triangle(48, 4);
    gradientFill->fillPathInContext(context);

    // The tiled image uses 4-pixel quarters.
    auto tiled = ChartImage::imageWithCGImage(checker(false, 4));
    tiled->setTiled(true);
    tiled->setTileAnchoredToContext(false);
    ChartFill::fillWithImage(tiled)->fillRect(CGRectMake(92, 34, 36, 26), context);
    CGContextAddEllipseInRect(context, CGRectMake(92, 4, 36, 26));
    // The ellipse takes the untiled image scaled into its box and clipped to its outline.
    ChartFill::fillWithImage(ChartImage::imageWithCGImage(checker()))->fillPathInContext(context);

    // All six shapes are checked at once against the stored picture.
    EXPECT_TRUE(matchesReferenceImage(imageOf(context), "framework/fills.png"));
}

}  // namespace
