/*
 * Exercises the bitmap image layer end to end: raw pixel buffers in several layouts, PNG and JPEG
 * encoding and decoding, cropping, high-resolution file lookup, lookup by name inside a bundle
 * folder, and drawing in flipped and unflipped contexts. Pixel checks read back through
 * CGImageGetPixel, which reports straight RGBA whatever the storage layout, so images in different
 * layouts compare directly. PNG files are written into the fixture's dataFolder(). The lookup
 * tests set MainScreen's scale, and the bundle test also sets the bundle folder, before loading,
 * because these settings decide which file is picked.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/foundation/Environment.h"
#include "platform/graphics/MainScreen.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "tests/support/TestSupport.h"

namespace {

// The fixture's helper renders into a 32-bit premultiplied, alpha-first, little-endian context.
// Passing 0 bytes per row lets the context choose its own row length. The helper fills the
// context, writes it as a PNG under dataFolder() and returns the path, whether or not the write
// succeeded.
class Image : public TrxTest {
protected:
    // A w × h PNG file filled with one colour.
    std::filesystem::path writePNG(const std::string& name, size_t w, size_t h, CGFloat r, CGFloat g, CGFloat b)
    {
        auto c = CGBitmapContextCreate(nullptr, w, h, 8, 0, CGColorSpaceCreateDeviceRGB(),
                                       kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
        CGContextSetRGBFillColor(c, r, g, b, 1);
        CGContextFillRect(c, CGRectMake(0, 0, CGFloat(w), CGFloat(h)));
        std::filesystem::path path = dataFolder() / name;
        EXPECT_TRUE(CGImageWritePNGToFile(CGBitmapContextCreateImage(c), path));
        return path;
    }
};

TEST_F(Image, RawBitmapFieldsOfAnyCommonLayoutReadAsStraightRGBA)
{
    // Two pixels in byte order R, G, B, A, not premultiplied (alpha last, default byte order).
    std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 0, 255, 128};
    // Arguments: 2 × 1 pixels, 8 bits per component, 32 bits per pixel, and 8 bytes per row (2
    // pixels × 4 bytes).
    CGImageRef last = CGImageCreate(2, 1, 8, 32, 8, CGColorSpaceCreateDeviceRGB(), kCGImageAlphaLast,
                                    CGDataProviderCreateWithData(rgba), nullptr, true, kCGRenderingIntentDefault);
    ASSERT_TRUE(last);
    EXPECT_EQ(CGImageGetPixel(last, 0, 0), (CGPixel{255, 0, 0, 255}));
    EXPECT_EQ(CGImageGetPixel(last, 1, 0), (CGPixel{0, 0, 255, 128}));

    // The same colours premultiplied, alpha first, 32-bit little endian (bytes B, G, R, A).
    std::vector<uint8_t> bgra = {0, 0, 255, 255, 128, 0, 0, 128};
    // Pixel 0 is bytes B 0, G 0, R 255, A 255, which is opaque red. Pixel 1 is blue 128 at alpha
    // 128, which un-premultiplies to 255, so both pixels must read the same as in the straight
    // image.
    CGImageRef native = CGImageCreate(2, 1, 8, 32, 8, CGColorSpaceCreateDeviceRGB(),
                                      kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little,
                                      CGDataProviderCreateWithData(bgra), nullptr, true, kCGRenderingIntentDefault);
    EXPECT_EQ(CGImageGetPixel(native, 0, 0), CGImageGetPixel(last, 0, 0));
    EXPECT_EQ(CGImageGetPixel(native, 1, 0), CGImageGetPixel(last, 1, 0));

    // Gray without alpha.
    std::vector<uint8_t> gray = {0, 51, 255};
    CGImageRef g = CGImageCreate(3, 1, 8, 8, 3, CGColorSpaceCreateDeviceGray(), kCGImageAlphaNone,
                                 CGDataProviderCreateWithData(gray), nullptr, false, kCGRenderingIntentDefault);
    // Gray 51 without alpha expands to r = g = b = 51 with alpha 255. In the next call, width 4 at
    // 32 bits per pixel would need 16 bytes per row, but only 8 are given, so no image is created.
    EXPECT_EQ(CGImageGetPixel(g, 1, 0), (CGPixel{51, 51, 51, 255}));

    // Inconsistent fields give no image.
    EXPECT_FALSE(CGImageCreate(4, 1, 8, 32, 8, CGColorSpaceCreateDeviceRGB(), kCGImageAlphaLast,
                               CGDataProviderCreateWithData(rgba), nullptr, true, kCGRenderingIntentDefault));

    // Drawn into a context, both layouts give the same pixels.
    for (const CGImageRef& image : {last, native}) {
        // Only the alpha of the translucent pixel is checked after drawing.
        auto c = CGBitmapContextCreate(nullptr, 2, 1, 8, 0, CGColorSpaceCreateDeviceRGB(),
                                       kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
        CGContextDrawImage(c, CGRectMake(0, 0, 2, 1), image);
        CGImageRef drawn = CGBitmapContextCreateImage(c);
        EXPECT_EQ(CGImageGetPixel(drawn, 0, 0), (CGPixel{255, 0, 0, 255}));
        EXPECT_EQ(CGImageGetPixel(drawn, 1, 0).a, 128);
    }
}

TEST_F(Image, PNGRoundTripKeepsThePixelsAndCropCopiesAPart)
{
    std::filesystem::path path = writePNG("red.png", 6, 4, 1, 0, 0);
    CGImageRef image = CGImageCreateWithPNGDataProvider(CGDataProviderCreateWithFilename(path.string()), nullptr, true,
                                                        kCGRenderingIntentDefault);
    ASSERT_TRUE(image);
    EXPECT_EQ(CGImageGetWidth(image), 6u);
    EXPECT_EQ(CGImageGetPixel(image, 5, 3), (CGPixel{255, 0, 0, 255}));
    // Three arbitrary bytes are not a PNG, so decoding gives no image. A file that does not exist
    // gives no data provider at all.
    EXPECT_FALSE(CGImageCreateWithPNGDataProvider(CGDataProviderCreateWithData({1, 2, 3}), nullptr, true, kCGRenderingIntentDefault));
    EXPECT_FALSE(CGDataProviderCreateWithFilename((dataFolder() / "missing.png").string()));

    // The crop rectangle is clipped to the 6 × 4 image: x runs 4 to 6 and y runs 2 to 4, leaving 2
    // × 2.
    CGImageRef part = CGImageCreateWithImageInRect(image, CGRectMake(4, 2, 5, 5));
    EXPECT_EQ(CGImageGetWidth(part), 2u);
    EXPECT_EQ(CGImageGetHeight(part), 2u);
    EXPECT_EQ(CGDataProviderCopyData(CGImageGetDataProvider(CGImageCreateCopy(image))),
              CGDataProviderCopyData(CGImageGetDataProvider(image)));
}

// Every pixel comes back from the file: an opaque picture (written as RGB, each byte stored as its
// difference from the pixel to its left, which wraps below zero) and one with a translucent pixel.
TEST_F(Image, PNGFilesKeepEveryPixelOfOpaqueAndTranslucentPictures)
{
    for (const bool translucent : {false, true}) {
        constexpr size_t w = 9, h = 4;
        // The PNG test writes pixels straight into the context's memory. In this layout each
        // 32-bit word reads 0xAARRGGBB. For example, pixel (3, 1) gets red (291 + 31) % 256 = 66,
        // green 255 − 159 = 96 and blue (153 + 1) % 256 = 154.
        auto c = CGBitmapContextCreate(nullptr, w, h, 8, 0, CGColorSpaceCreateDeviceRGB(),
                                       kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
        auto* words = static_cast<uint32_t*>(CGBitmapContextGetData(c));
        // Rows are indexed by the context's own row length in words, which may be wider than the 9
        // pixels written.
        const size_t perRow = CGBitmapContextGetBytesPerRow(c) / 4;
        for (size_t y = 0; y < h; ++y)
            for (size_t x = 0; x < w; ++x)
                words[y * perRow + x] = 0xff000000u | uint32_t((x * 97 + y * 31) % 256) << 16 |
                                        uint32_t((255 - x * 53 % 256) % 256) << 8 | uint32_t((x * x * 17 + y) % 256);
        // This overwrites pixel (3, 1). In premultiplied form no colour component may exceed
        // alpha, and 0x40, 0x20 and 0x10 all stay below 0x80.
        if (translucent) words[perRow + 3] = 0x80402010u;   // premultiplied: a straight colour of about (128, 64, 32)
        CGImageRef original = CGBitmapContextCreateImage(c);
        const std::filesystem::path path = dataFolder() / (translucent ? "translucent.png" : "opaque.png");
        // A failed ASSERT ends the whole test, so if the opaque pass fails, the translucent pass
        // never runs.
        ASSERT_TRUE(CGImageWritePNGToFile(original, path));
        CGImageRef back = CGImageCreateWithPNGDataProvider(CGDataProviderCreateWithFilename(path.string()), nullptr,
                                                           true, kCGRenderingIntentDefault);
        ASSERT_TRUE(back);
        for (size_t y = 0; y < h; ++y)
            for (size_t x = 0; x < w; ++x)
                EXPECT_EQ(CGImageGetPixel(back, x, y), CGImageGetPixel(original, x, y))
                    << "pixel " << x << ", " << y << (translucent ? " of the translucent picture" : "");
    }
}

TEST_F(Image, HighResolutionFilesArePreferredOnAHighResolutionScreen)
{
    // There are three files: a red 1× icon, a blue 8 × 8 @2x sibling, and a green image with no
    // @2x sibling.
    std::filesystem::path plain = writePNG("icon.png", 4, 4, 1, 0, 0);
    writePNG("icon@2x.png", 8, 8, 0, 0, 1);
    writePNG("only.png", 4, 4, 0, 1, 0);

    // At scale 2, the plain path loads the blue @2x file. Its 8 pixels at scale 2 give a size of 4
    // points.
    MainScreen::setScale(2);
    auto retina = UIImage::imageWithContentsOfFile(plain);
    ASSERT_TRUE(retina);
    EXPECT_EQ(retina->scale(), 2);
    EXPECT_EQ(retina->size(), CGSizeMake(4, 4));
    EXPECT_EQ(CGImageGetPixel(retina->CGImage(), 0, 0).b, 255);
    auto only = UIImage::imageWithContentsOfFile(dataFolder() / "only.png");
    EXPECT_EQ(only->scale(), 1);

    // At scale 1 the same path gives the red 1× file.
    MainScreen::setScale(1);
    auto normal = UIImage::imageWithContentsOfFile(plain);
    EXPECT_EQ(normal->scale(), 1);
    EXPECT_EQ(CGImageGetPixel(normal->CGImage(), 0, 0).r, 255);
    EXPECT_FALSE(UIImage::imageWithContentsOfFile(dataFolder() / "none.png"));
}

TEST_F(Image, ImagesByNameAreFoundAnywhereInTheBundle)
{
    for (const char* folder : {"bundle/a", "bundle/b/deeper", "bundle/c"})
        std::filesystem::create_directories(dataFolder() / folder);
    writePNG("bundle/b/icon.png", 4, 4, 1, 0, 0);
    writePNG("bundle/a/icon.png", 4, 4, 0, 1, 0);   // the first path in order wins
    writePNG("bundle/a/top.png", 4, 4, 1, 0, 0);
    writePNG("bundle/top.png", 4, 4, 0, 0, 1);      // one in the bundle folder itself wins over all
    writePNG("bundle/b/deeper/pic.png", 4, 4, 1, 0, 0);
    writePNG("bundle/c/pic@2x.png", 8, 8, 0, 1, 0);
    // The bundle folder and screen scale must be set before the lookups, because both affect which
    // file is found.
    Environment::setBundleFolder(dataFolder() / "bundle");
    MainScreen::setScale(2);

    // Each case gives a name to look up, the expected colour of its top-left pixel, and the
    // expected scale.
    struct Case {
        const char* name;
        CGPixel colour;
        CGFloat scale;
    } const cases[] = {
        {"icon", {0, 255, 0, 255}, 1},
        {"icon.png", {0, 255, 0, 255}, 1},
        {"top", {0, 0, 255, 255}, 1},
        {"pic", {0, 255, 0, 255}, 2},
        {"pic@2x", {0, 255, 0, 255}, 2},
    };
    // "icon" and "icon.png" resolve to the same green file, so the extension is optional. For
    // "pic", the @2x file in bundle/c wins over the plain red pic.png in bundle/b/deeper on this
    // 2× screen.
    for (const Case& c : cases) {
        const auto image = UIImage::imageNamed(c.name);
        ASSERT_TRUE(image) << "case " << c.name;
        EXPECT_EQ(CGImageGetPixel(image->CGImage(), 0, 0), c.colour) << "case " << c.name;
        EXPECT_EQ(image->scale(), c.scale) << "case " << c.name;
    }
    EXPECT_FALSE(UIImage::imageNamed("missing"));
    EXPECT_FALSE(UIImage::imageNamed(""));
}

TEST_F(Image, UIImageDrawsUprightInAFlippedContextAndTilesFromTheOrigin)
{
    // A 2 × 2 image whose top row is red and bottom row blue.
    auto c = CGBitmapContextCreate(nullptr, 2, 2, 8, 0, CGColorSpaceCreateDeviceRGB(),
                                   kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    // The bitmap context has y pointing up, so the blue fill at y 0–1 becomes the bottom row and
    // red becomes the top. The pixel read at (0, 0) below is therefore red.
    CGContextSetRGBFillColor(c, 0, 0, 1, 1);
    CGContextFillRect(c, CGRectMake(0, 0, 2, 1));
    CGContextSetRGBFillColor(c, 1, 0, 0, 1);
    CGContextFillRect(c, CGRectMake(0, 1, 2, 1));
    auto image = UIImage::imageWithCGImage(CGBitmapContextCreateImage(c), 1);
    EXPECT_EQ(CGImageGetPixel(image->CGImage(), 0, 0).r, 255);

    // This image context is flipped, with y pointing down, yet the image must still appear with
    // red on top.
    UIGraphicsBeginImageContextWithOptions({10, 10}, false, 1);
    CGContextSetInterpolationQuality(UIGraphicsGetCurrentContext(), kCGInterpolationNone);
    // With interpolation off, each of the 2 source rows stretches over 5 rows: red covers rows 0–4
    // and blue covers 5–9, so rows 1 and 8 are unambiguous.
    image->drawInRect(CGRectMake(0, 0, 10, 10));
    // The image is taken before the context ends, while it is still current.
    CGImageRef drawn = UIGraphicsGetImageFromCurrentImageContext()->CGImage();
    UIGraphicsEndImageContext();
    EXPECT_EQ(CGImageGetPixel(drawn, 5, 1).r, 255);   // red on top
    EXPECT_EQ(CGImageGetPixel(drawn, 5, 8).b, 255);

    // Tiles of 2 × 2 starting at the rectangle's origin repeat across the clip.
    auto t = CGBitmapContextCreate(nullptr, 8, 8, 8, 0, CGColorSpaceCreateDeviceRGB(),
                                   kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    CGContextSetInterpolationQuality(t, kCGInterpolationNone);
    // The tile at x −1 to 1 covers column 0, so tiling fills the area left of the given origin as
    // well. Device row r is user row 7 − r. For example, row 6 is user row 1 (odd, so red), and
    // row 7 is user row 0 (blue).
    CGContextDrawTiledImage(t, CGRectMake(1, 0, 2, 2), image->CGImage());
    CGImageRef tiled = CGBitmapContextCreateImage(t);
    // Device rows from the top: the unflipped image puts red (its top row) at odd user rows.
    EXPECT_EQ(CGImageGetPixel(tiled, 0, 0).r, 255);
    EXPECT_EQ(CGImageGetPixel(tiled, 0, 1).b, 255);
    EXPECT_EQ(CGImageGetPixel(tiled, 7, 6).r, 255);
    EXPECT_EQ(CGImageGetPixel(tiled, 7, 7).b, 255);
}

}  // namespace

namespace {

TEST_F(Image, JPEGRoundTripKeepsTheSizeAndTheColoursNearlyAndOnlyJPEGBytesDecode)
{
    // Left half orange, right half blue: large flat areas survive the compression closely.
    auto c = CGBitmapContextCreate(nullptr, 64, 32, 8, 0, CGColorSpaceCreateDeviceRGB(),
                                   kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    // A green of 0.5 is expected back as about 128 in the checks below.
    CGContextSetRGBFillColor(c, 1, 0.5, 0, 1);
    CGContextFillRect(c, CGRectMake(0, 0, 32, 32));
    CGContextSetRGBFillColor(c, 0, 0, 1, 1);
    CGContextFillRect(c, CGRectMake(32, 0, 32, 32));
    auto image = UIImage::imageWithCGImage(CGBitmapContextCreateImage(c));

    // Both encodings must begin with the JPEG start-of-image marker 0xFF 0xD8. Quality 0.1 must
    // give fewer bytes than quality 1.0.
    const std::vector<uint8_t> best = UIImageJPEGRepresentation(image, 1.0);
    const std::vector<uint8_t> small = UIImageJPEGRepresentation(image, 0.1);
    ASSERT_GT(best.size(), 2u);
    EXPECT_EQ(best[0], 0xff);
    EXPECT_EQ(best[1], 0xd8);
    EXPECT_LT(small.size(), best.size());

    auto back = UIImage::imageWithData(best);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->size().width, 64);
    EXPECT_EQ(back->size().height, 32);
    // Each channel may differ by up to 8 from the expected value, but alpha must be exactly 255,
    // because JPEG stores no alpha.
    auto near = [](CGPixel p, int r, int g, int b) { return std::abs(p.r - r) <= 8 && std::abs(p.g - g) <= 8 && std::abs(p.b - b) <= 8 && p.a == 255; };
    // The samples sit in the middle of each half, 24 pixels from the colour boundary at x 32.
    EXPECT_TRUE(near(CGImageGetPixel(back->CGImage(), 8, 16), 255, 128, 0));
    EXPECT_TRUE(near(CGImageGetPixel(back->CGImage(), 56, 16), 0, 0, 255));

    // The first third of a valid stream, and a start marker followed by a single byte, must both
    // fail to decode. A null image encodes to no bytes.
    std::vector<uint8_t> broken(best.begin(), best.begin() + long(best.size() / 3));
    EXPECT_EQ(UIImage::imageWithData(broken), nullptr);
    EXPECT_EQ(UIImage::imageWithData({0xff, 0xd8, 0x00}), nullptr);
    EXPECT_TRUE(UIImageJPEGRepresentation(nullptr, 0.5).empty());
}

}  // namespace
