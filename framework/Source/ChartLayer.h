#pragma once
// ChartLayer: the base of every drawn chart element (graph, frames, plot area, axes, grid lines,
// plots, legend, text and annotation host layers). It adds to the platform's layer:
//   - one drawing entry point, renderAsVectorInContext, used by the platform's display pass
//     (drawInContext) and by a recursive rendering of the whole tree into any context (PDF, image);
//   - padding and an automatic layout that fits every chart sublayer into the padded bounds;
//   - masking paths, so that rounded borders clip their content alike on screen and when rendered
//     recursively (on screen the platform clips through masksToBounds and the mask layer);
//   - a shadow, with room for it kept around the bounds: `bounds` is the inner rectangle that chart
//     code sees, the platform's bounds are grown by shadowMargin on every side;
//   - pixel alignment of the position; the pointing-device events of ChartResponder (all false here);
//   - the notifications below, and keyed archiving of its fields after the platform's.
//
// Ownership and thread: layers are made with std::make_shared, owned by their superlayer (or by the
// hosting view at the root) and used on the main thread only. The graph is not owned: a layer whose
// graph is gone behaves as one without a graph. Operations change the tree while it is laid out (a
// border layer takes a bordered layer's place), so every walk over sublayers goes over a copy.
//
// Chart layers draw with y growing upwards: the hosting view flips the tree on screen, and
// recursive rendering expects an unflipped context (imageOfLayer flips its image context for it).

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/Source/ChartResponder.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/CALayer.h"
#include "platform/graphics/CGPath.h"

class ChartGraph;
class ChartShadow;
class UIImage;

// Posted by setNeedsDisplay and setNeedsLayout of a layer that has a graph; the object is the graph
// (as a ChartLayer pointer). The hosting view redraws on it.
inline constexpr const char* ChartGraphNeedsRedrawNotification = "ChartGraphNeedsRedrawNotification";
// Posted by setBounds when the bounds change; the object is the layer (as a ChartLayer pointer, which
// is also its CALayer address). Layer annotations and function data sources follow it.
inline constexpr const char* ChartLayerBoundsDidChangeNotification = "ChartLayerBoundsDidChangeNotification";

class ChartLayer : public CALayer, public ChartResponder {
public:
    // Layers compared or excluded by identity.
    using LayerSet = std::set<const CALayer*>;

    // init: initWithFrame with the zero rectangle.
    ChartLayer() : ChartLayer(CGRectZero) {}
    // initWithFrame: -- no padding, no shadow, no graph; not opaque, no masking to bounds and no
    // redisplay on bounds change.
    explicit ChartLayer(CGRect newFrame);
    // initWithLayer: -- the paddings, masksToBorder, renderingRecursively, the graph and the same shadow,
    // identifier and cached paths of `layer`; useFastRendering is not copied.
    ChartLayer(const ChartLayer& layer, InitWithLayer);
    ~ChartLayer() override;

    // --- Drawing ---
    // The platform's display pass: renderAsVectorInContext with useFastRendering set meanwhile.
    void drawInContext(const CGContextRef& context) override;
    // The subclass hook; subclasses call the base first, then draw. The base draws nothing: while
    // rendering recursively it clips to the masks of this layer and its ancestors, then it sets the
    // shadow (none: nothing).
    virtual void renderAsVectorInContext(const CGContextRef& context);
    // Draws this layer and its visible sublayers into the context, whose user space is this layer's.
    void recursivelyRenderInContext(const CGContextRef& context);
    // Lays the tree out if needed, then renders it recursively.
    virtual void layoutAndRenderInContext(const CGContextRef& context);
    // Concatenates a layer transform to the context about this layer's anchor point; identity and
    // non-affine transforms do nothing.
    void applyTransform(const CATransform3D& transform, const CGContextRef& context) const;
    // A one-page PDF document of the layer, its page the size of the bounds.
    std::vector<uint8_t> dataForPDFRepresentationOfLayer();

    // --- Events (ChartResponder): false, not handled ---
    bool pointingDeviceDownEvent(UIEvent* event, CGPoint interactionPoint) override;
    bool pointingDeviceUpEvent(UIEvent* event, CGPoint interactionPoint) override;
    bool pointingDeviceDraggedEvent(UIEvent* event, CGPoint interactionPoint) override;
    bool pointingDeviceCancelledEvent(UIEvent* event) override;

