#pragma once
// The inside of CGContext, shared by the files of its functions (state, path, painting, bitmap and PDF
// contexts, layers) and by the stand-in's own drawing code (layers, text, image contexts).
// Not for callers outside platform/graphics: they use the C functions of CGContext.h.

#include <cairo.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "platform/graphics/CGContext.h"

class CGContext {
public:
    enum class Kind { Bitmap, Image, PDF, Layer };

    struct GState {
        CGAffineTransform ctm;
        CGFloat lineWidth = 1;
        CGLineCap lineCap = kCGLineCapButt;
        CGLineJoin lineJoin = kCGLineJoinMiter;
        CGFloat miterLimit = 10;
        std::vector<CGFloat> dashLengths;
        CGFloat dashPhase = 0;
        CGFloat fill[4] = {0, 0, 0, 1};
        CGFloat stroke[4] = {0, 0, 0, 1};
        CGFloat alpha = 1;
        CGBlendMode blendMode = kCGBlendModeNormal;
        bool shouldAntialias = true;
        bool allowsAntialiasing = true;
        CGInterpolationQuality interpolation = kCGInterpolationDefault;
        bool shadow = false;
        CGSize shadowOffset;
        CGFloat shadowBlur = 0;
        CGFloat shadowColor[4] = {0, 0, 0, 0};
        // Clip from image masks: an A8 surface of the device's size, multiplied into every drawing.
        std::shared_ptr<cairo_surface_t> mask;
    };

    // Draws with the current source, line settings, CTM and fill rule it sets itself; `alpha` is the
    // global alpha the operation must apply (1 when the caller applies it by grouping).
    using Operation = std::function<void(cairo_t*, CGFloat alpha)>;

    CGContext(Kind kind, cairo_surface_t* surface, CGAffineTransform base, int deviceWidth, int deviceHeight);
    ~CGContext();
    CGContext(const CGContext&) = delete;
    CGContext& operator=(const CGContext&) = delete;

    Kind kind() const { return kind_; }
    cairo_t* cairo() const { return cr_; }
    cairo_surface_t* surface() const { return surface_; }
    int deviceWidth() const { return deviceWidth_; }
    int deviceHeight() const { return deviceHeight_; }
    const CGAffineTransform& baseTransform() const { return base_; }
    GState& state() { return state_; }

    // The current path, as painting and clipping consume it: device-space elements, or a path handed
    // over whole (CGContextAddPath onto an empty path) kept with the CTM it was added under, so that a
    // long path reaches cairo without being copied (a path's copy shares its elements: CGPath.h).
    struct CurrentPath {
        CGPath elements;
        bool handed = false;
        CGAffineTransform handedCTM{};

        bool isEmpty() const { return elements.isEmpty(); }
        // What takes the elements to device space (null: they are there already).
        const CGAffineTransform* toDevice() const { return handed ? &handedCTM : nullptr; }
    };
    // The current path in device space, editable: a handed path is copied into it first.
    CGPath& path();
    bool isPathEmpty() const { return path_.isEmpty(); }
    // Empties the current path.
    void clearPath() { path_ = CurrentPath{}; }
    // Adds `userPath` under the CTM: onto an empty current path by reference, else copied in.
    void addPath(const CGPathRef& userPath);
    // The current path, leaving it empty (painting and clipping consume it).
    CurrentPath takePath();

    void save();
    void restore();
    void beginTransparencyLayer();
    void endTransparencyLayer();
    void beginPage(const CGRect* mediaBox);
    void endPage();
    void closeDocument();

    // Runs one painting operation with the state's blend mode, global alpha, shadow and mask clip.
    // deviceBounds: where the operation can paint, in device space (CGRectNull when not known).
    // foldsAlpha: the operation applies `alpha` itself; otherwise the result is grouped and faded.
    void paint(const Operation& op, CGRect deviceBounds, bool foldsAlpha = true);
    // Sets the CTM on `cr` (false when it cannot be inverted: nothing can be drawn then).
    bool applyCTM(cairo_t* cr) const;
    // Appends the path to `cr` (whose matrix is left as the CTM): device-space elements, or elements that
    // `toDevice` takes there.
    void emitPath(cairo_t* cr, const CGPath& devicePath, const CGAffineTransform* toDevice = nullptr) const;
    void emitPath(cairo_t* cr, const CurrentPath& path) const { emitPath(cr, path.elements, path.toDevice()); }
    void applyStrokeSettings(cairo_t* cr) const;
    cairo_antialias_t antialias() const;
    CGFloat baseScale() const;

    // Bitmap fields (Bitmap, Image and Layer contexts).
    std::vector<uint8_t> ownedPixels;
    CGBitmapInfo bitmapInfo = 0;
    size_t bytesPerRow = 0;
    // PDF fields.
    CGDataConsumerRef consumer;
    CGRect mediaBox = CGRectZero;
    bool pageOpen = false;
    bool closed = false;

private:
    struct LayerFrame {
        size_t depth;
        GState saved;
    };

    Kind kind_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
    CGAffineTransform base_;
    int deviceWidth_, deviceHeight_;
    GState state_;
    std::vector<GState> stack_;
    std::vector<LayerFrame> layers_;
    CurrentPath path_;
};

// Pixels needed to cover a length: 0 for NaN or lengths not above 0, at most cairo's 32767.
inline int CGPixelCount(CGFloat length)
{
    if (!(length > 0)) return 0;
    CGFloat pixels = std::ceil(length - 1e-9);
    return pixels >= 32767 ? 32767 : int(pixels);
}

// An image context over a new ARGB32 (RGB24 when opaque) surface of pixelWidth × pixelHeight, flipped
// (y down) and scaled by `scale`. Null when no surface can be made.
CGContextRef CGContextCreateFlippedImageContext(int pixelWidth, int pixelHeight, CGFloat scale, bool opaque);
// A layer's drawn surface: as above (ARGB32), but a large one takes its pixels as fresh pages of the
// kernel's, which cost nothing until drawn into and go back at once when the surface goes. When
// `previous` (a context this function made) has that size and is held by nobody else, its surface is
// cleared and drawn on again instead: whoever keeps the new context drops `previous`.
CGContextRef CGContextCreateLayerBackingContext(int pixelWidth, int pixelHeight, CGFloat scale, const CGContextRef& previous);
// An image of the context's pixels (premultiplied first, 32-bit little endian).
CGImageRef CGImageCreateFromCairoSurface(cairo_surface_t* surface);
// Paints a cairo surface as an image would be painted into `rect` (top row at maximum y) or, with
// flipped = true, upright in a y-down space (top row at minimum y).
void CGContextDrawCairoSurface(const CGContextRef& c, CGRect rect, cairo_surface_t* surface, bool flipped,
                               bool interpolate = true);
