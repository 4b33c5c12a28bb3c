#include "platform/graphics/CGContextPrivate.h"

#include <cairo-pdf.h>
#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

cairo_matrix_t toCairo(const CGAffineTransform& t)
{
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    return m;
}

cairo_operator_t operatorFor(CGBlendMode mode)
{
    switch (mode) {
    case kCGBlendModeNormal: return CAIRO_OPERATOR_OVER;
    case kCGBlendModeMultiply: return CAIRO_OPERATOR_MULTIPLY;
    case kCGBlendModeScreen: return CAIRO_OPERATOR_SCREEN;
    case kCGBlendModeOverlay: return CAIRO_OPERATOR_OVERLAY;
    case kCGBlendModeDarken: return CAIRO_OPERATOR_DARKEN;
    case kCGBlendModeLighten: return CAIRO_OPERATOR_LIGHTEN;
    case kCGBlendModeColorDodge: return CAIRO_OPERATOR_COLOR_DODGE;
    case kCGBlendModeColorBurn: return CAIRO_OPERATOR_COLOR_BURN;
    case kCGBlendModeSoftLight: return CAIRO_OPERATOR_SOFT_LIGHT;
    case kCGBlendModeHardLight: return CAIRO_OPERATOR_HARD_LIGHT;
    case kCGBlendModeDifference: return CAIRO_OPERATOR_DIFFERENCE;
    case kCGBlendModeExclusion: return CAIRO_OPERATOR_EXCLUSION;
    case kCGBlendModeHue: return CAIRO_OPERATOR_HSL_HUE;
    case kCGBlendModeSaturation: return CAIRO_OPERATOR_HSL_SATURATION;
    case kCGBlendModeColor: return CAIRO_OPERATOR_HSL_COLOR;
    case kCGBlendModeLuminosity: return CAIRO_OPERATOR_HSL_LUMINOSITY;
    case kCGBlendModeClear: return CAIRO_OPERATOR_CLEAR;
    case kCGBlendModeCopy: return CAIRO_OPERATOR_SOURCE;
    case kCGBlendModeSourceIn: return CAIRO_OPERATOR_IN;
    case kCGBlendModeSourceOut: return CAIRO_OPERATOR_OUT;
    case kCGBlendModeSourceAtop: return CAIRO_OPERATOR_ATOP;
    case kCGBlendModeDestinationOver: return CAIRO_OPERATOR_DEST_OVER;
    case kCGBlendModeDestinationIn: return CAIRO_OPERATOR_DEST_IN;
    case kCGBlendModeDestinationOut: return CAIRO_OPERATOR_DEST_OUT;
    case kCGBlendModeDestinationAtop: return CAIRO_OPERATOR_DEST_ATOP;
    case kCGBlendModeXOR: return CAIRO_OPERATOR_XOR;
    case kCGBlendModePlusDarker: return CAIRO_OPERATOR_SATURATE;
    case kCGBlendModePlusLighter: return CAIRO_OPERATOR_ADD;
    }
    return CAIRO_OPERATOR_OVER;
}

std::shared_ptr<cairo_surface_t> wrapSurface(cairo_surface_t* s)
{
    return std::shared_ptr<cairo_surface_t>(s, cairo_surface_destroy);
}

// Three box blurs in a row approximate a Gaussian of deviation sigma; each pass has the radius whose
// variance is a third of sigma².
void boxBlur(uint8_t* data, int w, int h, int stride, double sigma)
{
    int r = int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2));
    if (r <= 0 || w <= 0 || h <= 0) return;
    std::vector<uint8_t> line(size_t(std::max(w, h)));
    const int window = 2 * r + 1;
    auto pass = [&](uint8_t* start, int count, int step) {
        for (int i = 0; i < count; ++i) line[size_t(i)] = start[i * step];
        int sum = 0;
        for (int i = -r; i <= r; ++i)
            if (i >= 0 && i < count) sum += line[size_t(i)];
        for (int i = 0; i < count; ++i) {
            start[i * step] = uint8_t((sum + window / 2) / window);
            int out = i - r, in = i + r + 1;
            if (out >= 0) sum -= line[size_t(out)];
            if (in < count) sum += line[size_t(in)];
        }
    };
    for (int k = 0; k < 3; ++k) {
        for (int y = 0; y < h; ++y) pass(data + y * stride, w, 1);
        for (int x = 0; x < w; ++x) pass(data + x, h, stride);
    }
}

struct IntRect {
    int x0, y0, x1, y1;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// Device coordinates far outside any surface are cut to ±1e6 (NaN to 0) before becoming integers.
int deviceInt(CGFloat v)
{
    if (std::isnan(v)) return 0;
    return int(std::clamp<CGFloat>(v, -1e6, 1e6));
}

IntRect outward(CGRect r)
{
    r = CGRectStandardize(r);
    return {deviceInt(std::floor(r.origin.x)), deviceInt(std::floor(r.origin.y)), deviceInt(std::ceil(r.origin.x + r.size.width)),
            deviceInt(std::ceil(r.origin.y + r.size.height))};
}

IntRect intersect(IntRect a, IntRect b) { return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)}; }
IntRect unite(IntRect a, IntRect b) { return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)}; }

}  // namespace

// ---------------------------------------------------------------------------------------------------
// CGContext

CGContext::CGContext(Kind kind, cairo_surface_t* surface, CGAffineTransform base, int deviceWidth, int deviceHeight)
    : kind_(kind), surface_(surface), cr_(cairo_create(surface)), base_(base), deviceWidth_(deviceWidth),
      deviceHeight_(deviceHeight)
{
    state_.ctm = base;
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_GRAY);
}

