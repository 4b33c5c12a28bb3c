#pragma once
// The screen's picture: every shown window, bottom first, rendered from its layer tree into one
// image of the screen's pixels (black where no window lies), and the part that changed since the last
// picture, so that a window front end uploads and presents only that.
//
// Pixels are 32-bit words, 0xXXRRGGBB (the top byte unused, of any value), rows top to bottom. Main
// thread only.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGGeometry.h"

class ScreenRenderer {
public:
    struct PixelRect {
        int x = 0, y = 0, width = 0, height = 0;
    };

    // `scale`: pixels per point; 0 takes the main screen's.
    explicit ScreenRenderer(CGFloat scale = 0);

    // Lays out and draws what the windows marked, renders the screen, and answers the rectangle of
    // pixels that differ from the previous picture (all of them the first time); empty when none do.
    std::optional<PixelRect> render();

    int width() const { return width_; }
    int height() const { return height_; }
    CGFloat scale() const { return scale_; }
    // The last picture (empty before the first render).
    const std::vector<uint32_t>& pixels() const { return pixels_; }

    // The last picture as a PNG file; when there is none, the screen as it is now, rendered and
    // encoded at once (pixels() then stays empty). Fast compression: a larger file, the same pixels.
    // False when it cannot be written.
    [[nodiscard]] bool writePNG(const std::filesystem::path& path);

private:
    void drawWindows(const CGContextRef& ctx);

    CGFloat scale_;
    int width_ = 0;
    int height_ = 0;
    std::vector<uint32_t> pixels_;
};
