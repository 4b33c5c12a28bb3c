/*
 * Creates drawing contexts backed by cairo image surfaces and reads pixels and images back from
 * them. Bitmap contexts wrap pixels the caller supplies or pixels the context owns, and use a base
 * transform that puts user y = 0 at the bottom row. Flipped image contexts and layer backings use
 * only a scale, and layer backings either reuse the previous context's surface or take kernel
 * pages for large sizes. The accessors accept only non-PDF contexts over image surfaces, and
 * return zero or null for anything else.
 */
#include "platform/graphics/CGContextPrivate.h"

#include <sys/mman.h>
#include <algorithm>

// Bitmap contexts over caller or owned pixels, the image contexts and layer backings of the stand-in,
// and what can be read back from them.

CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent, size_t bytesPerRow,
                                   const CGColorSpaceRef& space, CGBitmapInfo bitmapInfo)
{
    // Sizes outside 1 to 32767, and any component depth other than 8, give null.
    if (width == 0 || height == 0 || width > 32767 || height > 32767 || bitsPerComponent != 8) return nullptr;
    CGImageAlphaInfo alpha = CGImageAlphaInfo(bitmapInfo & kCGBitmapAlphaInfoMask);
    cairo_format_t format;
    // Only three layouts are accepted: alpha-only with a null space (A8); RGB, 32-bit
    // little-endian, premultiplied-first (ARGB32); or RGB, 32-bit little-endian, none-skip-first
    // (RGB24). Every other combination gives null.
    if (alpha == kCGImageAlphaOnly && !space) {
        format = CAIRO_FORMAT_A8;
    } else {
        if (CGColorSpaceGetModel(space) != kCGColorSpaceModelRGB) return nullptr;
        if ((bitmapInfo & kCGBitmapByteOrderMask) != kCGBitmapByteOrder32Little) return nullptr;
        if (alpha == kCGImageAlphaPremultipliedFirst) format = CAIRO_FORMAT_ARGB32;
        else if (alpha == kCGImageAlphaNoneSkipFirst) format = CAIRO_FORMAT_RGB24;
        else return nullptr;
    }
    // A bytesPerRow of 0 means the minimum stride. Otherwise it must be at least that minimum and
    // a multiple of 4; for example, ARGB32 at width 10 needs at least 40.
    size_t minimum = size_t(cairo_format_stride_for_width(format, int(width)));
    if (bytesPerRow == 0) bytesPerRow = minimum;
    if (bytesPerRow < minimum || bytesPerRow % 4 != 0) return nullptr;
    std::vector<uint8_t> owned;
    // With no caller pixels, the context allocates zeroed pixels that it keeps for its lifetime.
    if (!data) {
        owned.assign(bytesPerRow * height, 0);
        data = owned.data();
    }
    cairo_surface_t* surface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(data), format, int(width),
                                                                   int(height), int(bytesPerRow));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // The base transform maps user y to height - y. For example, with a height of 100, user y = 0
    // lands on device row 100, the bottom edge.
    auto c = std::make_shared<CGContext>(CGContext::Kind::Bitmap, surface,
                                         CGAffineTransformMake(1, 0, 0, -1, 0, CGFloat(height)), int(width), int(height));
    c->ownedPixels = std::move(owned);   // the vector's buffer does not move with it
    c->bitmapInfo = bitmapInfo;
    c->bytesPerRow = bytesPerRow;
    return c;
}

namespace {

// Surfaces of at least this many bytes take their pixels straight from the kernel (mappedSurface).
constexpr size_t kMappedSurfaceBytes = 64 * 1024;

// A new clear image surface whose pixels are fresh pages of the kernel's: they cost nothing until drawn
// into (a layer that draws little touches little memory, one that draws nothing none) and go back at
// once when the surface goes, leaving no holes in the heap. Null when no pages can be had.
cairo_surface_t* mappedSurface(cairo_format_t format, int width, int height)
{
    struct Pages {
        void* address;
        size_t length;
    };
    // The key's address identifies the slot, and cairo calls release with pages when the surface
    // is destroyed, which unmaps the memory.
    static const cairo_user_data_key_t kPagesKey{};
    const int stride = cairo_format_stride_for_width(format, width);
    const size_t length = size_t(stride) * size_t(height);
    void* address = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED) return nullptr;
    auto* pages = new Pages{address, length};
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(static_cast<unsigned char*>(address), format, width, height, stride);
    const auto release = [](void* data) {
        auto* p = static_cast<Pages*>(data);
        munmap(p->address, p->length);
        delete p;
    };
    // If the surface failed, or the release hook could not be attached, nothing will free the
    // pages later, so they are released here.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(surface, &kPagesKey, pages, release) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        release(pages);
        return nullptr;
    }
    return surface;
}

// The surface of `previous` when nothing else holds that context and it has the size and format
// asked for; null otherwise.
cairo_surface_t* reusableSurface(const CGContextRef& previous, int width, int height, cairo_format_t format)
{
    // A use count of 1 means only `previous` holds the context, so drawing over its pixels
    // disturbs no other holder.
    if (!previous || previous.use_count() != 1 || previous->kind() != CGContext::Kind::Image) return nullptr;
    cairo_surface_t* surface = previous->surface();
    if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE || cairo_image_surface_get_format(surface) != format ||
        cairo_image_surface_get_width(surface) != width || cairo_image_surface_get_height(surface) != height)
        return nullptr;
    return surface;
}

