#pragma once
// ChartMaskLayer: the platform mask of a bordered layer with masksToBorder (ChartBorderedLayer.h). It
// paints the inner border path of the layer it masks in opaque black; the compositor shows the layer
// and its sublayers only where the mask is painted.

#include "framework/Source/ChartLayer.h"

class ChartMaskLayer : public ChartLayer {
public:
    ChartMaskLayer() : ChartMaskLayer(CGRectZero) {}
    // initWithFrame: -- redisplay on bounds change.
    explicit ChartMaskLayer(CGRect newFrame) : ChartLayer(newFrame) { setNeedsDisplayOnBoundsChange(true); }
    ChartMaskLayer(const ChartMaskLayer& layer, InitWithLayer tag) : ChartLayer(layer, tag) {}

    // The base, then (with a superlayer, the masked layer) black over the masked layer's sublayer
    // masking path -- nothing when it has none -- or over these bounds when the masked layer is not a
    // chart layer.
    void renderAsVectorInContext(const CGContextRef& context) override;

    std::string classForCoder() const override;
};
