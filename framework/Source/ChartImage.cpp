/*
 * Holds a CGImage with its pixels-per-point scale and two tiling flags, and draws it stretched or
 * tiled. Instances come from the constructors, the static factories or a coder; the PNG loader
 * prefers an "@2x" file on screens above scale 1. Equality checks scale and flags, then hands the
 * bitmaps to file-local helpers that compare layout, decode arrays, colour space kind and pixel
 * data. Encoding and decoding use the same four keys.
 */
#include "framework/Source/ChartImage.h"

#include <cmath>
#include <cstring>

#include "framework/Source/NSCoderExtensions.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/MainScreen.h"

namespace {

const NSCodingRegistrar<ChartImage> registrarOfChartImage("ChartImage");

// Two colour spaces count as the same kind when both are null, or both have the same model and
// component count, even if they are different objects.
bool sameColorSpaceKind(const CGColorSpaceRef& a, const CGColorSpaceRef& b)
{
    if (!a || !b) return !a && !b;
    return CGColorSpaceGetModel(a) == CGColorSpaceGetModel(b) &&
           CGColorSpaceGetNumberOfComponents(a) == CGColorSpaceGetNumberOfComponents(b);
}

// Both null match and one null does not. Otherwise every layout field must agree before the decode
// arrays, colour space kind and data providers are looked at.
bool sameBitmaps(const CGImageRef& a, const CGImageRef& b)
{
    if (!a || !b) return !a && !b;
    if (CGImageGetWidth(a) != CGImageGetWidth(b) || CGImageGetHeight(a) != CGImageGetHeight(b) ||
        CGImageGetBitsPerComponent(a) != CGImageGetBitsPerComponent(b) ||
        CGImageGetBitsPerPixel(a) != CGImageGetBitsPerPixel(b) || CGImageGetBytesPerRow(a) != CGImageGetBytesPerRow(b) ||
        CGImageGetBitmapInfo(a) != CGImageGetBitmapInfo(b) ||
        CGImageGetShouldInterpolate(a) != CGImageGetShouldInterpolate(b) ||
        CGImageGetRenderingIntent(a) != CGImageGetRenderingIntent(b))
        return false;

    const CGFloat* decodeA = CGImageGetDecode(a);
    const CGFloat* decodeB = CGImageGetDecode(b);
    if (decodeA || decodeB) {
        if (!decodeA || !decodeB) return false;
        // A decode array has a low and a high value per colour component, so an RGB image's array
        // has 6 entries.
        const size_t lengthA = 2 * CGColorSpaceGetNumberOfComponents(CGImageGetColorSpace(a));
        const size_t lengthB = 2 * CGColorSpaceGetNumberOfComponents(CGImageGetColorSpace(b));
        if (lengthA != lengthB) return false;
        for (size_t i = 0; i < lengthA; ++i)
            if (decodeA[i] != decodeB[i]) return false;
    }

    if (!sameColorSpaceKind(CGImageGetColorSpace(a), CGImageGetColorSpace(b))) return false;

    const CGDataProviderRef providerA = CGImageGetDataProvider(a);
    const CGDataProviderRef providerB = CGImageGetDataProvider(b);
    if (!providerA || !providerB) return !providerA && !providerB;
    return CGDataProviderCopyData(providerA) == CGDataProviderCopyData(providerB);
}

// Case-insensitive suffix test: "chart.PNG" passes, while "png" (shorter than four characters)
// fails.
bool endsWithPNG(const std::string& path)
{
    if (path.size() < 4) return false;
    const char* tail = path.c_str() + path.size() - 4;
    return strncasecmp(tail, ".png", 4) == 0;
}

}  // namespace

// The image is stored before the assertion runs; the scale is stored only after it.
ChartImage::ChartImage(CGImageRef image, CGFloat newScale) : image_(std::move(image))
{
    NSParameterAssert(newScale > 0.0);
    scale_ = newScale;
}

ChartImage::ChartImage(NSCoder& coder)
    : image_(ChartExtensions::newCGImageDecodeForKey(coder, "ChartImage.image")),
      scale_(ChartExtensions::decodeCGFloatForKey(coder, "ChartImage.scale")),
      tiled_(coder.decodeBoolForKey("ChartImage.tiled")),
      tileAnchoredToContext_(coder.decodeBoolForKey("ChartImage.tileAnchoredToContext"))
{
    // The negated test also catches NaN, for which scale_ > 0.0 is false; infinity is rejected
    // separately. Tile sizes are pixels divided by the scale, so neither value could draw. The
    // image and flags are still decoded before the failure is reported.
    if (!(scale_ > 0.0) || !std::isfinite(scale_)) {
        coder.failWithError(NSError::errorWithDomain(
            NSCocoaErrorDomain, NSCoderReadCorruptError,
            {{NSLocalizedDescriptionKey, Value(NSString::format("image of scale %g", scale_))}}));
    }
}

std::shared_ptr<ChartImage> ChartImage::imageWithCGImage(CGImageRef image, CGFloat scale)
{
    return std::make_shared<ChartImage>(std::move(image), scale);
}

