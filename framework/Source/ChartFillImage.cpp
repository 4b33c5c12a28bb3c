/*
 * Paints with an image. A rectangle is drawn into directly, while a path is clipped to and the
 * image is drawn over its bounding box inside a saved graphics state. The setter and copy hold
 * copies of the image.
 */
#include "framework/Source/ChartFillImage.h"

#include "platform/foundation/NSCoder.h"

void ChartFillImage::setFillImage(const std::shared_ptr<ChartImage>& image)
{
    if (image == fillImage_) return;
    fillImage_ = image ? image->copy() : nullptr;
}

bool ChartFillImage::isOpaque() const { return fillImage_ && fillImage_->isOpaque(); }

void ChartFillImage::fillRect(CGRect rect, const CGContextRef& context) const
{
    if (fillImage_) fillImage_->drawInRect(rect, context);
}

void ChartFillImage::fillPathInContext(const CGContextRef& context) const
{
    CGContextSaveGState(context);
    // The bounding box has to be read before clipping, because clipping consumes the current path.
    const CGRect bounds = CGContextGetPathBoundingBox(context);
    CGContextClip(context);
    if (fillImage_) fillImage_->drawInRect(bounds, context);
    CGContextRestoreGState(context);
}

std::shared_ptr<ChartFill> ChartFillImage::copy() const
{
    return std::make_shared<ChartFillImage>(fillImage_ ? fillImage_->copy() : nullptr);
}

void ChartFillImage::encodeWithCoder(NSCoder& coder) const { coder.encodeObject(fillImage_, "_ChartFillImage.fillImage"); }
