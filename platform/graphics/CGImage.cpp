/*
 * Turns bitmap images held in many 8-bit layouts into cairo image surfaces, and reads and writes
 * them as PNG. CGImage::cairoSurface converts an image once, guarded by a once flag. When
 * nativeLayout accepts the fields, the surface wraps the provider's bytes directly; otherwise
 * readPixel decodes each pixel into straight RGBA and the result is packed into a new
 * premultiplied ARGB32 surface. PNG loading decodes through cairo into a surface, then
 * imageFromSurface copies it into an image. Writing takes the converted surface: opaque surfaces
 * go through the RGB encoder, and all others through cairo's PNG writer.
 */
#include "platform/graphics/CGImage.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/graphics/PNGEncoder.h"

namespace {

// Read position into a provider's bytes for cairo's PNG read callback; it lives on the caller's
// stack for the duration of the decode.
struct ReadCursor {
    const std::vector<uint8_t>* bytes;
    size_t offset;
};

cairo_status_t readFromBytes(void* closure, unsigned char* data, unsigned int length)
{
    auto* cursor = static_cast<ReadCursor*>(closure);
    // A request past the end copies nothing and reports a read error, which makes cairo fail the
    // whole load.
    if (cursor->offset + length > cursor->bytes->size()) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, cursor->bytes->data() + cursor->offset, length);
    cursor->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t appendToBytes(void* closure, const unsigned char* data, unsigned int length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// Accepts only fields whose bytes already are cairo's pixel words: 8 bits per component, 32 per
// pixel, RGB, no decode array, 32-bit little-endian words and a stride divisible by 4.
// Premultiplied-first alpha maps to ARGB32 and skip-first maps to RGB24; any other alpha returns
// false.
bool nativeLayout(const CGImage::Fields& f, cairo_format_t& format)
{
    if (f.bitsPerComponent != 8 || f.bitsPerPixel != 32 || !f.decode.empty()) return false;
    if (CGColorSpaceGetModel(f.colorSpace) != kCGColorSpaceModelRGB) return false;
    if ((f.bitmapInfo & kCGBitmapByteOrderMask) != kCGBitmapByteOrder32Little) return false;
    if (f.bytesPerRow % 4 != 0) return false;
    CGImageAlphaInfo alpha = CGImageAlphaInfo(f.bitmapInfo & kCGBitmapAlphaInfoMask);
    if (alpha == kCGImageAlphaPremultipliedFirst) format = CAIRO_FORMAT_ARGB32;
    else if (alpha == kCGImageAlphaNoneSkipFirst) format = CAIRO_FORMAT_RGB24;
    else return false;
    return true;
}

// Reads one pixel of any supported layout as straight RGBA in 0...1.
bool readPixel(const CGImage::Fields& f, const uint8_t* row, size_t x, CGFloat rgba[4])
{
    const size_t bytesPerPixel = f.bitsPerPixel / 8;
    const uint8_t* p = row + x * bytesPerPixel;
    uint8_t raw[4] = {0, 0, 0, 0};
    // At most four bytes are read; slots a pixel does not have stay zero.
    std::memcpy(raw, p, std::min<size_t>(bytesPerPixel, 4));
    CGBitmapInfo order = f.bitmapInfo & kCGBitmapByteOrderMask;
    // Little-endian words are reversed so raw always holds components in big-endian order. For
    // example, 32Little premultiplied-first memory B, G, R, A becomes A, R, G, B, with alpha at
    // index 0.
    if ((order == kCGBitmapByteOrder32Little && bytesPerPixel == 4) || (order == kCGBitmapByteOrder16Little && bytesPerPixel == 2))
        std::reverse(raw, raw + bytesPerPixel);
    CGImageAlphaInfo alphaInfo = CGImageAlphaInfo(f.bitmapInfo & kCGBitmapAlphaInfoMask);
    const size_t colours = CGColorSpaceGetNumberOfComponents(f.colorSpace);
    // The skip variants reserve a byte (hasAlphaSlot) but their value is ignored (alphaUsed
    // false), so those pixels read as opaque.
    bool alphaFirst = alphaInfo == kCGImageAlphaPremultipliedFirst || alphaInfo == kCGImageAlphaFirst || alphaInfo == kCGImageAlphaNoneSkipFirst;
    bool hasAlphaSlot = alphaInfo != kCGImageAlphaNone;
    bool alphaUsed = alphaInfo != kCGImageAlphaNone && alphaInfo != kCGImageAlphaNoneSkipFirst && alphaInfo != kCGImageAlphaNoneSkipLast;
    bool premultiplied = alphaInfo == kCGImageAlphaPremultipliedFirst || alphaInfo == kCGImageAlphaPremultipliedLast;
    if (alphaInfo == kCGImageAlphaOnly) {
        rgba[0] = rgba[1] = rgba[2] = 0;
        rgba[3] = raw[0] / 255.0;
        return true;
    }
    // The pixel must hold every colour component plus any alpha slot: RGB with alpha in 24 bits
    // gives 3 + 1 > 3 and is refused.
    if (colours + (hasAlphaSlot ? 1 : 0) > bytesPerPixel) return false;
    size_t first = alphaFirst ? 1 : 0;
    CGFloat c[3];
    for (size_t i = 0; i < colours; ++i) {
        c[i] = raw[first + i] / 255.0;
        // A decode pair maps 0...1 onto [low, high]: decode {1, 0} turns 0.2 into 1 + 0.2 × (0 -
        // 1) = 0.8.
        if (f.decode.size() >= 2 * (i + 1)) c[i] = f.decode[2 * i] + c[i] * (f.decode[2 * i + 1] - f.decode[2 * i]);
    }
    CGFloat a = 1;
    if (alphaUsed) a = raw[alphaFirst ? 0 : colours] / 255.0;
    // Un-premultiplies and clamps to 1; at alpha 0 the stored colours are left as they are.
    if (premultiplied && a > 0) {
        for (size_t i = 0; i < colours; ++i) c[i] = std::min<CGFloat>(1, c[i] / a);
    }
    // A one-component (gray) value is copied to all three channels.
    if (colours == 1) rgba[0] = rgba[1] = rgba[2] = c[0];
    else for (int i = 0; i < 3; ++i) rgba[i] = c[i];
    rgba[3] = a;
    return true;
}

bool readable(const CGImage::Fields& f)
{
    // Same limits as readPixel: whole bytes, 8 to 32 bits per pixel, integer components, and a
    // gray or RGB space unless the image is alpha-only.
    if (f.bitsPerComponent != 8 || f.bitsPerPixel % 8 != 0 || f.bitsPerPixel == 0 || f.bitsPerPixel > 32) return false;
    if (f.bitmapInfo & kCGBitmapFloatComponents) return false;
    CGColorSpaceModel model = CGColorSpaceGetModel(f.colorSpace);
    return model == kCGColorSpaceModelRGB || model == kCGColorSpaceModelMonochrome ||
           (f.bitmapInfo & kCGBitmapAlphaInfoMask) == kCGImageAlphaOnly;
}

CGImageRef imageFromSurface(cairo_surface_t* surface)
{
    // The flush makes pending drawing reach memory before the bytes are copied.
    cairo_surface_flush(surface);
    cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return nullptr;
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    if (!data || w <= 0 || h <= 0) return nullptr;
    CGImage::Fields f;
    f.width = size_t(w);
    f.height = size_t(h);
    f.bytesPerRow = size_t(stride);
    f.colorSpace = CGColorSpaceCreateDeviceRGB();
    f.bitmapInfo = kCGBitmapByteOrder32Little | (format == CAIRO_FORMAT_ARGB32 ? kCGImageAlphaPremultipliedFirst : kCGImageAlphaNoneSkipFirst);
    // Copies stride × height bytes, so the image does not depend on the surface, and the caller
    // may destroy the surface afterwards.
    f.provider = CGDataProviderCreateWithData(std::vector<uint8_t>(data, data + size_t(stride) * size_t(h)));
    return std::make_shared<const CGImage>(std::move(f));
}

}  // namespace

// Used by the context code: an image made from a cairo image surface's current pixels.
CGImageRef CGImageCreateFromCairoSurface(cairo_surface_t* surface) { return imageFromSurface(surface); }

// The destructor body runs before f_ is destroyed, so a surface that wraps the provider's bytes
// goes away while those bytes still exist.
CGImage::~CGImage()
{
    if (surface_) cairo_surface_destroy(static_cast<cairo_surface_t*>(surface_));
}

void* CGImage::cairoSurface() const
{
    // Runs convert at most once, even with concurrent callers. A null result is cached too and is
    // never retried.
    std::call_once(converted_, [this] { surface_ = convert(); });
    return surface_;
}

void* CGImage::convert() const
{
    if (!f_.provider || !readable(f_)) return nullptr;
    const std::vector<uint8_t>& bytes = f_.provider->bytes();
    cairo_format_t format;
    if (nativeLayout(f_, format)) {
        // The provider's bytes are cairo's own layout: draw straight from them.
        cairo_surface_t* s = cairo_image_surface_create_for_data(const_cast<uint8_t*>(bytes.data()), format, int(f_.width),
                                                                 int(f_.height), int(f_.bytesPerRow));
        if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) return s;
        cairo_surface_destroy(s);
    }
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(f_.width), int(f_.height));
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    uint8_t* out = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (size_t y = 0; y < f_.height; ++y) {
        const uint8_t* row = bytes.data() + y * f_.bytesPerRow;
        // Each row is written as 32-bit words in cairo's premultiplied ARGB32 layout.
        auto* dst = reinterpret_cast<uint32_t*>(out + y * size_t(stride));
        for (size_t x = 0; x < f_.width; ++x) {
            CGFloat c[4];
            if (!readPixel(f_, row, x, c)) {
                // A pixel that cannot be read becomes transparent black.
                dst[x] = 0;
                continue;
            }
            auto channel = [](CGFloat v) { return uint32_t(std::lround(std::clamp<CGFloat>(v, 0, 1) * 255)); };
            uint32_t a = channel(c[3]);
            // Colours are premultiplied here. For example, straight (1, 0.5, 0, 0.5) gives a =
            // lround(127.5) = 128, r = 128, g = lround(63.75) = 64 and b = 0.
            dst[x] = (a << 24) | (channel(c[0] * c[3]) << 16) | (channel(c[1] * c[3]) << 8) | channel(c[2] * c[3]);
        }
    }
    // Tells cairo that its memory was written directly.
    cairo_surface_mark_dirty(s);
    return s;
}

