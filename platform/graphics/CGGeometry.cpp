/*
 * Implements the rectangle arithmetic declared in the header and the text forms of points, sizes
 * and rectangles. Most functions first pass their input through CGRectStandardize, so negative
 * widths and heights become positive before any edge is computed, and most hand a null rectangle
 * back unchanged. Union and intersection build their results from standardized edges, and
 * ContainsRect and IntersectsRect are built on top of them. The text helpers print each number
 * with the fewest significant digits that read back as the same double.
 */
#include "platform/graphics/CGGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

// Only the positive-infinite origin marks a rectangle as null; CGRectIsNull never looks at the
// size.
const CGRect CGRectNull{{std::numeric_limits<CGFloat>::infinity(), std::numeric_limits<CGFloat>::infinity()}, {0, 0}};
// The origin at -max/2 with size max puts the max edges at +max/2, so MaxX and MaxY stay finite
// instead of overflowing.
const CGRect CGRectInfinite{{-std::numeric_limits<CGFloat>::max() / 2, -std::numeric_limits<CGFloat>::max() / 2},
                            {std::numeric_limits<CGFloat>::max(), std::numeric_limits<CGFloat>::max()}};

// Moves the origin to the minimum corner: origin x 10 with width -4 becomes x 6 with width 4. A
// null rectangle is returned unchanged.
CGRect CGRectStandardize(CGRect r)
{
    if (CGRectIsNull(r)) return r;
    if (r.size.width < 0) {
        r.origin.x += r.size.width;
        r.size.width = -r.size.width;
    }
    if (r.size.height < 0) {
        r.origin.y += r.size.height;
        r.size.height = -r.size.height;
    }
    return r;
}

bool CGRectEqualToRect(CGRect a, CGRect b)
{
    // Any two null rectangles are equal whatever their sizes, and a null one never equals a
    // non-null one; otherwise (10, 0, -4, 1) equals (6, 0, 4, 1) after standardizing.
    if (CGRectIsNull(a) || CGRectIsNull(b)) return CGRectIsNull(a) && CGRectIsNull(b);
    return CGRectStandardize(a) == CGRectStandardize(b);
}

CGFloat CGRectGetMinX(CGRect r) { return CGRectStandardize(r).origin.x; }
CGFloat CGRectGetMinY(CGRect r) { return CGRectStandardize(r).origin.y; }
CGFloat CGRectGetMaxX(CGRect r)
{
    r = CGRectStandardize(r);
    return r.origin.x + r.size.width;
}
CGFloat CGRectGetMaxY(CGRect r)
{
    r = CGRectStandardize(r);
    return r.origin.y + r.size.height;
}
CGFloat CGRectGetMidX(CGRect r)
{
    r = CGRectStandardize(r);
    return r.origin.x + r.size.width / 2;
}
CGFloat CGRectGetMidY(CGRect r)
{
    r = CGRectStandardize(r);
    return r.origin.y + r.size.height / 2;
}
CGFloat CGRectGetWidth(CGRect r) { return std::fabs(r.size.width); }
CGFloat CGRectGetHeight(CGRect r) { return std::fabs(r.size.height); }

bool CGRectIsNull(CGRect r) { return std::isinf(r.origin.x) && r.origin.x > 0 && std::isinf(r.origin.y) && r.origin.y > 0; }
bool CGRectIsEmpty(CGRect r) { return CGRectIsNull(r) || r.size.width == 0 || r.size.height == 0; }
// Exact equality with CGRectInfinite; a merely very large rectangle is not infinite.
bool CGRectIsInfinite(CGRect r) { return r == CGRectInfinite; }

CGRect CGRectIntegral(CGRect r)
{
    if (CGRectIsNull(r) || CGRectIsInfinite(r)) return r;
    // Example: x 0.5 with width 2 gives x0 = 0 and x1 = ceil(2.5) = 3, so the result is x 0 with
    // width 3.
    r = CGRectStandardize(r);
    CGFloat x0 = std::floor(r.origin.x), y0 = std::floor(r.origin.y);
    CGFloat x1 = std::ceil(r.origin.x + r.size.width), y1 = std::ceil(r.origin.y + r.size.height);
    return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}

CGRect CGRectInset(CGRect r, CGFloat dx, CGFloat dy)
{
    if (CGRectIsNull(r)) return r;
    r = CGRectStandardize(r);
    r.origin.x += dx;
    r.origin.y += dy;
    r.size.width -= 2 * dx;
    r.size.height -= 2 * dy;
    // An inset beyond half the size gives null: width 10 with dx 6 ends at -2. A negative dx grows
    // the rectangle instead.
    if (r.size.width < 0 || r.size.height < 0) return CGRectNull;
    return r;
}

CGRect CGRectOffset(CGRect r, CGFloat dx, CGFloat dy)
{
    if (CGRectIsNull(r)) return r;
    r = CGRectStandardize(r);
    r.origin.x += dx;
    r.origin.y += dy;
    return r;
}