CGContext::~CGContext()
{
    if (kind_ == Kind::PDF) closeDocument();
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

void CGContext::save()
{
    stack_.push_back(state_);
    cairo_save(cr_);
}

void CGContext::restore()
{
    // A restore never reaches below the state saved by an open transparency layer.
    size_t floor = layers_.empty() ? 0 : layers_.back().depth;
    if (stack_.size() <= floor) return;
    state_ = stack_.back();
    stack_.pop_back();
    cairo_restore(cr_);
}

void CGContext::beginTransparencyLayer()
{
    layers_.push_back({stack_.size(), state_});
    cairo_push_group(cr_);
    state_.alpha = 1;
    state_.shadow = false;
    state_.blendMode = kCGBlendModeNormal;
    state_.mask.reset();
}

void CGContext::endTransparencyLayer()
{
    if (layers_.empty()) return;
    LayerFrame frame = layers_.back();
    while (stack_.size() > frame.depth) {
        stack_.pop_back();
        cairo_restore(cr_);
    }
    layers_.pop_back();
    cairo_pattern_t* group = cairo_pop_group(cr_);
    state_ = frame.saved;
    paint(
        [group](cairo_t* cr, CGFloat alpha) {
            cairo_identity_matrix(cr);
            cairo_set_source(cr, group);
            cairo_paint_with_alpha(cr, alpha);
        },
        CGRectNull);
    cairo_pattern_destroy(group);
}

void CGContext::beginPage(const CGRect* box)
{
    if (kind_ != Kind::PDF || closed) return;
    if (pageOpen) endPage();
    CGRect page = box ? CGRectStandardize(*box) : mediaBox;
    cairo_pdf_surface_set_size(surface_, std::max(1.0, page.size.width), std::max(1.0, page.size.height));
    base_ = CGAffineTransformMake(1, 0, 0, -1, -page.origin.x, page.size.height + page.origin.y);
    deviceWidth_ = CGPixelCount(page.size.width);
    deviceHeight_ = CGPixelCount(page.size.height);
    // Every page starts from a fresh graphics state, as on the platform.
    while (!layers_.empty()) endTransparencyLayer();
    while (!stack_.empty()) restore();
    state_ = GState{};
    state_.ctm = base_;
    clearPath();
    cairo_reset_clip(cr_);
    pageOpen = true;
}

void CGContext::endPage()
{
    if (kind_ != Kind::PDF || !pageOpen) return;
    while (!layers_.empty()) endTransparencyLayer();
    cairo_show_page(cr_);
    pageOpen = false;
}

void CGContext::closeDocument()
{
    if (kind_ != Kind::PDF || closed) return;
    if (pageOpen) endPage();
    cairo_surface_finish(surface_);
    closed = true;
}

bool CGContext::applyCTM(cairo_t* cr) const
{
    if (!CGAffineTransformIsInvertible(state_.ctm)) return false;
    cairo_matrix_t m = toCairo(state_.ctm);
    cairo_set_matrix(cr, &m);
    return true;
}

CGPath& CGContext::path()
{
    if (path_.handed) {
        path_.elements.transform(path_.handedCTM);
        path_.handed = false;
    }
    return path_.elements;
}

void CGContext::addPath(const CGPathRef& userPath)
{
    if (path_.isEmpty() && !userPath->isEmpty()) path_ = CurrentPath{*userPath, true, state_.ctm};
    else path().append(*userPath, &state_.ctm);
}

CGContext::CurrentPath CGContext::takePath()
{
    CurrentPath taken = std::move(path_);
    clearPath();
    return taken;
}

void CGContext::emitPath(cairo_t* cr, const CGPath& devicePath, const CGAffineTransform* toDevice) const
{
    cairo_matrix_t saved;
    cairo_get_matrix(cr, &saved);
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    // The same arithmetic as adding the points under the transform would have done.
    auto device = [toDevice](CGPoint p) { return toDevice ? CGPointApplyAffineTransform(p, *toDevice) : p; };
    CGPoint cur{};
    for (const CGPath::Element& e : devicePath.elements()) {
        switch (e.type) {
        case kCGPathElementMoveToPoint:
            cur = device(e.points[0]);
            cairo_move_to(cr, cur.x, cur.y);
            break;
        case kCGPathElementAddLineToPoint:
            cur = device(e.points[0]);
            cairo_line_to(cr, cur.x, cur.y);
            break;
        case kCGPathElementAddQuadCurveToPoint: {
            CGPoint c = device(e.points[0]), p = device(e.points[1]);
            cairo_curve_to(cr, cur.x + 2.0 / 3.0 * (c.x - cur.x), cur.y + 2.0 / 3.0 * (c.y - cur.y),
                           p.x + 2.0 / 3.0 * (c.x - p.x), p.y + 2.0 / 3.0 * (c.y - p.y), p.x, p.y);
            cur = p;
            break;
        }
        case kCGPathElementAddCurveToPoint: {
            CGPoint c1 = device(e.points[0]), c2 = device(e.points[1]);
            cur = device(e.points[2]);
            cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, cur.x, cur.y);
            break;
        }
        case kCGPathElementCloseSubpath: {
            cairo_close_path(cr);
            double x, y;
            cairo_get_current_point(cr, &x, &y);
            cur = {x, y};
            break;
        }
        }
    }
    cairo_set_matrix(cr, &saved);
}

