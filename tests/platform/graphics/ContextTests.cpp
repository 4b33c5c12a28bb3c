#include <cmath>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "tests/support/ReferenceImage.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr double kPi = std::numbers::pi;

class Context : public TrxTest {};

CGContextRef bitmap(size_t w, size_t h)
{
    return CGBitmapContextCreate(nullptr, w, h, 8, 0, CGColorSpaceCreateDeviceRGB(),
                                 kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
}

// A flipped (y down) image context like a view's, the caller draws, and the image comes back.
template <class F>
CGImageRef drawFlipped(CGSize size, CGFloat scale, F&& draw)
{
    UIGraphicsBeginImageContextWithOptions(size, false, scale);
    draw(UIGraphicsGetCurrentContext());
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image ? image->CGImage() : nullptr;
}

TEST_F(Context, TransformsConvertBetweenUserAndDeviceSpace)
{
    auto c = bitmap(100, 100);
    // A bitmap context is unflipped: user (0, 0) is the bottom-left device pixel corner.
    EXPECT_EQ(CGContextConvertPointToDeviceSpace(c, {0, 0}), CGPointMake(0, 100));
    CGContextTranslateCTM(c, 0, 100);
    CGContextScaleCTM(c, 2, -2);
    CGPoint device = CGContextConvertPointToDeviceSpace(c, {10.3, 10.3});
    EXPECT_NEAR(device.x, 20.6, 1e-12);
    EXPECT_NEAR(device.y, 20.6, 1e-12);
    CGPoint back = CGContextConvertPointToUserSpace(c, {20.5, 20.5});
    EXPECT_NEAR(back.x, 10.25, 1e-12);
    EXPECT_NEAR(back.y, 10.25, 1e-12);
    EXPECT_EQ(CGContextConvertRectToDeviceSpace(c, CGRectMake(0, 0, 1, 1)), CGRectMake(0, 0, 2, 2));

    // The state stack restores the transform, line settings and colours.
    CGContextSaveGState(c);
    CGContextRotateCTM(c, kPi / 2);
    CGContextSetLineWidth(c, 7);
    CGContextRestoreGState(c);
    EXPECT_EQ(CGContextGetCTM(c), CGAffineTransformMake(2, 0, 0, 2, 0, 0));
    CGContextRestoreGState(c);   // unbalanced: ignored
    EXPECT_EQ(CGContextGetCTM(c), CGAffineTransformMake(2, 0, 0, 2, 0, 0));
}

TEST_F(Context, PathIsKeptInDeviceSpaceAndReportedInUserSpace)
{
    auto c = bitmap(100, 100);
    EXPECT_TRUE(CGContextIsPathEmpty(c));
    CGContextScaleCTM(c, 2, 2);
    CGContextAddRect(c, CGRectMake(1, 2, 10, 5));
    EXPECT_EQ(CGContextGetPathBoundingBox(c), CGRectMake(1, 2, 10, 5));
    // Changing the transform afterwards does not move the points already added.
    CGContextScaleCTM(c, 0.5, 0.5);
    EXPECT_EQ(CGContextGetPathBoundingBox(c), CGRectMake(2, 4, 20, 10));
    EXPECT_TRUE(CGContextPathContainsPoint(c, {3, 5}, kCGPathFill));
    EXPECT_FALSE(CGContextPathContainsPoint(c, {12, 9}, kCGPathStroke));
    CGContextSetLineWidth(c, 2);
    EXPECT_TRUE(CGContextPathContainsPoint(c, {2.5, 9}, kCGPathStroke));

    CGContextReplacePathWithStrokedPath(c);
    CGRect outline = CGContextGetPathBoundingBox(c);
    EXPECT_NEAR(CGRectGetMinX(outline), 1, 1e-9);
    EXPECT_NEAR(CGRectGetMaxX(outline), 23, 1e-9);
    EXPECT_FALSE(CGContextPathContainsPoint(c, {12, 9}, kCGPathFill));   // the middle is not in the outline
    CGPathRef copy = CGContextCopyPath(c);
    EXPECT_FALSE(CGPathIsEmpty(copy));
    CGContextFillPath(c);
    EXPECT_TRUE(CGContextIsPathEmpty(c));   // painting consumes the path

    CGContextClipToRect(c, CGRectMake(10, 10, 30, 20));
    EXPECT_EQ(CGContextGetClipBoundingBox(c), CGRectMake(10, 10, 30, 20));

    // A path handed to the context is taken as it is then, under the transform then: changing the path
    // or the transform afterwards does not change what is painted.
    auto d = bitmap(40, 20);
    auto square = CGPathCreateMutable();
    CGPathAddRect(square, nullptr, CGRectMake(1, 1, 4, 4));
    CGContextScaleCTM(d, 2, 2);
    CGContextAddPath(d, square);
    CGPathAddRect(square, nullptr, CGRectMake(12, 1, 4, 4));
    CGContextScaleCTM(d, 2, 2);
    CGContextSetRGBFillColor(d, 0, 0, 1, 1);
    CGContextFillPath(d);
    CGImageRef painted = CGBitmapContextCreateImage(d);
    EXPECT_EQ(CGImageGetPixel(painted, 5, 14), (CGPixel{0, 0, 255, 255}));   // inside the square as handed
    EXPECT_EQ(CGImageGetPixel(painted, 27, 14).a, 0);                         // where the later square lies
    EXPECT_EQ(CGImageGetPixel(painted, 12, 14).a, 0);                         // where the later scale would put it
}

TEST_F(Context, BitmapContextsAreUnflippedAndImageContextsFlipped)
{
    auto c = bitmap(10, 10);
    CGContextSetRGBFillColor(c, 1, 0, 0, 1);
    CGContextFillRect(c, CGRectMake(0, 0, 5, 5));
    CGImageRef image = CGBitmapContextCreateImage(c);
    EXPECT_EQ(CGImageGetPixel(image, 0, 9), (CGPixel{255, 0, 0, 255}));   // bottom-left
    EXPECT_EQ(CGImageGetPixel(image, 0, 0), (CGPixel{0, 0, 0, 0}));
    EXPECT_EQ(CGImageGetAlphaInfo(image), kCGImageAlphaPremultipliedFirst);
    EXPECT_EQ(CGBitmapContextGetBytesPerRow(c), 40u);

    CGImageRef flipped = drawFlipped({10, 10}, 2, [](const CGContextRef& f) {
        CGContextSetRGBFillColor(f, 0, 0, 1, 0.5);
        CGContextFillRect(f, CGRectMake(0, 0, 5, 5));
    });
    ASSERT_EQ(CGImageGetWidth(flipped), 20u);
    CGPixel topLeft = CGImageGetPixel(flipped, 1, 1);
    EXPECT_EQ(topLeft.a, 128);
    EXPECT_EQ(topLeft.b, 255);
    EXPECT_EQ(CGImageGetPixel(flipped, 12, 12).a, 0);
}

TEST_F(Context, AntialiasingCanBeSwitchedOff)
{
    for (bool aa : {true, false}) {
        auto c = bitmap(40, 40);
        CGContextSetShouldAntialias(c, aa);
        CGContextFillEllipseInRect(c, CGRectMake(3.3, 3.3, 30, 30));
        CGImageRef image = CGBitmapContextCreateImage(c);
        int partial = 0;
        for (size_t y = 0; y < 40; ++y)
            for (size_t x = 0; x < 40; ++x) {
                uint8_t a = CGImageGetPixel(image, x, y).a;
                if (a != 0 && a != 255) ++partial;
            }
        if (aa) EXPECT_GT(partial, 20);
        else EXPECT_EQ(partial, 0);
    }
}

TEST_F(Context, TransparencyLayerCompositesItsContentOnce)
{
    auto c = bitmap(30, 10);
    CGContextSetAlpha(c, 0.5);
    CGContextBeginTransparencyLayer(c, nullptr);
    CGContextSetRGBFillColor(c, 0, 1, 0, 1);
    CGContextFillRect(c, CGRectMake(0, 0, 20, 10));
    CGContextFillRect(c, CGRectMake(10, 0, 20, 10));
    CGContextEndTransparencyLayer(c);
    CGImageRef image = CGBitmapContextCreateImage(c);
    // The overlap is no denser than the rest: the group is faded as a whole.
    EXPECT_EQ(CGImageGetPixel(image, 5, 5).a, 128);
    EXPECT_EQ(CGImageGetPixel(image, 15, 5).a, 128);

    // Without a layer, each fill is faded on its own and the overlap is denser.
    auto d = bitmap(30, 10);
    CGContextSetAlpha(d, 0.5);
    CGContextSetRGBFillColor(d, 0, 1, 0, 1);
    CGContextFillRect(d, CGRectMake(0, 0, 20, 10));
    CGContextFillRect(d, CGRectMake(10, 0, 20, 10));
    EXPECT_NEAR(CGImageGetPixel(CGBitmapContextCreateImage(d), 15, 5).a, 191, 1);
}

TEST_F(Context, ShadowFallsByTheOffsetInBaseSpaceAndCanLieInsideAClip)
{
    // In a flipped context a positive height moves the shadow down, whatever the CTM does later.
    CGImageRef image = drawFlipped({40, 40}, 1, [](const CGContextRef& c) {
        CGContextScaleCTM(c, 1, -1);
        CGContextTranslateCTM(c, 0, -40);
        CGContextSetShadowWithColor(c, {0, 10}, 0, CGColorCreateGenericRGB(0, 0, 0, 1));
        CGContextSetRGBFillColor(c, 1, 0, 0, 1);
        CGContextFillRect(c, CGRectMake(5, 25, 10, 10));   // user y-up: device rows 5...15
    });
    EXPECT_EQ(CGImageGetPixel(image, 10, 10), (CGPixel{255, 0, 0, 255}));
    EXPECT_EQ(CGImageGetPixel(image, 10, 20), (CGPixel{0, 0, 0, 255}));   // shadow below
    EXPECT_EQ(CGImageGetPixel(image, 10, 2).a, 0);

    // The shape itself may be clipped away while its shadow lands inside the clip.
    CGImageRef glow = drawFlipped({40, 40}, 1, [](const CGContextRef& c) {
        CGContextClipToRect(c, CGRectMake(0, 0, 20, 40));
        CGContextSetShadowWithColor(c, {-20, 0}, 0, CGColorCreateGenericRGB(0, 0, 1, 1));
        CGContextSetRGBFillColor(c, 1, 0, 0, 1);
        CGContextFillRect(c, CGRectMake(25, 10, 10, 10));
    });
    EXPECT_EQ(CGImageGetPixel(glow, 10, 15), (CGPixel{0, 0, 255, 255}));
    EXPECT_EQ(CGImageGetPixel(glow, 30, 15).a, 0);

    // A shadow thrown far beyond the clip, however blurred, leaves the shape as it is without one.
    const auto square = [](CGSize offset, CGFloat blur) {
        return drawFlipped({40, 40}, 1, [=](const CGContextRef& c) {
            if (blur >= 0) CGContextSetShadowWithColor(c, offset, blur, CGColorCreateGenericRGB(0, 0, 0, 1));
            CGContextSetRGBFillColor(c, 1, 0, 0, 1);
            CGContextFillRect(c, CGRectMake(5.5, 5.5, 20, 20));
        });
    };
    const CGImageRef plain = square({0, 0}, -1);
    for (const CGSize offset : {CGSize{0, -3.6e24}, CGSize{1e6, 0}, CGSize{-4000, 4000}}) {
        const CGImageRef far = square(offset, 1024);
        for (const auto& [x, y] : {std::pair{5, 5}, {15, 15}, {25, 25}, {35, 35}})
            EXPECT_EQ(CGImageGetPixel(far, x, y), CGImageGetPixel(plain, x, y)) << offset.width << ", " << offset.height;
    }
}

TEST_F(Context, ClipToMaskUsesTheImagesAlphaPlacedLikeAnImage)
{
    // The mask: the upper half of a 10 × 10 image is opaque.
    auto m = bitmap(10, 10);
    CGContextSetRGBFillColor(m, 0, 0, 0, 1);
    CGContextFillRect(m, CGRectMake(0, 5, 10, 5));   // unflipped: the upper half
    CGImageRef mask = CGBitmapContextCreateImage(m);

    auto c = bitmap(10, 10);
    CGContextClipToMask(c, CGRectMake(0, 0, 10, 10), mask);
    CGContextSetRGBFillColor(c, 1, 0, 0, 1);
    CGContextFillRect(c, CGRectMake(0, 0, 10, 10));
    CGImageRef image = CGBitmapContextCreateImage(c);
    EXPECT_EQ(CGImageGetPixel(image, 5, 2), (CGPixel{255, 0, 0, 255}));
    EXPECT_EQ(CGImageGetPixel(image, 5, 7).a, 0);
}

TEST_F(Context, PDFContextWritesOnePagePerBeginEnd)
{
    auto data = CGDataConsumerCreateWithData();
    CGRect box = CGRectMake(0, 0, 200, 100);
    auto c = CGPDFContextCreate(data, &box, nullptr);
    ASSERT_TRUE(c);
    for (int page = 0; page < 2; ++page) {
        CGContextBeginPage(c, &box);
        CGContextSetRGBFillColor(c, 0, 0, 1, 1);
        CGContextFillRect(c, CGRectMake(10, 10, 50, 50));
        CGContextEndPage(c);
    }
    CGPDFContextClose(c);
    std::string pdf(data->begin(), data->end());
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    size_t pages = 0;
    for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
        if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
    EXPECT_EQ(pages, 2u);
}

TEST_F(Context, OffscreenLayersAreStampedLikeImages)
{
    auto target = bitmap(40, 20);
    CGLayerRef layer = CGLayerCreateWithContext(target, {10, 10}, nullptr);
    CGContextRef lc = CGLayerGetContext(layer);
    CGContextSetRGBFillColor(lc, 0, 0, 1, 1);
    CGContextFillRect(lc, CGRectMake(0, 0, 10, 5));   // the lower half of the layer
    CGContextDrawLayerInRect(target, CGRectMake(0, 0, 20, 20), layer);
    CGContextDrawLayerAtPoint(target, {25, 0}, layer);
    CGImageRef image = CGBitmapContextCreateImage(target);
    EXPECT_EQ(CGImageGetPixel(image, 5, 15), (CGPixel{0, 0, 255, 255}));   // scaled by 2, lower half
    EXPECT_EQ(CGImageGetPixel(image, 5, 5).a, 0);
    EXPECT_EQ(CGImageGetPixel(image, 30, 17), (CGPixel{0, 0, 255, 255}));
    EXPECT_EQ(CGImageGetPixel(image, 30, 12).a, 0);
    EXPECT_EQ(CGLayerGetSize(layer), CGSizeMake(10, 10));
}

TEST_F(Context, GradientsPaintPastTheirEndsOnlyWhenExtended)
{
    const CGFloat components[] = {1, 0, 0, 1, 0, 0, 1, 1};
    CGGradientRef gradient = CGGradientCreateWithColorComponents(CGColorSpaceCreateDeviceRGB(), components, nullptr, 2);
    struct Case {
        uint32_t options;
        bool before, after;
    } cases[] = {
        {0, false, false},
        {kCGGradientDrawsBeforeStartLocation, true, false},
        {kCGGradientDrawsAfterEndLocation, false, true},
        {kCGGradientDrawsBeforeStartLocation | kCGGradientDrawsAfterEndLocation, true, true},
    };
    for (const Case& c : cases) {
        auto ctx = bitmap(40, 4);
        CGContextDrawLinearGradient(ctx, gradient, {10, 0}, {30, 0}, c.options);
        CGImageRef image = CGBitmapContextCreateImage(ctx);
        EXPECT_EQ(CGImageGetPixel(image, 2, 2), c.before ? (CGPixel{255, 0, 0, 255}) : CGPixel{}) << c.options;
        EXPECT_EQ(CGImageGetPixel(image, 37, 2), c.after ? (CGPixel{0, 0, 255, 255}) : CGPixel{}) << c.options;
        CGPixel middle = CGImageGetPixel(image, 20, 2);
        EXPECT_NEAR(middle.r, 128, 8);
        EXPECT_NEAR(middle.b, 128, 8);
    }
}

// --- Pictures compared with references ----------------------------------------------------------

TEST_F(Context, PathsStrokesAndFillsDrawAsTheReference)
{
    CGImageRef image = drawFlipped({96, 64}, 3, [](const CGContextRef& c) {
        CGContextSetRGBFillColor(c, 1, 1, 1, 1);
        CGContextFillRect(c, CGRectMake(0, 0, 96, 64));

        // A progress ring in a view's flipped space: the track, then a quarter from 12 o'clock
        // sweeping clockwise on screen (platform flag 0).
        CGContextSetRGBStrokeColor(c, 0.8, 0.8, 0.8, 1);
        CGContextSetLineWidth(c, 4);
        CGContextAddArc(c, 20, 20, 14, 0, 2 * kPi, 1);
        CGContextStrokePath(c);
        CGContextSetRGBStrokeColor(c, 0.1, 0.4, 0.9, 1);
        CGContextSetLineWidth(c, 4.4);
        CGContextAddArc(c, 20, 20, 14, -kPi / 2, 0, 0);
        CGContextStrokePath(c);

        // Even-odd fill of two nested squares leaves a hole.
        CGContextSetRGBFillColor(c, 0.9, 0.3, 0.1, 1);
        CGContextAddRect(c, CGRectMake(44, 6, 28, 28));
        CGContextAddRect(c, CGRectMake(52, 14, 12, 12));
        CGContextEOFillPath(c);

        // A rounded rectangle from tangent arcs, filled and stroked.
        CGContextSetRGBFillColor(c, 0.2, 0.7, 0.3, 1);
        CGContextSetRGBStrokeColor(c, 0, 0, 0, 1);
        CGContextSetLineWidth(c, 1);
        CGContextMoveToPoint(c, 76, 14);
        CGContextAddArcToPoint(c, 76, 6, 92, 6, 6);
        CGContextAddArcToPoint(c, 92, 6, 92, 34, 6);
        CGContextAddArcToPoint(c, 92, 34, 76, 34, 6);
        CGContextAddArcToPoint(c, 76, 34, 76, 6, 6);
        CGContextClosePath(c);
        CGContextDrawPath(c, kCGPathFillStroke);

        // Dashed line with round caps, and a mitered zigzag.
        const CGFloat dash[] = {6, 4};
        CGContextSetLineDash(c, 0, dash, 2);
        CGContextSetLineCap(c, kCGLineCapRound);
        CGContextSetLineWidth(c, 3);
        CGContextMoveToPoint(c, 6, 46);
        CGContextAddLineToPoint(c, 90, 46);
        CGContextStrokePath(c);
        CGContextSetLineDash(c, 0, nullptr, 0);
        CGContextSetLineCap(c, kCGLineCapButt);
        CGContextSetLineJoin(c, kCGLineJoinMiter);
        const CGPoint zigzag[] = {{6, 60}, {20, 52}, {34, 60}, {48, 52}, {62, 60}};
        CGContextAddLines(c, zigzag, 5);
        CGContextStrokePath(c);
        CGContextStrokeEllipseInRect(c, CGRectMake(70, 51, 20, 10));
    });
    EXPECT_TRUE(matchesReferenceImage(image, "platform/graphics/paths.png"));
}

struct RampInfo {
    CGFloat from[4], to[4];
};

void evaluateRamp(void* info, const CGFloat* in, CGFloat* out)
{
    auto* r = static_cast<RampInfo*>(info);
    for (int i = 0; i < 4; ++i) out[i] = r->from[i] + (r->to[i] - r->from[i]) * in[0];
}

TEST_F(Context, ShadingsGradientsShadowsAndMasksDrawAsTheReference)
{
    RampInfo ramp{{1, 0, 0, 1}, {0, 0, 1, 1}};
    CGFunctionCallbacks callbacks{0, evaluateRamp, nullptr};
    const CGFloat domain[] = {0, 1}, range[] = {0, 1, 0, 1, 0, 1, 0, 1};
    CGFunctionRef function = CGFunctionCreate(&ramp, 1, domain, 4, range, &callbacks);

    CGImageRef image = drawFlipped({96, 64}, 3, [&](const CGContextRef& c) {
        CGContextSetRGBFillColor(c, 1, 1, 1, 1);
        CGContextFillRect(c, CGRectMake(0, 0, 96, 64));

        // An axial shading from a colour function, unextended, clipped to a rectangle: the parts
        // before the start and after the end stay white.
        CGContextSaveGState(c);
        CGContextClipToRect(c, CGRectMake(4, 4, 40, 24));
        CGContextDrawShading(c, CGShadingCreateAxial(CGColorSpaceCreateDeviceRGB(), {10, 0}, {38, 0}, function, false, false));
        CGContextRestoreGState(c);

        // A radial gradient from stops with a start radius of -1, extended, in a circle.
        CGContextSaveGState(c);
        CGContextAddEllipseInRect(c, CGRectMake(50, 4, 40, 24));
        CGContextClip(c);
        const CGFloat components[] = {1, 1, 0, 1, 0, 0.6, 0.2, 1};
        CGGradientRef gradient = CGGradientCreateWithColorComponents(CGColorSpaceCreateDeviceRGB(), components, nullptr, 2);
        CGContextDrawRadialGradient(c, gradient, {70, 16}, -1, {70, 16}, 20,
                                    kCGGradientDrawsBeforeStartLocation | kCGGradientDrawsAfterEndLocation);
        CGContextRestoreGState(c);

        // A blurred shadow under a rounded shape.
        CGContextSaveGState(c);
        CGContextSetShadowWithColor(c, {3, 3}, 4, CGColorCreateGenericRGB(0, 0, 0, 0.6));
        CGContextSetRGBFillColor(c, 0.95, 0.75, 0.1, 1);
        CGPathRef rounded = CGPathCreateWithRoundedRect(CGRectMake(6, 36, 36, 20), 6, 6, nullptr);
        CGContextAddPath(c, rounded);
        CGContextFillPath(c);
        CGContextRestoreGState(c);

        // Tinting through an image mask, as the palette's image helper does: flip so that the
        // mask lands upright, clip to it, fill.
        auto m = CGBitmapContextCreate(nullptr, 24, 24, 8, 0, CGColorSpaceCreateDeviceRGB(),
                                       kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
        CGContextSetRGBFillColor(m, 0, 0, 0, 1);
        CGContextMoveToPoint(m, 12, 22);   // a triangle pointing up in the mask image
        CGContextAddLineToPoint(m, 22, 2);
        CGContextAddLineToPoint(m, 2, 2);
        CGContextFillPath(m);
        CGImageRef mask = CGBitmapContextCreateImage(m);
        CGContextSaveGState(c);
        CGContextTranslateCTM(c, 60, 36 + 24);
        CGContextScaleCTM(c, 1, -1);
        CGContextClipToMask(c, CGRectMake(0, 0, 24, 24), mask);
        CGContextSetRGBFillColor(c, 0.6, 0.1, 0.7, 1);
        CGContextFillRect(c, CGRectMake(0, 0, 24, 24));
        CGContextRestoreGState(c);
    });
    EXPECT_TRUE(matchesReferenceImage(image, "platform/graphics/shadings.png"));
}

}  // namespace
