#pragma once
// Paths: subpaths of straight lines and quadratic and cubic Bézier curves. Arcs, ellipses and rounded
// rectangles are stored as cubic curves, so an element walk (CGPathApply) sees only the five element
// kinds the platform reports.
//
// Ownership: CGMutablePathRef is a std::shared_ptr<CGPath>, CGPathRef a std::shared_ptr<const CGPath>;
// a mutable path converts to an immutable reference implicitly. Create/Copy functions return a new
// path; there is no Release. A copy shares the elements until either path changes. Functions that take a `const CGAffineTransform* m` apply it to the points
// they add (null means no transform).
//
// Angles are in radians. "clockwise" is the platform's flag: false sweeps towards increasing angles,
// true towards decreasing ones. In the platform's default y-up space increasing angles run
// counterclockwise; in a flipped (y-down) space, such as a view's, they run clockwise on screen.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/graphics/CGAffineTransform.h"

enum CGPathElementType : int32_t {
    kCGPathElementMoveToPoint = 0,
    kCGPathElementAddLineToPoint = 1,
    kCGPathElementAddQuadCurveToPoint = 2,
    kCGPathElementAddCurveToPoint = 3,
    kCGPathElementCloseSubpath = 4,
};

// One element as CGPathApply hands it out: `points` holds 1 (move, line), 2 (quad: control, end),
// 3 (cubic: two controls, end) or 0 (close) points.
struct CGPathElement {
    CGPathElementType type;
    CGPoint* points;
};
using CGPathApplierFunction = void (*)(void* info, const CGPathElement* element);

enum CGPathDrawingMode : int32_t { kCGPathFill, kCGPathEOFill, kCGPathStroke, kCGPathFillStroke, kCGPathEOFillStroke };
enum CGLineCap : int32_t { kCGLineCapButt = 0, kCGLineCapRound = 1, kCGLineCapSquare = 2 };
enum CGLineJoin : int32_t { kCGLineJoinMiter = 0, kCGLineJoinRound = 1, kCGLineJoinBevel = 2 };

// The pen of a stroke, for turning a stroke into an outline.
struct CGStrokeStyle {
    CGFloat lineWidth = 1;
    CGLineCap lineCap = kCGLineCapButt;
    CGLineJoin lineJoin = kCGLineJoinMiter;
    CGFloat miterLimit = 10;
    std::vector<CGFloat> dashLengths;   // empty: solid
    CGFloat dashPhase = 0;
};

class CGPath {
public:
    struct Element {
        CGPathElementType type;
        CGPoint points[3];
        friend bool operator==(const Element& a, const Element& b);
    };
    // A subpath flattened into straight segments.
    struct Polyline {
        std::vector<CGPoint> points;
        bool closed = false;
        bool hasSegments = false;   // a lone move-to has none and strokes nothing
    };

    const std::vector<Element>& elements() const { return elements_ ? *elements_ : noElements(); }
    bool isEmpty() const { return !elements_ || elements_->empty(); }
    bool hasCurrentPoint() const { return !isEmpty(); }
    CGPoint currentPoint() const { return current_; }

    // Primitive construction. A line or curve without a current point is ignored, as the platform does.
    void moveTo(CGPoint p);
    void lineTo(CGPoint p);
    void quadTo(CGPoint c, CGPoint p);
    void curveTo(CGPoint c1, CGPoint c2, CGPoint p);
    void close();
    void append(const CGPath& other, const CGAffineTransform* m);
    // An arc about `center` from angle `start` over `sweep` radians (negative: decreasing angles),
    // joined to the current point by a line, or starting a subpath when there is none.
    void addArc(const CGAffineTransform* m, CGPoint center, CGFloat radius, CGFloat start, CGFloat sweep);
    void transform(const CGAffineTransform& m);

    CGRect boundingBox() const;       // all points, control points included
    CGRect pathBoundingBox() const;   // the curves' true extent
    // Subpaths as polylines whose points lie within `tolerance` of the curves.
    std::vector<Polyline> flatten(CGFloat tolerance) const;
    bool containsPoint(CGPoint p, bool evenOdd) const;
    // The outline that a stroke with `style` paints, as a fillable path (non-zero rule).
    std::shared_ptr<CGPath> strokedOutline(const CGStrokeStyle& style, CGFloat tolerance) const;
    // The dashes of `style` as open subpaths (the path itself when there is no dash).
    std::shared_ptr<CGPath> dashed(const std::vector<CGFloat>& lengths, CGFloat phase, CGFloat tolerance) const;

    friend bool operator==(const CGPath& a, const CGPath& b) { return a.elements() == b.elements(); }

private:
    static const std::vector<Element>& noElements();
    // The elements, for a change: a copy of them first when another path still shares them.
    std::vector<Element>& mutableElements();