CGDataProviderRef CGDataProviderCreateWithData(std::vector<uint8_t> bytes)
{
    return std::make_shared<const CGDataProvider>(std::move(bytes));
}

CGDataProviderRef CGDataProviderCreateWithFilename(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Null when opening fails or the stream breaks while reading. The whole file is held in
    // memory.
    if (in.bad()) return nullptr;
    return CGDataProviderCreateWithData(std::move(bytes));
}

std::vector<uint8_t> CGDataProviderCopyData(const CGDataProviderRef& provider)
{
    return provider ? provider->bytes() : std::vector<uint8_t>{};
}

CGImageRef CGImageCreate(size_t width, size_t height, size_t bitsPerComponent, size_t bitsPerPixel, size_t bytesPerRow,
                         const CGColorSpaceRef& space, CGBitmapInfo bitmapInfo, const CGDataProviderRef& provider,
                         const CGFloat* decode, bool shouldInterpolate, CGColorRenderingIntent intent)
{
    if (width == 0 || height == 0 || !provider || bitsPerComponent == 0 || bitsPerPixel < bitsPerComponent) return nullptr;
    if ((bitmapInfo & kCGBitmapAlphaInfoMask) != kCGImageAlphaOnly && !space) return nullptr;
    // Rows must hold width × bitsPerPixel bits.
    if (bytesPerRow * 8 < width * bitsPerPixel) return nullptr;
    // The last row needs no padding. For example, width 10 at 32 bits with 48 bytes per row and
    // height 3 needs 48 × 2 + 40 = 136 bytes.
    if (provider->bytes().size() < bytesPerRow * (height - 1) + (width * bitsPerPixel + 7) / 8) return nullptr;
    CGImage::Fields f;
    f.width = width;
    f.height = height;
    f.bitsPerComponent = bitsPerComponent;
    f.bitsPerPixel = bitsPerPixel;
    f.bytesPerRow = bytesPerRow;
    f.colorSpace = space;
    f.bitmapInfo = bitmapInfo;
    f.provider = provider;
    // The decode array is read as two values per colour-space component.
    if (decode) f.decode.assign(decode, decode + 2 * CGColorSpaceGetNumberOfComponents(space));
    f.shouldInterpolate = shouldInterpolate;
    f.intent = intent;
    return std::make_shared<const CGImage>(std::move(f));
}

