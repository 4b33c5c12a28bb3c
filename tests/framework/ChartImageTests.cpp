/*
 * Tests the chart image that wraps a bitmap with a scale and tiling flags. The tests cover the
 * positive-scale precondition, and loading PNG files with a preference for the double-resolution
 * file on a scale-2 screen. They also cover opacity taken from the bitmap's alpha, equality, hash
 * and copy, keyed archiving, and drawing stretched or tiled into bitmap contexts. Bitmaps are
 * built pixel by pixel with imageOfPixels and read back with CGImageGetPixel. PNG files are first
 * written into the fixture's data folder and then loaded from there.
 */
#include "framework/Source/ChartImage.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/NSException.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNumber.h"
#include "platform/graphics/MainScreen.h"
#include "platform/graphics/UIGraphics.h"
#include "tests/support/TestSupport.h"

namespace {

// Colours are given in red, green, blue, alpha order, matching the fields that imageOfPixels
// reads.
const CGPixel kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255};
// kClear is what an untouched pixel of a new bitmap context reads back as.
const CGPixel kClear{0, 0, 0, 0};

CGContextRef bitmapContext(size_t width, size_t height)
{
    // A bitmap context with premultiplied alpha in 32-bit little-endian order; a bytes-per-row
    // value of 0 lets Core Graphics choose the row length.
    return CGBitmapContextCreate(nullptr, width, height, 8, 0, CGColorSpaceCreateDeviceRGB(),
                                 kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
}

// An image whose pixels (from the top-left, row by row) have the given colours.
CGImageRef imageOfPixels(size_t width, size_t height, const std::vector<CGPixel>& pixels, bool opaque = false)
{
    // An opaque image skips the alpha byte, which gives a bitmap without alpha, as the opacity
    // test needs.
    CGContextRef context = CGBitmapContextCreate(
        nullptr, width, height, 8, 0, CGColorSpaceCreateDeviceRGB(),
        (opaque ? kCGImageAlphaNoneSkipFirst : kCGImageAlphaPremultipliedFirst) | kCGBitmapByteOrder32Little);
    for (size_t row = 0; row < height; ++row) {
        for (size_t col = 0; col < width; ++col) {
            // The pixels are read row-major, so the vector must hold width x height entries.
            const CGPixel& p = pixels[row * width + col];
            CGContextSetRGBFillColor(context, p.r / 255.0, p.g / 255.0, p.b / 255.0, p.a / 255.0);
            // Bitmap contexts are unflipped: the top row is at the largest y.
            CGContextFillRect(context, CGRectMake(CGFloat(col), CGFloat(height - 1 - row), 1, 1));
        }
    }
    return CGBitmapContextCreateImage(context);
}

class ChartImageTest : public TrxTest {
protected:
    void writePNG(const std::string& name, const CGImageRef& image)
    {
        // An ASSERT inside a void helper ends only this helper, not the calling test.
        ASSERT_TRUE(CGImageWritePNGToFile(image, dataFolder() / name));
    }
    std::string path(const std::string& name) const { return (dataFolder() / name).string(); }
};

// A new image defaults to scale 1, to no bitmap, and to tiles anchored to the context but not
// tiled. A scale of zero or below is rejected by both the constructor and the setter.
TEST_F(ChartImageTest, ScaleMustBeAboveZero)
{
    CGImageRef bitmap = imageOfPixels(1, 1, {kRed});
    EXPECT_EQ(ChartImage(bitmap).scale(), 1.0);
    EXPECT_EQ(ChartImage().image(), nullptr);
    EXPECT_TRUE(ChartImage().tileAnchoredToContext());
    EXPECT_FALSE(ChartImage().isTiled());
    for (CGFloat bad : {0.0, -1.0}) {
        try {
            ChartImage image(bitmap, bad);
            FAIL() << "scale " << bad << " accepted";
        } catch (const NSException& e) {
            EXPECT_EQ(e.name(), NSInternalInconsistencyException);
            EXPECT_EQ(e.reason(), "Invalid parameter not satisfying: newScale > 0.0");
        }
    }
    ChartImage image(bitmap, 2);
    // A rejected setter call leaves the earlier scale of 2 in place.
    EXPECT_THROW(image.setScale(0), NSException);
    EXPECT_EQ(image.scale(), 2.0);
}

TEST_F(ChartImageTest, PNGFilesPreferTheHighResolutionFileOnAHighResolutionScreen)
{
    writePNG("a.png", imageOfPixels(1, 1, {kRed}));
    writePNG("a@2x.png", imageOfPixels(2, 2, {kBlue, kBlue, kBlue, kBlue}));
    writePNG("b.png", imageOfPixels(1, 1, {kGreen}));
    writePNG("C@2x.png", imageOfPixels(2, 2, {kBlue, kBlue, kBlue, kBlue}));
    writePNG("C.PNG", imageOfPixels(1, 1, {kRed}));
    writePNG("d.png", imageOfPixels(1, 1, {kRed}));
    std::ofstream(dataFolder() / "d@2x.png") << "not a PNG image";

    // At screen scale 2, an @2x file next to the named file is loaded instead, with a scale of 2.
    MainScreen::setScale(2);
    auto a = ChartImage::imageForPNGFile(path("a.png"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->scale(), 2.0);
    // A width of 2 pixels shows that the blue @2x file was loaded, not the red 1-pixel file.
    EXPECT_EQ(CGImageGetWidth(a->image()), 2u);
    auto b = ChartImage::imageForPNGFile(path("b.png"));
    ASSERT_TRUE(b);
    // b.png has no @2x file, so the plain file loads at scale 1.
    EXPECT_EQ(b->scale(), 1.0);
    EXPECT_EQ(CGImageGetPixel(b->image(), 0, 0), kGreen);
    auto c = ChartImage::imageForPNGFile(path("C.PNG"));   // the suffix matches in any case
    ASSERT_TRUE(c);
    EXPECT_EQ(c->scale(), 2.0);
    EXPECT_EQ(ChartImage::imageForPNGFile(path("d.png")), nullptr);   // no retry at normal resolution
    EXPECT_EQ(ChartImage::imageForPNGFile(path("missing.png")), nullptr);

    // At screen scale 1, the @2x file is ignored and the 1-pixel file is loaded.
    MainScreen::setScale(1);
    auto plain = ChartImage::imageForPNGFile(path("a.png"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->scale(), 1.0);
    EXPECT_EQ(CGImageGetWidth(plain->image()), 1u);
}

// An image is opaque exactly when its bitmap has no alpha channel.
TEST_F(ChartImageTest, OpaqueWhenTheBitmapHasNoAlpha)
{
    EXPECT_TRUE(ChartImage(imageOfPixels(1, 1, {kRed}, true)).isOpaque());
    EXPECT_FALSE(ChartImage(imageOfPixels(1, 1, {kRed}, false)).isOpaque());
}

// Images are equal when their scales, tiling flags and bitmap contents match. The bitmaps need not
// be the same object.
TEST_F(ChartImageTest, EqualityComparesScaleFlagsAndBitmaps)
{
    CGImageRef bitmap = imageOfPixels(2, 1, {kRed, kBlue});
    // same wraps a copied bitmap, so its equality with one rests on the bitmap's contents rather
    // than its identity.
    ChartImage one(bitmap, 1), same(CGImageCreateCopy(bitmap), 1), doubled(bitmap, 2);
    EXPECT_TRUE(one.isEqual(&one));
    EXPECT_TRUE(one.isEqual(&same));
    EXPECT_FALSE(one.isEqual(&doubled));
    ChartImage other(imageOfPixels(2, 1, {kRed, kGreen}), 1);
    EXPECT_FALSE(one.isEqual(&other));
    ChartImage tiled(bitmap, 1);
    tiled.setTiled(true);
    EXPECT_FALSE(one.isEqual(&tiled));
    auto number = NSNumber::numberWithInt(1);
    EXPECT_FALSE(one.isEqual(number.get()));
    // Two images without a bitmap compare equal.
    EXPECT_TRUE(ChartImage().isEqual(ChartImage().copy().get()));

    // bits per component 8 + 1 x 2 pixels + 32 bits per pixel + 8 bytes per row + bitmap info
    // + interpolation 1 + scale 2 x intent 0.
    EXPECT_EQ(doubled.hash(), 8 + 2 + 32 + 8 + CGImageGetBitmapInfo(bitmap) + 1 + 0u);

    auto copy = doubled.copy();
    // A copy holds its own bitmap object yet still compares equal to the image it was copied from.
    EXPECT_NE(copy->image(), doubled.image());
    EXPECT_TRUE(copy->isEqual(&doubled));
}

// Round-trips a tiled image through a keyed archive. The test then edits the archived scale to
// show that a scale of zero or below makes decoding fail.
TEST_F(ChartImageTest, ArchivesRoundTripAndRejectScalesThatCannotDraw)
{
    auto image = ChartImage::imageWithCGImage(imageOfPixels(2, 1, {kRed, kBlue}), 2);
    image->setTiled(true);
    image->setTileAnchoredToContext(false);
    // The failing decodes are expected to log, so logging is silenced here and restored at the end
    // of the test.
    NSLogSink previous = NSLogSetSink([](const std::string&) {});
    Value archive = NSKeyedArchiver::archivedPropertyListWithRootObject(image);
    NSError error;
    auto decoded = NSKeyedUnarchiver::unarchivedObjectOfClassFromPropertyList<ChartImage>(archive, &error);
    ASSERT_TRUE(decoded) << error.description();
    EXPECT_TRUE(decoded->isEqual(image.get()));

    // Entry 1 of the archive's object list is the root object's record, which holds the image's
    // scale key.
    Value& object = (*archive.get("$objects")->asArray())[1];
    for (double scale : {0.0, -2.0}) {
        object.set("ChartImage.scale", Value(scale));
        EXPECT_EQ(NSKeyedUnarchiver::unarchivedObjectOfClassFromPropertyList<ChartImage>(archive, &error), nullptr);
    }
    NSLogSetSink(previous);
}

TEST_F(ChartImageTest, AnImageMadeAtTheContextScaleMapsOnePixelToOneDevicePixel)
{
    // A 2 x 1 pixel image at scale 2 is 1 x 0.5 points.
    ChartImage image(imageOfPixels(2, 1, {kRed, kBlue}), 2);
    // A context of 4 x 1 points at scale 2 is 8 x 2 device pixels.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(4, 1), false, 2);
    CGContextRef context = UIGraphicsGetCurrentContext();
    UIGraphicsEndImageContext();

    // A 1 x 0.5 point rectangle at scale 2 covers exactly the image's 2 x 1 pixels, so pixel 0 is
    // red, pixel 1 is blue and pixel 2 stays clear.
    image.drawInRect(CGRectMake(0, 0, 1, 0.5), context);   // stretched into exactly its own size
    CGImageRef drawn = CGBitmapContextCreateImage(context);
    EXPECT_EQ(CGImageGetPixel(drawn, 0, 0), kRed);
    EXPECT_EQ(CGImageGetPixel(drawn, 1, 0), kBlue);
    EXPECT_EQ(CGImageGetPixel(drawn, 2, 0), kClear);

    image.setTiled(true);
    // Tiles of 2 x 1 pixels repeat across the 8 x 2 pixel context, so both rows alternate red and
    // blue, starting with red at column 0.
    image.drawInRect(CGRectMake(0, 0, 4, 1), context);   // tiles of 1 x 0.5 points over 8 x 2 pixels
    drawn = CGBitmapContextCreateImage(context);
    for (size_t x = 0; x < 8; ++x) {
        for (size_t y = 0; y < 2; ++y) EXPECT_EQ(CGImageGetPixel(drawn, x, y), x % 2 ? kBlue : kRed) << x << ", " << y;
    }
}

// Anchoring tiles to the context or to the rectangle changes which tile pixel lands at the
// rectangle's corner. Nothing is drawn outside the rectangle in either case.
TEST_F(ChartImageTest, TilesStartAtTheContextOriginOrAtTheRectangle)
{
    // Pixels from the top-left: red green / blue white.
    CGImageRef bitmap = imageOfPixels(2, 2, {kRed, kGreen, kBlue, kWhite});
    for (bool anchored : {true, false}) {
        ChartImage image(bitmap);
        image.setTiled(true);
        image.setTileAnchoredToContext(anchored);
        // A fresh 8 x 8 context for each pass, so the first pass leaves nothing behind for the
        // second.
        CGContextRef context = bitmapContext(8, 8);   // unflipped: y grows upwards
        image.drawInRect(CGRectMake(1, 1, 4, 4), context);
        CGImageRef drawn = CGBitmapContextCreateImage(context);
        // Device rows 6 and 5 are user y 1...2 and 2...3; column 1 is user x 1...2. Tiles from the
        // rectangle's origin (1, 1) put their left column there, bottom row then top row; tiles from
        // the context's origin put the right column of the tile at (0, 0), its top row then the bottom
        // row of the tile above.
        EXPECT_EQ(CGImageGetPixel(drawn, 1, 6), anchored ? kGreen : kBlue) << anchored;
        EXPECT_EQ(CGImageGetPixel(drawn, 1, 5), anchored ? kWhite : kRed) << anchored;
        EXPECT_EQ(CGImageGetPixel(drawn, 0, 7), kClear) << "outside the rectangle";
        EXPECT_EQ(CGImageGetPixel(drawn, 5, 2), kClear) << "outside the rectangle";
    }
}

// An image without a bitmap draws nothing, and a rectangle of zero height draws nothing, whether
// the image is stretched or tiled.
TEST_F(ChartImageTest, DrawingWithoutAnImageOrIntoAnEmptyRectangleDrawsNothing)
{
    CGContextRef context = bitmapContext(4, 4);
    ChartImage().drawInRect(CGRectMake(0, 0, 4, 4), context);
    ChartImage image(imageOfPixels(1, 1, {kRed}));
    image.drawInRect(CGRectMake(0, 0, 4, 0), context);
    image.setTiled(true);
    image.drawInRect(CGRectMake(0, 0, 4, 0), context);
    CGImageRef drawn = CGBitmapContextCreateImage(context);
    // Every pixel of the 4 x 4 context is still clear after all three draws.
    for (size_t x = 0; x < 4; ++x)
        for (size_t y = 0; y < 4; ++y) EXPECT_EQ(CGImageGetPixel(drawn, x, y), kClear);
}

}  // namespace
