#pragma once
// Bitmap images and the data providers that hold their bytes.
//
// Ownership: CGImageRef and CGDataProviderRef are std::shared_ptr to immutable objects; Create/Copy
// return new references and there is no Release.
//
// An image keeps its bytes exactly as given (any layout the bitmap info describes: 8 bits per
// component, gray or RGB, alpha first or last, premultiplied or not, either byte order). For drawing
// it is converted once to cairo's premultiplied ARGB. Images made by this stand-in (PNG files, bitmap
// and image contexts) use that layout natively: kCGImageAlphaPremultipliedFirst (or NoneSkipFirst
// when opaque) with kCGBitmapByteOrder32Little, 4 bytes per pixel, rows top to bottom.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/graphics/CGColor.h"

class CGDataProvider {
public:
    explicit CGDataProvider(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};
using CGDataProviderRef = std::shared_ptr<const CGDataProvider>;

CGDataProviderRef CGDataProviderCreateWithData(std::vector<uint8_t> bytes);
// Null when the file cannot be read.
CGDataProviderRef CGDataProviderCreateWithFilename(const std::string& path);
// A copy of the provider's bytes (empty for a null provider).
std::vector<uint8_t> CGDataProviderCopyData(const CGDataProviderRef& provider);

enum CGImageAlphaInfo : uint32_t {
    kCGImageAlphaNone = 0,
    kCGImageAlphaPremultipliedLast = 1,
    kCGImageAlphaPremultipliedFirst = 2,
    kCGImageAlphaLast = 3,
    kCGImageAlphaFirst = 4,
    kCGImageAlphaNoneSkipLast = 5,
    kCGImageAlphaNoneSkipFirst = 6,
    kCGImageAlphaOnly = 7,
};

using CGBitmapInfo = uint32_t;
inline constexpr CGBitmapInfo kCGBitmapAlphaInfoMask = 0x1F;
inline constexpr CGBitmapInfo kCGBitmapFloatComponents = 1u << 8;
inline constexpr CGBitmapInfo kCGBitmapByteOrderMask = 0x7000;
inline constexpr CGBitmapInfo kCGBitmapByteOrderDefault = 0;
inline constexpr CGBitmapInfo kCGBitmapByteOrder16Little = 1u << 12;
inline constexpr CGBitmapInfo kCGBitmapByteOrder32Little = 2u << 12;
inline constexpr CGBitmapInfo kCGBitmapByteOrder16Big = 3u << 12;
inline constexpr CGBitmapInfo kCGBitmapByteOrder32Big = 4u << 12;
inline constexpr CGBitmapInfo kCGBitmapByteOrder32Host = kCGBitmapByteOrder32Little;

enum CGColorRenderingIntent : int32_t {
    kCGRenderingIntentDefault = 0,
    kCGRenderingIntentAbsoluteColorimetric = 1,
    kCGRenderingIntentRelativeColorimetric = 2,
    kCGRenderingIntentPerceptual = 3,
    kCGRenderingIntentSaturation = 4,
};

class CGImage {
public:
    struct Fields {
        size_t width = 0, height = 0, bitsPerComponent = 8, bitsPerPixel = 32, bytesPerRow = 0;
        CGColorSpaceRef colorSpace;
        CGBitmapInfo bitmapInfo = 0;
        CGDataProviderRef provider;
        std::vector<CGFloat> decode;   // empty: no decode array
        bool shouldInterpolate = true;
        CGColorRenderingIntent intent = kCGRenderingIntentDefault;
    };
    explicit CGImage(Fields fields) : f_(std::move(fields)) {}
    ~CGImage();
    CGImage(const CGImage&) = delete;
    CGImage& operator=(const CGImage&) = delete;

    const Fields& fields() const { return f_; }
    // The image as a cairo image surface (premultiplied ARGB32, or RGB24 when opaque); made on first
    // use, owned by the image. Null for a layout the stand-in cannot read. Returned as void* so that
    // this header does not pull in cairo.
    void* cairoSurface() const;

private:
    Fields f_;
    void* convert() const;

    mutable void* surface_ = nullptr;
    mutable std::once_flag converted_;
};
using CGImageRef = std::shared_ptr<const CGImage>;

// Null when the fields are inconsistent (zero size, rows too short, too few bytes, no space).
CGImageRef CGImageCreate(size_t width, size_t height, size_t bitsPerComponent, size_t bitsPerPixel, size_t bytesPerRow,
                         const CGColorSpaceRef& space, CGBitmapInfo bitmapInfo, const CGDataProviderRef& provider,
                         const CGFloat* decode, bool shouldInterpolate, CGColorRenderingIntent intent);
// Null when the bytes are not a PNG image.
CGImageRef CGImageCreateWithPNGDataProvider(const CGDataProviderRef& source, const CGFloat* decode,
                                            bool shouldInterpolate, CGColorRenderingIntent intent);
CGImageRef CGImageCreateCopy(const CGImageRef& image);
// The part of the image inside rect (pixels, from the top-left); null when they do not meet.
CGImageRef CGImageCreateWithImageInRect(const CGImageRef& image, CGRect rect);

size_t CGImageGetWidth(const CGImageRef& image);
size_t CGImageGetHeight(const CGImageRef& image);
size_t CGImageGetBitsPerComponent(const CGImageRef& image);
size_t CGImageGetBitsPerPixel(const CGImageRef& image);
size_t CGImageGetBytesPerRow(const CGImageRef& image);
CGColorSpaceRef CGImageGetColorSpace(const CGImageRef& image);
CGBitmapInfo CGImageGetBitmapInfo(const CGImageRef& image);
CGImageAlphaInfo CGImageGetAlphaInfo(const CGImageRef& image);
CGDataProviderRef CGImageGetDataProvider(const CGImageRef& image);
const CGFloat* CGImageGetDecode(const CGImageRef& image);   // null without a decode array
bool CGImageGetShouldInterpolate(const CGImageRef& image);
CGColorRenderingIntent CGImageGetRenderingIntent(const CGImageRef& image);

// One pixel as straight (not premultiplied) 8-bit RGBA; (0, 0) is the top-left pixel. Transparent
// black outside the image.
struct CGPixel {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const CGPixel&, const CGPixel&) = default;
};
CGPixel CGImageGetPixel(const CGImageRef& image, size_t x, size_t y);

// PNG encoding (empty on failure) and writing; the file write reports failure as false.
std::vector<uint8_t> CGImagePNGRepresentation(const CGImageRef& image);
bool CGImageWritePNGToFile(const CGImageRef& image, const std::filesystem::path& path);