    // Copies of a path share its elements until one of them changes, so that copying a path (or handing
    // it to a context) costs no element copies. Adding an element is amortised constant time.
    std::shared_ptr<std::vector<Element>> elements_;
    CGPoint current_;
    CGPoint subpathStart_;
};

using CGPathRef = std::shared_ptr<const CGPath>;
using CGMutablePathRef = std::shared_ptr<CGPath>;

CGMutablePathRef CGPathCreateMutable();
CGPathRef CGPathCreateCopy(const CGPathRef& path);
CGMutablePathRef CGPathCreateMutableCopy(const CGPathRef& path);
CGPathRef CGPathCreateCopyByTransformingPath(const CGPathRef& path, const CGAffineTransform* m);
CGMutablePathRef CGPathCreateMutableCopyByTransformingPath(const CGPathRef& path, const CGAffineTransform* m);
CGPathRef CGPathCreateWithRect(CGRect rect, const CGAffineTransform* m);
CGPathRef CGPathCreateWithEllipseInRect(CGRect rect, const CGAffineTransform* m);
CGPathRef CGPathCreateWithRoundedRect(CGRect rect, CGFloat cornerWidth, CGFloat cornerHeight, const CGAffineTransform* m);
CGPathRef CGPathCreateCopyByStrokingPath(const CGPathRef& path, const CGAffineTransform* m, CGFloat lineWidth,
                                         CGLineCap cap, CGLineJoin join, CGFloat miterLimit);
CGPathRef CGPathCreateCopyByDashingPath(const CGPathRef& path, const CGAffineTransform* m, CGFloat phase,
                                        const CGFloat* lengths, size_t count);

void CGPathMoveToPoint(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat x, CGFloat y);
void CGPathAddLineToPoint(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat x, CGFloat y);
void CGPathAddQuadCurveToPoint(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat cpx, CGFloat cpy,
                               CGFloat x, CGFloat y);
void CGPathAddCurveToPoint(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat cp1x, CGFloat cp1y,
                           CGFloat cp2x, CGFloat cp2y, CGFloat x, CGFloat y);
void CGPathCloseSubpath(const CGMutablePathRef& path);
void CGPathAddRect(const CGMutablePathRef& path, const CGAffineTransform* m, CGRect rect);
void CGPathAddRects(const CGMutablePathRef& path, const CGAffineTransform* m, const CGRect* rects, size_t count);
void CGPathAddLines(const CGMutablePathRef& path, const CGAffineTransform* m, const CGPoint* points, size_t count);
void CGPathAddEllipseInRect(const CGMutablePathRef& path, const CGAffineTransform* m, CGRect rect);
void CGPathAddRoundedRect(const CGMutablePathRef& path, const CGAffineTransform* m, CGRect rect, CGFloat cornerWidth,
                          CGFloat cornerHeight);
void CGPathAddArc(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat x, CGFloat y, CGFloat radius,
                  CGFloat startAngle, CGFloat endAngle, bool clockwise);
void CGPathAddRelativeArc(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat x, CGFloat y,
                          CGFloat radius, CGFloat startAngle, CGFloat delta);
// The tangent arc of the platform: a line from the current point towards (x1, y1), then an arc of
// `radius` tangent to the lines current→(x1, y1) and (x1, y1)→(x2, y2).
void CGPathAddArcToPoint(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat x1, CGFloat y1, CGFloat x2,
                         CGFloat y2, CGFloat radius);
void CGPathAddPath(const CGMutablePathRef& path, const CGAffineTransform* m, const CGPathRef& path2);

bool CGPathIsEmpty(const CGPathRef& path);   // true for a null path
// True when the path is exactly one axis-aligned rectangle; fills *rect when not null.
bool CGPathIsRect(const CGPathRef& path, CGRect* rect);
bool CGPathEqualToPath(const CGPathRef& a, const CGPathRef& b);
CGPoint CGPathGetCurrentPoint(const CGPathRef& path);   // CGPointZero when empty
CGRect CGPathGetBoundingBox(const CGPathRef& path);      // CGRectNull when empty
CGRect CGPathGetPathBoundingBox(const CGPathRef& path);  // CGRectNull when empty
bool CGPathContainsPoint(const CGPathRef& path, const CGAffineTransform* m, CGPoint point, bool eoFill);

void CGPathApply(const CGPathRef& path, void* info, CGPathApplierFunction function);
void CGPathApplyWithBlock(const CGPathRef& path, const std::function<void(const CGPathElement&)>& block);

// The circle arc of CGPathAddArc: the signed sweep from startAngle to endAngle in the flag's
// direction. Angles a whole number of turns apart (but not equal) make a full circle.
CGFloat CGPathArcSweep(CGFloat startAngle, CGFloat endAngle, bool clockwise);
