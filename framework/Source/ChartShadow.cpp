/*
 * Implements the shadow value. It reads and writes its offset, blur and colour under keys prefixed
 * "ChartShadow.", applies all three to a graphics context in one call, and copies itself into a
 * new immutable or mutable shadow. Both copies go through the single copyInto step.
 */
#include "framework/Source/ChartShadow.h"

#include "framework/Source/ChartColor.h"
#include "framework/Source/ChartMutableShadow.h"
#include "framework/Source/NSCoderExtensions.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSException.h"

namespace {

const NSCodingRegistrar<ChartShadow> registrarOfChartShadow("ChartShadow");

}  // namespace

// The blur radius is taken from the archive directly, bypassing the non-negative assertion in
// setShadowBlurRadius.
ChartShadow::ChartShadow(NSCoder& coder)
    : shadowOffset_(ChartExtensions::decodeChartSizeForKey(coder, "ChartShadow.shadowOffset")),
      shadowBlurRadius_(ChartExtensions::decodeCGFloatForKey(coder, "ChartShadow.shadowBlurRadius")),
      shadowColor_(coder.decodeObjectOfClass<ChartColor>("ChartShadow.shadowColor"))
{
}

std::shared_ptr<ChartShadow> ChartShadow::shadow() { return std::make_shared<ChartShadow>(); }

void ChartShadow::setShadowBlurRadius(CGFloat newShadowBlurRadius)
{
    NSParameterAssert(newShadowBlurRadius >= 0.0);
    if (newShadowBlurRadius != shadowBlurRadius_) shadowBlurRadius_ = newShadowBlurRadius;
}

void ChartShadow::setShadowInContext(const CGContextRef& context) const
{
    CGContextSetShadowWithColor(context, shadowOffset_, shadowBlurRadius_, shadowColor_ ? shadowColor_->cgColor() : nullptr);
}

void ChartShadow::copyInto(ChartShadow& shadow) const
{
    shadow.shadowOffset_ = shadowOffset_;
    shadow.shadowBlurRadius_ = shadowBlurRadius_;
    // The colour object is copied, so the new shadow never shares a colour with this one; offset
    // and blur are plain values.
    shadow.shadowColor_ = shadowColor_ ? shadowColor_->copy() : nullptr;
}

std::shared_ptr<ChartShadow> ChartShadow::copy() const
{
    auto shadow = std::make_shared<ChartShadow>();
    // copyInto can write the protected fields of any ChartShadow, so the mutable copy below reuses
    // it unchanged.
    copyInto(*shadow);
    return shadow;
}

std::shared_ptr<ChartMutableShadow> ChartShadow::mutableCopy() const
{
    auto shadow = std::make_shared<ChartMutableShadow>();
    copyInto(*shadow);
    return shadow;
}

void ChartShadow::encodeWithCoder(NSCoder& coder) const
{
    ChartExtensions::encodeChartSize(coder, shadowOffset_, "ChartShadow.shadowOffset");
    ChartExtensions::encodeCGFloat(coder, shadowBlurRadius_, "ChartShadow.shadowBlurRadius");
    coder.encodeObject(shadowColor_, "ChartShadow.shadowColor");
}
