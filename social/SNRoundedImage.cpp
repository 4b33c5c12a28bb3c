/*
 * Makes a copy of an image clipped to a rounded rectangle at the screen's pixel scale. The image
 * is scaled to cover the whole requested size, centred, with the overflow cropped.
 * snRoundCornersImage clears a 32-bit bitmap and clips it with the path that addRoundedRectToPath
 * adds. It then draws the scaled image into that bitmap.
 */
#include "social/SNRoundedImage.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIScreen.h"

namespace SNRoundedImage {

std::shared_ptr<UIImage> snRoundCornersImage(const std::shared_ptr<UIImage>& image, CGFloat radius, CGSize resultSize)
{
    if (!image || !image->CGImage()) return nullptr;
    const CGFloat scale = UIScreen::mainScreen()->scale();
    // Size in pixels is points times screen scale, with negatives clamped to 0; for example, 40×40
    // points at scale 2 gives 80×80.
    const size_t width = size_t(std::max<CGFloat>(0, resultSize.width * scale));
    const size_t height = size_t(std::max<CGFloat>(0, resultSize.height * scale));
    if (width == 0 || height == 0) return nullptr;
    CGContextRef context = CGBitmapContextCreate(nullptr, width, height, 8, 4 * width, CGColorSpaceCreateDeviceRGB(),
                                                 kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    if (!context) return nullptr;
    const CGRect all = CGRectMake(0, 0, CGFloat(width), CGFloat(height));
    CGContextClearRect(context, all);
    CGContextBeginPath(context);
    addRoundedRectToPath(context, all, radius * scale, radius * scale, AllCorners);
    CGContextClosePath(context);
    CGContextClip(context);

    const CGFloat imageWidth = CGFloat(CGImageGetWidth(image->CGImage()));
    const CGFloat imageHeight = CGFloat(CGImageGetHeight(image->CGImage()));
    // The larger ratio makes the image cover the bitmap: a 100×50 image into 80×80 gets factor
    // 1.6, is drawn 160×80 at x = -40, and loses its sides.
    const CGFloat factor = std::max(CGFloat(width) / imageWidth, CGFloat(height) / imageHeight);
    const CGFloat drawnWidth = imageWidth * factor;
    const CGFloat drawnHeight = imageHeight * factor;
    CGContextDrawImage(context,
                       CGRectMake((CGFloat(width) - drawnWidth) / 2, (CGFloat(height) - drawnHeight) / 2, drawnWidth, drawnHeight),
                       image->CGImage());
    CGImageRef rounded = CGBitmapContextCreateImage(context);
    return rounded ? UIImage::imageWithCGImage(rounded, 1) : nullptr;
}

void addRoundedRectToPath(const CGContextRef& context, CGRect rect, CGFloat ovalWidth, CGFloat ovalHeight, uint32_t corners)
{
    // A zero oval size means square corners, so the plain rectangle is added instead.
    if (ovalWidth == 0 || ovalHeight == 0) {
        CGContextAddRect(context, rect);
        return;
    }
    // The transform serves only to lay out the path; points added keep their device positions
    // after the restore.
    CGContextSaveGState(context);
    CGContextTranslateCTM(context, CGRectGetMinX(rect), CGRectGetMinY(rect));
    // In this space one unit is one oval, so w and h count ovals: an 80×80 rect with 16 px ovals
    // gives w = h = 5.
    CGContextScaleCTM(context, ovalWidth, ovalHeight);
    const CGFloat w = CGRectGetWidth(rect) / ovalWidth;
    const CGFloat h = CGRectGetHeight(rect) / ovalHeight;
    // Each corner in turn: rounded with an arc of radius 1 (one oval) when its bit is set.
    auto corner = [&](uint32_t bit, CGFloat x, CGFloat y, CGFloat nextX, CGFloat nextY) {
        if (corners & bit) CGContextAddArcToPoint(context, x, y, nextX, nextY, 1);
        else CGContextAddLineToPoint(context, x, y);
    };
    CGContextMoveToPoint(context, w, h / 2);
    corner(BottomRight, w, h, w / 2, h);
    corner(BottomLeft, 0, h, 0, h / 2);
    corner(TopLeft, 0, 0, w / 2, 0);
    corner(TopRight, w, 0, w, h / 2);
    CGContextClosePath(context);
    CGContextRestoreGState(context);
}

}  // namespace SNRoundedImage
