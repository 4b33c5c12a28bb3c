/*
 * Implements a layer with an optional fill and border line style, drawn around its content. With
 * masksToBorder set, a ChartBorderLayer is inserted between this layer and its superlayer, and
 * this layer is clipped by a ChartMaskLayer. In that mode the wrapper draws the fill and border
 * and carries the geometry, transform, hidden state and shadow, so the setters here forward to it
 * through geometryCarrier. borderLayer makes the wrapper on demand once there is a superlayer, and
 * takes it down when the flag is off. The cached outer and inner border paths are dropped when the
 * border width changes.
 */
#include "framework/Source/ChartBorderedLayer.h"

#include "framework/Source/ChartBorderLayer.h"
#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartLineStyle.h"
#include "framework/Source/ChartMaskLayer.h"
#include "framework/Source/ChartShadow.h"
#include "framework/Source/ChartUtilities.h"
#include "platform/foundation/NSCoder.h"

namespace {

const NSCodingRegistrar<ChartBorderedLayer> registrarOfChartBorderedLayer("ChartBorderedLayer");

}  // namespace

ChartBorderedLayer::ChartBorderedLayer(CGRect newFrame) : ChartAnnotationHostLayer(newFrame)
{
    setNeedsDisplayOnBoundsChange(true);
}

ChartBorderedLayer::ChartBorderedLayer(const ChartBorderedLayer& layer, InitWithLayer tag)
    : ChartAnnotationHostLayer(layer, tag), borderLineStyle_(layer.borderLineStyle_), fill_(layer.fill_),
      inLayout_(layer.inLayout_)
{
}

// A missing line style counts as width 0, which removes the margin inset and the path widening
// below.
CGFloat ChartBorderedLayer::borderWidth() const { return borderLineStyle_ ? borderLineStyle_->lineWidth() : 0.0; }

// --- Styles ----------------------------------------------------------------------------------------

void ChartBorderedLayer::setBorderLineStyle(const std::shared_ptr<ChartLineStyle>& newLineStyle)
{
    if (newLineStyle == borderLineStyle_) return;
    const CGFloat newWidth = newLineStyle ? newLineStyle->lineWidth() : 0.0;
    // Only a width change drops the cached paths and asks for layout, since the margins and both
    // masking paths depend on the width.
    if (newWidth != borderWidth()) {
        setOuterBorderPath(nullptr);
        setInnerBorderPath(nullptr);
        setNeedsLayout();
    }
    borderLineStyle_ = newLineStyle ? newLineStyle->copy() : nullptr;
    updateOpacity();
    // With masksToBorder the wrapper draws the border, otherwise this layer does. borderLayer
    // returns whichever it is, or null before there is a superlayer.
    if (ChartLayer* border = borderLayer()) border->setNeedsDisplay();
}

void ChartBorderedLayer::setFill(const std::shared_ptr<ChartFill>& newFill)
{
    if (newFill == fill_) return;
    fill_ = newFill ? newFill->copy() : nullptr;
    updateOpacity();
    if (ChartLayer* border = borderLayer()) border->setNeedsDisplay();
}

void ChartBorderedLayer::setCornerRadius(CGFloat newCornerRadius)
{
    if (newCornerRadius == cornerRadius()) return;
    ChartAnnotationHostLayer::setCornerRadius(newCornerRadius);
    updateOpacity();
}

bool ChartBorderedLayer::computedOpacity() const
{
    // Rounded corners let the background show through.
    const bool fillOpaque = !(cornerRadius() > 0.0) && fill_ && fill_->isOpaque();
    // Without a border only the fill decides; with one, its line style must be opaque too.
    if (!borderLineStyle_) return fillOpaque;
    return fillOpaque && borderLineStyle_->isOpaque();
}

void ChartBorderedLayer::updateOpacity()
{
    const bool opaque = computedOpacity();
    // This layer is first marked non-opaque. Only the layer that draws the fill gets the computed
    // value. When not masking, borderLayer returns this layer, so the next call overrides the
    // first.
    setOpaque(false);
    if (ChartLayer* border = borderLayer()) border->setOpaque(opaque);
}

