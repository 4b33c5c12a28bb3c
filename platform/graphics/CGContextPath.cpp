/*
 * Builds and queries the context's current path, which is kept in device space: each point given
 * in user space goes through the CTM as it is added, so later CTM changes leave earlier segments
 * where they are. Shape helpers lend the path to the CGPath builders with the CTM as their
 * transform, then take it back. Queries, copies and stroke replacement map the device-space path
 * back through the inverted CTM, and hit-testing uses cairo with the state's line settings.
 */
#include "platform/graphics/CGContextPrivate.h"

#include <cmath>

// The current path: building it in user space (kept in device space, CGContext.h) and asking about it.

void CGContextBeginPath(const CGContextRef& c)
{
    if (c) c->clearPath();
}

void CGContextMoveToPoint(const CGContextRef& c, CGFloat x, CGFloat y)
{
    // The point is mapped once, here: with a CTM scaling by 2, (3, 4) is stored as (6, 8) and
    // stays there after any later CTM change.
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
    // A copy of the CTM is passed as the builder's transform, so the shape's user-space
    // coordinates land in device space like those of the point functions above.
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
    // A null path adds nothing; otherwise addPath maps it under the current CTM.
    if (c && path) c->addPath(path);
}

void CGContextReplacePathWithStrokedPath(const CGContextRef& c)
{
    // With no path or a singular CTM (a scale of 0, say) there is no way back to user space, and
    // the path is left as it is.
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
    // The square root of the CTM's determinant is its mean scale: a CTM scaling by 2 gives a
    // determinant of 4 and a scale of 2, so 0.05 user units are passed, which is 0.1 device units;
    // the 1e-6 floor keeps a tiny scale from dividing by zero.
    CGFloat scale = std::sqrt(std::fabs(s.ctm.a * s.ctm.d - s.ctm.b * s.ctm.c));
    auto outline = user.strokedOutline(style, 0.1 / std::max<CGFloat>(scale, 1e-6));
    outline->transform(s.ctm);
    c->path() = std::move(*outline);
}

// A null context counts as having an empty path.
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
    // The box is taken after mapping to user space, so under a rotated CTM it bounds the rotated
    // outline, not the device box mapped back.
    user.transform(CGAffineTransformInvert(c->state().ctm));
    return user.pathBoundingBox();
}

CGPathRef CGContextCopyPath(const CGContextRef& c)
{
    // A null context gives null, while an empty path gives a new empty path.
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
        // The cairo matrix is the CTM, so the user-space point can be passed as it is.
        inside = cairo_in_stroke(cr, point.x, point.y);
    }
    // The fill test runs only for fill modes and only when the stroke test has not already found
    // the point; it works on the device-space path, so the point goes through the CTM first, and
    // the EO modes select the even-odd rule.
    if (!inside && mode != kCGPathStroke) {
        bool eo = mode == kCGPathEOFill || mode == kCGPathEOFillStroke;
        CGPoint device = CGPointApplyAffineTransform(point, c->state().ctm);
        inside = c->path().containsPoint(device, eo);
    }
    cairo_new_path(cr);
    cairo_restore(cr);
    return inside;
}
