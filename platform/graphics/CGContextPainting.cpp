/*
 * Carries out the painting and clipping calls of a CGContext on its cairo state. Paths arrive as
 * elements already in device space, or with the transform that takes them there. fillPath,
 * strokePath and fillAndStroke hand a drawing callback and a device bounds box to
 * CGContext::paint, which supplies the cairo context and the alpha to apply. Images, tiled images
 * and shadings take the same route through drawSurface and drawRamp. Clipping is applied directly
 * to the context's cairo state, except mask clips, which are combined into a device-sized alpha
 * surface stored as the state's mask.
 */
#include "platform/graphics/CGContextPrivate.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------------------------------
// Helpers shared by the painting functions

namespace {

// Hands ownership of `s` to a shared_ptr that destroys the surface when the last holder goes, so
// the surface must not be destroyed again by the caller.
std::shared_ptr<cairo_surface_t> wrapSurface(cairo_surface_t* s)
{
    return std::shared_ptr<cairo_surface_t>(s, cairo_surface_destroy);
}

// Where the path's points lie in device space (for elements under a transform, the transformed box of
// their box: never smaller).
CGRect deviceBoundsOfPath(const CGPath& path, const CGAffineTransform* toDevice)
{
    // CGRectNull stays null: transforming a null box would turn it into a real rectangle.
    const CGRect box = path.boundingBox();
    return toDevice && !CGRectIsNull(box) ? CGRectApplyAffineTransform(box, *toDevice) : box;
}

// Pads the path's device box by the widest area a stroke could cover. With an identity CTM the
// scale is sqrt(1) + max(1, 1) = 2, so a 4-unit line with miter limit 10 grows the box by 4·2·10 +
// 2 = 82 pixels on every side. The miter limit is floored at 1, and the extra 2 pixels cover
// antialiasing.
CGRect strokeBounds(CGContext* c, const CGPath& path, const CGAffineTransform* toDevice)
{
    CGRect box = deviceBoundsOfPath(path, toDevice);
    if (CGRectIsNull(box)) return box;
    const auto& s = c->state();
    CGFloat scale = std::sqrt(std::fabs(s.ctm.a * s.ctm.d - s.ctm.b * s.ctm.c)) +
                    std::max(std::fabs(s.ctm.a) + std::fabs(s.ctm.c), std::fabs(s.ctm.b) + std::fabs(s.ctm.d));
    CGFloat grow = s.lineWidth * scale * std::max<CGFloat>(1, s.miterLimit) + 2;
    return CGRectInset(box, -grow, -grow);
}

// The painting functions take the path's elements and what takes them to device space (null: they are
// there already).
void fillPath(CGContext* c, const CGPath& path, bool evenOdd, const CGAffineTransform* toDevice = nullptr)
{
    if (path.isEmpty()) return;
    const CGFloat* color = c->state().fill;
    // Copies the colour now, because the callback may run after later state changes, and the array
    // is captured by value.
    CGFloat rgba[4] = {color[0], color[1], color[2], color[3]};
    c->paint(
        [c, &path, toDevice, evenOdd, rgba](cairo_t* cr, CGFloat alpha) {
            c->emitPath(cr, path, toDevice);
            cairo_set_fill_rule(cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
            cairo_set_source_rgba(cr, rgba[0], rgba[1], rgba[2], rgba[3] * alpha);
            cairo_fill(cr);
        },
        deviceBoundsOfPath(path, toDevice));
}

void strokePath(CGContext* c, const CGPath& path, const CGAffineTransform* toDevice = nullptr)
{
    // A zero or negative line width paints nothing, so the paint call is skipped altogether.
    if (path.isEmpty() || c->state().lineWidth <= 0) return;
    const CGFloat* color = c->state().stroke;
    CGFloat rgba[4] = {color[0], color[1], color[2], color[3]};
    c->paint(
        [c, &path, toDevice, rgba](cairo_t* cr, CGFloat alpha) {
            c->emitPath(cr, path, toDevice);
            c->applyStrokeSettings(cr);
            cairo_set_source_rgba(cr, rgba[0], rgba[1], rgba[2], rgba[3] * alpha);
            cairo_stroke(cr);
        },
        strokeBounds(c, path, toDevice));
}

void fillAndStroke(CGContext* c, const CGPath& path, bool evenOdd, const CGAffineTransform* toDevice = nullptr)
{
    if (path.isEmpty()) return;
    const auto& s = c->state();
    CGFloat fill[4] = {s.fill[0], s.fill[1], s.fill[2], s.fill[3]};
    CGFloat stroke[4] = {s.stroke[0], s.stroke[1], s.stroke[2], s.stroke[3]};
    // With no line width, the path is only filled, but the bounds still come from strokeBounds.
    bool strokes = s.lineWidth > 0;
    c->paint(
        [c, &path, toDevice, evenOdd, fill, stroke, strokes](cairo_t* cr, CGFloat alpha) {
            c->emitPath(cr, path, toDevice);
            cairo_set_fill_rule(cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
            cairo_set_source_rgba(cr, fill[0], fill[1], fill[2], fill[3] * alpha);
            if (!strokes) {
                cairo_fill(cr);
                return;
            }
            // The preserve form keeps the emitted path for the stroke that follows, so it is built
            // only once.
            cairo_fill_preserve(cr);
            c->applyStrokeSettings(cr);
            cairo_set_source_rgba(cr, stroke[0], stroke[1], stroke[2], stroke[3] * alpha);
            cairo_stroke(cr);
        },
        strokeBounds(c, path, toDevice));
}

// A pattern that places `surface` (w × h pixels) in `rect` of user space: the top row at the maximum
// y (as images are drawn), or at the minimum y when `flipped`.
cairo_pattern_t* placedPattern(cairo_surface_t* surface, CGRect rect, bool flipped)
{
    // Builds the pattern matrix, which maps user space to surface pixels. Take a 100×50 surface in
    // rect (10, 20, 200, 100) unflipped: sx = sy = 0.5, so user point (10, 120), the rect's
    // maximum y, maps to pixel (0, 0), the top row, and user (210, 20) maps to (100, 50).
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
    cairo_matrix_t m;
    CGFloat sx = w / rect.size.width, sy = h / rect.size.height;
    if (flipped) cairo_matrix_init(&m, sx, 0, 0, sy, -rect.origin.x * sx, -rect.origin.y * sy);
    else cairo_matrix_init(&m, sx, 0, 0, -sy, -rect.origin.x * sx, (rect.origin.y + rect.size.height) * sy);
    cairo_pattern_set_matrix(pattern, &m);
    return pattern;
}

cairo_filter_t filterFor(CGContext* c, bool interpolate)
{
    // An image that does not ask for interpolation, or the None quality, samples the nearest
    // pixel. High uses cairo's best filter, and every other quality uses GOOD.
    if (!interpolate || c->state().interpolation == kCGInterpolationNone) return CAIRO_FILTER_NEAREST;
    return c->state().interpolation == kCGInterpolationHigh ? CAIRO_FILTER_BEST : CAIRO_FILTER_GOOD;
}

// Surfaces of at most this many pixels are checked for being of one colour before they are drawn.
constexpr int kSmallSurfacePixels = 16;

// A small image surface of one colour throughout that `cr` draws in `rect` at least as large as its
// pixels, as one pixel of that colour (caller destroys), or null. Enlarged, a single colour samples as
// itself everywhere, whatever the filter; and cairo paints a one-pixel surface as a plain colour
// instead of filtering every pixel it covers (a 1-point image stretched over a view).
cairo_surface_t* singlePixelOf(cairo_surface_t* surface, cairo_t* cr, CGRect rect)
{
    // Surfaces of one pixel are excluded because they are already a single pixel. Larger ones are
    // excluded to bound the scan, and only the 32-bit formats are read.
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (w * h <= 1 || w * h > kSmallSurfacePixels || (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24)) return nullptr;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // The length of each unit axis under cr's matrix, times the rect's size, gives the drawn size
    // in device pixels. A 2×2 surface in a 10×10 rect at scale 2 covers 20 pixels each way, which
    // is at least 2, so it passes. A reduced draw returns null.
    if (std::hypot(m.xx, m.yx) * rect.size.width < w || std::hypot(m.xy, m.yy) * rect.size.height < h) return nullptr;
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // RGB24 leaves its top byte unused, so that byte is masked out of the comparison; ARGB32
    // compares all four bytes.
    const uint32_t mask = format == CAIRO_FORMAT_RGB24 ? 0x00ffffffu : 0xffffffffu;
    const uint32_t first = *reinterpret_cast<const uint32_t*>(data) & mask;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + ptrdiff_t(y) * stride);
        for (int x = 0; x < w; ++x)
            if ((row[x] & mask) != first) return nullptr;
    }
    cairo_surface_t* pixel = cairo_image_surface_create(format, 1, 1);
    if (cairo_surface_status(pixel) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(pixel);
        return nullptr;
    }
    cairo_surface_flush(pixel);
    *reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(pixel)) = *reinterpret_cast<const uint32_t*>(data);
    cairo_surface_mark_dirty(pixel);
    return pixel;
}

