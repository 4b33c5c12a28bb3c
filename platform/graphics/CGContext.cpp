/*
 * Implements the drawing context on top of cairo. The context keeps its own graphics state next to
 * cairo's, and save and restore move both together. Transparency layers push cairo groups and
 * record the stack depth they started at. The current path is kept in device coordinates, but a
 * first path added to an empty path is stored untransformed together with its CTM until something
 * changes it. Every drawing operation goes through paint, which draws directly, through a group
 * when alpha or a mask applies, or through a scratch surface when a shadow is on. For PDF
 * contexts, drawing opens a page on demand.
 */
#include "platform/graphics/CGContextPrivate.h"

#include <cairo-pdf.h>
#include <algorithm>
#include <cmath>

namespace {

// Both forms use x' = a·x + c·y + tx, so the six numbers carry over in the same order.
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
    // Values outside the enumerators fall back to normal compositing.
    return CAIRO_OPERATOR_OVER;
}

// Three box blurs in a row approximate a Gaussian of deviation sigma; each pass has the radius whose
// variance is a third of sigma².
void boxBlur(uint8_t* data, int w, int h, int stride, double sigma)
{
    // The radius is chosen so that r(r + 1) ≈ σ², since three boxes of radius r have that
    // variance. For example, σ = 3 gives (√37 − 1) / 2 ≈ 2.54, which rounds to 3.
    int r = int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2));
    if (r <= 0 || w <= 0 || h <= 0) return;
    // Each pass writes in place, so it reads from a copy of the row or column.
    std::vector<uint8_t> line(size_t(std::max(w, h)));
    const int window = 2 * r + 1;
    auto pass = [&](uint8_t* start, int count, int step) {
        for (int i = 0; i < count; ++i) line[size_t(i)] = start[i * step];
        int sum = 0;
        // Samples outside the line count as 0 while the divisor stays the full window, so the blur
        // fades toward the edges.
        for (int i = -r; i <= r; ++i)
            if (i >= 0 && i < count) sum += line[size_t(i)];
        for (int i = 0; i < count; ++i) {
            // Adding half the window rounds the average to the nearest value instead of truncating
            // it.
            start[i * step] = uint8_t((sum + window / 2) / window);
            // The window slides by one step: the sample leaving on the left is dropped and the
            // next one on the right is added.
            int out = i - r, in = i + r + 1;
            if (out >= 0) sum -= line[size_t(out)];
            if (in < count) sum += line[size_t(in)];
        }
    };
    // Each of the three rounds blurs every row and then every column.
    for (int k = 0; k < 3; ++k) {
        for (int y = 0; y < h; ++y) pass(data + y * stride, w, 1);
        for (int x = 0; x < w; ++x) pass(data + x, h, stride);
    }
}

struct IntRect {
    int x0, y0, x1, y1;
    // The rectangle is half-open, so x1 and y1 lie outside it.
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// Device coordinates far outside any surface are cut to ±1e6 (NaN to 0) before becoming integers.
int deviceInt(CGFloat v)
{
    if (std::isnan(v)) return 0;
    // Clamping keeps the conversion to int defined for huge or infinite values.
    return int(std::clamp<CGFloat>(v, -1e6, 1e6));
}

IntRect outward(CGRect r)
{
    r = CGRectStandardize(r);
    // The origin is floored and the far edges are ceiled, so partly covered pixels are included.
    // For example, (0.5, 0.2, 1, 1) becomes x from 0 to 2 and y from 0 to 2.
    return {deviceInt(std::floor(r.origin.x)), deviceInt(std::floor(r.origin.y)), deviceInt(std::ceil(r.origin.x + r.size.width)),
            deviceInt(std::ceil(r.origin.y + r.size.height))};
}

// The result may be empty. Callers check this with empty().
IntRect intersect(IntRect a, IntRect b) { return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)}; }
IntRect unite(IntRect a, IntRect b) { return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)}; }

}  // namespace

// ---------------------------------------------------------------------------------------------------
// CGContext

CGContext::CGContext(Kind kind, cairo_surface_t* surface, CGAffineTransform base, int deviceWidth, int deviceHeight)
    : kind_(kind), surface_(surface), cr_(cairo_create(surface)), base_(base), deviceWidth_(deviceWidth),
      deviceHeight_(deviceHeight)
{
    // The CTM starts at the base transform, which maps user space to the device.
    state_.ctm = base;
    // This antialiasing setting is cairo's starting value. Each paint sets its own value from
    // antialias().
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_GRAY);
}