// --- Masking to the border ---------------------------------------------------------------------------

void ChartBorderedLayer::setMasksToBorder(bool newMasksToBorder)
{
    if (newMasksToBorder == masksToBorder()) return;
    ChartAnnotationHostLayer::setMasksToBorder(newMasksToBorder);
    if (newMasksToBorder) {
        // The mask starts at the current bounds; layoutSublayers keeps its frame at the bounds
        // afterwards.
        auto maskLayer = std::make_shared<ChartMaskLayer>(bounds());
        maskLayer->setNeedsDisplay();
        setMask(std::move(maskLayer));
    } else {
        setMask(nullptr);
    }
    // The first request after turning the flag on is what puts the border layer in place.
    if (ChartLayer* border = borderLayer()) border->setNeedsDisplay();
    setNeedsDisplay();
}

ChartLayer* ChartBorderedLayer::borderLayer()
{
    if (masksToBorder()) {
        // A layer without a superlayer has nowhere to insert the wrapper, so null is returned and
        // a later call makes it.
        if (!superlayer()) return nullptr;
        if (auto* existing = dynamic_cast<ChartBorderLayer*>(superlayer())) return existing;
        return makeBorderLayer();
    }
    // With the flag off, any wrapper made for this layer is undone here, so this layer draws its
    // own fill and border again.
    leaveBorderLayer();
    return this;
}

ChartLayer* ChartBorderedLayer::makeBorderLayer()
{
    CALayer* parent = superlayer();
    // Keeps this layer referenced between leaving the parent and joining the wrapper.
    const std::shared_ptr<ChartLayer> self = sharedLayer();
    auto border = std::make_shared<ChartBorderLayer>(CGRectZero);
    // The border layer takes the layer's geometry over as the platform holds it (with the same shadow
    // both mean the same rectangle), so that a rotated or anchored layer keeps its place and shape.
    border->setContentsScale(contentsScale());
    border->setShadow(shadow());
    border->CALayer::setBounds(CALayer::bounds());
    border->CALayer::setAnchorPoint(CALayer::anchorPoint());
    border->CALayer::setPosition(position());
    border->CALayer::setTransform(transform());
    border->setHidden(isHidden());
    border->setOpaque(computedOpacity());
    border->setMaskedLayer(std::static_pointer_cast<ChartBorderedLayer>(self));
    // The wrapper takes this layer's slot in the parent first, so the sibling order is kept, and
    // only then adopts this layer.
    parent->replaceSublayer(this, border);
    border->addSublayer(self);
    // From now on transform and hidden state live on the border layer alone.
    CALayer::setTransform(CATransform3DIdentity);
    CALayer::setHidden(false);
    // The parent lays out again so that the new wrapper is placed.
    parent->setNeedsLayout();
    return border.get();
}

void ChartBorderedLayer::leaveBorderLayer()
{
    auto* border = dynamic_cast<ChartBorderLayer*>(superlayer());
    // Only the wrapper made for this layer is undone; another ChartBorderLayer parent is left
    // alone.
    if (!border || border->maskedLayer().get() != this) return;
    const std::shared_ptr<ChartLayer> self = sharedLayer();
    // Keeps the wrapper alive until its masked layer is cleared, after it has left the tree.
    const std::shared_ptr<CALayer> keepBorder = border->shared_from_this();
    // The layer takes back what the border layer carried for it: its place, geometry, transform and
    // hidden state.
    ChartAnnotationHostLayer::setBounds(border->bounds());
    ChartAnnotationHostLayer::setAnchorPoint(border->anchorPoint());
    ChartAnnotationHostLayer::setPosition(border->position());
    ChartAnnotationHostLayer::setTransform(border->transform());
    ChartAnnotationHostLayer::setHidden(border->isHidden());
    // Without a grandparent, this layer just leaves the wrapper and ends up with no superlayer.
    if (CALayer* grandparent = border->superlayer()) grandparent->replaceSublayer(border, self);
    else CALayer::removeFromSuperlayer();
    border->setMaskedLayer(nullptr);
    setNeedsLayout();
}

