#pragma once
// CALayer: the layer tree every view and chart element draws in.
//
// Ownership: layers are made with std::make_shared and owned by their superlayer's sublayer list
// (or by whoever holds them at the root). superlayer() is a non-owning back pointer; the mask layer
// is owned by the layer it masks and has that layer as its superlayer (it is not a sublayer). The
// delegate is not owned: whoever sets it clears it before it goes.
//
// Coordinates. A layer's own space is its bounds: y grows downwards, as on screen. Its position is
// where its anchor point (fractions of the bounds) lies in the superlayer's space; `transform` is
// applied about the anchor point; the superlayer's `sublayerTransform` is applied to all sublayers
// about the superlayer's anchor point.
//
// Drawing. A layer marked with setNeedsDisplay is redrawn (display: the delegate's displayLayer, else
// drawInContext, whose default asks the delegate) into an off-screen surface of its bounds at
// contentsScale, once, in the next display pass (CATransaction.h) or when the tree is rendered;
// unchanged layers are not redrawn. The context given to drawInContext is flipped like the layer
// (origin at the bounds' origin, y down). A fresh layer has nothing to draw until it is marked. A layer
// removed from its superlayer (not one moved by an insert) gives the surfaces of its tree back and
// draws again when it is next shown. renderInContext composites the tree: background,
// contents, sublayers, then the border, honouring hidden, opacity, cornerRadius with masksToBounds,
// and mask layers (whose alpha clips the layer and its sublayers). No change is animated.
//
// Subclasses (views' layers, chart layers) override the virtual accessors; the layer's own geometry
// work (frame, conversion, rendering) uses the stored values, not the overridden accessors. setFrame
// goes through the overridable bounds and setters, so that a subclass sees it as the platform's does.
//
// Archiving. A layer archives as "CALayer" (subclasses name their own class): its geometry, the
// appearance flags, its name, its sublayers and its mask. Colours, drawn content and the delegate are
// not archived. Decoding is two-step (NSCoding.h): the layer exists before its sublayers are decoded.

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSCoding.h"
#include "platform/graphics/CATransform3D.h"
#include "platform/graphics/CGContext.h"

class CALayer;

class CALayerDelegate {
public:
    virtual ~CALayerDelegate() = default;
    // Draws the layer's content into ctx (the layer's bounds space). Default: nothing.
    virtual void drawLayerInContext(CALayer* layer, const CGContextRef& ctx) {}
    // Lays out the layer's sublayers. Default: nothing.
    virtual void layoutSublayersOfLayer(CALayer* layer) {}
    // Gives the layer its content itself (its contents image, or none) instead of having it drawn;
    // true when it did, and the layer then keeps no drawn surface. Default: false (drawLayerInContext).
    virtual bool displayLayer(CALayer* layer) { return false; }
};

class CALayer : public std::enable_shared_from_this<CALayer>, public NSCoding {
public:
    CALayer();
    virtual ~CALayer();
    CALayer(const CALayer&) = delete;
    CALayer& operator=(const CALayer&) = delete;

    // initWithLayer: -- the platform's copy of a layer for presentation: the geometry, appearance and
    // name of `layer`, without its sublayers, superlayer, mask, delegate or drawn content. The
    // stand-in animates nothing and so makes no such copies itself; subclasses copy their own fields.
    struct InitWithLayer {};
    CALayer(const CALayer& layer, InitWithLayer);

    static std::shared_ptr<CALayer> layer() { return std::make_shared<CALayer>(); }

    // --- Geometry ---
    virtual CGRect bounds() const { return bounds_; }
    virtual void setBounds(CGRect bounds);
    virtual CGPoint position() const { return position_; }
    virtual void setPosition(CGPoint position);
    virtual CGPoint anchorPoint() const { return anchorPoint_; }
    virtual void setAnchorPoint(CGPoint anchorPoint);
    virtual CATransform3D transform() const { return transform_; }
    virtual void setTransform(const CATransform3D& transform);
    CGAffineTransform affineTransform() const { return CATransform3DGetAffineTransform(transform_); }
    void setAffineTransform(CGAffineTransform t) { setTransform(CATransform3DMakeAffineTransform(t)); }
    virtual CATransform3D sublayerTransform() const { return sublayerTransform_; }
    virtual void setSublayerTransform(const CATransform3D& transform);
    // The bounding box of the bounds in the superlayer's space. Setting it sets the position and the
    // bounds' size (the transform is kept and counts as the identity for this).
    virtual CGRect frame() const;
    virtual void setFrame(CGRect frame);

