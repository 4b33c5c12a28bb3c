/*
 * Implements colour spaces and colours held through shared pointers to const objects. The two
 * device spaces are each created once and shared by every caller. A colour stores its space's
 * components followed by alpha. rgba() turns these into straight RGBA for painting. The accessors
 * accept a null colour or space and return zero, null or the unknown model for it.
 */
#include "platform/graphics/CGColor.h"

void CGColor::rgba(CGFloat out[4]) const
{
    // Four or more components are read as RGBA, and two are read as gray plus alpha; for example,
    // (0.5, 0.8) gives (0.5, 0.5, 0.5, 0.8). Any other count gives black with the last value as
    // alpha, and no components at all give opaque black.
    if (components_.size() >= 4) {
        for (int i = 0; i < 4; ++i) out[i] = components_[i];
    } else if (components_.size() == 2) {
        out[0] = out[1] = out[2] = components_[0];
        out[3] = components_[1];
    } else {
        out[0] = out[1] = out[2] = 0;
        out[3] = components_.empty() ? 1 : components_.back();
    }
}

CGColorSpaceRef CGColorSpaceCreateDeviceRGB()
{
    // The function-local static is built on the first call, and every later call returns the same
    // pointer.
    static const CGColorSpaceRef space = std::make_shared<const CGColorSpace>(kCGColorSpaceModelRGB);
    return space;
}

CGColorSpaceRef CGColorSpaceCreateDeviceGray()
{
    static const CGColorSpaceRef space = std::make_shared<const CGColorSpace>(kCGColorSpaceModelMonochrome);
    return space;
}

CGColorSpaceModel CGColorSpaceGetModel(const CGColorSpaceRef& space)
{
    return space ? space->model() : kCGColorSpaceModelUnknown;
}

size_t CGColorSpaceGetNumberOfComponents(const CGColorSpaceRef& space)
{
    return space ? space->numberOfComponents() : 0;
}

CGColorRef CGColorCreate(const CGColorSpaceRef& space, const CGFloat* components)
{
    if (!space || !components) return nullptr;
    // The function reads the space's component count plus one values (4 for RGB, 2 for gray), so
    // the caller must supply that many.
    size_t n = space->numberOfComponents() + 1;
    return std::make_shared<const CGColor>(space, std::vector<CGFloat>(components, components + n));
}

CGColorRef CGColorCreateGenericRGB(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
{
    return std::make_shared<const CGColor>(CGColorSpaceCreateDeviceRGB(), std::vector<CGFloat>{red, green, blue, alpha});
}

CGColorRef CGColorCreateGenericGray(CGFloat gray, CGFloat alpha)
{
    return std::make_shared<const CGColor>(CGColorSpaceCreateDeviceGray(), std::vector<CGFloat>{gray, alpha});
}

CGColorRef CGColorCreateCopy(const CGColorRef& color)
{
    if (!color) return nullptr;
    return std::make_shared<const CGColor>(*color);
}

CGColorRef CGColorCreateCopyWithAlpha(const CGColorRef& color, CGFloat alpha)
{
    if (!color) return nullptr;
    std::vector<CGFloat> components = color->components();
    // With no components there is no alpha slot to replace, so the result is null.
    if (components.empty()) return nullptr;
    components.back() = alpha;
    return std::make_shared<const CGColor>(color->colorSpace(), std::move(components));
}

bool CGColorEqualToColor(const CGColorRef& a, const CGColorRef& b)
{
    // The same pointer, including two null pointers, is equal.
    if (a == b) return true;
    if (!a || !b) return false;
    // Spaces are compared by model, not by pointer, and components by exact value.
    return CGColorSpaceGetModel(a->colorSpace()) == CGColorSpaceGetModel(b->colorSpace()) && a->components() == b->components();
}

size_t CGColorGetNumberOfComponents(const CGColorRef& color) { return color ? color->components().size() : 0; }
const CGFloat* CGColorGetComponents(const CGColorRef& color) { return color ? color->components().data() : nullptr; }
CGFloat CGColorGetAlpha(const CGColorRef& color) { return color ? color->alpha() : 0; }
CGColorSpaceRef CGColorGetColorSpace(const CGColorRef& color) { return color ? color->colorSpace() : nullptr; }
