#pragma once
// ChartShadow: a drop shadow -- offset, blur and colour -- that a layer applies to its context before
// drawing its content. An immutable value; ChartMutableShadow (ChartMutableShadow.h) is the twin that
// callers build and hand over.

#include <memory>
#include <string>

#include "platform/foundation/NSCoding.h"
#include "platform/graphics/CGContext.h"

class ChartColor;
class ChartMutableShadow;

class ChartShadow : public NSCoding {
public:
    // init: offset (0, 0), blur 0, no colour (no shadow).
    ChartShadow() = default;
    // initWithCoder: -- the blur radius is taken as stored.
    explicit ChartShadow(NSCoder& coder);
    virtual ~ChartShadow() = default;

    static std::shared_ptr<ChartShadow> shadow();

    // User-space units.
    CGSize shadowOffset() const { return shadowOffset_; }
    CGFloat shadowBlurRadius() const { return shadowBlurRadius_; }
    // Nil: no shadow is drawn.
    const std::shared_ptr<ChartColor>& shadowColor() const { return shadowColor_; }

    // Sets the context's shadow; without a colour it turns the context's shadow off.
    void setShadowInContext(const CGContextRef& context) const;

    // An immutable shadow with a copy of the colour.
    std::shared_ptr<ChartShadow> copy() const;
    // The same into a mutable shadow.
    std::shared_ptr<ChartMutableShadow> mutableCopy() const;

    std::string classForCoder() const override { return "ChartShadow"; }
    void encodeWithCoder(NSCoder& coder) const override;

protected:
    void setShadowOffset(CGSize offset) { shadowOffset_ = offset; }
    // The radius must be at least 0 (the assertion handler raises otherwise).
    void setShadowBlurRadius(CGFloat newShadowBlurRadius);
    void setShadowColor(std::shared_ptr<ChartColor> color) { shadowColor_ = std::move(color); }

    void copyInto(ChartShadow& shadow) const;

private:
    CGSize shadowOffset_{0, 0};
    CGFloat shadowBlurRadius_ = 0.0;
    std::shared_ptr<ChartColor> shadowColor_;
};