CGContext::~CGContext()
{
    // A PDF document is finished before cairo's objects go away.
    if (kind_ == Kind::PDF) closeDocument();
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

void CGContext::save()
{
    // Pushing both stacks together keeps cairo's save depth equal to stack_.size().
    stack_.push_back(state_);
    cairo_save(cr_);
}

void CGContext::restore()
{
    // A restore never reaches below the state saved by an open transparency layer.
    size_t floor = layers_.empty() ? 0 : layers_.back().depth;
    // A restore with nothing to pop at this level is ignored.
    if (stack_.size() <= floor) return;
    state_ = stack_.back();
    stack_.pop_back();
    cairo_restore(cr_);
}

void CGContext::beginTransparencyLayer()
{
    // The recorded depth lets endTransparencyLayer unwind saves left open inside the layer. Alpha,
    // shadow, blend and mask are reset so they apply once, when the whole group is composited.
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
    // Unwinding the open saves returns cairo to the save level where the group was pushed, before
    // the group is popped.
    while (stack_.size() > frame.depth) {
        stack_.pop_back();
        cairo_restore(cr_);
    }
    layers_.pop_back();
    cairo_pattern_t* group = cairo_pop_group(cr_);
    state_ = frame.saved;
    // The restored state applies the layer's alpha, shadow, blend and mask. The group is in device
    // space, hence the identity matrix. CGRectNull is passed because the group's bounds are not
    // known.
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
    // The base flips y and moves the page origin to the device origin. For example, with a page of
    // height 792 at (0, 0), user y = 0 maps to device y = 792.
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
    // This emits the current page to the PDF surface.
    cairo_show_page(cr_);
    pageOpen = false;
}

void CGContext::closeDocument()
{
    if (kind_ != Kind::PDF || closed) return;
    if (pageOpen) endPage();
    // After finishing, closed stops any further page from opening.
    cairo_surface_finish(surface_);
    closed = true;
}

bool CGContext::applyCTM(cairo_t* cr) const
{
    // A singular CTM leaves cairo's matrix untouched and returns false.
    if (!CGAffineTransformIsInvertible(state_.ctm)) return false;
    cairo_matrix_t m = toCairo(state_.ctm);
    cairo_set_matrix(cr, &m);
    return true;
}

CGPath& CGContext::path()
{
    // A stored path is converted to device coordinates with its recorded CTM the first time it
    // must change.
    if (path_.handed) {
        path_.elements.transform(path_.handedCTM);
        path_.handed = false;
    }
    return path_.elements;
}

void CGContext::addPath(const CGPathRef& userPath)
{
    // An empty current path takes an untransformed copy together with the CTM. Any other case
    // converts the current path to device coordinates and appends the user path under the CTM.
    // userPath is dereferenced, so it must not be null.
    if (path_.isEmpty() && !userPath->isEmpty()) path_ = CurrentPath{*userPath, true, state_.ctm};
    else path().append(*userPath, &state_.ctm);
}

CGContext::CurrentPath CGContext::takePath()
{
    // The caller gets the path in its current form, stored or converted, and the context is left
    // with an empty path.
    CurrentPath taken = std::move(path_);
    clearPath();
    return taken;
}

void CGContext::emitPath(cairo_t* cr, const CGPath& devicePath, const CGAffineTransform* toDevice) const
{
    cairo_matrix_t saved;
    // Points are emitted in device coordinates under an identity matrix, and the caller's matrix
    // is put back at the end.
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
            // A quadratic becomes a cubic with control points two thirds of the way toward c from
            // each end. For example, cur (0, 0), c (3, 3) and p (6, 0) give (2, 2) and (4, 2).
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
            // After a close, cairo's current point is the subpath's start, which a following
            // quadratic needs as its first point.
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
    // Negative lengths count as zero, and a total of zero turns dashing off; for example, {−1, 0}
    // draws a solid line.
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
    // Antialiasing is on only when both flags allow it.
    return state_.shouldAntialias && state_.allowsAntialiasing ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE;
}

// This is the square root of the base transform's area scale. For example, a base scale of 2 gives
// 2, and the flipped bitmap base gives 1.
CGFloat CGContext::baseScale() const { return std::sqrt(std::fabs(base_.a * base_.d - base_.b * base_.c)); }

void CGContext::paint(const Operation& op, CGRect deviceBounds, bool foldsAlpha)
{
    // Nothing is drawn under a singular CTM or when alpha is at most 0. For a PDF context, a page
    // is opened here when none is open.
    if (!CGAffineTransformIsInvertible(state_.ctm) || state_.alpha <= 0) return;
    if (kind_ == Kind::PDF && !pageOpen && !closed) beginPage(nullptr);
    const cairo_operator_t blend = operatorFor(state_.blendMode);
    // A shadow whose colour is fully transparent is treated as no shadow.
    const bool shadow = state_.shadow && state_.shadowColor[3] > 0;
    // Fading is needed only when op does not apply alpha itself.
    const bool fade = !foldsAlpha && state_.alpha < 1;

    auto prepare = [this](cairo_t* cr, cairo_operator_t operation) {
        cairo_set_operator(cr, operation);
        cairo_set_antialias(cr, antialias());
        applyCTM(cr);
    };

    // In the plain case op draws straight onto the target and applies alpha itself.
    if (!shadow && !state_.mask && !fade) {
        cairo_save(cr_);
        prepare(cr_, blend);
        op(cr_, state_.alpha);
        cairo_restore(cr_);
        return;
    }

    cairo_save(cr_);
    // Mask or fade: the drawing goes into a group, painted with normal compositing, and the group
    // is blended onto the target afterwards.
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
        // The clip extents come out in device space because the identity matrix was set just
        // before.
        cairo_clip_extents(cr_, &cx0, &cy0, &cx1, &cy1);
        const CGFloat scale = baseScale();
        // The offset goes through the base transform's linear part only, so the CTM does not
        // affect it.
        CGSize offset = CGSizeApplyAffineTransform(state_.shadowOffset, CGAffineTransformMake(base_.a, base_.b, base_.c, base_.d, 0, 0));
        // The blur is bounded (a deviation of 256 device pixels, a spread of three times that around the
        // shape): beyond it a shadow is a faint haze that looks the same, and the scratch surfaces and the
        // passes over them grow with the square of the spread.
        const double sigma = std::min<double>(state_.shadowBlur * scale / 2, 256);
        const int margin = int(std::ceil(3 * sigma)) + 1;
        IntRect clip = outward(CGRectMake(cx0, cy0, cx1 - cx0, cy1 - cy0));
        // This is the clip moved back by the offset: the part of the shape whose shadow can land
        // inside the clip.
        IntRect shifted = outward(CGRectMake(cx0 - offset.width, cy0 - offset.height, cx1 - cx0, cy1 - cy0));
        IntRect region = unite(clip, shifted);
        // The region covers both areas plus the blur margin.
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
            // The device offset makes device coordinates fall inside the scratch surface at
            // region's corner.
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
                // The top byte of each ARGB32 pixel, read as a 32-bit value, is its alpha, and
                // this copies it into the A8 shade.
                for (int x = 0; x < w; ++x) dst[y * dstStride + x] = uint8_t(row[x] >> 24);
            }
            boxBlur(dst, w, h, dstStride, sigma);
            // Marking the surface dirty tells cairo the pixels were written directly.
            cairo_surface_mark_dirty(shade);

            cairo_identity_matrix(cr_);
            cairo_set_operator(cr_, composite);
            const CGFloat* sc = state_.shadowColor;
            cairo_set_source_rgba(cr_, sc[0], sc[1], sc[2], sc[3]);
            // The shadow colour is painted through the blurred alpha at the offset first. The
            // shape is then painted on top from the scratch surface, whose offset is reset so it
            // can be placed at region's corner.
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
        // When fade and mask both apply, the faded group is made into a second group first,
        // because the mask is applied without an alpha of its own.
        if (fade && state_.mask) {
            cairo_push_group(cr_);
            cairo_set_source(cr_, group);
            cairo_paint_with_alpha(cr_, state_.alpha);
            cairo_pattern_destroy(group);
            group = cairo_pop_group(cr_);
            cairo_set_operator(cr_, blend);
        }
        cairo_set_source(cr_, group);
        // The mask is placed at the device origin.
        if (state_.mask) cairo_mask_surface(cr_, state_.mask.get(), 0, 0);
        else cairo_paint_with_alpha(cr_, state_.alpha);
        cairo_pattern_destroy(group);
    }
    // This matches the save above and undoes the operator and matrix changes made by paint.
    cairo_restore(cr_);
}