void CGContext::applyStrokeSettings(cairo_t* cr) const
{
    cairo_set_line_width(cr, state_.lineWidth);
    cairo_set_line_cap(cr, state_.lineCap == kCGLineCapRound ? CAIRO_LINE_CAP_ROUND
                           : state_.lineCap == kCGLineCapSquare ? CAIRO_LINE_CAP_SQUARE
                                                                 : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, state_.lineJoin == kCGLineJoinRound ? CAIRO_LINE_JOIN_ROUND
                            : state_.lineJoin == kCGLineJoinBevel ? CAIRO_LINE_JOIN_BEVEL
                                                                   : CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, state_.miterLimit);
    double total = 0;
    for (CGFloat d : state_.dashLengths) total += std::max<CGFloat>(d, 0);
    if (state_.dashLengths.empty() || total <= 0) {
        cairo_set_dash(cr, nullptr, 0, 0);
    } else {
        std::vector<double> dashes(state_.dashLengths.begin(), state_.dashLengths.end());
        for (double& d : dashes) d = std::max(d, 0.0);
        cairo_set_dash(cr, dashes.data(), int(dashes.size()), state_.dashPhase);
    }
}

cairo_antialias_t CGContext::antialias() const
{
    return state_.shouldAntialias && state_.allowsAntialiasing ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE;
}

CGFloat CGContext::baseScale() const { return std::sqrt(std::fabs(base_.a * base_.d - base_.b * base_.c)); }

void CGContext::paint(const Operation& op, CGRect deviceBounds, bool foldsAlpha)
{
    if (!CGAffineTransformIsInvertible(state_.ctm) || state_.alpha <= 0) return;
    if (kind_ == Kind::PDF && !pageOpen && !closed) beginPage(nullptr);
    const cairo_operator_t blend = operatorFor(state_.blendMode);
    const bool shadow = state_.shadow && state_.shadowColor[3] > 0;
    const bool fade = !foldsAlpha && state_.alpha < 1;

    auto prepare = [this](cairo_t* cr, cairo_operator_t operation) {
        cairo_set_operator(cr, operation);
        cairo_set_antialias(cr, antialias());
        applyCTM(cr);
    };

    if (!shadow && !state_.mask && !fade) {
        cairo_save(cr_);
        prepare(cr_, blend);
        op(cr_, state_.alpha);
        cairo_restore(cr_);
        return;
    }

    cairo_save(cr_);
    const bool grouped = state_.mask || fade;
    if (grouped) cairo_push_group(cr_);
    const cairo_operator_t composite = grouped ? CAIRO_OPERATOR_OVER : blend;

    if (!shadow) {
        prepare(cr_, CAIRO_OPERATOR_OVER);
        op(cr_, foldsAlpha ? state_.alpha : 1);
    } else {
        // The shape is drawn unclipped into a scratch surface: its shadow may fall inside the clip
        // even where the shape itself does not.
        double cx0, cy0, cx1, cy1;
        cairo_identity_matrix(cr_);
        cairo_clip_extents(cr_, &cx0, &cy0, &cx1, &cy1);
        const CGFloat scale = baseScale();
        CGSize offset = CGSizeApplyAffineTransform(state_.shadowOffset, CGAffineTransformMake(base_.a, base_.b, base_.c, base_.d, 0, 0));
        // The blur is bounded (a deviation of 256 device pixels, a spread of three times that around the
        // shape): beyond it a shadow is a faint haze that looks the same, and the scratch surfaces and the
        // passes over them grow with the square of the spread.
        const double sigma = std::min<double>(state_.shadowBlur * scale / 2, 256);
        const int margin = int(std::ceil(3 * sigma)) + 1;
        IntRect clip = outward(CGRectMake(cx0, cy0, cx1 - cx0, cy1 - cy0));
        IntRect shifted = outward(CGRectMake(cx0 - offset.width, cy0 - offset.height, cx1 - cx0, cy1 - cy0));
        IntRect region = unite(clip, shifted);
        region = {region.x0 - margin, region.y0 - margin, region.x1 + margin, region.y1 + margin};
        bool shadowShows = true;
        if (!CGRectIsNull(deviceBounds)) {
            IntRect shape = outward(deviceBounds);
            const IntRect shaded = {shape.x0 - margin, shape.y0 - margin, shape.x1 + margin, shape.y1 + margin};
            region = intersect(region, shaded);
            // The shadow lands offset from the shape: none of it inside the clip, none to blur.
            shadowShows = !intersect(shaded, shifted).empty();
        }
        if (!shadowShows) {
            prepare(cr_, CAIRO_OPERATOR_OVER);
            op(cr_, foldsAlpha ? state_.alpha : 1);
        } else if (!region.empty()) {
            const int w = region.x1 - region.x0, h = region.y1 - region.y0;
            cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
            cairo_surface_set_device_offset(scratch, -region.x0, -region.y0);
            cairo_t* s = cairo_create(scratch);
            prepare(s, CAIRO_OPERATOR_OVER);
            op(s, foldsAlpha ? state_.alpha : 1);
            cairo_destroy(s);
            cairo_surface_flush(scratch);

            cairo_surface_t* shade = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
            const uint8_t* src = cairo_image_surface_get_data(scratch);
            uint8_t* dst = cairo_image_surface_get_data(shade);
            const int srcStride = cairo_image_surface_get_stride(scratch), dstStride = cairo_image_surface_get_stride(shade);
            for (int y = 0; y < h; ++y) {
                const auto* row = reinterpret_cast<const uint32_t*>(src + y * srcStride);
                for (int x = 0; x < w; ++x) dst[y * dstStride + x] = uint8_t(row[x] >> 24);
            }
            boxBlur(dst, w, h, dstStride, sigma);
            cairo_surface_mark_dirty(shade);

            cairo_identity_matrix(cr_);
            cairo_set_operator(cr_, composite);
            const CGFloat* sc = state_.shadowColor;
            cairo_set_source_rgba(cr_, sc[0], sc[1], sc[2], sc[3]);
            cairo_mask_surface(cr_, shade, region.x0 + offset.width, region.y0 + offset.height);
            cairo_surface_set_device_offset(scratch, 0, 0);
            cairo_set_source_surface(cr_, scratch, region.x0, region.y0);
            cairo_paint(cr_);
            cairo_surface_destroy(shade);
            cairo_surface_destroy(scratch);
        }
    }

    if (grouped) {
        cairo_pattern_t* group = cairo_pop_group(cr_);
        cairo_identity_matrix(cr_);
        cairo_set_operator(cr_, blend);
        if (fade && state_.mask) {
            cairo_push_group(cr_);
            cairo_set_source(cr_, group);
            cairo_paint_with_alpha(cr_, state_.alpha);
            cairo_pattern_destroy(group);
            group = cairo_pop_group(cr_);
            cairo_set_operator(cr_, blend);
        }
        cairo_set_source(cr_, group);
        if (state_.mask) cairo_mask_surface(cr_, state_.mask.get(), 0, 0);
        else cairo_paint_with_alpha(cr_, state_.alpha);
        cairo_pattern_destroy(group);
    }
    cairo_restore(cr_);
}

