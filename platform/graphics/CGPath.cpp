/*
 * Represents a path as a list of move, line, quad, cubic and close elements, held in a vector
 * shared between copies and cloned on the first write. The building calls append elements and
 * track the current point and the subpath start, and they drop drawing elements while the path is
 * empty. Geometry queries work on flatten(), which raises quads to cubics and samples each cubic
 * with a segment count from Wang's bound. Containment counts windings or crossings over the
 * flattened polylines. Stroking first dashes the polylines, then emits segment rectangles, joins
 * and caps as polygons of one orientation, so that non-zero filling covers their union. The
 * C-style CGPath functions wrap these methods, apply an optional transform to each point, and
 * return an empty result or do nothing for a null path.
 */
#include "platform/graphics/CGPath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr CGFloat kPi = std::numbers::pi;
// Flattening tolerance for operations without a device (containment, outlines of free paths).
constexpr CGFloat kDefaultTolerance = 0.02;

// A count from a computed real: NaN and out-of-range values end up inside [lo, hi].
int boundedCount(CGFloat v, int lo, int hi)
{
    // !(v >= lo) is also true for NaN, so NaN gives lo. For example, (NaN, 1, 9) → 1, (1e20, 1, 9)
    // → 9 and (3.7, 1, 9) → 3 by truncation, which is why callers pass ceil results.
    if (!(v >= lo)) return lo;
    if (v >= hi) return hi;
    return int(v);
}

// A null transform means the identity, as in every public call that takes one.
CGPoint apply(const CGAffineTransform* m, CGPoint p) { return m ? CGPointApplyAffineTransform(p, *m) : p; }

