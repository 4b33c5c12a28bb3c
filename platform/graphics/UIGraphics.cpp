/*
 * Keeps a per-thread stack of drawing contexts. Pushes and image-context begins add entries, the
 * current context is always the top entry, and pops remove it. Image contexts are marked, so
 * taking an image or ending one only acts when the top entry is one; their scale is kept so the
 * resulting UIImage reports sizes in points. The rect helpers draw into whatever context is on
 * top.
 */
#include "platform/graphics/UIGraphics.h"

#include <cmath>
#include <vector>

#include "platform/graphics/CGContextPrivate.h"
#include "platform/graphics/MainScreen.h"
#include "platform/graphics/UIImage.h"

namespace {

// One stack slot. imageContext marks slots made by UIGraphicsBeginImageContextWithOptions, and
// scale is the pixels per point handed to the image taken from it.
struct Entry {
    CGContextRef context;
    bool imageContext = false;
    CGFloat scale = 1;
};

std::vector<Entry>& stack()
{
    // thread_local gives each thread its own stack, so a context pushed on one thread is never
    // current on another.
    thread_local std::vector<Entry> entries;
    return entries;
}

}  // namespace

CGContextRef UIGraphicsGetCurrentContext()
{
    auto& s = stack();
    return s.empty() ? nullptr : s.back().context;
}

void UIGraphicsPushContext(const CGContextRef& context) { stack().push_back({context, false, 1}); }

void UIGraphicsPopContext()
{
    auto& s = stack();
    if (!s.empty()) s.pop_back();
}

void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, CGFloat scale)
{
    // Any non-positive scale, including the 0 of the header, means the main screen's. For example,
    // a 100x50 point size at scale 2 asks CGPixelCount for 200 and 100 pixels.
    if (scale <= 0) scale = MainScreen::scale();
    int w = CGPixelCount(size.width * scale), h = CGPixelCount(size.height * scale);
    CGContextRef context = CGContextCreateFlippedImageContext(w, h, scale, opaque);
    // The entry is pushed even when the context came back null; taking an image from it then gives
    // null, and ending it still pops it.
    stack().push_back({context, true, scale});
}

void UIGraphicsBeginImageContext(CGSize size) { UIGraphicsBeginImageContextWithOptions(size, false, 1); }

std::shared_ptr<UIImage> UIGraphicsGetImageFromCurrentImageContext()
{
    auto& s = stack();
    if (s.empty() || !s.back().imageContext || !s.back().context) return nullptr;
    CGImageRef image = CGBitmapContextCreateImage(s.back().context);
    if (!image) return nullptr;
    return UIImage::imageWithCGImage(image, s.back().scale);
}

void UIGraphicsEndImageContext()
{
    auto& s = stack();
    // A plain pushed context on top is left in place, so an end without a matching begin does
    // nothing.
    if (!s.empty() && s.back().imageContext) s.pop_back();
}

void UIRectFill(CGRect rect) { CGContextFillRect(UIGraphicsGetCurrentContext(), rect); }

void UIRectFrame(CGRect rect)
{
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (!c) return;
    // A frame is four 1-point strips painted with the fill colour, as the platform does.
    CGRect strips[4] = {
        CGRectMake(rect.origin.x, rect.origin.y, rect.size.width, 1),
        CGRectMake(rect.origin.x, CGRectGetMaxY(rect) - 1, rect.size.width, 1),
        CGRectMake(rect.origin.x, rect.origin.y + 1, 1, rect.size.height - 2),
        CGRectMake(CGRectGetMaxX(rect) - 1, rect.origin.y + 1, 1, rect.size.height - 2),
    };
    CGContextFillRects(c, strips, 4);
}