    // --- Layout ---
    CGFloat paddingLeft() const { return paddingLeft_; }
    CGFloat paddingTop() const { return paddingTop_; }
    CGFloat paddingRight() const { return paddingRight_; }
    CGFloat paddingBottom() const { return paddingBottom_; }
    // Each stores a changed value and asks for layout.
    virtual void setPaddingLeft(CGFloat newPadding);
    virtual void setPaddingTop(CGFloat newPadding);
    virtual void setPaddingRight(CGFloat newPadding);
    virtual void setPaddingBottom(CGFloat newPadding);
    // The margins inside the bounds in which sublayers are laid out: the paddings.
    virtual void sublayerMarginLeft(CGFloat* left, CGFloat* top, CGFloat* right, CGFloat* bottom) const;
    // The sublayers that layoutSublayers leaves alone; none here.
    virtual LayerSet sublayersExcludedFromAutomaticLayout() const { return {}; }
    // Every chart sublayer not excluded (nor the border layer of an excluded one) gets the frame of the
    // bounds inside the margins (the bottom margin gives the origin's y), each value rounded with halves
    // away from zero; a side that would not be positive is 0. Other sublayers keep their frames.
    void layoutSublayers() override;
    // Moves the position so that the bounds fall on device pixels (see the source for the rule).
    virtual void pixelAlign();

    // Each adds through the platform, then gives every added chart layer this layer's contentsScale.
    void setSublayers(const std::vector<std::shared_ptr<CALayer>>& sublayers) override;
    void addSublayer(const std::shared_ptr<CALayer>& layer) override;
    void insertSublayer(const std::shared_ptr<CALayer>& layer, uint32_t index) override;
    void insertSublayerBelow(const std::shared_ptr<CALayer>& layer, const CALayer* sibling) override;
    void insertSublayerAbove(const std::shared_ptr<CALayer>& layer, const CALayer* sibling) override;
    void replaceSublayer(const CALayer* oldLayer, const std::shared_ptr<CALayer>& newLayer) override;

    // --- Masking ---
    bool masksToBorder() const { return masksToBorder_; }
    // A plain store here; the bordered layer gives it its effect.
    virtual void setMasksToBorder(bool newMasksToBorder) { masksToBorder_ = newMasksToBorder; }
    // The path this layer's own drawing is clipped to: null unless the layer masks to its bounds;
    // otherwise the bounds rounded by the corner radius (made once, cached until the geometry changes).
    virtual CGPathRef maskingPath();
    // The path the sublayers are clipped to: the cached inner path, which only subclasses make.
    virtual CGPathRef sublayerMaskingPath();
    // While rendering recursively: clips to the ancestors' sublayer masks, then to maskingPath.
    void applyMaskToContext(const CGContextRef& context);
    // Clips the context of `sublayer` (offset: its bounds origin in this layer's space, accumulated
    // from below) to the sublayer masks of this layer and of every chart ancestor, root first.
    void applySublayerMaskToContext(const CGContextRef& context, const ChartLayer& sublayer, CGPoint offset);
    const CGPathRef& outerBorderPath() const { return outerBorderPath_; }
    void setOuterBorderPath(CGPathRef newPath);
    const CGPathRef& innerBorderPath() const { return innerBorderPath_; }
    // Also asks the mask layer to redisplay.
    void setInnerBorderPath(CGPathRef newPath);

