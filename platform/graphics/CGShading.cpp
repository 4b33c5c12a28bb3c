/*
 * Builds the colour-ramp objects: a function wraps the caller's evaluate callback with clamping to
 * its domain and range, shadings record axial or radial geometry around a function, and gradients
 * turn colour components or colours into RGBA stops sorted by location. The creators return null
 * when a required input is missing, and a function's destructor hands its info to releaseInfo.
 */
#include "platform/graphics/CGShading.h"

#include <algorithm>

CGFunction::~CGFunction()
{
    // releaseInfo is optional, and a function cannot be copied, so its info is handed back once.
    if (callbacks_.releaseInfo) callbacks_.releaseInfo(info_);
}

void CGFunction::evaluate(CGFloat t, CGFloat* out) const
{
    // The domain may be given reversed, so the bounds are ordered first: with a domain of (1, 0),
    // t = 1.5 clamps to 1.
    CGFloat in = std::clamp(t, std::min(domainStart(), domainEnd()), std::max(domainStart(), domainEnd()));
    // Holds at least one slot, so the callback always gets a writable buffer; only the first
    // rangeDimension values are copied out.
    std::vector<CGFloat> values(std::max<size_t>(rangeDimension_, 1), 0);
    callbacks_.evaluate(info_, &in, values.data());
    for (size_t i = 0; i < rangeDimension_; ++i) {
        CGFloat v = values[i];
        // When the range is shorter than 2 × (i + 1) values, output i passes through unclamped.
        if (range_.size() >= 2 * (i + 1)) v = std::clamp(v, range_[2 * i], range_[2 * i + 1]);
        out[i] = v;
    }
}

CGFunctionRef CGFunctionCreate(void* info, size_t domainDimension, const CGFloat* domain, size_t rangeDimension,
                               const CGFloat* range, const CGFunctionCallbacks* callbacks)
{
    // With rangeDimension 0, evaluate would produce no output, so such a function is refused.
    if (!callbacks || !callbacks->evaluate || rangeDimension == 0) return nullptr;
    std::vector<CGFloat> d, r;
    if (domain) d.assign(domain, domain + 2 * domainDimension);
    if (range) r.assign(range, range + 2 * rangeDimension);
    return std::make_shared<const CGFunction>(info, std::move(d), std::move(r), rangeDimension, *callbacks);
}

CGShadingRef CGShadingCreateAxial(const CGColorSpaceRef& space, CGPoint start, CGPoint end, const CGFunctionRef& function,
                                  bool extendStart, bool extendEnd)
{
    if (!function) return nullptr;
    auto s = std::make_shared<CGShading>();
    s->kind = CGShading::Kind::Axial;
    s->space = space ? space : CGColorSpaceCreateDeviceRGB();
    s->start = start;
    s->end = end;
    s->function = function;
    s->extendStart = extendStart;
    s->extendEnd = extendEnd;
    return s;
}

CGShadingRef CGShadingCreateRadial(const CGColorSpaceRef& space, CGPoint start, CGFloat startRadius, CGPoint end,
                                   CGFloat endRadius, const CGFunctionRef& function, bool extendStart, bool extendEnd)
{
    if (!function) return nullptr;
    auto s = std::make_shared<CGShading>();
    s->kind = CGShading::Kind::Radial;
    s->space = space ? space : CGColorSpaceCreateDeviceRGB();
    s->start = start;
    s->end = end;
    s->startRadius = startRadius;
    s->endRadius = endRadius;
    s->function = function;
    s->extendStart = extendStart;
    s->extendEnd = extendEnd;
    return s;
}

CGGradientRef CGGradientCreateWithColorComponents(const CGColorSpaceRef& space, const CGFloat* components,
                                                  const CGFloat* locations, size_t count)
{
    if (!space || !components || count == 0) return nullptr;
    auto g = std::make_shared<CGGradient>();
    g->space = space;
    // Each stop takes the space's components plus alpha; with three components, stop i starts at
    // components + 4i.
    const size_t n = space->numberOfComponents() + 1;
    for (size_t i = 0; i < count; ++i) {
        CGGradient::Stop stop{};
        // Without locations, stops are spread evenly: four stops sit at 0, 1/3, 2/3 and 1, and a
        // single stop sits at 0.
        stop.location = locations ? locations[i] : (count == 1 ? 0 : CGFloat(i) / CGFloat(count - 1));
        CGColor(space, std::vector<CGFloat>(components + i * n, components + (i + 1) * n)).rgba(stop.rgba);
        g->stops.push_back(stop);
    }
    // A stable sort keeps stops that share a location in the order they were given.
    std::stable_sort(g->stops.begin(), g->stops.end(), [](const auto& a, const auto& b) { return a.location < b.location; });
    return g;
}

CGGradientRef CGGradientCreateWithColors(const CGColorSpaceRef& space, const std::vector<CGColorRef>& colors,
                                         const CGFloat* locations)
{
    if (colors.empty()) return nullptr;
    auto g = std::make_shared<CGGradient>();
    g->space = space ? space : CGColorSpaceCreateDeviceRGB();
    for (size_t i = 0; i < colors.size(); ++i) {
        CGGradient::Stop stop{};
        stop.location = locations ? locations[i] : (colors.size() == 1 ? 0 : CGFloat(i) / CGFloat(colors.size() - 1));
        // A null colour leaves the stop as Stop{} made it: all four values zero.
        if (colors[i]) colors[i]->rgba(stop.rgba);
        g->stops.push_back(stop);
    }
    std::stable_sort(g->stops.begin(), g->stops.end(), [](const auto& a, const auto& b) { return a.location < b.location; });
    return g;
}
