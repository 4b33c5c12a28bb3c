#pragma once
// ChartBorderLayer: the layer a bordered layer with masksToBorder puts between itself and its
// superlayer (ChartBorderedLayer.h). It carries the bordered layer's geometry, transform and shadow,
// draws the bordered layer's fill and border, and frames the bordered layer (its masked layer) to
// fill itself whenever it lays out. Made and removed by the bordered layer.

#include <memory>

#include "framework/Source/ChartLayer.h"

class ChartBorderedLayer;

class ChartBorderLayer : public ChartLayer {
public:
    ChartBorderLayer() : ChartBorderLayer(CGRectZero) {}
    // initWithFrame: -- no masked layer; redisplay on bounds change.
    explicit ChartBorderLayer(CGRect newFrame);
    // initWithLayer: -- the same masked layer.
    ChartBorderLayer(const ChartBorderLayer& layer, InitWithLayer tag);

    // Owned: the bordered layer is also this layer's sublayer.
    const std::shared_ptr<ChartBorderedLayer>& maskedLayer() const { return maskedLayer_; }
    // Another layer: kept, and the border redrawn.
    void setMaskedLayer(std::shared_ptr<ChartBorderedLayer> newLayer);

    // Nothing while hidden or without a masked layer; otherwise the base, then the masked layer's fill
    // and border.
    void renderAsVectorInContext(const CGContextRef& context) override;
    // The base layout, then the masked layer framed to this layer's platform bounds (the bounds with
    // the room for the shadow), less the masked layer's own room for its shadow.
    void layoutSublayers() override;
    // The base set and the masked layer.
    LayerSet sublayersExcludedFromAutomaticLayout() const override;
    // A change also asks for layout.
    void setBounds(CGRect newBounds) override;

    // "ChartBorderLayer.maskedLayer" after the base keys.
    std::string classForCoder() const override { return "ChartBorderLayer"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void initWithCoder(NSCoder& coder) override;

private:
    std::shared_ptr<ChartBorderedLayer> maskedLayer_;
};