ChartLayer* ChartBorderedLayer::geometryCarrier(bool honourLayout)
{
    // During the wrapper's layout, bounds, position, anchor, frame and pixel alignment apply to
    // this layer itself. Hidden state and transform, asked with false, always go to the wrapper
    // while masking.
    if (!masksToBorder() || (honourLayout && inLayout_)) return nullptr;
    ChartLayer* border = borderLayer();
    return border == this ? nullptr : border;
}

// --- Drawing -------------------------------------------------------------------------------------------

void ChartBorderedLayer::renderAsVectorInContext(const CGContextRef& context)
{
    // While masking, the wrapper draws the fill and border through
    // renderBorderedLayerAsVectorInContext, so nothing is drawn here.
    if (isHidden() || masksToBorder()) return;
    ChartAnnotationHostLayer::renderAsVectorInContext(context);
    renderBorderedLayerAsVectorInContext(context);
}

void ChartBorderedLayer::renderBorderedLayerAsVectorInContext(const CGContextRef& context)
{
    if (fill_) {
        // The outer path is the one masking to the bounds would clip to.
        const bool masked = masksToBounds();
        // maskingPath answers only while masksToBounds is set, so the flag is turned on for the
        // call and then restored. The fill covers the outer rounded rectangle.
        setMasksToBounds(true);
        CGContextBeginPath(context);
        CGContextAddPath(context, maskingPath());
        fill_->fillPathInContext(context);
        setMasksToBounds(masked);
    }
    if (borderLineStyle_) {
        // The stroke is centred on a rectangle inset by half the line width, so the whole stroke
        // stays inside the bounds. For example, width 4 insets by 2, and the stroke covers 0 to 4
        // from each edge.
        const CGFloat inset = borderLineStyle_->lineWidth() / 2.0;
        const CGRect strokeRect = CGRectInset(bounds(), inset, inset);
        borderLineStyle_->setLineStyleInContext(context);
        if (cornerRadius() > 0.0) {
            CGContextBeginPath(context);
            ChartAddRoundedRectPath(context, strokeRect, cornerRadius());
            borderLineStyle_->strokePathInContext(context);
        } else {
            borderLineStyle_->strokeRect(strokeRect, context);
        }
    }
}

// --- Layout and masking paths ----------------------------------------------------------------------

void ChartBorderedLayer::sublayerMarginLeft(CGFloat* left, CGFloat* top, CGFloat* right, CGFloat* bottom) const
{
    ChartAnnotationHostLayer::sublayerMarginLeft(left, top, right, bottom);
    // Sublayers keep clear of half the border width on each side, on top of the base margins; for
    // example, width 3 adds 1.5 to all four.
    const CGFloat inset = borderWidth() / 2.0;
    if (inset > 0.0) {
        *left += inset;
        *top += inset;
        *right += inset;
        *bottom += inset;
    }
}

void ChartBorderedLayer::layoutSublayers()
{
    ChartAnnotationHostLayer::layoutSublayers();
    if (mask()) mask()->setFrame(bounds());
}

CGPathRef ChartBorderedLayer::maskingPath()
{
    if (!masksToBounds()) return nullptr;
    // Built on first use and cached; setBorderLineStyle drops it on a width change. The radius
    // grows by the border width, so corner 5 with width 2 gives 7.
    if (!outerBorderPath()) setOuterBorderPath(ChartCreateRoundedRectPath(bounds(), cornerRadius() + borderWidth()));
    return outerBorderPath();
}

CGPathRef ChartBorderedLayer::sublayerMaskingPath()
{
    if (!masksToBorder()) return nullptr;
    if (!innerBorderPath()) {
        const CGFloat width = borderWidth();
        // The inner path sits a full border width inside each edge, with the radius reduced by
        // half the width. For example, bounds 100x50, width 2 and corner 6 give a 96x46 rectangle
        // with radius 5.
        setInnerBorderPath(ChartCreateRoundedRectPath(CGRectInset(bounds(), width, width), cornerRadius() - width / 2.0));
    }
    return innerBorderPath();
}

