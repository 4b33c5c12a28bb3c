/*
 * Renders the shown windows, bottom first, into a bitmap context of the screen at scale_ and keeps
 * the result in pixels_. render compares each new picture row by row with pixels_ to find the
 * changed rectangle. drawWindows serves both render and writePNG; writePNG encodes pixels_ once a
 * render has run, and otherwise draws the screen band by band straight into a row writer.
 */
#include "platform/frontend/ScreenRenderer.h"

#include <algorithm>
#include <cstring>

#include "platform/frontend/ScreenViews.h"
#include "platform/graphics/CATransaction.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/MainScreen.h"
#include "platform/graphics/PNGEncoder.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"

namespace {

// Rows of the screen rendered at a time for a picture written straight to a file.
constexpr int kBandRows = 128;

}  // namespace

ScreenRenderer::ScreenRenderer(CGFloat scale) : scale_(scale > 0 ? scale : MainScreen::scale())
{
    const CGSize size = UIScreen::mainScreen()->bounds().size;
    // Sizes are rounded to the nearest pixel: 320 points at scale 2 give int(640.5), which is 640.
    width_ = int(size.width * scale_ + 0.5);
    height_ = int(size.height * scale_ + 0.5);
}

void ScreenRenderer::drawWindows(const CGContextRef& ctx)
{
    for (UIWindow* window : ScreenViews::shownWindows()) {
        // Where commits lay out without drawing (the headless mode), this one draws the marked layers, as
        // every commit of a shown window would have.
        const bool drawsOnCommit = CATransaction::drawsOnCommit();
        // The flag is forced on only around the layout and then restored, so rendering leaves the
        // transaction's mode as it found it.
        CATransaction::setDrawsOnCommit(true);
        window->layoutAndDisplayIfNeeded();
        CATransaction::setDrawsOnCommit(drawsOnCommit);
        CGContextSaveGState(ctx);
        const CGRect frame = window->frame();
        const CGRect bounds = window->bounds();
        // Shifts the origin to the window's place on the screen, less its bounds origin, so its
        // layer lands where the window is.
        CGContextTranslateCTM(ctx, frame.origin.x - bounds.origin.x, frame.origin.y - bounds.origin.y);
        window->layer()->renderInContext(ctx);
        CGContextRestoreGState(ctx);
    }
}

std::optional<ScreenRenderer::PixelRect> ScreenRenderer::render()
{
    const CGSize size = UIScreen::mainScreen()->bounds().size;
    UIGraphicsBeginImageContextWithOptions(size, true, scale_);
    CGContextRef ctx = UIGraphicsGetCurrentContext();
    drawWindows(ctx);

    const auto* data = static_cast<const uint8_t*>(CGBitmapContextGetData(ctx));
    const size_t stride = CGBitmapContextGetBytesPerRow(ctx);
    const int w = int(CGBitmapContextGetWidth(ctx)), h = int(CGBitmapContextGetHeight(ctx));
    std::optional<PixelRect> changed;
    // A context of a different size from the one set at construction, or one without data, gives
    // no answer, and pixels_ is left as it was.
    if (data && w == width_ && h == height_) {
        const bool first = pixels_.empty();
        if (first) pixels_.assign(size_t(width_) * size_t(height_), 0);
        int top = height_, bottom = -1, left = width_, right = -1;
        for (int y = 0; y < height_; ++y) {
            const auto* src = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
            uint32_t* dst = pixels_.data() + size_t(y) * size_t(width_);
            // Rows equal to the last picture are skipped. In a changed row, x0 and x1 close in
            // from both ends to the first and last differing pixels; on the first picture every
            // row counts whole.
            if (!first && std::memcmp(src, dst, size_t(width_) * 4) == 0) continue;
            int x0 = 0;
            while (x0 < width_ && !first && src[x0] == dst[x0]) ++x0;
            int x1 = width_ - 1;
            while (x1 > x0 && !first && src[x1] == dst[x1]) --x1;
            top = std::min(top, y);
            bottom = y;
            left = std::min(left, x0);
            right = std::max(right, x1);
            std::memcpy(dst, src, size_t(width_) * 4);
        }
        // The rectangle is the union of the changed spans: a change only in row 10, columns 5 to
        // 7, gives {5, 10, 3, 1}.
        if (first) changed = PixelRect{0, 0, width_, height_};
        else if (bottom >= 0 && right >= 0) changed = PixelRect{left, top, right - left + 1, bottom - top + 1};
    }
    UIGraphicsEndImageContext();
    return changed;
}

bool ScreenRenderer::writePNG(const std::filesystem::path& path)
{
    if (!pixels_.empty()) {
        return PNGEncoder::writeRGB(path, reinterpret_cast<const uint8_t*>(pixels_.data()), width_, height_,
                                    size_t(width_) * 4);
    }
    // No picture yet: the screen is rendered in bands of rows, each encoded as soon as it is drawn, so
    // that the whole screen's pixels are never held at once.
    const CGFloat pointWidth = UIScreen::mainScreen()->bounds().size.width;
    PNGEncoder::RowWriter writer(width_, height_);
    for (int top = 0; top < height_; top += kBandRows) {
        // The last band may be shorter: 1136 rows in bands of 128 give eight full bands and a
        // final one of 112.
        const int rows = std::min(kBandRows, height_ - top);
        UIGraphicsBeginImageContextWithOptions(CGSizeMake(pointWidth, CGFloat(rows) / scale_), true, scale_);
        CGContextRef ctx = UIGraphicsGetCurrentContext();
        // The band's context is rows/scale points tall; shifting up by top/scale points brings
        // this band's rows to its origin.
        CGContextTranslateCTM(ctx, 0, -CGFloat(top) / scale_);
        drawWindows(ctx);
        const auto* data = static_cast<const uint8_t*>(CGBitmapContextGetData(ctx));
        const bool added = data && int(CGBitmapContextGetWidth(ctx)) == width_ && int(CGBitmapContextGetHeight(ctx)) == rows &&
                           writer.add(data, rows, CGBitmapContextGetBytesPerRow(ctx));
        UIGraphicsEndImageContext();
        // A band of the wrong size or a failed add ends the write without finishing the file.
        if (!added) return false;
    }
    return writer.finish(path);
}
