#pragma once
// Colour spaces and colours of the drawing system.
//
// Ownership: every "Ref" is a std::shared_ptr to an immutable object. The platform's Create/Copy
// functions return a new reference; there is no Release: dropping the last reference frees it.
// A null reference is the platform's NULL (for a colour, "no colour", e.g. shadows off).

#include <memory>
#include <vector>

#include "platform/graphics/CGGeometry.h"

enum CGColorSpaceModel : int32_t {
    kCGColorSpaceModelUnknown = -1,
    kCGColorSpaceModelMonochrome = 0,
    kCGColorSpaceModelRGB = 1,
};

class CGColorSpace {
public:
    explicit CGColorSpace(CGColorSpaceModel model) : model_(model) {}
    CGColorSpaceModel model() const { return model_; }
    size_t numberOfComponents() const { return model_ == kCGColorSpaceModelRGB ? 3 : 1; }

private:
    CGColorSpaceModel model_;
};
using CGColorSpaceRef = std::shared_ptr<const CGColorSpace>;

// Each call returns the one shared space of that model (spaces compare equal by model anyway).
CGColorSpaceRef CGColorSpaceCreateDeviceRGB();
CGColorSpaceRef CGColorSpaceCreateDeviceGray();
CGColorSpaceModel CGColorSpaceGetModel(const CGColorSpaceRef& space);
size_t CGColorSpaceGetNumberOfComponents(const CGColorSpaceRef& space);

// A colour: the components of its space followed by alpha (RGB: r, g, b, a; gray: w, a).
class CGColor {
public:
    CGColor(CGColorSpaceRef space, std::vector<CGFloat> components)
        : space_(std::move(space)), components_(std::move(components)) {}
    const CGColorSpaceRef& colorSpace() const { return space_; }
    const std::vector<CGFloat>& components() const { return components_; }
    CGFloat alpha() const { return components_.empty() ? 1.0 : components_.back(); }
    // The colour as straight (not premultiplied) RGBA, for painting.
    void rgba(CGFloat out[4]) const;

private:
    CGColorSpaceRef space_;
    std::vector<CGFloat> components_;
};
using CGColorRef = std::shared_ptr<const CGColor>;

// components holds the space's components and alpha (space components + 1 values). Null when
// the space is null or the pointer is null.
CGColorRef CGColorCreate(const CGColorSpaceRef& space, const CGFloat* components);
CGColorRef CGColorCreateGenericRGB(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
CGColorRef CGColorCreateGenericGray(CGFloat gray, CGFloat alpha);
CGColorRef CGColorCreateCopy(const CGColorRef& color);
CGColorRef CGColorCreateCopyWithAlpha(const CGColorRef& color, CGFloat alpha);

// Same space model and the same components (two null colours are equal).
bool CGColorEqualToColor(const CGColorRef& a, const CGColorRef& b);
size_t CGColorGetNumberOfComponents(const CGColorRef& color);
// Points at the colour's components (valid while the colour lives); null for a null colour.
const CGFloat* CGColorGetComponents(const CGColorRef& color);
CGFloat CGColorGetAlpha(const CGColorRef& color);
CGColorSpaceRef CGColorGetColorSpace(const CGColorRef& color);