void ChartBorderedLayer::removeFromSuperlayer()
{
    const std::shared_ptr<CALayer> keep = weak_from_this().lock();   // the border layer may hold the last reference
    auto* border = dynamic_cast<ChartBorderLayer*>(superlayer());
    // The wrapper made for this layer leaves the tree as well, so it is not left behind empty.
    // Then this layer leaves the wrapper.
    if (border && border->maskedLayer().get() == this) border->removeFromSuperlayer();
    ChartAnnotationHostLayer::removeFromSuperlayer();
}

// --- Geometry --------------------------------------------------------------------------------------------

void ChartBorderedLayer::setBounds(CGRect newBounds)
{
    if (ChartLayer* border = geometryCarrier(true)) border->setBounds(newBounds);
    else ChartAnnotationHostLayer::setBounds(newBounds);
}

void ChartBorderedLayer::setPosition(CGPoint newPosition)
{
    if (ChartLayer* border = geometryCarrier(true)) border->setPosition(newPosition);
    else ChartAnnotationHostLayer::setPosition(newPosition);
}

void ChartBorderedLayer::setAnchorPoint(CGPoint newAnchorPoint)
{
    if (ChartLayer* border = geometryCarrier(true)) border->setAnchorPoint(newAnchorPoint);
    else ChartAnnotationHostLayer::setAnchorPoint(newAnchorPoint);
}

void ChartBorderedLayer::setFrame(CGRect newFrame)
{
    if (ChartLayer* border = geometryCarrier(true)) border->setFrame(newFrame);
    else ChartAnnotationHostLayer::setFrame(newFrame);
}

void ChartBorderedLayer::setHidden(bool newHidden)
{
    // Hidden state goes to the wrapper even during layout, because this layer itself is made
    // visible when the wrapper is inserted.
    if (ChartLayer* border = geometryCarrier(false)) border->setHidden(newHidden);
    else ChartAnnotationHostLayer::setHidden(newHidden);
}

void ChartBorderedLayer::setTransform(const CATransform3D& newTransform)
{
    if (ChartLayer* border = geometryCarrier(false)) border->setTransform(newTransform);
    else ChartAnnotationHostLayer::setTransform(newTransform);
}

void ChartBorderedLayer::pixelAlign()
{
    if (ChartLayer* border = geometryCarrier(true)) border->pixelAlign();
    else ChartAnnotationHostLayer::pixelAlign();
}

void ChartBorderedLayer::setShadow(const std::shared_ptr<ChartShadow>& newShadow)
{
    if (newShadow == shadow()) return;
    // The shadow stays on this layer too, and the wrapper gets the same one.
    // ChartBorderLayer::layoutSublayers frames this layer using its shadow margin.
    ChartAnnotationHostLayer::setShadow(newShadow);
    if (ChartLayer* border = geometryCarrier(false)) border->setShadow(newShadow);
}

// --- Archiving ---------------------------------------------------------------------------------------

void ChartBorderedLayer::encodeWithCoder(NSCoder& coder) const
{
    ChartAnnotationHostLayer::encodeWithCoder(coder);
    coder.encodeObject(borderLineStyle_, "ChartBorderedLayer.borderLineStyle");
    coder.encodeObject(fill_, "ChartBorderedLayer.fill");
}

void ChartBorderedLayer::initWithCoder(NSCoder& coder)
{
    ChartAnnotationHostLayer::initWithCoder(coder);
    auto lineStyle = coder.decodeObjectOfClass<ChartLineStyle>("ChartBorderedLayer.borderLineStyle");
    // Decoded styles are stored through copy(), as the setters store them.
    borderLineStyle_ = lineStyle ? lineStyle->copy() : nullptr;
    auto decodedFill = coder.decodeObjectOfClass<ChartFill>("ChartBorderedLayer.fill");
    fill_ = decodedFill ? decodedFill->copy() : nullptr;
    // The in-layout flag is not archived, so a decoded layer always starts outside layout.
    inLayout_ = false;
}