CGPoint lerp(CGPoint a, CGPoint b, CGFloat t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
CGPoint add(CGPoint a, CGPoint b) { return {a.x + b.x, a.y + b.y}; }
CGPoint sub(CGPoint a, CGPoint b) { return {a.x - b.x, a.y - b.y}; }
CGPoint mul(CGPoint a, CGFloat k) { return {a.x * k, a.y * k}; }
CGFloat dot(CGPoint a, CGPoint b) { return a.x * b.x + a.y * b.y; }
CGFloat cross(CGPoint a, CGPoint b) { return a.x * b.y - a.y * b.x; }
CGFloat length(CGPoint a) { return std::hypot(a.x, a.y); }

void flattenCubic(CGPoint p0, CGPoint p1, CGPoint p2, CGPoint p3, CGFloat tolerance, std::vector<CGPoint>& out)
{
    // Wang's bound on the number of segments that keeps a polyline within the tolerance.
    CGPoint d1 = add(sub(p0, mul(p1, 2)), p2), d2 = add(sub(p1, mul(p2, 2)), p3);
    CGFloat m = std::max(length(d1), length(d2));
    int n = boundedCount(std::ceil(std::sqrt(0.75 * m / std::max(tolerance, 1e-6))), 1, 1000);
    for (int i = 1; i <= n; ++i) {
        CGFloat t = CGFloat(i) / n, u = 1 - t;
        out.push_back({u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
                       u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y});
    }
}

// Extremes of one coordinate of a cubic on [0, 1]: the roots of its derivative.
void cubicExtremes(CGFloat a, CGFloat b, CGFloat c, CGFloat d, CGFloat& lo, CGFloat& hi)
{
    auto at = [&](CGFloat t) {
        CGFloat u = 1 - t;
        return u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d;
    };
    // Only interior roots can widen the range. lo and hi must already hold the endpoint values,
    // which the caller takes separately.
    auto take = [&](CGFloat t) {
        if (t > 0 && t < 1) {
            CGFloat v = at(t);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    };
    // derivative / 3 = qa t² + qb t + qc
    CGFloat qa = -a + 3 * b - 3 * c + d, qb = 2 * (a - 2 * b + c), qc = b - a;
    // With qa near zero the derivative is linear, and its single root is −qc/qb. If qb is also
    // near zero the derivative is constant and has no extremum.
    if (std::fabs(qa) < 1e-12) {
        if (std::fabs(qb) > 1e-12) take(-qc / qb);
        return;
    }
    CGFloat disc = qb * qb - 4 * qa * qc;
    // With no real root the coordinate is monotonic along the curve, and the endpoints bound it.
    if (disc < 0) return;
    CGFloat s = std::sqrt(disc);
    take((-qb + s) / (2 * qa));
    take((-qb - s) / (2 * qa));
}

// Appends a polygon oriented so that its signed area is positive: all pieces of an outline then wind
// the same way, and the non-zero rule fills their union.
void addPolygon(CGPath& out, std::vector<CGPoint> pts)
{
    // Fewer than three points, or zero area, enclose nothing, so the polygon is dropped.
    if (pts.size() < 3) return;
    CGFloat area = 0;
    // Shoelace sum, equal to twice the signed area. pts is a by-value copy, so reversing it does
    // not touch the caller's points.
    for (size_t i = 0; i < pts.size(); ++i) area += cross(pts[i], pts[(i + 1) % pts.size()]);
    if (area == 0) return;
    if (area < 0) std::reverse(pts.begin(), pts.end());
    out.moveTo(pts[0]);
    for (size_t i = 1; i < pts.size(); ++i) out.lineTo(pts[i]);
    out.close();
}

void addDisc(CGPath& out, CGPoint c, CGFloat r, CGFloat tolerance)
{
    if (r <= 0) return;
    int n = 8;
    // n keeps each chord's sagitta r(1 − cos(π/n)) within the tolerance. r = 10 with tolerance
    // 0.02 gives π / acos(0.998) ≈ 49.7, so 50 sides. When the tolerance reaches the radius, 8
    // sides are used.
    if (tolerance < r) n = boundedCount(std::ceil(kPi / std::acos(1 - tolerance / r)), 8, 512);
    std::vector<CGPoint> pts;
    pts.reserve(n);
    for (int i = 0; i < n; ++i) {
        CGFloat a = 2 * kPi * i / n;
        pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    addPolygon(out, std::move(pts));
}

void strokePolyline(const CGPath::Polyline& line, const CGStrokeStyle& style, CGFloat tolerance, CGPath& out)
{
    const CGFloat h = style.lineWidth / 2;
    if (h <= 0 || !line.hasSegments) return;
    std::vector<CGPoint> pts;
    // Removing consecutive duplicates gives every segment a non-zero length, so dir() never
    // divides by zero.
    for (const CGPoint& p : line.points)
        if (pts.empty() || p != pts.back()) pts.push_back(p);
    bool closed = line.closed;
    // Without this, a closed subpath that returns to its start would get a zero-length closing
    // segment.
    if (closed && pts.size() > 1 && pts.front() == pts.back()) pts.pop_back();
    // Reached, for example, by moveTo(p) then lineTo(p), or by a moveTo followed by close, which
    // flatten marks as having segments.
    if (pts.size() == 1) {
        // A segment of no length: only the caps that reach past the point draw (a dot or a square).
        if (style.lineCap == kCGLineCapRound) addDisc(out, pts[0], h, tolerance);
        else if (style.lineCap == kCGLineCapSquare)
            addPolygon(out, {{pts[0].x - h, pts[0].y - h}, {pts[0].x + h, pts[0].y - h}, {pts[0].x + h, pts[0].y + h}, {pts[0].x - h, pts[0].y + h}});
        return;
    }
    if (pts.size() < 2) return;
    if (closed && pts.size() == 2) closed = false;   // a closed two-point subpath strokes as its segment twice

    // A closed polyline also strokes the edge from its last point back to its first.
    const size_t segments = closed ? pts.size() : pts.size() - 1;
    auto dir = [&](size_t i) {
        CGPoint d = sub(pts[(i + 1) % pts.size()], pts[i]);
        return mul(d, 1 / length(d));
    };
    auto normal = [](CGPoint d) { return CGPoint{-d.y, d.x}; };

    for (size_t i = 0; i < segments; ++i) {
        CGPoint a = pts[i], b = pts[(i + 1) % pts.size()];
        CGPoint n = mul(normal(dir(i)), h);
        // Each segment becomes a rectangle reaching h to both sides. Butt ends need nothing more;
        // joins and caps are added as separate polygons that overlap these rectangles.
        addPolygon(out, {add(a, n), add(b, n), sub(b, n), sub(a, n)});
    }

    auto join = [&](size_t vertex, size_t inSeg, size_t outSeg) {
        CGPoint v = pts[vertex];
        CGPoint d1 = dir(inSeg), d2 = dir(outSeg);
        // cross > 0 means the path turns toward its left normal, so the wedge left uncovered lies
        // on the right.
        CGFloat turn = cross(d1, d2);
        if (std::fabs(turn) < 1e-12 && dot(d1, d2) > 0) return;   // straight on
        if (style.lineJoin == kCGLineJoinRound) {
            addDisc(out, v, h, tolerance);
            return;
        }
        CGPoint n1 = normal(d1), n2 = normal(d2);
        CGFloat side = turn > 0 ? -1 : 1;   // the outer side of the corner
        CGPoint o1 = add(v, mul(n1, side * h)), o2 = add(v, mul(n2, side * h));
        CGFloat cosine = dot(d1, d2);
        // A miter is tried only when the corner is not a full reversal, where the ratio would be
        // infinite. A miter longer than the limit falls back to the bevel below.
        if (style.lineJoin == kCGLineJoinMiter && cosine > -1 + 1e-12) {
            // cosine is the cosine of the turn angle, so the ratio is 1 / cos(turn / 2). A 90°
            // turn gives 1/sqrt(0.5) ≈ 1.414, and a 160° turn about 5.76.
            CGFloat ratio = 1 / std::sqrt((1 + cosine) / 2);   // miter length / line width
            if (ratio <= style.miterLimit) {
                // The tip lies along n1 + n2 at distance h / (1 + n1·n2). For a 90° turn n1·n2 =
                // 0, so the tip is v + side·h·(n1 + n2), the outer corner of the square.
                CGPoint tip = add(v, mul(add(n1, n2), side * h / (1 + dot(n1, n2))));
                addPolygon(out, {v, o1, tip, o2});
                return;
            }
        }
        // Bevel: the triangle that spans the gap between the two offset ends.
        addPolygon(out, {v, o1, o2});
    };
    // Only interior vertices are joined here. A closed polyline is also joined at its last vertex
    // and at vertex 0, where the closing edge meets the first.
    for (size_t i = 1; i + 1 < pts.size(); ++i) join(i, i - 1, i);
    if (closed) {
        join(pts.size() - 1, pts.size() - 2, pts.size() - 1);
        join(0, pts.size() - 1, 0);
        return;
    }

    auto cap = [&](CGPoint p, CGPoint outward) {
        if (style.lineCap == kCGLineCapRound) {
            addDisc(out, p, h, tolerance);
        } else if (style.lineCap == kCGLineCapSquare) {
            // The square cap extends the stroke by h past the end point, along the outward
            // direction and across the full width.
            CGPoint n = mul(normal(outward), h), e = mul(outward, h);
            addPolygon(out, {add(p, n), add(add(p, n), e), add(sub(p, n), e), sub(p, n)});
        }
    };
    // Both caps point away from the line: backward along the first segment and forward along the
    // last.
    cap(pts.front(), mul(dir(0), -1));
    cap(pts.back(), dir(pts.size() - 2));
}

// Splits each polyline into dashes along its length. Even entries of lengths are dashes, odd
// entries are gaps, and negative entries count as 0. Subpaths without segments produce nothing,
// and an empty or all-zero pattern returns the input unchanged.
std::vector<CGPath::Polyline> dashPolylines(const std::vector<CGPath::Polyline>& lines, const std::vector<CGFloat>& lengths,
                                            CGFloat phase)
{
    CGFloat total = 0;
    for (CGFloat l : lengths) total += std::max<CGFloat>(l, 0);
    if (lengths.empty() || total <= 0) return lines;
    std::vector<CGPath::Polyline> out;
    for (const CGPath::Polyline& line : lines) {
        if (!line.hasSegments) continue;
        std::vector<CGPoint> pts = line.points;
        // Appending the start point makes the closing edge part of the walk.
        if (line.closed && !pts.empty() && pts.front() != pts.back()) pts.push_back(pts.front());
        // Every subpath starts the pattern afresh at the phase.
        size_t index = 0;
        // Skips the whole entries that the phase covers; the loop ends because total > 0 and
        // offset < total. With lengths {4, 2} and phase 5, offset 1 is left in entry 1, so the
        // walk starts off, 1 unit before the next dash.
        CGFloat offset = std::fmod(std::max<CGFloat>(phase, 0), total);
        while (offset >= std::max<CGFloat>(lengths[index], 0)) {
            offset -= std::max<CGFloat>(lengths[index], 0);
            index = (index + 1) % lengths.size();
        }
        CGFloat remaining = std::max<CGFloat>(lengths[index], 0) - offset;
        bool on = index % 2 == 0;
        CGPath::Polyline current;
        if (on) current.points.push_back(pts[0]);
        for (size_t i = 0; i + 1 < pts.size(); ++i) {
            CGPoint a = pts[i], b = pts[i + 1];
            CGFloat segLen = length(sub(b, a)), pos = 0;
            // A dash boundary falls inside this segment: a dash in progress ends at the boundary
            // point, or a new dash starts there. A boundary exactly at b carries over to the next
            // segment with remaining 0.
            while (segLen - pos > remaining) {
                pos += remaining;
                CGPoint p = lerp(a, b, pos / segLen);
                if (on) {
                    current.points.push_back(p);
                    current.hasSegments = true;
                    out.push_back(std::move(current));
                    current = {};
                } else {
                    current.points = {p};
                }
                on = !on;
                index = (index + 1) % lengths.size();
                remaining = std::max<CGFloat>(lengths[index], 0);
            }
            remaining -= segLen - pos;
            // A dash that runs past b keeps b as a vertex, so dashes bend with the polyline.
            if (on) {
                current.points.push_back(b);
                current.hasSegments = true;
            }
        }
        // A dash still open at the end of the subpath ends there.
        if (on && current.hasSegments) out.push_back(std::move(current));
    }
    return out;
}

}  // namespace

// Compares only the points each element type uses (none for close, two for a quad, three for a
// cubic, one otherwise), so unused slots never make two elements differ.
bool operator==(const CGPath::Element& a, const CGPath::Element& b)
{
    if (a.type != b.type) return false;
    int n = a.type == kCGPathElementCloseSubpath ? 0 : a.type == kCGPathElementAddQuadCurveToPoint ? 2 : a.type == kCGPathElementAddCurveToPoint ? 3 : 1;
    for (int i = 0; i < n; ++i)
        if (a.points[i] != b.points[i]) return false;
    return true;
}

const std::vector<CGPath::Element>& CGPath::noElements()
{
    // An empty list that can be returned by reference when a path has allocated no elements.
    static const std::vector<Element> none;
    return none;
}

std::vector<CGPath::Element>& CGPath::mutableElements()
{
    // Copy-on-write: storage is created on the first write, and a list shared with another path is
    // cloned first, so the other path keeps its elements.
    if (!elements_) elements_ = std::make_shared<std::vector<Element>>();
    else if (elements_.use_count() > 1) elements_ = std::make_shared<std::vector<Element>>(*elements_);
    return *elements_;
}

void CGPath::moveTo(CGPoint p)
{
    mutableElements().push_back({kCGPathElementMoveToPoint, {p}});
    // A second moveTo in a row is kept as its own element and starts a new, empty subpath.
    current_ = subpathStart_ = p;
}

void CGPath::lineTo(CGPoint p)
{
    if (isEmpty()) return;   // no current point: the platform ignores the element
    mutableElements().push_back({kCGPathElementAddLineToPoint, {p}});
    current_ = p;
}

void CGPath::quadTo(CGPoint c, CGPoint p)
{
    if (isEmpty()) return;
    mutableElements().push_back({kCGPathElementAddQuadCurveToPoint, {c, p}});
    current_ = p;
}

void CGPath::curveTo(CGPoint c1, CGPoint c2, CGPoint p)
{
    if (isEmpty()) return;
    mutableElements().push_back({kCGPathElementAddCurveToPoint, {c1, c2, p}});
    current_ = p;
}

void CGPath::close()
{
    // A second close in a row is dropped, and like the drawing elements a close needs something
    // before it.
    if (isEmpty() || elements_->back().type == kCGPathElementCloseSubpath) return;
    mutableElements().push_back({kCGPathElementCloseSubpath, {}});
    // Drawing after a close continues from the subpath start, and flatten turns that into a new
    // polyline.
    current_ = subpathStart_;
}

void CGPath::append(const CGPath& other, const CGAffineTransform* m)
{
    // Held for the walk: `other` may be this path, whose elements the first change below replaces
    // when another path shares them.
    const std::shared_ptr<const std::vector<Element>> source = other.elements_;
    if (!source) return;
    // Room for all of it at once, growing geometrically so that many small appends stay linear.
    std::vector<Element>& elements = mutableElements();
    const size_t needed = elements.size() + source->size();
    // For example, capacity 100 with 110 needed reserves 200 instead of 110.
    if (needed > elements.capacity()) elements.reserve(std::max(needed, 2 * elements.capacity()));
    const size_t count = source->size();
    // The elements are replayed through the building calls, so their rules apply; for example, a
    // close straight after this path's own close is dropped.
    for (size_t i = 0; i < count; ++i) {
        const Element& e = (*source)[i];
        switch (e.type) {
        case kCGPathElementMoveToPoint: moveTo(apply(m, e.points[0])); break;
        case kCGPathElementAddLineToPoint: lineTo(apply(m, e.points[0])); break;
        case kCGPathElementAddQuadCurveToPoint: quadTo(apply(m, e.points[0]), apply(m, e.points[1])); break;
        case kCGPathElementAddCurveToPoint:
            curveTo(apply(m, e.points[0]), apply(m, e.points[1]), apply(m, e.points[2]));
            break;
        case kCGPathElementCloseSubpath: close(); break;
        }
    }
}

void CGPath::addArc(const CGAffineTransform* m, CGPoint center, CGFloat radius, CGFloat start, CGFloat sweep)
{
    auto at = [&](CGFloat angle) { return CGPoint{center.x + radius * std::cos(angle), center.y + radius * std::sin(angle)}; };
    // An arc continues an open path with a line to its first point, or starts a new one with a
    // moveTo.
    CGPoint first = apply(m, at(start));
    if (hasCurrentPoint()) lineTo(first);
    else moveTo(first);
    if (sweep == 0 || radius == 0) return;
    // At most a quarter turn per cubic: a sweep of π gives 2 curves and 2π gives 4. The −1e-9
    // keeps rounding noise in an exact multiple from adding one more curve.
    int n = boundedCount(std::ceil(std::fabs(sweep) / (kPi / 2) - 1e-9), 1, 4096);
    CGFloat step = sweep / n;
    // Handle length as a fraction of the radius: 4/3·tan(step/4), about 0.5523 for a quarter turn.
    // A negative sweep makes k negative, which flips the handles to match the direction.
    CGFloat k = 4.0 / 3.0 * std::tan(step / 4);
    CGFloat a = start;
    for (int i = 0; i < n; ++i) {
        CGFloat b = a + step;
        CGPoint p0 = at(a), p3 = at(b);
        // Each handle runs along the tangent (−sin a, cos a) from its end of the arc.
        CGPoint c1{p0.x - k * radius * std::sin(a), p0.y + k * radius * std::cos(a)};
        CGPoint c2{p3.x + k * radius * std::sin(b), p3.y - k * radius * std::cos(b)};
        curveTo(apply(m, c1), apply(m, c2), apply(m, p3));
        a = b;
    }
}

void CGPath::transform(const CGAffineTransform& m)
{
    if (isEmpty()) return;
    // Every stored slot is transformed, including unused ones, which operator== ignores.
    for (Element& e : mutableElements())
        for (CGPoint& p : e.points) p = CGPointApplyAffineTransform(p, m);
    // The current point and the subpath start are moved too, so later calls such as arcs and
    // closes continue from the transformed positions.
    current_ = CGPointApplyAffineTransform(current_, m);
    subpathStart_ = CGPointApplyAffineTransform(subpathStart_, m);
}

CGRect CGPath::boundingBox() const
{
    if (isEmpty()) return CGRectNull;
    CGFloat x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    // Covers every stored point including control points, so the box can be larger than the curve
    // itself.
    for (const Element& e : elements()) {
        int n = e.type == kCGPathElementCloseSubpath ? 0 : e.type == kCGPathElementAddQuadCurveToPoint ? 2 : e.type == kCGPathElementAddCurveToPoint ? 3 : 1;
        for (int i = 0; i < n; ++i) {
            x0 = std::min(x0, e.points[i].x);
            x1 = std::max(x1, e.points[i].x);
            y0 = std::min(y0, e.points[i].y);
            y1 = std::max(y1, e.points[i].y);
        }
    }
    return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}

CGRect CGPath::pathBoundingBox() const
{
    if (isEmpty()) return CGRectNull;
    CGFloat x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    auto take = [&](CGPoint p) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    };
    // Because lineTo, quadTo, curveTo and close do nothing while the path is empty, a path begins
    // with a moveTo, which sets cur before any curve uses it.
    CGPoint cur{};
    for (const Element& e : elements()) {
        switch (e.type) {
        case kCGPathElementMoveToPoint:
        case kCGPathElementAddLineToPoint:
            take(e.points[0]);
            cur = e.points[0];
            break;
        case kCGPathElementAddQuadCurveToPoint:
        case kCGPathElementAddCurveToPoint: {
            // A quad (p0, q, p2) is raised to the cubic with c1 = p0 + 2/3(q − p0) and c2 = p2 +
            // 2/3(q − p2), which traces the same curve.
            CGPoint c1 = e.points[0], c2 = e.points[1], end = e.points[1];
            if (e.type == kCGPathElementAddQuadCurveToPoint) {
                c1 = lerp(cur, e.points[0], 2.0 / 3.0);
                c2 = lerp(e.points[1], e.points[0], 2.0 / 3.0);
            } else {
                end = e.points[2];
            }
            // The start point was taken with the previous element; cubicExtremes then adds only
            // the interior extremes.
            take(end);
            cubicExtremes(cur.x, c1.x, c2.x, end.x, x0, x1);
            cubicExtremes(cur.y, c1.y, c2.y, end.y, y0, y1);
            cur = end;
            break;
        }
        case kCGPathElementCloseSubpath: break;
        }
    }
    return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}

std::vector<CGPath::Polyline> CGPath::flatten(CGFloat tolerance) const
{
    std::vector<Polyline> out;
    CGPoint cur{}, start{};
    // Produces one Polyline per subpath. A lone moveTo gives a single point with hasSegments
    // false, which stroking and dashing skip.
    for (const Element& e : elements()) {
        switch (e.type) {
        case kCGPathElementMoveToPoint:
            out.push_back({{e.points[0]}, false, false});
            cur = start = e.points[0];
            break;
        case kCGPathElementAddLineToPoint:
            // After a close, a drawing element starts a new polyline at the current point, which
            // close reset to the subpath start.
            if (out.empty() || out.back().closed) out.push_back({{cur}, false, false});
            out.back().points.push_back(e.points[0]);
            out.back().hasSegments = true;
            cur = e.points[0];
            break;
        case kCGPathElementAddQuadCurveToPoint:
        case kCGPathElementAddCurveToPoint: {
            if (out.empty() || out.back().closed) out.push_back({{cur}, false, false});
            CGPoint c1 = e.points[0], c2 = e.points[1], end = e.points[1];
            if (e.type == kCGPathElementAddQuadCurveToPoint) {
                c1 = lerp(cur, e.points[0], 2.0 / 3.0);
                c2 = lerp(e.points[1], e.points[0], 2.0 / 3.0);
            } else {
                end = e.points[2];
            }
            // flattenCubic appends only points with t > 0, because cur is already the last point.
            flattenCubic(cur, c1, c2, end, tolerance, out.back().points);
            out.back().hasSegments = true;
            cur = end;
            break;
        }
        case kCGPathElementCloseSubpath:
            // A close marks segments even on a single-point subpath, so its stroke can still draw
            // a dot shaped by the cap.
            if (!out.empty() && !out.back().closed) {
                out.back().closed = true;
                out.back().hasSegments = true;
            }
            cur = start;
            break;
        }
    }
    return out;
}

bool CGPath::containsPoint(CGPoint p, bool evenOdd) const
{
    // Non-zero winding: an edge crossing the horizontal line through p going up with p on its left
    // adds 1, and one going down with p on its right subtracts 1. crossings counts both, for the
    // even-odd rule.
    int winding = 0, crossings = 0;
    for (const Polyline& line : flatten(kDefaultTolerance)) {
        const std::vector<CGPoint>& pts = line.points;
        for (size_t i = 0; i < pts.size(); ++i) {
            // Filling closes every subpath implicitly.
            CGPoint a = pts[i], b = pts[(i + 1) % pts.size()];
            // The half-open test on y counts a vertex lying exactly at p.y for only one of its two
            // edges.
            if (a.y <= p.y) {
                if (b.y > p.y && cross(sub(b, a), sub(p, a)) > 0) {
                    ++winding;
                    ++crossings;
                }
            } else if (b.y <= p.y && cross(sub(b, a), sub(p, a)) < 0) {
                --winding;
                ++crossings;
            }
        }
    }
    return evenOdd ? (crossings % 2) != 0 : winding != 0;
}

std::shared_ptr<CGPath> CGPath::strokedOutline(const CGStrokeStyle& style, CGFloat tolerance) const
{
    auto out = std::make_shared<CGPath>();
    // The path is dashed first, and each dash is then stroked. With no dash pattern, dashPolylines
    // hands back the flattened subpaths unchanged.
    for (const Polyline& line : dashPolylines(flatten(tolerance), style.dashLengths, style.dashPhase))
        strokePolyline(line, style, tolerance, *out);
    return out;
}

std::shared_ptr<CGPath> CGPath::dashed(const std::vector<CGFloat>& lengths, CGFloat phase, CGFloat tolerance) const
{
    CGFloat total = 0;
    for (CGFloat l : lengths) total += std::max<CGFloat>(l, 0);
    // With no usable pattern the result is an unchanged copy, with its curves kept.
    if (lengths.empty() || total <= 0) return std::make_shared<CGPath>(*this);
    auto out = std::make_shared<CGPath>();
    // Dashes come out as open move-and-line subpaths, and curves become polylines at the given
    // tolerance.
    for (const Polyline& line : dashPolylines(flatten(tolerance), lengths, phase)) {
        out->moveTo(line.points[0]);
        for (size_t i = 1; i < line.points.size(); ++i) out->lineTo(line.points[i]);
    }
    return out;
}

CGFloat CGPathArcSweep(CGFloat startAngle, CGFloat endAngle, bool clockwise)
{
    // Returns a signed sweep, where positive means toward increasing angles. Without clockwise, an
    // end below the start wraps around: start 0, end −π/2 gives 2π − π/2 = 3π/2. With clockwise,
    // an end above the start gives a negative sweep: start 0, end π/2 gives −3π/2. Equal angles
    // give 0, but a difference of exactly one full turn gives a full turn.
    CGFloat delta = endAngle - startAngle;
    if (delta == 0) return 0;
    if (!clockwise) {
        if (delta > 0) return delta;
        CGFloat r = std::fmod(-delta, 2 * kPi);
        return 2 * kPi - r;
    }
    if (delta < 0) return delta;
    CGFloat r = std::fmod(delta, 2 * kPi);
    return -(2 * kPi - r);
}

CGMutablePathRef CGPathCreateMutable() { return std::make_shared<CGPath>(); }

CGPathRef CGPathCreateCopy(const CGPathRef& path)
{
    if (!path) return nullptr;
    return std::make_shared<const CGPath>(*path);
}

CGMutablePathRef CGPathCreateMutableCopy(const CGPathRef& path)
{
    if (!path) return nullptr;
    return std::make_shared<CGPath>(*path);
}

CGMutablePathRef CGPathCreateMutableCopyByTransformingPath(const CGPathRef& path, const CGAffineTransform* m)
{
    if (!path) return nullptr;
    auto copy = std::make_shared<CGPath>(*path);
    if (m) copy->transform(*m);
    return copy;
}

CGPathRef CGPathCreateCopyByTransformingPath(const CGPathRef& path, const CGAffineTransform* m)
{
    // Returns the mutable copy as a read-only path.
    return CGPathCreateMutableCopyByTransformingPath(path, m);
}

CGPathRef CGPathCreateWithRect(CGRect rect, const CGAffineTransform* m)
{
    auto path = CGPathCreateMutable();
    CGPathAddRect(path, m, rect);
    return path;
}

CGPathRef CGPathCreateWithEllipseInRect(CGRect rect, const CGAffineTransform* m)
{
    auto path = CGPathCreateMutable();
    CGPathAddEllipseInRect(path, m, rect);
    return path;
}

CGPathRef CGPathCreateWithRoundedRect(CGRect rect, CGFloat cornerWidth, CGFloat cornerHeight, const CGAffineTransform* m)
{
    auto path = CGPathCreateMutable();
    CGPathAddRoundedRect(path, m, rect, cornerWidth, cornerHeight);
    return path;
}

CGPathRef CGPathCreateCopyByStrokingPath(const CGPathRef& path, const CGAffineTransform* m, CGFloat lineWidth,
                                         CGLineCap cap, CGLineJoin join, CGFloat miterLimit)
{
    if (!path) return nullptr;
    CGStrokeStyle style;
    style.lineWidth = lineWidth;
    style.lineCap = cap;
    style.lineJoin = join;
    style.miterLimit = miterLimit;
    // The outline is built in the path's own space with the fixed default tolerance, and m, if
    // given, is applied to the finished outline.
    auto outline = path->strokedOutline(style, kDefaultTolerance);
    if (m) outline->transform(*m);
    return outline;
}

CGPathRef CGPathCreateCopyByDashingPath(const CGPathRef& path, const CGAffineTransform* m, CGFloat phase,
                                        const CGFloat* lengths, size_t count)
{
    if (!path) return nullptr;
    // A null lengths array becomes an empty pattern, which yields an unchanged copy.
    std::vector<CGFloat> dashes(lengths, lengths + (lengths ? count : 0));
    auto out = path->dashed(dashes, phase, kDefaultTolerance);
    if (m) out->transform(*m);
    return out;
}

void CGPathMoveToPoint(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat x, CGFloat y)
{
    if (path) path->moveTo(apply(m, {x, y}));
}

void CGPathAddLineToPoint(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat x, CGFloat y)
{
    if (path) path->lineTo(apply(m, {x, y}));
}

void CGPathAddQuadCurveToPoint(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat cpx, CGFloat cpy,
                               CGFloat x, CGFloat y)
{
    if (path) path->quadTo(apply(m, {cpx, cpy}), apply(m, {x, y}));
}

void CGPathAddCurveToPoint(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat cp1x, CGFloat cp1y,
                           CGFloat cp2x, CGFloat cp2y, CGFloat x, CGFloat y)
{
    if (path) path->curveTo(apply(m, {cp1x, cp1y}), apply(m, {cp2x, cp2y}), apply(m, {x, y}));
}

void CGPathCloseSubpath(const CGMutablePathRef& path)
{
    if (path) path->close();
}

void CGPathAddRect(const CGMutablePathRef& path, const CGAffineTransform* m, CGRect r)
{
    // The edges run from the origin along +x, then +y, and then the path closes, with m applied to
    // each corner.
    if (!path) return;
    path->moveTo(apply(m, r.origin));
    path->lineTo(apply(m, {r.origin.x + r.size.width, r.origin.y}));
    path->lineTo(apply(m, {r.origin.x + r.size.width, r.origin.y + r.size.height}));
    path->lineTo(apply(m, {r.origin.x, r.origin.y + r.size.height}));
    path->close();
}

void CGPathAddRects(const CGMutablePathRef& path, const CGAffineTransform* m, const CGRect* rects, size_t count)
{
    // A null rects array adds nothing.
    for (size_t i = 0; rects && i < count; ++i) CGPathAddRect(path, m, rects[i]);
}

void CGPathAddLines(const CGMutablePathRef& path, const CGAffineTransform* m, const CGPoint* points, size_t count)
{
    if (!path || !points || count == 0) return;
    path->moveTo(apply(m, points[0]));
    for (size_t i = 1; i < count; ++i) path->lineTo(apply(m, points[i]));
}

void CGPathAddEllipseInRect(const CGMutablePathRef& path, const CGAffineTransform* m, CGRect rect)
{
    if (!path) return;
    rect = CGRectStandardize(rect);
    // A unit circle scaled into the rectangle: four quarter curves from angle 0, increasing.
    CGAffineTransform unit = CGAffineTransformMake(rect.size.width / 2, 0, 0, rect.size.height / 2,
                                                   CGRectGetMidX(rect), CGRectGetMidY(rect));
    // Concat applies unit first and m after it, so m acts on the finished ellipse.
    if (m) unit = CGAffineTransformConcat(unit, *m);
    // Building in an empty path makes addArc start with a moveTo, so the ellipse gets its own
    // subpath whatever the current point is. Its points already carry the transform, so it is
    // appended with none.
    CGPath ellipse;
    ellipse.addArc(&unit, {0, 0}, 1, 0, 2 * kPi);
    ellipse.close();
    path->append(ellipse, nullptr);
}

void CGPathAddRoundedRect(const CGMutablePathRef& path, const CGAffineTransform* m, CGRect rect, CGFloat cw, CGFloat ch)
{
    if (!path) return;
    rect = CGRectStandardize(rect);
    // Radii are limited to half of each side: a 10 × 6 rectangle with radii 8 and 8 uses 5 and 3.
    cw = std::clamp<CGFloat>(cw, 0, rect.size.width / 2);
    ch = std::clamp<CGFloat>(ch, 0, rect.size.height / 2);
    if (cw == 0 || ch == 0) {
        CGPathAddRect(path, m, rect);
        return;
    }
    CGFloat x0 = CGRectGetMinX(rect), x1 = CGRectGetMaxX(rect), y0 = CGRectGetMinY(rect), y1 = CGRectGetMaxY(rect);
    // Each corner is a quarter of a unit circle scaled by the radii and centred at (cx, cy). Built
    // in its own path, its first point arrives as a moveTo, and the code below turns it into a
    // line: the straight edge from the previous corner.
    auto corner = [&](CGFloat cx, CGFloat cy, CGFloat from) {
        CGAffineTransform t = CGAffineTransformMake(cw, 0, 0, ch, cx, cy);
        if (m) t = CGAffineTransformConcat(t, *m);
        CGPath arc;
        arc.addArc(&t, {0, 0}, 1, from, kPi / 2);
        bool first = true;
        for (const CGPath::Element& e : arc.elements()) {
            if (first) {
                if (path->hasCurrentPoint() && path->elements().back().type != kCGPathElementCloseSubpath) path->lineTo(e.points[0]);
                else path->moveTo(e.points[0]);
                first = false;
            } else {
                path->curveTo(e.points[0], e.points[1], e.points[2]);
            }
        }
    };
    // Starts on the right edge at y0 + ch, so the first corner's line runs up that edge. The
    // corners follow at angles 0, π/2, π and 3π/2, with centres inset by the radii.
    path->moveTo(apply(m, {x1, y0 + ch}));
    corner(x1 - cw, y1 - ch, 0);
    corner(x0 + cw, y1 - ch, kPi / 2);
    corner(x0 + cw, y0 + ch, kPi);
    corner(x1 - cw, y0 + ch, 3 * kPi / 2);
    path->close();
}

void CGPathAddArc(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat x, CGFloat y, CGFloat radius,
                  CGFloat startAngle, CGFloat endAngle, bool clockwise)
{
    if (path) path->addArc(m, {x, y}, radius, startAngle, CGPathArcSweep(startAngle, endAngle, clockwise));
}

void CGPathAddRelativeArc(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat x, CGFloat y,
                          CGFloat radius, CGFloat startAngle, CGFloat delta)
{
    if (path) path->addArc(m, {x, y}, radius, startAngle, delta);
}

void CGPathAddArcToPoint(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat x1, CGFloat y1, CGFloat x2,
                         CGFloat y2, CGFloat radius)
{
    if (!path) return;
    if (!path->hasCurrentPoint()) {
        path->moveTo(apply(m, {x1, y1}));
        return;
    }
    // The current point is in the path's space; the arc is built in the untransformed space.
    CGPoint p0 = path->currentPoint();
    if (m) {
        // A non-invertible m adds nothing.
        if (!CGAffineTransformIsInvertible(*m)) return;
        p0 = CGPointApplyAffineTransform(p0, CGAffineTransformInvert(*m));
    }
    CGPoint p1{x1, y1}, p2{x2, y2};
    CGPoint v1 = sub(p0, p1), v2 = sub(p2, p1);
    CGFloat l1 = length(v1), l2 = length(v2);
    CGFloat turn = (l1 > 0 && l2 > 0) ? cross(v1, v2) : 0;
    // Collinear points, a zero-length leg or a non-positive radius reduce to a line to (x1, y1).
    if (radius <= 0 || std::fabs(turn) < 1e-12 * l1 * l2) {
        path->lineTo(apply(m, p1));
        return;
    }
    v1 = mul(v1, 1 / l1);
    v2 = mul(v2, 1 / l2);
    CGFloat cosine = std::clamp(dot(v1, v2), -1.0, 1.0);
    CGFloat half = std::acos(cosine) / 2;           // half the angle between the two lines
    // For a 90° corner with radius 10, half = π/4. The tangent points then lie 10 from the corner
    // along each leg, and the centre lies 10 / sin(π/4) ≈ 14.14 along the bisector.
    CGFloat tangentDistance = radius / std::tan(half);
    CGPoint t1 = add(p1, mul(v1, tangentDistance)), t2 = add(p1, mul(v2, tangentDistance));
    CGPoint bisector = add(v1, v2);
    bisector = mul(bisector, 1 / length(bisector));
    CGPoint center = add(p1, mul(bisector, radius / std::sin(half)));
    CGFloat a1 = std::atan2(t1.y - center.y, t1.x - center.x);
    CGFloat a2 = std::atan2(t2.y - center.y, t2.x - center.x);
    // Wrapping the sweep into [−π, π] makes the arc take the short way between the two tangent
    // points.
    CGFloat sweep = a2 - a1;
    while (sweep > kPi) sweep -= 2 * kPi;
    while (sweep < -kPi) sweep += 2 * kPi;
    path->lineTo(apply(m, t1));
    CGPath arc;
    // The arc is built with m, so its points are already in the path's space. Element 0, its
    // moveTo at t1, is skipped because the line above already ends there.
    arc.addArc(m, center, radius, a1, sweep);
    for (size_t i = 1; i < arc.elements().size(); ++i) {
        const CGPath::Element& e = arc.elements()[i];
        path->curveTo(e.points[0], e.points[1], e.points[2]);
    }
}

void CGPathAddPath(const CGMutablePathRef& path, const CGAffineTransform* m, const CGPathRef& path2)
{
    // Works from a copy of path2, so adding a path to itself replays only the elements it had
    // before the call.
    if (path && path2) path->append(CGPath(*path2), m);
}

bool CGPathIsEmpty(const CGPathRef& path) { return !path || path->isEmpty(); }

bool CGPathIsRect(const CGPathRef& path, CGRect* rect)
{
    if (!path) return false;
    const auto& e = path->elements();
    // Accepts a moveTo, then three or four lines, then at most one close, which gives 4 to 6
    // elements.
    if (e.size() < 4 || e.size() > 6 || e[0].type != kCGPathElementMoveToPoint) return false;
    std::vector<CGPoint> pts{e[0].points[0]};
    size_t i = 1;
    for (; i < e.size() && e[i].type == kCGPathElementAddLineToPoint; ++i) pts.push_back(e[i].points[0]);
    if (i < e.size() && !(i == e.size() - 1 && e[i].type == kCGPathElementCloseSubpath)) return false;
    // A fourth line back to the start counts the same as a close.
    if (pts.size() == 5 && pts[4] == pts[0]) pts.pop_back();
    if (pts.size() != 4) return false;
    for (size_t k = 0; k < 4; ++k) {
        CGPoint a = pts[k], b = pts[(k + 1) % 4];
        // Every edge must be horizontal or vertical.
        if (a.x != b.x && a.y != b.y) return false;
    }
    // The edges must also alternate between horizontal and vertical, as in (0,0), (10,0), (10,5),
    // (0,5).
    bool horizontalFirst = pts[0].y == pts[1].y;
    if (horizontalFirst ? !(pts[1].x == pts[2].x && pts[2].y == pts[3].y && pts[3].x == pts[0].x)
                        : !(pts[1].y == pts[2].y && pts[2].x == pts[3].x && pts[3].y == pts[0].y))
        return false;
    // The rectangle reported is the path's element bounding box.
    if (rect) *rect = path->boundingBox();
    return true;
}

bool CGPathEqualToPath(const CGPathRef& a, const CGPathRef& b)
{
    // Paths are equal if they are the same object, or if both are non-null with equal contents.
    if (a == b) return true;
    if (!a || !b) return false;
    return *a == *b;
}

CGPoint CGPathGetCurrentPoint(const CGPathRef& path)
{
    return path && path->hasCurrentPoint() ? path->currentPoint() : CGPointZero;
}

CGRect CGPathGetBoundingBox(const CGPathRef& path) { return path ? path->boundingBox() : CGRectNull; }
CGRect CGPathGetPathBoundingBox(const CGPathRef& path) { return path ? path->pathBoundingBox() : CGRectNull; }

bool CGPathContainsPoint(const CGPathRef& path, const CGAffineTransform* m, CGPoint point, bool eoFill)
{
    if (!path) return false;
    if (m) {
        if (!CGAffineTransformIsInvertible(*m)) return false;
        // The point is mapped back into the path's space, and a non-invertible m gives false.
        point = CGPointApplyAffineTransform(point, CGAffineTransformInvert(*m));
    }
    // The path is flattened at the default tolerance on every call.
    return path->containsPoint(point, eoFill);
}

void CGPathApply(const CGPathRef& path, void* info, CGPathApplierFunction function)
{
    if (!path || !function) return;
    for (const CGPath::Element& e : path->elements()) {
        // The points are copied into a local array, so the callback gets a pointer that is valid
        // only during the call and cannot change the path.
        CGPoint points[3] = {e.points[0], e.points[1], e.points[2]};
        CGPathElement element{e.type, points};
        function(info, &element);
    }
}

void CGPathApplyWithBlock(const CGPathRef& path, const std::function<void(const CGPathElement&)>& block)
{
    if (!path || !block) return;
    for (const CGPath::Element& e : path->elements()) {
        // Uses the same local copy of the points as CGPathApply.
        CGPoint points[3] = {e.points[0], e.points[1], e.points[2]};
        block(CGPathElement{e.type, points});
    }
}
