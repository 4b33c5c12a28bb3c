/*
 * Hands rectangle and path painting to the held gradient, which clips and restores the graphics
 * state itself. With no gradient nothing is painted. The setter and copy hold copies of the
 * gradient.
 */
#include "framework/Source/ChartFillGradient.h"

#include "platform/foundation/NSCoder.h"

void ChartFillGradient::setFillGradient(const std::shared_ptr<ChartGradient>& gradient)
{
    if (gradient == fillGradient_) return;
    fillGradient_ = gradient ? gradient->copy() : nullptr;
}

// A null gradient counts as not opaque.
bool ChartFillGradient::isOpaque() const { return fillGradient_ && fillGradient_->isOpaque(); }

void ChartFillGradient::fillRect(CGRect rect, const CGContextRef& context) const
{
    if (fillGradient_) fillGradient_->fillRect(rect, context);
}

void ChartFillGradient::fillPathInContext(const CGContextRef& context) const
{
    if (fillGradient_) fillGradient_->fillPathInContext(context);
}

std::shared_ptr<ChartFill> ChartFillGradient::copy() const
{
    return std::make_shared<ChartFillGradient>(fillGradient_ ? fillGradient_->copy() : nullptr);
}

void ChartFillGradient::encodeWithCoder(NSCoder& coder) const
{
    coder.encodeObject(fillGradient_, "_ChartFillGradient.fillGradient");
}
