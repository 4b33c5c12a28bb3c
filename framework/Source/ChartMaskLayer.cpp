/*
 * Registers the mask layer for archiving and draws it: the base layer's drawing first, then opaque
 * black over the masked superlayer's masking path, or over all these bounds when that superlayer
 * is not a chart layer.
 */
#include "framework/Source/ChartMaskLayer.h"

namespace {

const NSCodingRegistrar<ChartMaskLayer> registrarOfChartMaskLayer("ChartMaskLayer");

}  // namespace

std::string ChartMaskLayer::classForCoder() const { return "ChartMaskLayer"; }

void ChartMaskLayer::renderAsVectorInContext(const CGContextRef& context)
{
    ChartLayer::renderAsVectorInContext(context);
    CALayer* masked = superlayer();
    if (!masked) return;
    // Set before the branch because both fill paths use it.
    CGContextSetRGBFillColor(context, 0.0, 0.0, 0.0, 1.0);
    if (auto* chartLayer = dynamic_cast<ChartLayer*>(masked)) {
        if (CGPathRef path = chartLayer->sublayerMaskingPath()) {
            CGContextBeginPath(context);
            CGContextAddPath(context, path);
            CGContextFillPath(context);
        }
    } else {
        CGContextFillRect(context, bounds());
    }
}