CGRect CGRectUnion(CGRect a, CGRect b)
{
    if (CGRectIsNull(a)) return CGRectStandardize(b);
    if (CGRectIsNull(b)) return CGRectStandardize(a);
    a = CGRectStandardize(a);
    b = CGRectStandardize(b);
    CGFloat x0 = std::min(a.origin.x, b.origin.x), y0 = std::min(a.origin.y, b.origin.y);
    CGFloat x1 = std::max(CGRectGetMaxX(a), CGRectGetMaxX(b)), y1 = std::max(CGRectGetMaxY(a), CGRectGetMaxY(b));
    return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}

CGRect CGRectIntersection(CGRect a, CGRect b)
{
    if (CGRectIsNull(a) || CGRectIsNull(b)) return CGRectNull;
    a = CGRectStandardize(a);
    b = CGRectStandardize(b);
    CGFloat x0 = std::max(a.origin.x, b.origin.x), y0 = std::max(a.origin.y, b.origin.y);
    CGFloat x1 = std::min(CGRectGetMaxX(a), CGRectGetMaxX(b)), y1 = std::min(CGRectGetMaxY(a), CGRectGetMaxY(b));
    // Edges that only touch are not rejected: (0, 0, 10, 10) and (10, 0, 5, 5) give x0 = x1 = 10,
    // so a zero-width rectangle at x 10 is returned.
    if (x1 < x0 || y1 < y0) return CGRectNull;
    return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}

bool CGRectIntersectsRect(CGRect a, CGRect b)
{
    CGRect i = CGRectIntersection(a, b);
    // The empty check makes such edge-touching rectangles report false.
    return !CGRectIsNull(i) && !CGRectIsEmpty(i);
}

bool CGRectContainsPoint(CGRect r, CGPoint p)
{
    if (CGRectIsNull(r)) return false;
    r = CGRectStandardize(r);
    // Half-open test: in (0, 0, 10, 10), x 0 is inside and x 10 is outside.
    return p.x >= r.origin.x && p.x < r.origin.x + r.size.width && p.y >= r.origin.y && p.y < r.origin.y + r.size.height;
}

bool CGRectContainsRect(CGRect outer, CGRect inner)
{
    if (CGRectIsNull(outer) || CGRectIsNull(inner)) return false;
    // Outer contains inner exactly when adding inner does not grow outer.
    return CGRectEqualToRect(CGRectUnion(outer, inner), outer);
}

void CGRectDivide(CGRect r, CGRect* slice, CGRect* remainder, CGFloat amount, CGRectEdge edge)
{
    r = CGRectStandardize(r);
    CGRect s = r, rest = r;
    switch (edge) {
    case CGRectMinXEdge:
        // The amount is clamped to the standardized extent: width 10 with amount 15 gives a slice
        // of width 10 and a remainder of width 0 at x + 10.
        amount = std::clamp(amount, 0.0, r.size.width);
        s.size.width = amount;
        rest.origin.x += amount;
        rest.size.width -= amount;
        break;
    case CGRectMaxXEdge:
        amount = std::clamp(amount, 0.0, r.size.width);
        // The slice is taken from the far edge, and the remainder keeps the original origin.
        s.origin.x = CGRectGetMaxX(r) - amount;
        s.size.width = amount;
        rest.size.width -= amount;
        break;
    case CGRectMinYEdge:
        amount = std::clamp(amount, 0.0, r.size.height);
        s.size.height = amount;
        rest.origin.y += amount;
        rest.size.height -= amount;
        break;
    case CGRectMaxYEdge:
        amount = std::clamp(amount, 0.0, r.size.height);
        s.origin.y = CGRectGetMaxY(r) - amount;
        s.size.height = amount;
        rest.size.height -= amount;
        break;
    }
    if (slice) *slice = s;
    if (remainder) *remainder = rest;
}

namespace {

std::string number(CGFloat v)
{
    char buf[64];
    // %g's six digits when they read back as the same number, more digits when needed.
    for (int precision = 6; precision <= 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, v);
        if (std::strtod(buf, nullptr) == v) break;
    }
    return buf;
}

}  // namespace

namespace {

// Built by appending: GCC 12 warns falsely (-Wrestrict) about "literal" + std::string in optimised builds.
std::string braced(const std::string& a, const std::string& b)
{
    std::string out(1, '{');
    out += a;
    out += ", ";
    out += b;
    out += '}';
    return out;
}

}  // namespace

// Example: a point (1.5, 2) gives {1.5, 2}, and a rectangle nests both forms as {{x, y}, {w, h}}.
std::string NSStringFromCGPoint(CGPoint p) { return braced(number(p.x), number(p.y)); }
std::string NSStringFromCGSize(CGSize s) { return braced(number(s.width), number(s.height)); }
std::string NSStringFromCGRect(CGRect r) { return braced(NSStringFromCGPoint(r.origin), NSStringFromCGSize(r.size)); }
