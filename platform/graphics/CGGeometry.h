#pragma once
// Points, sizes and rectangles of the drawing system, and the functions the platform offers on them.
// CGFloat is a 64-bit double. Rectangles may have a negative width or height; the Get/Integral/Union
// functions standardize them first, as the platform does. The null rectangle (CGRectNull) is the
// "no rectangle" result of an empty intersection; it has infinite origin and zero size.

#include <string>

using CGFloat = double;

struct CGPoint {
    CGFloat x = 0;
    CGFloat y = 0;
    friend bool operator==(const CGPoint&, const CGPoint&) = default;
};

struct CGSize {
    CGFloat width = 0;
    CGFloat height = 0;
    friend bool operator==(const CGSize&, const CGSize&) = default;
};

struct CGVector {
    CGFloat dx = 0;
    CGFloat dy = 0;
    friend bool operator==(const CGVector&, const CGVector&) = default;
};

struct CGRect {
    CGPoint origin;
    CGSize size;
    friend bool operator==(const CGRect&, const CGRect&) = default;
};

inline constexpr CGPoint CGPointZero{0, 0};
inline constexpr CGSize CGSizeZero{0, 0};
inline constexpr CGRect CGRectZero{{0, 0}, {0, 0}};
extern const CGRect CGRectNull;
extern const CGRect CGRectInfinite;

enum CGRectEdge { CGRectMinXEdge = 0, CGRectMinYEdge = 1, CGRectMaxXEdge = 2, CGRectMaxYEdge = 3 };

inline CGPoint CGPointMake(CGFloat x, CGFloat y) { return CGPoint{x, y}; }
inline CGSize CGSizeMake(CGFloat w, CGFloat h) { return CGSize{w, h}; }
inline CGVector CGVectorMake(CGFloat dx, CGFloat dy) { return CGVector{dx, dy}; }
inline CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat w, CGFloat h) { return CGRect{{x, y}, {w, h}}; }

inline bool CGPointEqualToPoint(CGPoint a, CGPoint b) { return a == b; }
inline bool CGSizeEqualToSize(CGSize a, CGSize b) { return a == b; }
bool CGRectEqualToRect(CGRect a, CGRect b);   // compares standardized rectangles

CGFloat CGRectGetMinX(CGRect r);
CGFloat CGRectGetMidX(CGRect r);
CGFloat CGRectGetMaxX(CGRect r);
CGFloat CGRectGetMinY(CGRect r);
CGFloat CGRectGetMidY(CGRect r);
CGFloat CGRectGetMaxY(CGRect r);
CGFloat CGRectGetWidth(CGRect r);    // absolute width
CGFloat CGRectGetHeight(CGRect r);   // absolute height

CGRect CGRectStandardize(CGRect r);   // non-negative width and height, same area
bool CGRectIsNull(CGRect r);
bool CGRectIsEmpty(CGRect r);         // null, or zero width or height
bool CGRectIsInfinite(CGRect r);

// The smallest rectangle with integral origin and size that contains r (null stays null).
CGRect CGRectIntegral(CGRect r);
CGRect CGRectInset(CGRect r, CGFloat dx, CGFloat dy);   // null when the inset exceeds the size
CGRect CGRectOffset(CGRect r, CGFloat dx, CGFloat dy);
CGRect CGRectUnion(CGRect a, CGRect b);                // a null rectangle is ignored
CGRect CGRectIntersection(CGRect a, CGRect b);         // CGRectNull when they do not meet
bool CGRectIntersectsRect(CGRect a, CGRect b);
bool CGRectContainsPoint(CGRect r, CGPoint p);          // min edges inside, max edges outside
bool CGRectContainsRect(CGRect outer, CGRect inner);
void CGRectDivide(CGRect r, CGRect* slice, CGRect* remainder, CGFloat amount, CGRectEdge edge);

// Texts in the platform's form: "{x, y}", "{w, h}", "{{x, y}, {w, h}}" (shortest %g-like numbers).
std::string NSStringFromCGPoint(CGPoint p);
std::string NSStringFromCGSize(CGSize s);
std::string NSStringFromCGRect(CGRect r);
