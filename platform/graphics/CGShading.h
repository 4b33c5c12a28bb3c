#pragma once
// Colour ramps: functions (a callback evaluated by the caller's code), shadings built on them, and
// gradients built from colour stops. Drawn with CGContextDrawShading, CGContextDrawLinearGradient and
// CGContextDrawRadialGradient (CGContext.h).
//
// Ownership: the Refs are std::shared_ptr to immutable objects; there is no Release. A function's
// releaseInfo callback runs when its last reference goes.

#include <memory>
#include <vector>

#include "platform/graphics/CGColor.h"

struct CGFunctionCallbacks {
    unsigned int version = 0;
    void (*evaluate)(void* info, const CGFloat* in, CGFloat* out) = nullptr;
    void (*releaseInfo)(void* info) = nullptr;
};

class CGFunction {
public:
    CGFunction(void* info, std::vector<CGFloat> domain, std::vector<CGFloat> range, size_t rangeDimension,
               CGFunctionCallbacks callbacks)
        : info_(info), domain_(std::move(domain)), range_(std::move(range)), rangeDimension_(rangeDimension),
          callbacks_(callbacks) {}
    ~CGFunction();
    CGFunction(const CGFunction&) = delete;
    CGFunction& operator=(const CGFunction&) = delete;

    size_t rangeDimension() const { return rangeDimension_; }
    // Evaluates at `t` (clamped to the domain); outputs are clamped to the range when one was given.
    void evaluate(CGFloat t, CGFloat* out) const;
    // The first input of the domain, [0, 1] when none was given.
    CGFloat domainStart() const { return domain_.size() >= 2 ? domain_[0] : 0; }
    CGFloat domainEnd() const { return domain_.size() >= 2 ? domain_[1] : 1; }

private:
    void* info_;
    std::vector<CGFloat> domain_, range_;
    size_t rangeDimension_;
    CGFunctionCallbacks callbacks_;
};
using CGFunctionRef = std::shared_ptr<const CGFunction>;

// domain: 2 × domainDimension values (may be null); range: 2 × rangeDimension values (may be null).
// Null when callbacks or their evaluate function are missing. Only one-input functions are drawn.
CGFunctionRef CGFunctionCreate(void* info, size_t domainDimension, const CGFloat* domain, size_t rangeDimension,
                               const CGFloat* range, const CGFunctionCallbacks* callbacks);

class CGShading {
public:
    enum class Kind { Axial, Radial };
    Kind kind = Kind::Axial;
    CGColorSpaceRef space;
    CGPoint start, end;
    CGFloat startRadius = 0, endRadius = 0;
    CGFunctionRef function;
    bool extendStart = false, extendEnd = false;
};
using CGShadingRef = std::shared_ptr<const CGShading>;

CGShadingRef CGShadingCreateAxial(const CGColorSpaceRef& space, CGPoint start, CGPoint end, const CGFunctionRef& function,
                                  bool extendStart, bool extendEnd);
// A radius below 0 is allowed: the ramp then reaches radius 0 part way along.
CGShadingRef CGShadingCreateRadial(const CGColorSpaceRef& space, CGPoint start, CGFloat startRadius, CGPoint end,
                                   CGFloat endRadius, const CGFunctionRef& function, bool extendStart, bool extendEnd);

class CGGradient {
public:
    struct Stop {
        CGFloat location;
        CGFloat rgba[4];
    };
    CGColorSpaceRef space;
    std::vector<Stop> stops;   // sorted by location
};
using CGGradientRef = std::shared_ptr<const CGGradient>;

enum CGGradientDrawingOptions : uint32_t {
    kCGGradientDrawsBeforeStartLocation = 1u << 0,
    kCGGradientDrawsAfterEndLocation = 1u << 1,
};

// components: count × (space components + alpha) values; locations: count values in 0...1, or null
// for evenly spaced stops.
CGGradientRef CGGradientCreateWithColorComponents(const CGColorSpaceRef& space, const CGFloat* components,
                                                  const CGFloat* locations, size_t count);
CGGradientRef CGGradientCreateWithColors(const CGColorSpaceRef& space, const std::vector<CGColorRef>& colors,
                                         const CGFloat* locations);