CGImageRef CGImageCreateWithPNGDataProvider(const CGDataProviderRef& source, const CGFloat* decode,
                                            bool shouldInterpolate, CGColorRenderingIntent intent)
{
    if (!source) return nullptr;
    ReadCursor cursor{&source->bytes(), 0};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(readFromBytes, &cursor);
    // Stays null when cairo could not decode the bytes.
    CGImageRef image;
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) image = imageFromSurface(surface);
    cairo_surface_destroy(surface);
    if (!image) return nullptr;
    // Images are immutable, so the caller's decode, interpolation and intent go onto a new image
    // built from copied fields. The decode array takes six values, one pair for each RGB
    // component.
    CGImage::Fields f = image->fields();
    if (decode) f.decode.assign(decode, decode + 6);
    f.shouldInterpolate = shouldInterpolate;
    f.intent = intent;
    return std::make_shared<const CGImage>(std::move(f));
}

CGImageRef CGImageCreateCopy(const CGImageRef& image)
{
    if (!image) return nullptr;
    // The copy shares the provider and its bytes but has no converted surface yet; it converts
    // again on first use.
    return std::make_shared<const CGImage>(image->fields());
}

CGImageRef CGImageCreateWithImageInRect(const CGImageRef& image, CGRect rect)
{
    if (!image) return nullptr;
    const CGImage::Fields& f = image->fields();
    CGRect bounds = CGRectMake(0, 0, CGFloat(f.width), CGFloat(f.height));
    // The rectangle is first widened to whole pixels, then clipped: (1.5, 0, 2, 1) becomes (1, 0,
    // 3, 1) before clipping to the image.
    CGRect r = CGRectIntersection(CGRectIntegral(rect), bounds);
    // Whole-byte pixels are required so that each row can be cut with memcpy.
    if (CGRectIsNull(r) || CGRectIsEmpty(r) || f.bitsPerPixel % 8 != 0) return nullptr;
    size_t x0 = size_t(r.origin.x), y0 = size_t(r.origin.y), w = size_t(r.size.width), h = size_t(r.size.height);
    size_t bpp = f.bitsPerPixel / 8, rowBytes = w * bpp;
    std::vector<uint8_t> bytes(rowBytes * h);
    for (size_t y = 0; y < h; ++y)
        std::memcpy(bytes.data() + y * rowBytes, f.provider->bytes().data() + (y0 + y) * f.bytesPerRow + x0 * bpp, rowBytes);
    CGImage::Fields sub = f;
    sub.width = w;
    sub.height = h;
    // Rows of the piece are packed with no padding. Bitmap info, colour space and decode array are
    // kept.
    sub.bytesPerRow = rowBytes;
    sub.provider = CGDataProviderCreateWithData(std::move(bytes));
    return std::make_shared<const CGImage>(std::move(sub));
}