void drawSurface(CGContext* c, CGRect rect, cairo_surface_t* surface, bool flipped, bool interpolate, bool tiled)
{
    // Standardizing first turns negative sizes into positive ones, so the emptiness test below
    // rejects only truly empty rects.
    rect = CGRectStandardize(rect);
    if (!surface || rect.size.width <= 0 || rect.size.height <= 0) return;
    cairo_filter_t filter = filterFor(c, interpolate);
    // A tiled draw covers the whole clip, so it passes CGRectNull as its bounds instead of the
    // rect's device box.
    CGRect bounds = tiled ? CGRectNull : CGRectApplyAffineTransform(rect, c->state().ctm);
    c->paint(
        [surface, rect, flipped, filter, tiled](cairo_t* cr, CGFloat alpha) {
            const bool images = cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE
                             && cairo_surface_get_type(cairo_get_target(cr)) == CAIRO_SURFACE_TYPE_IMAGE;
            // The one-pixel shortcut applies only to untiled image surfaces drawn onto an image
            // target, because it reads pixel memory directly.
            cairo_surface_t* pixel = !tiled && images ? singlePixelOf(surface, cr, rect) : nullptr;
            cairo_pattern_t* pattern = placedPattern(pixel ? pixel : surface, rect, flipped);
            cairo_pattern_set_filter(pattern, filter);
            // PAD stretches edge pixels out to the rect's border instead of blending them with
            // transparency. REPEAT produces the tiling, and because no clip is set for tiles,
            // copies fill the whole clip.
            cairo_pattern_set_extend(pattern, tiled ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
            cairo_set_source(cr, pattern);
            if (!tiled) {
                cairo_new_path(cr);
                cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
                // Limits the padded pattern to the image's rect; without this clip the PAD extend
                // would spread edge colours over the entire clip.
                cairo_clip(cr);
            }
            cairo_paint_with_alpha(cr, alpha);
            cairo_pattern_destroy(pattern);
            if (pixel) cairo_surface_destroy(pixel);
        },
        bounds);
}

// Samples a colour function into gradient stops, keeping only the samples where the ramp bends, so
// that hard edges stay sharp without thousands of stops.
struct RampStop {
    double offset;
    double rgba[4];
};

// Evaluates the function at 1025 evenly spaced points across its domain and converts each result
// to RGBA. With a one-component space, component 0 is gray and component 1, if present, is alpha;
// otherwise components 0–2 are RGB and component 3, if present, is alpha. Missing alpha is 1.
std::vector<RampStop> sampleFunction(const CGFunction& f, const CGColorSpaceRef& space)
{
    const int samples = 1024;
    const size_t n = f.rangeDimension();
    const size_t colours = CGColorSpaceGetNumberOfComponents(space);
    std::vector<RampStop> all(samples + 1);
    // Sizing the buffer at least 4 keeps the reads of components 1–3 in bounds for short ranges,
    // and it is zeroed before each call.
    std::vector<CGFloat> out(std::max<size_t>(n, 4));
    for (int i = 0; i <= samples; ++i) {
        double t = double(i) / samples;
        std::fill(out.begin(), out.end(), 0);
        f.evaluate(f.domainStart() + t * (f.domainEnd() - f.domainStart()), out.data());
        RampStop& s = all[size_t(i)];
        s.offset = t;
        if (colours == 1) {
            s.rgba[0] = s.rgba[1] = s.rgba[2] = out[0];
            s.rgba[3] = n > 1 ? out[1] : 1;
        } else {
            for (int k = 0; k < 3; ++k) s.rgba[k] = out[size_t(k)];
            s.rgba[3] = n > 3 ? out[3] : 1;
        }
    }
    std::vector<RampStop> kept{all.front()};
    // A sample is kept when it lies more than 1/1024 from the straight line between the last kept
    // stop and the next sample, in any channel. A straight ramp therefore keeps only its two ends,
    // while a step at t = 0.5 keeps the samples on either side of the jump.
    for (size_t i = 1; i + 1 < all.size(); ++i) {
        const RampStop& a = kept.back();
        const RampStop& b = all[i + 1];
        const RampStop& m = all[i];
        double t = (m.offset - a.offset) / (b.offset - a.offset);
        bool straight = true;
        for (int k = 0; k < 4 && straight; ++k)
            straight = std::fabs(a.rgba[k] + (b.rgba[k] - a.rgba[k]) * t - m.rgba[k]) < 1.0 / 1024;
        if (!straight) kept.push_back(m);
    }
    kept.push_back(all.back());
    return kept;
}

std::vector<RampStop> gradientStops(const CGGradient& g)
{
    std::vector<RampStop> stops;
    for (const CGGradient::Stop& s : g.stops) {
        RampStop r;
        // Locations outside 0…1 are clamped, which is the range cairo accepts for stop offsets.
        r.offset = std::clamp<double>(s.location, 0, 1);
        for (int k = 0; k < 4; ++k) r.rgba[k] = s.rgba[k];
        stops.push_back(r);
    }
    return stops;
}

// Paints a ramp over the clip. Ends that are not extended paint nothing past them.
void drawRamp(CGContext* c, bool radial, CGPoint p0, CGFloat r0, CGPoint p1, CGFloat r1, std::vector<RampStop> stops,
              bool extendStart, bool extendEnd)
{
    if (stops.empty()) return;
    // Take r0 = −10 and r1 = 30: t0 = 10/40 = 0.25, so the centre moves a quarter of the way
    // toward p1. Stops before 0.25 are dropped, except that one stop at offset 0 takes the colour
    // interpolated across t0. The remaining stops are rescaled, so offset 0.5 becomes (0.5 −
    // 0.25)/0.75 = 1/3. If every stop lies before t0, a single stop of the last colour remains.
    if (radial && r0 < 0 && r1 > r0) {
        // The platform draws only circles of positive radius: the ramp starts where the radius is 0.
        double t0 = -r0 / (r1 - r0);
        p0 = {p0.x + (p1.x - p0.x) * t0, p0.y + (p1.y - p0.y) * t0};
        r0 = 0;
        std::vector<RampStop> moved;
        for (size_t i = 0; i < stops.size(); ++i) {
            if (stops[i].offset < t0) {
                if (i + 1 < stops.size() && stops[i + 1].offset > t0) {
                    const RampStop& a = stops[i];
                    const RampStop& b = stops[i + 1];
                    double u = (t0 - a.offset) / (b.offset - a.offset);
                    RampStop s{0, {}};
                    for (int k = 0; k < 4; ++k) s.rgba[k] = a.rgba[k] + (b.rgba[k] - a.rgba[k]) * u;
                    moved.push_back(s);
                }
                continue;
            }
            RampStop s = stops[i];
            s.offset = (s.offset - t0) / (1 - t0);
            moved.push_back(s);
        }
        if (moved.empty()) moved.push_back({0, {stops.back().rgba[0], stops.back().rgba[1], stops.back().rgba[2], stops.back().rgba[3]}});
        stops = std::move(moved);
    }
    // Any radius still negative here, including r0 when r1 is not larger than r0, is raised to 0.
    r0 = std::max<CGFloat>(r0, 0);
    r1 = std::max<CGFloat>(r1, 0);
    c->paint(
        [=](cairo_t* cr, CGFloat alpha) {
            cairo_pattern_t* pattern = radial ? cairo_pattern_create_radial(p0.x, p0.y, r0, p1.x, p1.y, r1)
                                              : cairo_pattern_create_linear(p0.x, p0.y, p1.x, p1.y);
            for (const RampStop& s : stops)
                cairo_pattern_add_color_stop_rgba(pattern, s.offset, s.rgba[0], s.rgba[1], s.rgba[2], s.rgba[3]);
            bool anyExtend = extendStart || extendEnd;
            // Both ends extended means padding, and neither means NONE, so nothing is painted past
            // either end. Cairo has no one-sided extend, so the mixed case is padded and clipped
            // below.
            cairo_pattern_set_extend(pattern, anyExtend ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
            if (anyExtend && !(extendStart && extendEnd)) {
                // One end extended: pad both and cut away the side that must stay empty.
                double x0, y0, x1, y1;
                cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
                // A distance well beyond the clip extents, used to build half-planes and
                // rectangles that act as infinite.
                double far = std::fabs(x0) + std::fabs(y0) + std::fabs(x1) + std::fabs(y1) + 1e4;
                cairo_new_path(cr);
                if (!radial) {
                    double dx = p1.x - p0.x, dy = p1.y - p0.y, len = std::hypot(dx, dy);
                    if (len > 0) {
                        dx /= len;
                        dy /= len;
                        // The kept half-plane starts at the unextended end and runs over the other.
                        CGPoint edge = extendStart ? p1 : p0;
                        double dir = extendStart ? -1 : 1;
                        double nx = -dy, ny = dx;
                        cairo_move_to(cr, edge.x + nx * far, edge.y + ny * far);
                        cairo_line_to(cr, edge.x - nx * far, edge.y - ny * far);
                        cairo_line_to(cr, edge.x - nx * far + dir * dx * far, edge.y - ny * far + dir * dy * far);
                        cairo_line_to(cr, edge.x + nx * far + dir * dx * far, edge.y + ny * far + dir * dy * far);
                        cairo_close_path(cr);
                        cairo_clip(cr);
                    }
                } else if (!extendEnd) {
                    // Here only the start is extended, so painting is limited to the inside of the
                    // end circle.
                    cairo_arc(cr, p1.x, p1.y, r1, 0, 2 * M_PI);
                    cairo_clip(cr);
                } else {
                    // Here only the end is extended. The even-odd rule over a huge rectangle and
                    // the start circle keeps only what lies outside the start circle.
                    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
                    cairo_rectangle(cr, -far, -far, 2 * far, 2 * far);
                    cairo_arc(cr, p0.x, p0.y, r0, 0, 2 * M_PI);
                    cairo_clip(cr);
                }
            }
            cairo_set_source(cr, pattern);
            cairo_paint_with_alpha(cr, alpha);
            cairo_pattern_destroy(pattern);
        },
        CGRectNull);
}

cairo_surface_t* maskSurfaceFromImage(const CGImageRef& image)
{
    // Returns a surface with its own reference, which the caller must destroy, or null when the
    // image has no cairo surface.
    auto* src = static_cast<cairo_surface_t*>(image->cairoSurface());
    if (!src) return nullptr;
    CGImageAlphaInfo info = CGImageGetAlphaInfo(image);
    bool hasAlpha = info != kCGImageAlphaNone && info != kCGImageAlphaNoneSkipFirst && info != kCGImageAlphaNoneSkipLast;
    if (hasAlpha) {
        cairo_surface_reference(src);
        return src;
    }
    // No alpha: the gray level (luminance) is the mask.
    int w = cairo_image_surface_get_width(src), h = cairo_image_surface_get_height(src);
    cairo_surface_t* a8 = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_surface_flush(src);
    const uint8_t* in = cairo_image_surface_get_data(src);
    uint8_t* out = cairo_image_surface_get_data(a8);
    int inStride = cairo_image_surface_get_stride(src), outStride = cairo_image_surface_get_stride(a8);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(in + y * inStride);
        for (int x = 0; x < w; ++x) {
            uint32_t p = row[x];
            // Each pixel's gray value is a weighted sum of its red, green and blue bytes divided
            // by 1000. Pure red 0xffff0000 gives 255·299/1000 = 76.
            out[y * outStride + x] = uint8_t((((p >> 16) & 0xff) * 299 + ((p >> 8) & 0xff) * 587 + (p & 0xff) * 114) / 1000);
        }
    }
    cairo_surface_mark_dirty(a8);
    return a8;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Painting

void CGContextDrawPath(const CGContextRef& c, CGPathDrawingMode mode)
{
    if (!c) return;
    // Taking the path empties the context's current path, whatever the mode. An unknown mode falls
    // through the switch and paints nothing, but still consumes the path.
    const CGContext::CurrentPath taken = c->takePath();
    const CGPath& path = taken.elements;
    const CGAffineTransform* toDevice = taken.toDevice();
    switch (mode) {
    case kCGPathFill: fillPath(c.get(), path, false, toDevice); break;
    case kCGPathEOFill: fillPath(c.get(), path, true, toDevice); break;
    case kCGPathStroke: strokePath(c.get(), path, toDevice); break;
    case kCGPathFillStroke: fillAndStroke(c.get(), path, false, toDevice); break;
    case kCGPathEOFillStroke: fillAndStroke(c.get(), path, true, toDevice); break;
    }
}

void CGContextFillPath(const CGContextRef& c) { CGContextDrawPath(c, kCGPathFill); }
void CGContextEOFillPath(const CGContextRef& c) { CGContextDrawPath(c, kCGPathEOFill); }
void CGContextStrokePath(const CGContextRef& c) { CGContextDrawPath(c, kCGPathStroke); }

void CGContextFillRect(const CGContextRef& c, CGRect rect) { CGContextFillRects(c, &rect, 1); }

void CGContextFillRects(const CGContextRef& c, const CGRect* rects, size_t count)
{
    if (!c || !rects) return;
    CGPath path;
    for (size_t i = 0; i < count; ++i) {
        // CGPathAddRect takes a shared path, so the accumulated path is moved into one and moved
        // back for each rect. The rects are transformed by the CTM, which puts the path in device
        // space. With count 0 the path is empty and fillPath returns.
        auto p = std::make_shared<CGPath>(std::move(path));
        CGPathAddRect(p, &c->state().ctm, rects[i]);
        path = std::move(*p);
    }
    fillPath(c.get(), path, false);
}

void CGContextStrokeRect(const CGContextRef& c, CGRect rect)
{
    if (!c) return;
    auto p = CGPathCreateMutable();
    CGPathAddRect(p, &c->state().ctm, rect);
    strokePath(c.get(), *p);
}

void CGContextStrokeRectWithWidth(const CGContextRef& c, CGRect rect, CGFloat width)
{
    if (!c) return;
    // Saving and restoring around the stroke keeps the temporary line width from outliving this
    // call.
    c->save();
    CGContextSetLineWidth(c, width);
    CGContextStrokeRect(c, rect);
    c->restore();
}

void CGContextClearRect(const CGContextRef& c, CGRect rect)
{
    if (!c) return;
    auto p = CGPathCreateMutable();
    CGPathAddRect(p, &c->state().ctm, rect);
    CGPath path = *p;
    CGContext* ctx = c.get();
    // Clearing ignores alpha, blend mode and shadow: it always leaves transparent pixels.
    cairo_t* cr = ctx->cairo();
    // This call bypasses paint, so it opens a PDF page itself when none is open and the document
    // is not closed.
    if (ctx->kind() == CGContext::Kind::PDF && !ctx->pageOpen && !ctx->closed) ctx->beginPage(nullptr);
    cairo_save(cr);
    // The CLEAR fill uses the context's antialias setting, and the save/restore keeps the operator
    // change local to this fill.
    cairo_set_antialias(cr, ctx->antialias());
    ctx->emitPath(cr, path);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_fill(cr);
    cairo_restore(cr);
}

void CGContextFillEllipseInRect(const CGContextRef& c, CGRect rect)
{
    if (!c) return;
    auto p = CGPathCreateMutable();
    CGPathAddEllipseInRect(p, &c->state().ctm, rect);
    fillPath(c.get(), *p, false);
}

void CGContextStrokeEllipseInRect(const CGContextRef& c, CGRect rect)
{
    if (!c) return;
    auto p = CGPathCreateMutable();
    CGPathAddEllipseInRect(p, &c->state().ctm, rect);
    strokePath(c.get(), *p);
}

void CGContextStrokeLineSegments(const CGContextRef& c, const CGPoint* points, size_t count)
{
    if (!c || !points) return;
    CGPath path;
    // Points are taken in pairs, and an odd last point has no partner and is ignored. Each pair is
    // a separate subpath, so consecutive segments are never joined.
    for (size_t i = 0; i + 1 < count; i += 2) {
        path.moveTo(CGPointApplyAffineTransform(points[i], c->state().ctm));
        path.lineTo(CGPointApplyAffineTransform(points[i + 1], c->state().ctm));
    }
    strokePath(c.get(), path);
}

// ---------------------------------------------------------------------------------------------------
// Clipping

namespace {

// Intersects the clip held in the context's cairo state with the path; cairo_clip also consumes
// the cairo path.
void clipToDevicePath(CGContext* c, const CGPath& path, bool evenOdd, const CGAffineTransform* toDevice = nullptr)
{
    cairo_t* cr = c->cairo();
    cairo_set_antialias(cr, c->antialias());
    c->emitPath(cr, path, toDevice);
    cairo_set_fill_rule(cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr);
}

}  // namespace

void CGContextClip(const CGContextRef& c)
{
    if (!c) return;
    const CGContext::CurrentPath path = c->takePath();
    // Clipping to an empty path leaves nothing to draw in.
    clipToDevicePath(c.get(), path.elements, false, path.toDevice());
}

void CGContextEOClip(const CGContextRef& c)
{
    if (!c) return;
    const CGContext::CurrentPath path = c->takePath();
    clipToDevicePath(c.get(), path.elements, true, path.toDevice());
}

void CGContextClipToRect(const CGContextRef& c, CGRect rect) { CGContextClipToRects(c, &rect, 1); }

void CGContextClipToRects(const CGContextRef& c, const CGRect* rects, size_t count)
{
    if (!c || !rects) return;
    auto p = CGPathCreateMutable();
    // Rects are added as subpaths of one path in device space under the winding rule, so the clip
    // is their union.
    for (size_t i = 0; i < count; ++i) CGPathAddRect(p, &c->state().ctm, rects[i]);
    clipToDevicePath(c.get(), *p, false);
}

void CGContextClipToMask(const CGContextRef& c, CGRect rect, const CGImageRef& mask)
{
    if (!c || !mask) return;
    rect = CGRectStandardize(rect);
    auto& s = c->state();
    cairo_surface_t* alpha = maskSurfaceFromImage(mask);
    if (!alpha || rect.size.width <= 0 || rect.size.height <= 0 || !CGAffineTransformIsInvertible(s.ctm)) {
        if (alpha) cairo_surface_destroy(alpha);
        // Nothing to see through: everything is clipped away.
        CGContextClipToRect(c, CGRectZero);
        return;
    }
    // The combined mask covers the whole device, at least 1×1. It starts as the existing mask, or
    // fully opaque when there is none.
    const int w = std::max(1, c->deviceWidth()), h = std::max(1, c->deviceHeight());
    cairo_surface_t* combined = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* m = cairo_create(combined);
    if (s.mask) cairo_set_source_surface(m, s.mask.get(), 0, 0);
    else cairo_set_source_rgba(m, 0, 0, 0, 1);
    cairo_paint(m);
    cairo_matrix_t ctm;
    cairo_matrix_init(&ctm, s.ctm.a, s.ctm.b, s.ctm.c, s.ctm.d, s.ctm.tx, s.ctm.ty);
    cairo_set_matrix(m, &ctm);
    cairo_pattern_t* pattern = placedPattern(alpha, rect, false);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    cairo_set_source(m, pattern);
    // The IN operator keeps the old mask's alpha only where the new image is opaque. Placing it
    // through the CTM with placedPattern unflipped positions the mask exactly as
    // CGContextDrawImage would position the image.
    cairo_set_operator(m, CAIRO_OPERATOR_IN);
    cairo_paint(m);
    cairo_pattern_destroy(pattern);
    cairo_destroy(m);
    cairo_surface_destroy(alpha);
    // The result replaces the state's mask, so successive mask clips intersect.
    s.mask = wrapSurface(combined);
}

CGRect CGContextGetClipBoundingBox(const CGContextRef& c)
{
    if (!c || !CGAffineTransformIsInvertible(c->state().ctm)) return CGRectNull;
    cairo_t* cr = c->cairo();
    cairo_save(cr);
    // Setting the CTM on the cairo context, between save and restore, makes cairo report the clip
    // extents in user space. A non-invertible CTM has no user-space answer, so it returns
    // CGRectNull, as does an empty clip.
    c->applyCTM(cr);
    double x0, y0, x1, y1;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    cairo_restore(cr);
    if (x1 <= x0 || y1 <= y0) return CGRectNull;
    return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}

// ---------------------------------------------------------------------------------------------------
// Images, shadings, transparency layers, pages

void CGContextDrawImage(const CGContextRef& c, CGRect rect, const CGImageRef& image)
{
    if (!c || !image) return;
    // Drawn unflipped: the image's top row lands at the rect's maximum y.
    drawSurface(c.get(), rect, static_cast<cairo_surface_t*>(image->cairoSurface()), false, image->fields().shouldInterpolate, false);
}

void CGContextDrawTiledImage(const CGContextRef& c, CGRect rect, const CGImageRef& image)
{
    if (!c || !image) return;
    drawSurface(c.get(), rect, static_cast<cairo_surface_t*>(image->cairoSurface()), false, image->fields().shouldInterpolate, true);
}

// Unlike CGContextDrawImage, the caller chooses whether the surface is flipped and whether it is
// interpolated.
void CGContextDrawCairoSurface(const CGContextRef& c, CGRect rect, cairo_surface_t* surface, bool flipped, bool interpolate)
{
    if (c) drawSurface(c.get(), rect, surface, flipped, interpolate, false);
}

void CGContextDrawShading(const CGContextRef& c, const CGShadingRef& shading)
{
    // A shading without a function has no colours to sample, so nothing is drawn.
    if (!c || !shading || !shading->function) return;
    drawRamp(c.get(), shading->kind == CGShading::Kind::Radial, shading->start, shading->startRadius, shading->end,
             shading->endRadius, sampleFunction(*shading->function, shading->space), shading->extendStart, shading->extendEnd);
}

void CGContextDrawLinearGradient(const CGContextRef& c, const CGGradientRef& gradient, CGPoint start, CGPoint end,
                                 uint32_t options)
{
    if (!c || !gradient) return;
    // Linear gradients pass radii of 0, which the linear branch of drawRamp never reads.
    drawRamp(c.get(), false, start, 0, end, 0, gradientStops(*gradient), options & kCGGradientDrawsBeforeStartLocation,
             options & kCGGradientDrawsAfterEndLocation);
}

void CGContextDrawRadialGradient(const CGContextRef& c, const CGGradientRef& gradient, CGPoint startCenter,
                                 CGFloat startRadius, CGPoint endCenter, CGFloat endRadius, uint32_t options)
{
    if (!c || !gradient) return;
    drawRamp(c.get(), true, startCenter, startRadius, endCenter, endRadius, gradientStops(*gradient),
             options & kCGGradientDrawsBeforeStartLocation, options & kCGGradientDrawsAfterEndLocation);
}

void CGContextBeginTransparencyLayer(const CGContextRef& c, const void*)
{
    if (c) c->beginTransparencyLayer();
}

void CGContextBeginTransparencyLayerWithRect(const CGContextRef& c, CGRect, const void*)
{
    if (c) c->beginTransparencyLayer();
}

void CGContextEndTransparencyLayer(const CGContextRef& c)
{
    if (c) c->endTransparencyLayer();
}

void CGContextBeginPage(const CGContextRef& c, const CGRect* mediaBox)
{
    if (c) c->beginPage(mediaBox);
}

void CGContextEndPage(const CGContextRef& c)
{
    if (c) c->endPage();
}

void CGContextFlush(const CGContextRef& c)
{
    // Completes cairo's pending drawing on the context's surface.
    if (c) cairo_surface_flush(c->surface());
}