// ---------------------------------------------------------------------------------------------------
// Helpers shared by the painting functions

namespace {

// Where the path's points lie in device space (for elements under a transform, the transformed box of
// their box: never smaller).
CGRect deviceBoundsOfPath(const CGPath& path, const CGAffineTransform* toDevice)
{
    const CGRect box = path.boundingBox();
    return toDevice && !CGRectIsNull(box) ? CGRectApplyAffineTransform(box, *toDevice) : box;
}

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
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (w * h <= 1 || w * h > kSmallSurfacePixels || (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24)) return nullptr;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (std::hypot(m.xx, m.yx) * rect.size.width < w || std::hypot(m.xy, m.yy) * rect.size.height < h) return nullptr;
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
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
    rect = CGRectStandardize(rect);
    if (!surface || rect.size.width <= 0 || rect.size.height <= 0) return;
    cairo_filter_t filter = filterFor(c, interpolate);
    CGRect bounds = tiled ? CGRectNull : CGRectApplyAffineTransform(rect, c->state().ctm);
    c->paint(
        [surface, rect, flipped, filter, tiled](cairo_t* cr, CGFloat alpha) {
            const bool images = cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE
                             && cairo_surface_get_type(cairo_get_target(cr)) == CAIRO_SURFACE_TYPE_IMAGE;
            cairo_surface_t* pixel = !tiled && images ? singlePixelOf(surface, cr, rect) : nullptr;
            cairo_pattern_t* pattern = placedPattern(pixel ? pixel : surface, rect, flipped);
            cairo_pattern_set_filter(pattern, filter);
            cairo_pattern_set_extend(pattern, tiled ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
            cairo_set_source(cr, pattern);
            if (!tiled) {
                cairo_new_path(cr);
                cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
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

std::vector<RampStop> sampleFunction(const CGFunction& f, const CGColorSpaceRef& space)
{
    const int samples = 1024;
    const size_t n = f.rangeDimension();
    const size_t colours = CGColorSpaceGetNumberOfComponents(space);
    std::vector<RampStop> all(samples + 1);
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
    r0 = std::max<CGFloat>(r0, 0);
    r1 = std::max<CGFloat>(r1, 0);
    c->paint(
        [=](cairo_t* cr, CGFloat alpha) {
            cairo_pattern_t* pattern = radial ? cairo_pattern_create_radial(p0.x, p0.y, r0, p1.x, p1.y, r1)
                                              : cairo_pattern_create_linear(p0.x, p0.y, p1.x, p1.y);
            for (const RampStop& s : stops)
                cairo_pattern_add_color_stop_rgba(pattern, s.offset, s.rgba[0], s.rgba[1], s.rgba[2], s.rgba[3]);
            bool anyExtend = extendStart || extendEnd;
            cairo_pattern_set_extend(pattern, anyExtend ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
            if (anyExtend && !(extendStart && extendEnd)) {
                // One end extended: pad both and cut away the side that must stay empty.
                double x0, y0, x1, y1;
                cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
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
                    cairo_arc(cr, p1.x, p1.y, r1, 0, 2 * M_PI);
                    cairo_clip(cr);
                } else {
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
            out[y * outStride + x] = uint8_t((((p >> 16) & 0xff) * 299 + ((p >> 8) & 0xff) * 587 + (p & 0xff) * 114) / 1000);
        }
    }
    cairo_surface_mark_dirty(a8);
    return a8;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Graphics state

void CGContextSaveGState(const CGContextRef& c)
{
    if (c) c->save();
}

void CGContextRestoreGState(const CGContextRef& c)
{
    if (c) c->restore();
}

void CGContextTranslateCTM(const CGContextRef& c, CGFloat tx, CGFloat ty)
{
    if (c) c->state().ctm = CGAffineTransformTranslate(c->state().ctm, tx, ty);
}

void CGContextScaleCTM(const CGContextRef& c, CGFloat sx, CGFloat sy)
{
    if (c) c->state().ctm = CGAffineTransformScale(c->state().ctm, sx, sy);
}

void CGContextRotateCTM(const CGContextRef& c, CGFloat angle)
{
    if (c) c->state().ctm = CGAffineTransformRotate(c->state().ctm, angle);
}

void CGContextConcatCTM(const CGContextRef& c, CGAffineTransform t)
{
    if (c) c->state().ctm = CGAffineTransformConcat(t, c->state().ctm);
}

CGAffineTransform CGContextGetCTM(const CGContextRef& c) { return c ? c->state().ctm : CGAffineTransformIdentity; }
CGAffineTransform CGContextGetUserSpaceToDeviceSpaceTransform(const CGContextRef& c) { return CGContextGetCTM(c); }

CGPoint CGContextConvertPointToDeviceSpace(const CGContextRef& c, CGPoint p)
{
    return c ? CGPointApplyAffineTransform(p, c->state().ctm) : p;
}

CGPoint CGContextConvertPointToUserSpace(const CGContextRef& c, CGPoint p)
{
    return c ? CGPointApplyAffineTransform(p, CGAffineTransformInvert(c->state().ctm)) : p;
}

CGSize CGContextConvertSizeToDeviceSpace(const CGContextRef& c, CGSize s)
{
    return c ? CGSizeApplyAffineTransform(s, c->state().ctm) : s;
}

CGSize CGContextConvertSizeToUserSpace(const CGContextRef& c, CGSize s)
{
    return c ? CGSizeApplyAffineTransform(s, CGAffineTransformInvert(c->state().ctm)) : s;
}

CGRect CGContextConvertRectToDeviceSpace(const CGContextRef& c, CGRect r)
{
    return c ? CGRectApplyAffineTransform(r, c->state().ctm) : r;
}

CGRect CGContextConvertRectToUserSpace(const CGContextRef& c, CGRect r)
{
    return c ? CGRectApplyAffineTransform(r, CGAffineTransformInvert(c->state().ctm)) : r;
}

void CGContextSetLineWidth(const CGContextRef& c, CGFloat width)
{
    if (c) c->state().lineWidth = std::max<CGFloat>(width, 0);
}

void CGContextSetLineCap(const CGContextRef& c, CGLineCap cap)
{
    if (c) c->state().lineCap = cap;
}

void CGContextSetLineJoin(const CGContextRef& c, CGLineJoin join)
{
    if (c) c->state().lineJoin = join;
}

void CGContextSetMiterLimit(const CGContextRef& c, CGFloat limit)
{
    if (c) c->state().miterLimit = limit;
}

void CGContextSetLineDash(const CGContextRef& c, CGFloat phase, const CGFloat* lengths, size_t count)
{
    if (!c) return;
    c->state().dashPhase = phase;
    c->state().dashLengths.assign(lengths, lengths + (lengths ? count : 0));
}

void CGContextSetFlatness(const CGContextRef&, CGFloat) {}

namespace {

void setColor(CGFloat out[4], const CGColorRef& color)
{
    if (!color) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    color->rgba(out);
}

}  // namespace

void CGContextSetFillColorWithColor(const CGContextRef& c, const CGColorRef& color)
{
    if (c) setColor(c->state().fill, color);
}

void CGContextSetStrokeColorWithColor(const CGContextRef& c, const CGColorRef& color)
{
    if (c) setColor(c->state().stroke, color);
}

void CGContextSetRGBFillColor(const CGContextRef& c, CGFloat r, CGFloat g, CGFloat b, CGFloat a)
{
    if (!c) return;
    CGFloat* f = c->state().fill;
    f[0] = r;
    f[1] = g;
    f[2] = b;
    f[3] = a;
}

void CGContextSetRGBStrokeColor(const CGContextRef& c, CGFloat r, CGFloat g, CGFloat b, CGFloat a)
{
    if (!c) return;
    CGFloat* s = c->state().stroke;
    s[0] = r;
    s[1] = g;
    s[2] = b;
    s[3] = a;
}

void CGContextSetGrayFillColor(const CGContextRef& c, CGFloat gray, CGFloat a) { CGContextSetRGBFillColor(c, gray, gray, gray, a); }
void CGContextSetGrayStrokeColor(const CGContextRef& c, CGFloat gray, CGFloat a) { CGContextSetRGBStrokeColor(c, gray, gray, gray, a); }

void CGContextSetAlpha(const CGContextRef& c, CGFloat alpha)
{
    if (c) c->state().alpha = std::clamp<CGFloat>(alpha, 0, 1);
}

void CGContextSetBlendMode(const CGContextRef& c, CGBlendMode mode)
{
    if (c) c->state().blendMode = mode;
}

void CGContextSetShouldAntialias(const CGContextRef& c, bool should)
{
    if (c) c->state().shouldAntialias = should;
}

void CGContextSetAllowsAntialiasing(const CGContextRef& c, bool allows)
{
    if (c) c->state().allowsAntialiasing = allows;
}

void CGContextSetInterpolationQuality(const CGContextRef& c, CGInterpolationQuality quality)
{
    if (c) c->state().interpolation = quality;
}

void CGContextSetShadow(const CGContextRef& c, CGSize offset, CGFloat blur)
{
    CGContextSetShadowWithColor(c, offset, blur, CGColorCreateGenericGray(0, 1.0 / 3.0));
}

void CGContextSetShadowWithColor(const CGContextRef& c, CGSize offset, CGFloat blur, const CGColorRef& color)
{
    if (!c) return;
    auto& s = c->state();
    s.shadowOffset = offset;
    s.shadowBlur = std::isfinite(blur) ? std::max<CGFloat>(blur, 0) : 0;
    setColor(s.shadowColor, color);
    s.shadow = color && s.shadowColor[3] > 0;
}

// ---------------------------------------------------------------------------------------------------
// Path

void CGContextBeginPath(const CGContextRef& c)
{
    if (c) c->clearPath();
}

void CGContextMoveToPoint(const CGContextRef& c, CGFloat x, CGFloat y)
{
    if (c) c->path().moveTo(CGPointApplyAffineTransform({x, y}, c->state().ctm));
}

void CGContextAddLineToPoint(const CGContextRef& c, CGFloat x, CGFloat y)
{
    if (c) c->path().lineTo(CGPointApplyAffineTransform({x, y}, c->state().ctm));
}

void CGContextAddCurveToPoint(const CGContextRef& c, CGFloat cp1x, CGFloat cp1y, CGFloat cp2x, CGFloat cp2y, CGFloat x,
                              CGFloat y)
{
    if (!c) return;
    const auto& m = c->state().ctm;
    c->path().curveTo(CGPointApplyAffineTransform({cp1x, cp1y}, m), CGPointApplyAffineTransform({cp2x, cp2y}, m),
                      CGPointApplyAffineTransform({x, y}, m));
}

void CGContextAddQuadCurveToPoint(const CGContextRef& c, CGFloat cpx, CGFloat cpy, CGFloat x, CGFloat y)
{
    if (!c) return;
    const auto& m = c->state().ctm;
    c->path().quadTo(CGPointApplyAffineTransform({cpx, cpy}, m), CGPointApplyAffineTransform({x, y}, m));
}

void CGContextClosePath(const CGContextRef& c)
{
    if (c) c->path().close();
}

namespace {

// Runs a path builder of CGPath.h against the context's path, in user space.
template <class F>
void build(const CGContextRef& c, F&& f)
{
    if (!c) return;
    auto path = std::make_shared<CGPath>(std::move(c->path()));
    CGAffineTransform m = c->state().ctm;
    f(path, &m);
    c->path() = std::move(*path);
}

}  // namespace

void CGContextAddRect(const CGContextRef& c, CGRect rect)
{
    build(c, [&](const CGMutablePathRef& p, const CGAffineTransform* m) { CGPathAddRect(p, m, rect); });
}

void CGContextAddRects(const CGContextRef& c, const CGRect* rects, size_t count)
{
    build(c, [&](const CGMutablePathRef& p, const CGAffineTransform* m) { CGPathAddRects(p, m, rects, count); });
}

void CGContextAddLines(const CGContextRef& c, const CGPoint* points, size_t count)
{
    build(c, [&](const CGMutablePathRef& p, const CGAffineTransform* m) { CGPathAddLines(p, m, points, count); });
}

void CGContextAddEllipseInRect(const CGContextRef& c, CGRect rect)
{
    build(c, [&](const CGMutablePathRef& p, const CGAffineTransform* m) { CGPathAddEllipseInRect(p, m, rect); });
}

void CGContextAddArc(const CGContextRef& c, CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle, CGFloat endAngle,
                     int clockwise)
{
    build(c, [&](const CGMutablePathRef& p, const CGAffineTransform* m) {
        CGPathAddArc(p, m, x, y, radius, startAngle, endAngle, clockwise != 0);
    });
}

void CGContextAddArcToPoint(const CGContextRef& c, CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2, CGFloat radius)
{
    build(c, [&](const CGMutablePathRef& p, const CGAffineTransform* m) { CGPathAddArcToPoint(p, m, x1, y1, x2, y2, radius); });
}

void CGContextAddPath(const CGContextRef& c, const CGPathRef& path)
{
    if (c && path) c->addPath(path);
}

void CGContextReplacePathWithStrokedPath(const CGContextRef& c)
{
    if (!c || c->path().isEmpty()) return;
    const auto& s = c->state();
    if (!CGAffineTransformIsInvertible(s.ctm)) return;
    // The pen lives in user space: stroke there and bring the outline back to device space.
    CGPath user = c->path();
    user.transform(CGAffineTransformInvert(s.ctm));
    CGStrokeStyle style;
    style.lineWidth = s.lineWidth;
    style.lineCap = s.lineCap;
    style.lineJoin = s.lineJoin;
    style.miterLimit = s.miterLimit;
    style.dashLengths = s.dashLengths;
    style.dashPhase = s.dashPhase;
    CGFloat scale = std::sqrt(std::fabs(s.ctm.a * s.ctm.d - s.ctm.b * s.ctm.c));
    auto outline = user.strokedOutline(style, 0.1 / std::max<CGFloat>(scale, 1e-6));
    outline->transform(s.ctm);
    c->path() = std::move(*outline);
}

bool CGContextIsPathEmpty(const CGContextRef& c) { return !c || c->isPathEmpty(); }

CGPoint CGContextGetPathCurrentPoint(const CGContextRef& c)
{
    if (!c || c->path().isEmpty()) return CGPointZero;
    return CGContextConvertPointToUserSpace(c, c->path().currentPoint());
}

CGRect CGContextGetPathBoundingBox(const CGContextRef& c)
{
    if (!c || c->path().isEmpty()) return CGRectNull;
    CGPath user = c->path();
    user.transform(CGAffineTransformInvert(c->state().ctm));
    return user.pathBoundingBox();
}

CGPathRef CGContextCopyPath(const CGContextRef& c)
{
    if (!c) return nullptr;
    auto user = std::make_shared<CGPath>(c->path());
    user->transform(CGAffineTransformInvert(c->state().ctm));
    return user;
}

bool CGContextPathContainsPoint(const CGContextRef& c, CGPoint point, CGPathDrawingMode mode)
{
    if (!c || c->path().isEmpty() || !CGAffineTransformIsInvertible(c->state().ctm)) return false;
    cairo_t* cr = c->cairo();
    cairo_save(cr);
    c->applyCTM(cr);
    c->emitPath(cr, c->path());
    bool inside = false;
    if (mode == kCGPathStroke || mode == kCGPathFillStroke || mode == kCGPathEOFillStroke) {
        c->applyStrokeSettings(cr);
        inside = cairo_in_stroke(cr, point.x, point.y);
    }
    if (!inside && mode != kCGPathStroke) {
        bool eo = mode == kCGPathEOFill || mode == kCGPathEOFillStroke;
        CGPoint device = CGPointApplyAffineTransform(point, c->state().ctm);
        inside = c->path().containsPoint(device, eo);
    }
    cairo_new_path(cr);
    cairo_restore(cr);
    return inside;
}

// ---------------------------------------------------------------------------------------------------
// Painting

void CGContextDrawPath(const CGContextRef& c, CGPathDrawingMode mode)
{
    if (!c) return;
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
    if (ctx->kind() == CGContext::Kind::PDF && !ctx->pageOpen && !ctx->closed) ctx->beginPage(nullptr);
    cairo_save(cr);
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
    for (size_t i = 0; i + 1 < count; i += 2) {
        path.moveTo(CGPointApplyAffineTransform(points[i], c->state().ctm));
        path.lineTo(CGPointApplyAffineTransform(points[i + 1], c->state().ctm));
    }
    strokePath(c.get(), path);
}

// ---------------------------------------------------------------------------------------------------
// Clipping

namespace {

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
    cairo_set_operator(m, CAIRO_OPERATOR_IN);
    cairo_paint(m);
    cairo_pattern_destroy(pattern);
    cairo_destroy(m);
    cairo_surface_destroy(alpha);
    s.mask = wrapSurface(combined);
}

CGRect CGContextGetClipBoundingBox(const CGContextRef& c)
{
    if (!c || !CGAffineTransformIsInvertible(c->state().ctm)) return CGRectNull;
    cairo_t* cr = c->cairo();
    cairo_save(cr);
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
    drawSurface(c.get(), rect, static_cast<cairo_surface_t*>(image->cairoSurface()), false, image->fields().shouldInterpolate, false);
}

void CGContextDrawTiledImage(const CGContextRef& c, CGRect rect, const CGImageRef& image)
{
    if (!c || !image) return;
    drawSurface(c.get(), rect, static_cast<cairo_surface_t*>(image->cairoSurface()), false, image->fields().shouldInterpolate, true);
}

void CGContextDrawCairoSurface(const CGContextRef& c, CGRect rect, cairo_surface_t* surface, bool flipped, bool interpolate)
{
    if (c) drawSurface(c.get(), rect, surface, flipped, interpolate, false);
}

void CGContextDrawShading(const CGContextRef& c, const CGShadingRef& shading)
{
    if (!c || !shading || !shading->function) return;
    drawRamp(c.get(), shading->kind == CGShading::Kind::Radial, shading->start, shading->startRadius, shading->end,
             shading->endRadius, sampleFunction(*shading->function, shading->space), shading->extendStart, shading->extendEnd);
}

void CGContextDrawLinearGradient(const CGContextRef& c, const CGGradientRef& gradient, CGPoint start, CGPoint end,
                                 uint32_t options)
{
    if (!c || !gradient) return;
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
    if (c) cairo_surface_flush(c->surface());
}

// ---------------------------------------------------------------------------------------------------
// Bitmap and image contexts

CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent, size_t bytesPerRow,
                                   const CGColorSpaceRef& space, CGBitmapInfo bitmapInfo)
{
    if (width == 0 || height == 0 || width > 32767 || height > 32767 || bitsPerComponent != 8) return nullptr;
    CGImageAlphaInfo alpha = CGImageAlphaInfo(bitmapInfo & kCGBitmapAlphaInfoMask);
    cairo_format_t format;
    if (alpha == kCGImageAlphaOnly && !space) {
        format = CAIRO_FORMAT_A8;
    } else {
        if (CGColorSpaceGetModel(space) != kCGColorSpaceModelRGB) return nullptr;
        if ((bitmapInfo & kCGBitmapByteOrderMask) != kCGBitmapByteOrder32Little) return nullptr;
        if (alpha == kCGImageAlphaPremultipliedFirst) format = CAIRO_FORMAT_ARGB32;
        else if (alpha == kCGImageAlphaNoneSkipFirst) format = CAIRO_FORMAT_RGB24;
        else return nullptr;
    }
    size_t minimum = size_t(cairo_format_stride_for_width(format, int(width)));
    if (bytesPerRow == 0) bytesPerRow = minimum;
    if (bytesPerRow < minimum || bytesPerRow % 4 != 0) return nullptr;
    std::vector<uint8_t> owned;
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
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    auto c = std::make_shared<CGContext>(CGContext::Kind::Image, surface, CGAffineTransformMakeScale(scale, scale),
                                         cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface));
    c->bitmapInfo = kCGBitmapByteOrder32Little | (opaque ? kCGImageAlphaNoneSkipFirst : kCGImageAlphaPremultipliedFirst);
    c->bytesPerRow = size_t(cairo_image_surface_get_stride(surface));
    return c;
}

}  // namespace

CGContextRef CGContextCreateFlippedImageContext(int pixelWidth, int pixelHeight, CGFloat scale, bool opaque)
{
    const cairo_format_t format = opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
    return flippedImageContext(cairo_image_surface_create(format, std::max(pixelWidth, 1), std::max(pixelHeight, 1)), scale,
                               opaque);
}

CGContextRef CGContextCreateLayerBackingContext(int pixelWidth, int pixelHeight, CGFloat scale, const CGContextRef& previous)
{
    pixelWidth = std::max(pixelWidth, 1);
    pixelHeight = std::max(pixelHeight, 1);
    const cairo_format_t format = CAIRO_FORMAT_ARGB32;
    if (cairo_surface_t* surface = reusableSurface(previous, pixelWidth, pixelHeight, format)) {
        CGContextRef c = flippedImageContext(cairo_surface_reference(surface), scale, false);
        if (!c) return nullptr;
        // As clear as a new surface.
        cairo_t* cr = c->cairo();
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_restore(cr);
        return c;
    }
    cairo_surface_t* surface = nullptr;
    const size_t bytes = size_t(cairo_format_stride_for_width(format, pixelWidth)) * size_t(pixelHeight);
    if (bytes >= kMappedSurfaceBytes) surface = mappedSurface(format, pixelWidth, pixelHeight);
    if (!surface) surface = cairo_image_surface_create(format, pixelWidth, pixelHeight);
    return flippedImageContext(surface, scale, false);
}

namespace {

bool isBitmap(const CGContextRef& c)
{
    return c && c->kind() != CGContext::Kind::PDF && cairo_surface_get_type(c->surface()) == CAIRO_SURFACE_TYPE_IMAGE;
}

}  // namespace

void* CGBitmapContextGetData(const CGContextRef& c)
{
    if (!isBitmap(c)) return nullptr;
    cairo_surface_flush(c->surface());
    return cairo_image_surface_get_data(c->surface());
}

size_t CGBitmapContextGetWidth(const CGContextRef& c) { return isBitmap(c) ? size_t(cairo_image_surface_get_width(c->surface())) : 0; }
size_t CGBitmapContextGetHeight(const CGContextRef& c) { return isBitmap(c) ? size_t(cairo_image_surface_get_height(c->surface())) : 0; }
size_t CGBitmapContextGetBytesPerRow(const CGContextRef& c) { return isBitmap(c) ? c->bytesPerRow : 0; }
size_t CGBitmapContextGetBitsPerPixel(const CGContextRef& c)
{
    if (!isBitmap(c)) return 0;
    return cairo_image_surface_get_format(c->surface()) == CAIRO_FORMAT_A8 ? 8 : 32;
}
CGBitmapInfo CGBitmapContextGetBitmapInfo(const CGContextRef& c) { return isBitmap(c) ? c->bitmapInfo : 0; }

CGImageRef CGBitmapContextCreateImage(const CGContextRef& c)
{
    if (!isBitmap(c)) return nullptr;
    cairo_surface_t* s = c->surface();
    cairo_surface_flush(s);
    if (cairo_image_surface_get_format(s) != CAIRO_FORMAT_A8) return CGImageCreateFromCairoSurface(s);
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s), stride = cairo_image_surface_get_stride(s);
    const uint8_t* data = cairo_image_surface_get_data(s);
    return CGImageCreate(size_t(w), size_t(h), 8, 8, size_t(stride), nullptr, kCGImageAlphaOnly,
                         CGDataProviderCreateWithData(std::vector<uint8_t>(data, data + size_t(stride) * size_t(h))), nullptr,
                         true, kCGRenderingIntentDefault);
}

// ---------------------------------------------------------------------------------------------------
// PDF contexts

namespace {

cairo_status_t writeToConsumer(void* closure, const unsigned char* data, unsigned int length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

CGContextRef pdfContext(cairo_surface_t* surface, const CGRect* mediaBox)
{
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    CGRect box = mediaBox ? CGRectStandardize(*mediaBox) : CGRectMake(0, 0, 612, 792);
    auto c = std::make_shared<CGContext>(CGContext::Kind::PDF, surface,
                                         CGAffineTransformMake(1, 0, 0, -1, -box.origin.x, box.size.height + box.origin.y),
                                         CGPixelCount(box.size.width), CGPixelCount(box.size.height));
    c->mediaBox = box;
    return c;
}

}  // namespace

CGDataConsumerRef CGDataConsumerCreateWithData() { return std::make_shared<std::vector<uint8_t>>(); }

CGContextRef CGPDFContextCreate(const CGDataConsumerRef& consumer, const CGRect* mediaBox, const void*)
{
    if (!consumer) return nullptr;
    CGRect box = mediaBox ? CGRectStandardize(*mediaBox) : CGRectMake(0, 0, 612, 792);
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(writeToConsumer, consumer.get(), std::max(1.0, box.size.width),
                                                                   std::max(1.0, box.size.height));
    CGContextRef c = pdfContext(surface, &box);
    if (c) c->consumer = consumer;
    return c;
}

CGContextRef CGPDFContextCreateWithURL(const std::filesystem::path& path, const CGRect* mediaBox, const void*)
{
    CGRect box = mediaBox ? CGRectStandardize(*mediaBox) : CGRectMake(0, 0, 612, 792);
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), std::max(1.0, box.size.width), std::max(1.0, box.size.height));
    return pdfContext(surface, &box);
}

void CGPDFContextBeginPage(const CGContextRef& c, const void*) { CGContextBeginPage(c, nullptr); }
void CGPDFContextEndPage(const CGContextRef& c) { CGContextEndPage(c); }

void CGPDFContextClose(const CGContextRef& c)
{
    if (c) c->closeDocument();
}

// ---------------------------------------------------------------------------------------------------
// Layers

class CGLayer {
public:
    CGContextRef context;
    CGSize size;
};

CGLayerRef CGLayerCreateWithContext(const CGContextRef& context, CGSize size, const void*)
{
    if (!context || size.width <= 0 || size.height <= 0) return nullptr;
    int w = CGPixelCount(size.width), h = CGPixelCount(size.height);
    if (w == 0 || h == 0) return nullptr;
    CGContextRef c = CGBitmapContextCreate(nullptr, size_t(w), size_t(h), 8, 0, CGColorSpaceCreateDeviceRGB(),
                                           kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    if (!c) return nullptr;
    auto layer = std::make_shared<CGLayer>();
    layer->context = c;
    layer->size = size;
    return layer;
}

CGContextRef CGLayerGetContext(const CGLayerRef& layer) { return layer ? layer->context : nullptr; }
CGSize CGLayerGetSize(const CGLayerRef& layer) { return layer ? layer->size : CGSizeZero; }

void CGContextDrawLayerInRect(const CGContextRef& c, CGRect rect, const CGLayerRef& layer)
{
    if (!c || !layer) return;
    cairo_surface_flush(layer->context->surface());
    drawSurface(c.get(), rect, layer->context->surface(), false, true, false);
}

void CGContextDrawLayerAtPoint(const CGContextRef& c, CGPoint point, const CGLayerRef& layer)
{
    if (!layer) return;
    CGContextDrawLayerInRect(c, CGRectMake(point.x, point.y, layer->size.width, layer->size.height), layer);
}