// A flipped context over `surface` (taken over; destroyed when it failed), or null.
CGContextRef flippedImageContext(cairo_surface_t* surface, CGFloat scale, bool opaque)
{
    // Ownership of surface passes in: on success the context's destructor destroys it, and on
    // failure it is destroyed here.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    auto c = std::make_shared<CGContext>(CGContext::Kind::Image, surface, CGAffineTransformMakeScale(scale, scale),
                                         cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface));
    // The reported bitmap info matches the surface format chosen by the caller, RGB24 when opaque
    // and ARGB32 otherwise.
    c->bitmapInfo = kCGBitmapByteOrder32Little | (opaque ? kCGImageAlphaNoneSkipFirst : kCGImageAlphaPremultipliedFirst);
    c->bytesPerRow = size_t(cairo_image_surface_get_stride(surface));
    return c;
}

}  // namespace

CGContextRef CGContextCreateFlippedImageContext(int pixelWidth, int pixelHeight, CGFloat scale, bool opaque)
{
    const cairo_format_t format = opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
    // Sizes are raised to at least 1 pixel.
    return flippedImageContext(cairo_image_surface_create(format, std::max(pixelWidth, 1), std::max(pixelHeight, 1)), scale,
                               opaque);
}

CGContextRef CGContextCreateLayerBackingContext(int pixelWidth, int pixelHeight, CGFloat scale, const CGContextRef& previous)
{
    pixelWidth = std::max(pixelWidth, 1);
    pixelHeight = std::max(pixelHeight, 1);
    const cairo_format_t format = CAIRO_FORMAT_ARGB32;
    if (cairo_surface_t* surface = reusableSurface(previous, pixelWidth, pixelHeight, format)) {
        // The extra reference is needed because the new context destroys its surface when it goes,
        // while `previous` still holds the same surface.
        CGContextRef c = flippedImageContext(cairo_surface_reference(surface), scale, false);
        if (!c) return nullptr;
        // As clear as a new surface.
        cairo_t* cr = c->cairo();
        // Clearing inside save and restore leaves the new context's operator as it was.
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_restore(cr);
        return c;
    }
    cairo_surface_t* surface = nullptr;
    const size_t bytes = size_t(cairo_format_stride_for_width(format, pixelWidth)) * size_t(pixelHeight);
    // For example, 128 × 128 ARGB32 is 65536 bytes and takes mapped pages, while 100 × 100 is
    // 40000 bytes and uses cairo's own allocation. A failed mapping also falls back to cairo's
    // allocation.
    if (bytes >= kMappedSurfaceBytes) surface = mappedSurface(format, pixelWidth, pixelHeight);
    if (!surface) surface = cairo_image_surface_create(format, pixelWidth, pixelHeight);
    return flippedImageContext(surface, scale, false);
}

namespace {

bool isBitmap(const CGContextRef& c)
{
    // PDF contexts and non-image surfaces expose no pixels.
    return c && c->kind() != CGContext::Kind::PDF && cairo_surface_get_type(c->surface()) == CAIRO_SURFACE_TYPE_IMAGE;
}

}  // namespace

void* CGBitmapContextGetData(const CGContextRef& c)
{
    if (!isBitmap(c)) return nullptr;
    // Flushing first makes any pending drawing visible in the returned pixels.
    cairo_surface_flush(c->surface());
    return cairo_image_surface_get_data(c->surface());
}

size_t CGBitmapContextGetWidth(const CGContextRef& c) { return isBitmap(c) ? size_t(cairo_image_surface_get_width(c->surface())) : 0; }
size_t CGBitmapContextGetHeight(const CGContextRef& c) { return isBitmap(c) ? size_t(cairo_image_surface_get_height(c->surface())) : 0; }
size_t CGBitmapContextGetBytesPerRow(const CGContextRef& c) { return isBitmap(c) ? c->bytesPerRow : 0; }
size_t CGBitmapContextGetBitsPerPixel(const CGContextRef& c)
{
    if (!isBitmap(c)) return 0;
    // ARGB32 and RGB24 both use 32 bits per pixel, and A8 uses 8.
    return cairo_image_surface_get_format(c->surface()) == CAIRO_FORMAT_A8 ? 8 : 32;
}
CGBitmapInfo CGBitmapContextGetBitmapInfo(const CGContextRef& c) { return isBitmap(c) ? c->bitmapInfo : 0; }

CGImageRef CGBitmapContextCreateImage(const CGContextRef& c)
{
    if (!isBitmap(c)) return nullptr;
    cairo_surface_t* s = c->surface();
    cairo_surface_flush(s);
    // Colour surfaces go through CGImageCreateFromCairoSurface. An A8 surface is instead copied
    // byte for byte (stride × height) into a vector, so the image does not follow later drawing.
    if (cairo_image_surface_get_format(s) != CAIRO_FORMAT_A8) return CGImageCreateFromCairoSurface(s);
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s), stride = cairo_image_surface_get_stride(s);
    const uint8_t* data = cairo_image_surface_get_data(s);
    return CGImageCreate(size_t(w), size_t(h), 8, 8, size_t(stride), nullptr, kCGImageAlphaOnly,
                         CGDataProviderCreateWithData(std::vector<uint8_t>(data, data + size_t(stride) * size_t(h))), nullptr,
                         true, kCGRenderingIntentDefault);
}