    // --- Appearance ---
    virtual bool isHidden() const { return hidden_; }
    virtual void setHidden(bool hidden);
    float opacity() const { return opacity_; }
    void setOpacity(float opacity);
    virtual CGFloat cornerRadius() const { return cornerRadius_; }
    virtual void setCornerRadius(CGFloat radius);
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool masks);
    const std::shared_ptr<CALayer>& mask() const { return mask_; }
    void setMask(std::shared_ptr<CALayer> mask);
    virtual CGFloat contentsScale() const { return contentsScale_; }
    virtual void setContentsScale(CGFloat scale);
    const CGColorRef& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(CGColorRef color);
    CGFloat borderWidth() const { return borderWidth_; }
    void setBorderWidth(CGFloat width);
    const CGColorRef& borderColor() const { return borderColor_; }
    void setBorderColor(CGColorRef color);
    // An image shown stretched over the bounds instead of drawn content.
    const CGImageRef& contents() const { return contents_; }
    void setContents(CGImageRef image);
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque);
    bool needsDisplayOnBoundsChange() const { return needsDisplayOnBoundsChange_; }
    void setNeedsDisplayOnBoundsChange(bool flag) { needsDisplayOnBoundsChange_ = flag; }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    // --- Tree ---
    CALayer* superlayer() const { return superlayer_; }
    const std::vector<std::shared_ptr<CALayer>>& sublayers() const { return sublayers_; }
    // Each operation first removes the added layer from its former superlayer. Adding a layer to
    // itself or to one of its own sublayers is ignored.
    virtual void setSublayers(const std::vector<std::shared_ptr<CALayer>>& sublayers);
    virtual void addSublayer(const std::shared_ptr<CALayer>& layer);
    virtual void insertSublayer(const std::shared_ptr<CALayer>& layer, uint32_t index);   // index clamped
    virtual void insertSublayerBelow(const std::shared_ptr<CALayer>& layer, const CALayer* sibling);   // sibling not ours: at the bottom
    virtual void insertSublayerAbove(const std::shared_ptr<CALayer>& layer, const CALayer* sibling);   // sibling not ours: at the top
    virtual void replaceSublayer(const CALayer* oldLayer, const std::shared_ptr<CALayer>& newLayer);
    // Gives the drawn surfaces of this layer's tree back (removal from the tree does so; see Drawing).
    virtual void removeFromSuperlayer();
    CALayerDelegate* delegate() const { return delegate_; }
    void setDelegate(CALayerDelegate* delegate) { delegate_ = delegate; }

    // --- Display and layout ---
    virtual void setNeedsDisplay();
    void setNeedsDisplayInRect(CGRect) { setNeedsDisplay(); }
    bool needsDisplay() const { return needsDisplay_; }
    void displayIfNeeded();
    // Redraws the content into the off-screen surface now.
    virtual void display();
    // The layer's drawing; the default asks the delegate.
    virtual void drawInContext(const CGContextRef& ctx);
    virtual void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    // Lays out this layer if marked, then its sublayers, down the tree.
    void layoutIfNeeded();
    // The default asks the delegate.
    virtual void layoutSublayers();

    // --- Coordinates and hit testing ---
    // Conversions between this layer's space and another layer's of the same tree; a null layer
    // means the space of this tree's root.
    CGPoint convertPointFromLayer(CGPoint point, const CALayer* layer) const;
    CGPoint convertPointToLayer(CGPoint point, const CALayer* layer) const;
    CGRect convertRectFromLayer(CGRect rect, const CALayer* layer) const;   // bounding box
    CGRect convertRectToLayer(CGRect rect, const CALayer* layer) const;     // bounding box
    // point in this layer's space.
    virtual bool containsPoint(CGPoint point) const;
    // point in the superlayer's space: the furthest-down visible layer that contains it (sublayers
    // outside a masking layer's bounds are not reached). Null when none does.
    virtual CALayer* hitTest(CGPoint point);

    // --- Rendering ---
    // Draws the layer and its sublayers into ctx, whose user space is this layer's space.
    void renderInContext(const CGContextRef& ctx);

    virtual std::string description() const;

    // --- Archiving ---
    std::string classForCoder() const override { return "CALayer"; }
    void encodeWithCoder(NSCoder& coder) const override;
    // Sets the stored geometry and appearance directly (no overridden setter runs), then adds the
    // decoded sublayers and mask. Subclasses call it first from their own initWithCoder.
    virtual void initWithCoder(NSCoder& coder);

private:
    friend class CATransaction;
    void render(const CGContextRef& ctx);
    void drawOwnContent(const CGContextRef& ctx);
    // The part of this layer's space that it and its visible sublayers can draw in.
    CGRect coveredRect() const;
    // Maps this layer's space into the superlayer's (the sublayer transform of the superlayer
    // included unless this is its mask).
    CGAffineTransform affineToSuperlayer() const;
    CGPoint pointToSuperlayer(CGPoint p) const;
    CGPoint pointFromSuperlayer(CGPoint p) const;
    bool isAncestorOf(const CALayer* layer) const;
    void detach(const std::shared_ptr<CALayer>& layer);
    // Drops the drawn surfaces of this layer, its mask and its sublayers, marking them for display.
    void releaseBackingStores();
    void adopt(const std::shared_ptr<CALayer>& layer);
    void displayTree();

    CGRect bounds_;
    CGPoint position_;
    CGPoint anchorPoint_{0.5, 0.5};
    CATransform3D transform_;
    CATransform3D sublayerTransform_;
    bool hidden_ = false;
    float opacity_ = 1;
    CGFloat cornerRadius_ = 0;
    bool masksToBounds_ = false;
    std::shared_ptr<CALayer> mask_;
    CGFloat contentsScale_ = 1;
    CGColorRef backgroundColor_;
    CGFloat borderWidth_ = 0;
    CGColorRef borderColor_;
    CGImageRef contents_;
    bool opaque_ = false;
    bool needsDisplayOnBoundsChange_ = false;
    std::string name_;

    CALayer* superlayer_ = nullptr;
    bool isMaskOfSuperlayer_ = false;
    std::vector<std::shared_ptr<CALayer>> sublayers_;
    CALayerDelegate* delegate_ = nullptr;

    bool needsDisplay_ = false;
    bool needsLayout_ = false;
    bool moving_ = false;   // taken out of its superlayer only to be inserted again at once
    CGContextRef backing_;   // the drawn content, flipped, at contentsScale
};