std::shared_ptr<ChartImage> ChartImage::imageWithCGImage(CGImageRef image)
{
    return std::make_shared<ChartImage>(std::move(image));
}

std::shared_ptr<ChartImage> ChartImage::imageForPNGFile(const std::string& path)
{
    CGDataProviderRef provider;
    CGFloat imageScale = 1.0;
    const CGFloat screenScale = MainScreen::scale();
    if (screenScale > 1.0 && endsWithPNG(path)) {
        provider = CGDataProviderCreateWithFilename(path.substr(0, path.size() - 4) + "@2x.png");
        if (provider) imageScale = screenScale;
    }
    if (!provider) provider = CGDataProviderCreateWithFilename(path);
    if (!provider) return nullptr;
    // True asks for interpolation when the image is drawn scaled.
    CGImageRef image = CGImageCreateWithPNGDataProvider(provider, nullptr, true, kCGRenderingIntentDefault);
    if (!image) return nullptr;
    return std::make_shared<ChartImage>(std::move(image), imageScale);
}

void ChartImage::setImage(CGImageRef image)
{
    if (image != image_) image_ = std::move(image);
}

void ChartImage::setScale(CGFloat newScale)
{
    NSParameterAssert(newScale > 0.0);
    if (newScale != scale_) scale_ = newScale;
}

bool ChartImage::isOpaque() const
{
    switch (CGImageGetAlphaInfo(image_)) {
    case kCGImageAlphaNone:
    case kCGImageAlphaNoneSkipLast:
    case kCGImageAlphaNoneSkipFirst: return true;
    default: return false;
    }
}

void ChartImage::drawInRect(CGRect rect, const CGContextRef& context) const
{
    if (!image_) return;
    // Saving and restoring the state keeps the clip and translation from reaching the caller's
    // later drawing.
    CGContextSaveGState(context);
    if (tiled_) {
        // Tiles cover the whole clip area, so the clip keeps them inside rect.
        CGContextClipToRect(context, rect);
        // Without the translation, tiles line up with the context origin, so neighbouring
        // rectangles share one seamless pattern. With it, each rectangle's first tile starts at
        // its own corner.
        if (!tileAnchoredToContext_) CGContextTranslateCTM(context, rect.origin.x, rect.origin.y);
        // E.g. a 200×100 pixel image at scale 2 tiles in 100×50 point cells.
        const CGRect tile = CGRectMake(0, 0, CGFloat(CGImageGetWidth(image_)) / scale_,
                                       CGFloat(CGImageGetHeight(image_)) / scale_);
        CGContextDrawTiledImage(context, tile, image_);
    } else {
        CGContextDrawImage(context, rect, image_);
    }
    CGContextRestoreGState(context);
}

bool ChartImage::isEqual(const NSCoding* object) const
{
    if (object == this) return true;
    const auto* other = dynamic_cast<const ChartImage*>(object);
    if (!other) return false;
    // The cheap scalar fields are compared first; the bitmap comparison runs only when they all
    // match.
    if (scale_ != other->scale_ || tiled_ != other->tiled_ || tileAnchoredToContext_ != other->tileAnchoredToContext_)
        return false;
    return sameBitmaps(image_, other->image_);
}

size_t ChartImage::hash() const
{
    // A scale below 1, NaN or infinity contributes 0. Otherwise its integer part multiplies the
    // rendering intent's value, e.g. scale 2.5 with intent value 3 adds 6. Every term uses a field
    // that isEqual also compares, so equal images hash equally.
    const size_t scale = scale_ >= 1.0 && std::isfinite(scale_) ? size_t(scale_) : 0;
    return CGImageGetBitsPerComponent(image_) + CGImageGetHeight(image_) * CGImageGetWidth(image_) +
           CGImageGetBitsPerPixel(image_) + CGImageGetBytesPerRow(image_) + CGImageGetBitmapInfo(image_) +
           (CGImageGetShouldInterpolate(image_) ? 1 : 0) + scale * size_t(CGImageGetRenderingIntent(image_));
}

std::shared_ptr<ChartImage> ChartImage::copy() const
{
    auto copy = std::make_shared<ChartImage>();
    // The copy holds the reference returned by CGImageCreateCopy rather than the original's.
    copy->image_ = CGImageCreateCopy(image_);
    copy->scale_ = scale_;
    copy->tiled_ = tiled_;
    copy->tileAnchoredToContext_ = tileAnchoredToContext_;
    return copy;
}

void ChartImage::encodeWithCoder(NSCoder& coder) const
{
    // Each key matches the coder constructor; the scale goes through the CGFloat helper so that
    // decodeCGFloatForKey reads it back.
    ChartExtensions::encodeCGImage(coder, image_, "ChartImage.image");
    ChartExtensions::encodeCGFloat(coder, scale_, "ChartImage.scale");
    coder.encodeBool(tiled_, "ChartImage.tiled");
    coder.encodeBool(tileAnchoredToContext_, "ChartImage.tileAnchoredToContext");
}