size_t CGImageGetWidth(const CGImageRef& image) { return image ? image->fields().width : 0; }
size_t CGImageGetHeight(const CGImageRef& image) { return image ? image->fields().height : 0; }
size_t CGImageGetBitsPerComponent(const CGImageRef& image) { return image ? image->fields().bitsPerComponent : 0; }
size_t CGImageGetBitsPerPixel(const CGImageRef& image) { return image ? image->fields().bitsPerPixel : 0; }
size_t CGImageGetBytesPerRow(const CGImageRef& image) { return image ? image->fields().bytesPerRow : 0; }
CGColorSpaceRef CGImageGetColorSpace(const CGImageRef& image) { return image ? image->fields().colorSpace : nullptr; }
CGBitmapInfo CGImageGetBitmapInfo(const CGImageRef& image) { return image ? image->fields().bitmapInfo : 0; }
CGImageAlphaInfo CGImageGetAlphaInfo(const CGImageRef& image)
{
    // A null image has bitmap info 0, which reads as kCGImageAlphaNone.
    return CGImageAlphaInfo(CGImageGetBitmapInfo(image) & kCGBitmapAlphaInfoMask);
}
CGDataProviderRef CGImageGetDataProvider(const CGImageRef& image) { return image ? image->fields().provider : nullptr; }
const CGFloat* CGImageGetDecode(const CGImageRef& image)
{
    return image && !image->fields().decode.empty() ? image->fields().decode.data() : nullptr;
}
bool CGImageGetShouldInterpolate(const CGImageRef& image) { return image && image->fields().shouldInterpolate; }
CGColorRenderingIntent CGImageGetRenderingIntent(const CGImageRef& image)
{
    return image ? image->fields().intent : kCGRenderingIntentDefault;
}

