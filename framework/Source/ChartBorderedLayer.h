#pragma once
// ChartBorderedLayer: a chart layer with a background fill, a border line and rounded corners; the
// graph, plot-area frame, legend and text layer derive from it.
//
// masksToBorder clips the sublayers to the inside of the border, on screen and in recursive
// rendering alike. While it is on (and the layer has a superlayer) a ChartBorderLayer stands between
// the layer and its superlayer: it carries the layer's geometry, transform, hidden state and shadow,
// draws the fill and the border, and lays the layer out inside itself; the layer's platform mask, a
// ChartMaskLayer, paints the inner border path, which the compositor uses to clip the layer and its
// sublayers. The geometry setters of the layer then go to the border layer, except while the border
// layer itself sets the layer's frame (inLayout). Removing the layer from its superlayer removes the
// border layer too.
//
// A layer turned to masksToBorder before it has a superlayer keeps its geometry itself until the
// border layer exists; the border layer takes it over when it is made.

#include <memory>

#include "framework/Source/ChartAnnotationHostLayer.h"

class ChartFill;
class ChartLineStyle;

class ChartBorderedLayer : public ChartAnnotationHostLayer {
public:
    ChartBorderedLayer() : ChartBorderedLayer(CGRectZero) {}
    // initWithFrame: -- no border, no fill, redisplay on bounds change.
    explicit ChartBorderedLayer(CGRect newFrame);
    // initWithLayer: -- the same line style and fill objects, and inLayout.
    ChartBorderedLayer(const ChartBorderedLayer& layer, InitWithLayer tag);

    // Null: no border (width 0 in margins and paths). Held as a copy.
    const std::shared_ptr<ChartLineStyle>& borderLineStyle() const { return borderLineStyle_; }
    // Another object: a changed width drops the cached paths and asks for layout; then the copy is
    // kept, the opacity updated and the border redrawn.
    void setBorderLineStyle(const std::shared_ptr<ChartLineStyle>& newLineStyle);
    // Null: no background. Held as a copy.
    const std::shared_ptr<ChartFill>& fill() const { return fill_; }
    void setFill(const std::shared_ptr<ChartFill>& newFill);
    void setCornerRadius(CGFloat newCornerRadius) override;
    // Installs or drops the mask layer at once; the border layer comes or goes with the next
    // borderLayer() (which this asks for at once).
    void setMasksToBorder(bool newMasksToBorder) override;

    // The layer that carries the geometry and draws the border: this layer while masksToBorder is off,
    // the enclosing ChartBorderLayer while it is on (made here when missing), null while it is on and
    // the layer has no superlayer. Borrowed: the tree owns it. Turning the flag off puts the layer
    // back in the border layer's place, with the border layer's geometry.
    ChartLayer* borderLayer();
    // True while the border layer sets this layer's frame.
    bool inLayout() const { return inLayout_; }
    void setInLayout(bool flag) { inLayout_ = flag; }

    // Nothing while hidden or while the border layer draws (masksToBorder); otherwise the base, then
    // the fill and the border.
    void renderAsVectorInContext(const CGContextRef& context) override;
    // Fills the outer path and strokes the border; also called by the border layer.
    void renderBorderedLayerAsVectorInContext(const CGContextRef& context);
    // The paddings, each grown by half the border width.
    void sublayerMarginLeft(CGFloat* left, CGFloat* top, CGFloat* right, CGFloat* bottom) const override;
    // The host's layout, then the mask layer framed to the bounds.
    void layoutSublayers() override;
    // Null unless masksToBounds; otherwise the bounds rounded by the corner radius plus the border width.
    CGPathRef maskingPath() override;
    // Null unless masksToBorder; otherwise the bounds inset by the border width, rounded by the
    // corner radius less half the width.
    CGPathRef sublayerMaskingPath() override;
    void removeFromSuperlayer() override;
    // Opaque when an opaque fill has square corners and the border (if any) is opaque; the result goes
    // to the border layer, this layer stays not opaque.
    void updateOpacity();

    // Geometry goes to the border layer while it carries it (see the top of this file).
    void setBounds(CGRect newBounds) override;
    void setPosition(CGPoint newPosition) override;
    void setAnchorPoint(CGPoint newAnchorPoint) override;
    void setFrame(CGRect newFrame) override;
    void setHidden(bool newHidden) override;
    void setTransform(const CATransform3D& newTransform) override;
    // Aligns the border layer while it carries the geometry.
    void pixelAlign() override;
    // The border layer gets the same shadow.
    void setShadow(const std::shared_ptr<ChartShadow>& newShadow) override;

    // "ChartBorderedLayer.borderLineStyle" and "ChartBorderedLayer.fill" after the base keys.
    std::string classForCoder() const override { return "ChartBorderedLayer"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void initWithCoder(NSCoder& coder) override;

private:
    CGFloat borderWidth() const;
    bool computedOpacity() const;
    // The border layer while it carries the geometry, else null (the layer keeps it itself).
    ChartLayer* geometryCarrier(bool honourLayout);
    ChartLayer* makeBorderLayer();
    void leaveBorderLayer();

    std::shared_ptr<ChartLineStyle> borderLineStyle_;
    std::shared_ptr<ChartFill> fill_;
    bool inLayout_ = false;
};
