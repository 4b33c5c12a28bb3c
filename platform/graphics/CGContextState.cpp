/*
 * Reads and edits the context's graphics state: each setter writes a field of the GState returned
 * by state(), and save and restore keep and bring back earlier copies of it. The CTM functions
 * combine new transforms with the current CTM, and the conversion functions apply the CTM or its
 * inverse. Colours are stored as four RGBA components; a null colour stores all zeros. Every
 * function does nothing for a null context, and every getter or converter then returns the
 * identity or its input unchanged.
 */
#include "platform/graphics/CGContextPrivate.h"

#include <algorithm>
#include <cmath>

// The graphics state: saving and restoring, the CTM and conversions between user and device space,
// line, colour, alpha, blend, antialiasing and shadow settings.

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
    // `t` comes first, so points pass through `t` and then the old CTM: the new transform acts in
    // the current user space.
    if (c) c->state().ctm = CGAffineTransformConcat(t, c->state().ctm);
}

CGAffineTransform CGContextGetCTM(const CGContextRef& c) { return c ? c->state().ctm : CGAffineTransformIdentity; }
// This returns the CTM itself, so this getter and CGContextGetCTM always agree.
CGAffineTransform CGContextGetUserSpaceToDeviceSpaceTransform(const CGContextRef& c) { return CGContextGetCTM(c); }

CGPoint CGContextConvertPointToDeviceSpace(const CGContextRef& c, CGPoint p)
{
    return c ? CGPointApplyAffineTransform(p, c->state().ctm) : p;
}

CGPoint CGContextConvertPointToUserSpace(const CGContextRef& c, CGPoint p)
{
    // The inverse is computed on each call, from the CTM as it stands at that moment.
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
    // Negative widths become 0, so -3 is stored as 0.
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
    // The limit is stored without any check of its range.
    if (c) c->state().miterLimit = limit;
}

void CGContextSetLineDash(const CGContextRef& c, CGFloat phase, const CGFloat* lengths, size_t count)
{
    if (!c) return;
    c->state().dashPhase = phase;
    // A null `lengths` stores an empty dash list whatever `count` is, and a `count` of 0 does the
    // same.
    c->state().dashLengths.assign(lengths, lengths + (lengths ? count : 0));
}

// Flatness is not kept in the state, so the value passed here has no effect.
void CGContextSetFlatness(const CGContextRef&, CGFloat) {}

namespace {

// The colour fills all four RGBA components in `out`.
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
    // These components are stored as given, with no clamping, unlike the global alpha.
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

// The gray level is repeated into red, green and blue, so gray 0.5 is stored as (0.5, 0.5, 0.5,
// a).
void CGContextSetGrayFillColor(const CGContextRef& c, CGFloat gray, CGFloat a) { CGContextSetRGBFillColor(c, gray, gray, gray, a); }
void CGContextSetGrayStrokeColor(const CGContextRef& c, CGFloat gray, CGFloat a) { CGContextSetRGBStrokeColor(c, gray, gray, gray, a); }

void CGContextSetAlpha(const CGContextRef& c, CGFloat alpha)
{
    // Out-of-range values are clamped: 1.5 is stored as 1 and -0.2 as 0.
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
    // This flag and shouldAntialias are stored separately, and both are read by antialias().
    if (c) c->state().allowsAntialiasing = allows;
}

void CGContextSetInterpolationQuality(const CGContextRef& c, CGInterpolationQuality quality)
{
    if (c) c->state().interpolation = quality;
}

void CGContextSetShadow(const CGContextRef& c, CGSize offset, CGFloat blur)
{
    // The default shadow colour is gray 0 with an alpha of one third.
    CGContextSetShadowWithColor(c, offset, blur, CGColorCreateGenericGray(0, 1.0 / 3.0));
}

void CGContextSetShadowWithColor(const CGContextRef& c, CGSize offset, CGFloat blur, const CGColorRef& color)
{
    if (!c) return;
    auto& s = c->state();
    s.shadowOffset = offset;
    // An infinite or NaN blur is stored as 0, and so is a negative one.
    s.shadowBlur = std::isfinite(blur) ? std::max<CGFloat>(blur, 0) : 0;
    setColor(s.shadowColor, color);
    // A null or fully transparent colour turns the shadow off, but the offset and blur stored
    // above are still kept.
    s.shadow = color && s.shadowColor[3] > 0;
}
