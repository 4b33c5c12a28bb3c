/*
 * Paints rectangles and paths with a single colour, saving and restoring the graphics state around
 * each so that the fill colour set here ends with the call. The setter and copy store copies of
 * the colour, while the constructor keeps the one it is given.
 */
#include "framework/Source/ChartFillColor.h"

#include "platform/foundation/NSCoder.h"

void ChartFillColor::setFillColor(const std::shared_ptr<ChartColor>& color)
{
    // Passing the object already held keeps it, rather than replacing it with a copy of itself.
    if (color == fillColor_) return;
    fillColor_ = color ? color->copy() : nullptr;
}

bool ChartFillColor::isOpaque() const { return fillColor_ && fillColor_->isOpaque(); }

void ChartFillColor::fillRect(CGRect rect, const CGContextRef& context) const
{
    CGContextSaveGState(context);
    CGContextSetFillColorWithColor(context, fillColor_ ? fillColor_->cgColor() : nullptr);
    CGContextFillRect(context, rect);
    CGContextRestoreGState(context);
}

void ChartFillColor::fillPathInContext(const CGContextRef& context) const
{
    CGContextSaveGState(context);
    CGContextSetFillColorWithColor(context, fillColor_ ? fillColor_->cgColor() : nullptr);
    CGContextFillPath(context);
    CGContextRestoreGState(context);
}

std::shared_ptr<ChartFill> ChartFillColor::copy() const
{
    return std::make_shared<ChartFillColor>(fillColor_ ? fillColor_->copy() : nullptr);
}

void ChartFillColor::encodeWithCoder(NSCoder& coder) const { coder.encodeObject(fillColor_, "_ChartFillColor.fillColor"); }
