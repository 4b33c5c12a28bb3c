/*
 * Implements the layer that stands between a bordered layer and its superlayer while the bordered
 * layer masks to its border. It draws the bordered layer's fill and border beneath it. On every
 * layout it frames the bordered layer to fill its own platform bounds, less the bordered layer's
 * shadow margin. Only this layout places the masked layer, because the masked layer is kept out of
 * automatic layout.
 */
#include "framework/Source/ChartBorderLayer.h"

#include "framework/Source/ChartBorderedLayer.h"
#include "platform/foundation/NSCoder.h"

namespace {

const NSCodingRegistrar<ChartBorderLayer> registrarOfChartBorderLayer("ChartBorderLayer");

}  // namespace

ChartBorderLayer::ChartBorderLayer(CGRect newFrame) : ChartLayer(newFrame) { setNeedsDisplayOnBoundsChange(true); }

ChartBorderLayer::ChartBorderLayer(const ChartBorderLayer& layer, InitWithLayer tag)
    : ChartLayer(layer, tag), maskedLayer_(layer.maskedLayer_)
{
}

void ChartBorderLayer::setMaskedLayer(std::shared_ptr<ChartBorderedLayer> newLayer)
{
    if (newLayer == maskedLayer_) return;
    maskedLayer_ = std::move(newLayer);
    setNeedsDisplay();
}

void ChartBorderLayer::renderAsVectorInContext(const CGContextRef& context)
{
    // The base drawing comes first; the masked layer's fill and border are then drawn over it.
    if (isHidden() || !maskedLayer_) return;
    ChartLayer::renderAsVectorInContext(context);
    maskedLayer_->renderBorderedLayerAsVectorInContext(context);
}

void ChartBorderLayer::layoutSublayers()
{
    ChartLayer::layoutSublayers();
    if (!maskedLayer_) return;
    // The masked layer covers all of this layer's platform bounds; it adds its own room for the
    // shadow (the same shadow) itself.
    const CGSize maskedMargin = maskedLayer_->shadowMargin();
    const CGRect maskedFrame = CGRectInset(CALayer::bounds(), maskedMargin.width, maskedMargin.height);
    // The in-layout flag makes the bordered layer's setFrame apply to itself. Otherwise it would
    // pass the frame back to this layer as its geometry carrier.
    maskedLayer_->setInLayout(true);
    maskedLayer_->setFrame(maskedFrame);
    maskedLayer_->setInLayout(false);
}

ChartLayer::LayerSet ChartBorderLayer::sublayersExcludedFromAutomaticLayout() const
{
    LayerSet excluded = ChartLayer::sublayersExcludedFromAutomaticLayout();
    if (maskedLayer_) excluded.insert(maskedLayer_.get());
    return excluded;
}

void ChartBorderLayer::setBounds(CGRect newBounds)
{
    // Only a real change asks for layout, so setting the same bounds again does not reframe the
    // masked layer.
    if (newBounds == bounds()) return;
    ChartLayer::setBounds(newBounds);
    setNeedsLayout();
}

void ChartBorderLayer::encodeWithCoder(NSCoder& coder) const
{
    ChartLayer::encodeWithCoder(coder);
    coder.encodeObject(maskedLayer_, "ChartBorderLayer.maskedLayer");
}

void ChartBorderLayer::initWithCoder(NSCoder& coder)
{
    ChartLayer::initWithCoder(coder);
    maskedLayer_ = coder.decodeObjectOfClass<ChartBorderedLayer>("ChartBorderLayer.maskedLayer");
}