CGPixel CGImageGetPixel(const CGImageRef& image, size_t x, size_t y)
{
    if (!image || x >= image->fields().width || y >= image->fields().height) return {};
    const CGImage::Fields& f = image->fields();
    if (!readable(f)) return {};
    CGFloat c[4];
    // Reads the provider's bytes, not the converted surface, so the result does not pass through
    // premultiplied rounding.
    if (!readPixel(f, f.provider->bytes().data() + y * f.bytesPerRow, x, c)) return {};
    auto channel = [](CGFloat v) { return uint8_t(std::lround(std::clamp<CGFloat>(v, 0, 1) * 255)); };
    return {channel(c[0]), channel(c[1]), channel(c[2]), channel(c[3])};
}

std::vector<uint8_t> CGImagePNGRepresentation(const CGImageRef& image)
{
    std::vector<uint8_t> out;
    if (!image) return out;
    auto* surface = static_cast<cairo_surface_t*>(image->cairoSurface());
    if (!surface) return out;
    // The PNG is always encoded from the converted surface, whatever layout the source bytes had.
    // A failed encode leaves an empty vector rather than a partial one.
    if (cairo_surface_write_to_png_stream(surface, appendToBytes, &out) != CAIRO_STATUS_SUCCESS) out.clear();
    return out;
}

namespace {

// Whether every pixel of the image surface is opaque (32-bit words, alpha in the top byte; RGB24 has none).
bool opaqueSurface(cairo_surface_t* surface)
{
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format == CAIRO_FORMAT_RGB24) return true;
    if (format != CAIRO_FORMAT_ARGB32) return false;
    const uint8_t* data = cairo_image_surface_get_data(surface);
    const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = data + size_t(y) * size_t(stride);
        // ANDing every word of a row keeps 0xff in the top byte only if each pixel's alpha is
        // 0xff; the scan stops at the first row that fails.
        uint32_t all = 0xff000000u;
        for (int x = 0; x < width; ++x) {
            uint32_t word;
            std::memcpy(&word, row + size_t(x) * 4, 4);
            all &= word;
        }
        if ((all & 0xff000000u) != 0xff000000u) return false;
    }
    return true;
}

}  // namespace

bool CGImageWritePNGToFile(const CGImageRef& image, const std::filesystem::path& path)
{
    // An opaque picture goes out as RGB through the stand-in's own encoder: the same pixels, without the
    // general writer's search for the best filter of every row.
    auto* surface = image ? static_cast<cairo_surface_t*>(image->cairoSurface()) : nullptr;
    if (surface && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
        cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE) {
        cairo_surface_flush(surface);
        // The data check comes after the flush so the opacity scan and the encoder see current
        // pixels.
        if (cairo_image_surface_get_data(surface) && opaqueSurface(surface))
            return PNGEncoder::writeRGB(path, cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
                                        cairo_image_surface_get_height(surface),
                                        size_t(cairo_image_surface_get_stride(surface)), PNGEncoder::kFastest);
    }
    // The general path also covers a null image: it gives an empty PNG and therefore false.
    std::vector<uint8_t> png = CGImagePNGRepresentation(image);
    if (png.empty()) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    out.close();
    // The stream is checked after close, so a failed write or close returns false.
    return bool(out);
}