    // --- Redraw and geometry ---
    // The platform's mark, then "ChartGraphNeedsRedrawNotification" when the layer has a graph.
    void setNeedsLayout() override;
    void setNeedsDisplay() override;
    // A change only; a layer that becomes visible redisplays.
    void setHidden(bool newHidden) override;
    // The scale must be above 0 (parameter assertion "newContentsScale > 0.0"). A changed scale
    // redisplays and passes down to every chart sublayer.
    void setContentsScale(CGFloat newContentsScale) override;
    const std::shared_ptr<ChartShadow>& shadow() const { return shadow_; }
    // Another object: keeps a copy (null: no shadow), asks for layout and display.
    virtual void setShadow(const std::shared_ptr<ChartShadow>& newShadow);
    // The room the shadow needs beyond the inner bounds on each side, in whole points; zero without.
    CGSize shadowMargin() const;
    // The inner rectangle: the platform's bounds less shadowMargin on every side.
    CGRect bounds() const override;
    // A changed inner rectangle: grown by shadowMargin for the platform, both cached paths dropped,
    // "ChartLayerBoundsDidChangeNotification" posted.
    void setBounds(CGRect newBounds) override;
    // Bounds and position together; a changed size is told (the notification above) once the position
    // is set as well, so that observers placing things against this layer see where it ends up.
    void setFrame(CGRect newFrame) override;
    // The anchor point relative to the inner bounds (the platform's is relative to the grown ones).
    CGPoint anchorPoint() const override;
    void setAnchorPoint(CGPoint newAnchorPoint) override;
    // A changed radius redisplays and drops both cached paths.
    void setCornerRadius(CGFloat newCornerRadius) override;

    // --- Graph, identity, state ---
    // Null when the layer belongs to no graph or the graph is gone.
    std::shared_ptr<ChartGraph> graph() const { return graph_.lock(); }
    // Not retained. Subclasses that own parts pass the graph on to them.
    virtual void setGraph(const std::shared_ptr<ChartGraph>& newGraph) { graph_ = newGraph; }
    // Any property-list value that tells layers apart (a plot's legend title falls back to it); null
    // when none. Held as a copy.
    const Value& identifier() const { return identifier_; }
    void setIdentifier(Value newIdentifier) { identifier_ = std::move(newIdentifier); }
    // True only while the layer draws itself inside a recursive rendering.
    bool isRenderingRecursively() const { return renderingRecursively_; }
    void setRenderingRecursively(bool flag) { renderingRecursively_ = flag; }
    // True only while the platform draws the layer (drawInContext); plots then choose faster drawing.
    bool useFastRendering() const { return useFastRendering_; }
    void setUseFastRendering(bool flag) { useFastRendering_ = flag; }

    // --- Descriptions ---
    // "<platform description bounds: {{x, y}, {w, h}}>".
    std::string description() const override;
    // Writes "Layer tree:\n" and subLayersAtIndex(0) to the log.
    void logLayers() const;
    // The description after depth times ".   ", then a line per sublayer: a chart sublayer's own
    // subLayersAtIndex(depth + 1), any other layer's description.
    std::string subLayersAtIndex(uint64_t depth) const;

    // --- Archiving: the platform's keys, then "ChartLayer.*"; the graph is written conditionally ---
    std::string classForCoder() const override { return "ChartLayer"; }
    void encodeWithCoder(NSCoder& coder) const override;
    // The decoded graph is not retained; renderingRecursively and the cached paths start clear.
    void initWithCoder(NSCoder& coder) override;

protected:
    // This layer as a shared pointer (it must be owned by one).
    std::shared_ptr<ChartLayer> sharedLayer() { return std::static_pointer_cast<ChartLayer>(shared_from_this()); }
    // Whether `layer` is a chart layer that the automatic layout places: not excluded, and not the
    // border layer of an excluded layer.
    bool isLaidOutAutomatically(const CALayer& layer, const LayerSet& excluded) const;

private:
    void postGraphNeedsRedraw();
    void renderSublayersRecursively(const CGContextRef& context);

    CGFloat paddingLeft_ = 0.0;
    CGFloat paddingTop_ = 0.0;
    CGFloat paddingRight_ = 0.0;
    CGFloat paddingBottom_ = 0.0;
    bool masksToBorder_ = false;
    std::shared_ptr<ChartShadow> shadow_;
    bool renderingRecursively_ = false;
    bool useFastRendering_ = false;
    std::weak_ptr<ChartGraph> graph_;
    CGPathRef outerBorderPath_;
    CGPathRef innerBorderPath_;
    Value identifier_;
    // While setFrame runs: a bounds change waits for the position.
    bool holdsBoundsNotification_ = false;
    bool boundsChangedWhileHeld_ = false;
};

namespace ChartPlatformSpecificLayerExtensions {

// An image of the layer the size of its bounds, at the main screen's scale, upright (the layer's
// upward y axis runs up the image); opaque only when the layer is.
std::shared_ptr<UIImage> imageOfLayer(ChartLayer& layer);

}  // namespace ChartPlatformSpecificLayerExtensions
