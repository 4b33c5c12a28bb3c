/*
 * Base layer for chart drawing: it renders itself as vector drawing into any context and walks its
 * layer tree itself, which PDF export and image snapshots use. Padding lays sublayers out to one
 * shared frame. Clipping follows rounded border paths up the chain of chart-layer ancestors. A
 * shadow's margin is hidden from bounds and anchor point. Layout and display requests are reported
 * to the owning graph, and contents scale passes down to chart sublayers. Bounds changes post a
 * notification, which setFrame holds back so that it posts at most once per frame change.
 */
#include "framework/Source/ChartLayer.h"

#include <cmath>
#include <utility>

#include "framework/Source/ChartBorderLayer.h"
#include "framework/Source/ChartBorderedLayer.h"
#include "framework/Source/ChartGraph.h"
#include "framework/Source/ChartShadow.h"
#include "framework/Source/ChartUtilities.h"
#include "framework/Source/NSCoderExtensions.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"

namespace {

const NSCodingRegistrar<ChartLayer> registrarOfChartLayer("ChartLayer");

// ceil(v - 0.5): to the nearest whole number, halves going down.
CGFloat roundHalfDown(CGFloat v) { return std::ceil(v - 0.5); }

}  // namespace

// Redraw on bounds change is off and the layer is transparent and unclipped by default;
// ChartGridLines turns the redraw flag back on after this runs.
ChartLayer::ChartLayer(CGRect newFrame)
{
    setFrame(newFrame);
    setNeedsDisplayOnBoundsChange(false);
    setOpaque(false);
    setMasksToBounds(false);
}

ChartLayer::ChartLayer(const ChartLayer& layer, InitWithLayer tag)
    : CALayer(layer, tag), paddingLeft_(layer.paddingLeft_), paddingTop_(layer.paddingTop_),
      paddingRight_(layer.paddingRight_), paddingBottom_(layer.paddingBottom_), masksToBorder_(layer.masksToBorder_),
      shadow_(layer.shadow_), renderingRecursively_(layer.renderingRecursively_), graph_(layer.graph_),
      outerBorderPath_(layer.outerBorderPath_), innerBorderPath_(layer.innerBorderPath_), identifier_(layer.identifier_)
{
}

ChartLayer::~ChartLayer() = default;

// --- Drawing -----------------------------------------------------------------------------------------

void ChartLayer::drawInContext(const CGContextRef& context)
{
    // The flag is true only while the platform asks for a draw. It stays false during the
    // recursive renders used for export and snapshots.
    useFastRendering_ = true;
    renderAsVectorInContext(context);
    useFastRendering_ = false;
}

void ChartLayer::renderAsVectorInContext(const CGContextRef& context)
{
    // Ancestor and own masks are applied only during a recursive render, when the context is in
    // this layer's space. Subclasses call this base first, as ChartGridLines does, so the clip and
    // shadow cover what they then draw.
    if (renderingRecursively_) applyMaskToContext(context);
    if (shadow_) shadow_->setShadowInContext(context);
}

void ChartLayer::recursivelyRenderInContext(const CGContextRef& context)
{
    // Hiding a layer skips its sublayers as well.
    if (isHidden()) return;
    CGContextSaveGState(context);
    applyTransform(transform(), context);

    // The clip of the layer's own drawing stays in force for its sublayers only when it masks to its
    // bounds.
    renderingRecursively_ = true;
    const bool masks = masksToBounds();
    // The extra save pair drops the clip from applyMaskToContext before the sublayers draw. When
    // the layer masks to bounds, that clip stays in force for them.
    if (!masks) CGContextSaveGState(context);
    renderAsVectorInContext(context);
    if (!masks) CGContextRestoreGState(context);
    // The flag changes how applySublayerMaskToContext computes offsets. It is cleared before the
    // sublayers render, since each sublayer sets its own.
    renderingRecursively_ = false;

    renderSublayersRecursively(context);
    CGContextRestoreGState(context);
}

void ChartLayer::renderSublayersRecursively(const CGContextRef& context)
{
    // The loop runs over a local vector, so changes to the sublayer list made while rendering do
    // not affect it.
    const std::vector<std::shared_ptr<CALayer>> sublayers = this->sublayers();
    for (const auto& sublayer : sublayers) {
        CGContextSaveGState(context);
        // Into the sublayer's own space: its platform bounds (with the room for a shadow) fill its
        // frame.
        const CGPoint frameOrigin = sublayer->frame().origin;
        const CGPoint boundsOrigin = sublayer->CALayer::bounds().origin;
        // E.g. without a shadow, a sublayer framed at (10, 20) with bounds origin (0, 0) is
        // translated by (10, 20), so its (0, 0) lands at that point in the parent.
        CGContextTranslateCTM(context, frameOrigin.x - boundsOrigin.x, frameOrigin.y - boundsOrigin.y);
        applyTransform(sublayerTransform(), context);
        if (auto* chartLayer = dynamic_cast<ChartLayer*>(sublayer.get())) {
            chartLayer->recursivelyRenderInContext(context);
        } else {
            // Non-chart sublayers do not apply chart masks themselves, so a masking parent clips
            // them to their bounds here.
            if (masksToBounds()) CGContextClipToRect(context, sublayer->bounds());
            sublayer->drawInContext(context);
        }
        CGContextRestoreGState(context);
    }
}

void ChartLayer::layoutAndRenderInContext(const CGContextRef& context)
{
    // Layout runs first, so exports and snapshots see current frames even if no layout pass has
    // happened yet.
    layoutIfNeeded();
    recursivelyRenderInContext(context);
}

void ChartLayer::applyTransform(const CATransform3D& transform, const CGContextRef& context) const
{
    // The identity transform needs no work, and a transform with 3D parts has no 2D form to apply,
    // so both are skipped.
    if (CATransform3DIsIdentity(transform) || !CATransform3DIsAffine(transform)) return;
    const CGRect layerBounds = bounds();
    const CGPoint anchor = anchorPoint();
    // The transform acts about the anchor: bounds (0, 0, 100, 50) with anchor (0.5, 0.5) give (50,
    // 25), so a rotation turns the layer about its centre.
    const CGPoint anchorOffset = {layerBounds.origin.x + anchor.x * layerBounds.size.width,
                                  layerBounds.origin.y + anchor.y * layerBounds.size.height};
    CGAffineTransform affine = CGAffineTransformMakeTranslation(-anchorOffset.x, -anchorOffset.y);
    affine = CGAffineTransformConcat(affine, CATransform3DGetAffineTransform(transform));
    affine = CGAffineTransformTranslate(affine, anchorOffset.x, anchorOffset.y);
    const CGRect transformed = CGRectApplyAffineTransform(layerBounds, affine);
    // Shifts by the transformed bounds' origin, so the turned rectangle starts at the layer's
    // origin instead of reaching into negative coordinates.
    CGContextTranslateCTM(context, -transformed.origin.x, -transformed.origin.y);
    CGContextConcatCTM(context, affine);
}

std::vector<uint8_t> ChartLayer::dataForPDFRepresentationOfLayer()
{
    CGDataConsumerRef consumer = CGDataConsumerCreateWithData();
    const CGRect layerBounds = bounds();
    // The PDF page is the size of the inner bounds, with origin (0, 0).
    const CGRect mediaBox = CGRectMake(0, 0, layerBounds.size.width, layerBounds.size.height);
    CGContextRef pdfContext = CGPDFContextCreate(consumer, &mediaBox, nullptr);
    // The context is pushed for the whole render and popped only after the document is closed.
    ChartPushGraphicsContext(pdfContext);
    CGContextBeginPage(pdfContext, &mediaBox);
    layoutAndRenderInContext(pdfContext);
    CGContextEndPage(pdfContext);
    CGPDFContextClose(pdfContext);
    ChartPopGraphicsContext();
    return *consumer;
}

// --- Events --------------------------------------------------------------------------------------------

bool ChartLayer::pointingDeviceDownEvent(UIEvent*, CGPoint) { return false; }
// Every base handler returns false; subclasses that respond to the pointing device override them.
bool ChartLayer::pointingDeviceUpEvent(UIEvent*, CGPoint) { return false; }
bool ChartLayer::pointingDeviceDraggedEvent(UIEvent*, CGPoint) { return false; }
bool ChartLayer::pointingDeviceCancelledEvent(UIEvent*) { return false; }

// --- Layout --------------------------------------------------------------------------------------------

void ChartLayer::setPaddingLeft(CGFloat newPadding)
{
    // Equal values return early, so no layout or redraw notice is posted; the same holds for the
    // other three padding setters.
    if (newPadding == paddingLeft_) return;
    paddingLeft_ = newPadding;
    setNeedsLayout();
}

void ChartLayer::setPaddingTop(CGFloat newPadding)
{
    if (newPadding == paddingTop_) return;
    paddingTop_ = newPadding;
    setNeedsLayout();
}

void ChartLayer::setPaddingRight(CGFloat newPadding)
{
    if (newPadding == paddingRight_) return;
    paddingRight_ = newPadding;
    setNeedsLayout();
}

void ChartLayer::setPaddingBottom(CGFloat newPadding)
{
    if (newPadding == paddingBottom_) return;
    paddingBottom_ = newPadding;
    setNeedsLayout();
}

// In the base, the margins used by layoutSublayers are simply the four paddings.
void ChartLayer::sublayerMarginLeft(CGFloat* left, CGFloat* top, CGFloat* right, CGFloat* bottom) const
{
    *left = paddingLeft_;
    *top = paddingTop_;
    *right = paddingRight_;
    *bottom = paddingBottom_;
}

bool ChartLayer::isLaidOutAutomatically(const CALayer& layer, const LayerSet& excluded) const
{
    // Only chart layers are laid out, and never those in the excluded set.
    if (!dynamic_cast<const ChartLayer*>(&layer) || excluded.contains(&layer)) return false;
    // A border layer stands in for the layer it masks: an excluded layer's border layer is excluded too.
    const auto* border = dynamic_cast<const ChartBorderLayer*>(&layer);
    return !(border && border->maskedLayer() && excluded.contains(border->maskedLayer().get()));
}

void ChartLayer::layoutSublayers()
{
    const std::vector<std::shared_ptr<CALayer>> sublayers = this->sublayers();
    if (sublayers.empty()) return;
    CGFloat left = 0, top = 0, right = 0, bottom = 0;
    sublayerMarginLeft(&left, &top, &right, &bottom);
    const CGSize size = bounds().size;
    // Margins wider than the bounds give a size of zero rather than a negative one: width 30 with
    // left 20 and right 15 gives 0.
    const CGFloat width = std::max<CGFloat>(size.width - (left + right), 0.0);
    const CGFloat height = std::max<CGFloat>(size.height - (top + bottom), 0.0);
    // y grows upwards in chart layers: the bottom margin places the origin.
    const CGRect sublayerFrame = CGRectMake(std::round(left), std::round(bottom), std::round(width), std::round(height));
    const LayerSet excluded = sublayersExcludedFromAutomaticLayout();
    for (const auto& sublayer : sublayers) {
        // Every automatically laid-out sublayer gets this same frame, filling the padded area.
        if (isLaidOutAutomatically(*sublayer, excluded)) sublayer->setFrame(sublayerFrame);
    }
}

void ChartLayer::pixelAlign()
{
    // Moves the position so that the bounds' corner (position minus size times anchor) lands on a
    // device pixel at the contents scale.
    const CGFloat scale = contentsScale();
    const CGPoint current = position();
    const CGSize boundsSize = bounds().size;
    const CGSize frameSize = frame().size;
    const CGPoint anchor = anchorPoint();

    // Sizes are compared with a little slack: a rotation by a quarter turn leaves rounding noise in the
    // frame, and such a layer (an axis title) must still count as turned.
    auto same = [](CGFloat a, CGFloat b) { return std::fabs(a - b) <= 1e-9 * std::max<CGFloat>(1.0, std::fabs(b)); };
    CGPoint aligned;
    auto alignAround = [&](CGFloat p, CGFloat offset) {
        // E.g. scale 2, position 10.3, width 5 and anchor 0.5: the offset is 2.5, the corner 7.8
        // becomes 15.6 device pixels, roundHalfDown gives 16, and the result is 8 + 2.5 = 10.5.
        return scale == 1.0 ? offset + roundHalfDown(p - offset) : offset + roundHalfDown(scale * (p - offset)) / scale;
    };
    if (same(frameSize.width, boundsSize.width) && same(frameSize.height, boundsSize.height)) {
        aligned = {alignAround(current.x, boundsSize.width * anchor.x), alignAround(current.y, boundsSize.height * anchor.y)};
    } else if (same(frameSize.width, boundsSize.height) && same(frameSize.height, boundsSize.width)) {
        // A quarter turn: the anchor offset swaps its axes.
        aligned = {alignAround(current.x, boundsSize.height * anchor.y), alignAround(current.y, boundsSize.width * anchor.x)};
    } else {
        // A layer that is neither upright nor turned a quarter turn only has its position rounded
        // to pixels.
        auto roundPoint = [&](CGFloat p) { return scale == 1.0 ? std::round(p) : std::round(scale * p) / scale; };
        aligned = {roundPoint(current.x), roundPoint(current.y)};
    }
    setPosition(aligned);
}

namespace {

// Gives a chart layer that now belongs to `parent` the parent's contentsScale.
void passContentsScale(const CALayer& parent, const std::shared_ptr<CALayer>& layer)
{
    // Only a layer now actually under this parent is updated; non-chart layers keep their scale.
    if (!layer || layer->superlayer() != &parent) return;
    if (auto* chartLayer = dynamic_cast<ChartLayer*>(layer.get())) chartLayer->setContentsScale(parent.contentsScale());
}

}  // namespace

void ChartLayer::setSublayers(const std::vector<std::shared_ptr<CALayer>>& sublayers)
{
    // Each sublayer-changing override calls the platform first and then passes the scale down.
    // setContentsScale carries it on to the new layer's own chart sublayers.
    CALayer::setSublayers(sublayers);
    for (const auto& layer : sublayers) passContentsScale(*this, layer);
}

void ChartLayer::addSublayer(const std::shared_ptr<CALayer>& layer)
{
    CALayer::addSublayer(layer);
    passContentsScale(*this, layer);
}

void ChartLayer::insertSublayer(const std::shared_ptr<CALayer>& layer, uint32_t index)
{
    CALayer::insertSublayer(layer, index);
    passContentsScale(*this, layer);
}

void ChartLayer::insertSublayerBelow(const std::shared_ptr<CALayer>& layer, const CALayer* sibling)
{
    CALayer::insertSublayerBelow(layer, sibling);
    passContentsScale(*this, layer);
}

void ChartLayer::insertSublayerAbove(const std::shared_ptr<CALayer>& layer, const CALayer* sibling)
{
    CALayer::insertSublayerAbove(layer, sibling);
    passContentsScale(*this, layer);
}

void ChartLayer::replaceSublayer(const CALayer* oldLayer, const std::shared_ptr<CALayer>& newLayer)
{
    CALayer::replaceSublayer(oldLayer, newLayer);
    passContentsScale(*this, newLayer);
}

// --- Masking -------------------------------------------------------------------------------------------

CGPathRef ChartLayer::maskingPath()
{
    // With masksToBounds on, the rounded outer path is built lazily from the bounds and corner
    // radius. It is cached until a bounds or radius change clears it.
    if (!masksToBounds()) return nullptr;
    if (!outerBorderPath_) setOuterBorderPath(ChartCreateRoundedRectPath(bounds(), cornerRadius()));
    return outerBorderPath_;
}

// Null unless an inner border path has been set, in which case sublayers are not clipped by this
// layer.
CGPathRef ChartLayer::sublayerMaskingPath() { return innerBorderPath_; }

void ChartLayer::applyMaskToContext(const CGContextRef& context)
{
    // The ancestors' sublayer clips are applied before this layer's own mask, starting from a zero
    // offset.
    if (auto* parent = dynamic_cast<ChartLayer*>(superlayer())) parent->applySublayerMaskToContext(context, *this, {0, 0});
    if (CGPathRef path = maskingPath()) {
        CGContextBeginPath(context);
        CGContextAddPath(context, path);
        CGContextClip(context);
    }
}

void ChartLayer::applySublayerMaskToContext(const CGContextRef& context, const ChartLayer& sublayer, CGPoint offset)
{
    // When this layer is not itself mid-render, the sublayer's bounds origin is converted into
    // this layer's coordinates and added. This shifts the clip path, which is in this layer's
    // space, to match the sublayer's context.
    if (!renderingRecursively_) {
        const CGPoint origin = convertPointFromLayer(sublayer.bounds().origin, &sublayer);
        offset = {offset.x + origin.x, offset.y + origin.y};
    }
    const CGAffineTransform sublayerAffine = sublayer.affineTransform();
    // Undoing the sublayer's affine transform puts the clip in this layer's space. The last line
    // reapplies it, so the context is unchanged apart from the added clip.
    CGContextConcatCTM(context, CGAffineTransformInvert(sublayerAffine));

    // The ancestors' clips first, from the root down.
    if (auto* parent = dynamic_cast<ChartLayer*>(superlayer())) parent->applySublayerMaskToContext(context, *this, offset);

    if (CGPathRef path = sublayerMaskingPath()) {
        // The translate pair moves the path by the accumulated offset and back again, leaving only
        // the clip.
        CGContextTranslateCTM(context, -offset.x, -offset.y);
        CGContextBeginPath(context);
        CGContextAddPath(context, path);
        CGContextClip(context);
        CGContextTranslateCTM(context, offset.x, offset.y);
    }
    CGContextConcatCTM(context, sublayerAffine);
}

void ChartLayer::setOuterBorderPath(CGPathRef newPath)
{
    if (newPath == outerBorderPath_) return;
    outerBorderPath_ = std::move(newPath);
}

void ChartLayer::setInnerBorderPath(CGPathRef newPath)
{
    if (newPath == innerBorderPath_) return;
    innerBorderPath_ = std::move(newPath);
    if (mask()) mask()->setNeedsDisplay();
}

// --- Redraw and geometry ---------------------------------------------------------------------------

void ChartLayer::postGraphNeedsRedraw()
{
    // Posts only while the owning graph exists. The graph is named as the sender, so observers of
    // that graph hear about changes in any of its layers.
    if (auto owner = graph_.lock()) {
        NSNotificationCenter::defaultCenter()->postNotificationName(ChartGraphNeedsRedrawNotification,
                                                                    static_cast<const ChartLayer*>(owner.get()));
    }
}

void ChartLayer::setNeedsLayout()
{
    // Both setNeedsLayout and setNeedsDisplay report to the graph, so padding, shadow, radius and
    // unhide changes all ask it to redraw.
    CALayer::setNeedsLayout();
    postGraphNeedsRedraw();
}

void ChartLayer::setNeedsDisplay()
{
    CALayer::setNeedsDisplay();
    postGraphNeedsRedraw();
}

void ChartLayer::setHidden(bool newHidden)
{
    if (newHidden == isHidden()) return;
    CALayer::setHidden(newHidden);
    // Only showing a layer requests a redraw; hiding just changes the flag.
    if (!newHidden) setNeedsDisplay();
}

void ChartLayer::setContentsScale(CGFloat newContentsScale)
{
    NSParameterAssert(newContentsScale > 0.0);
    // The early return also stops the recursion at layers that already have the scale.
    if (newContentsScale == contentsScale()) return;
    CALayer::setContentsScale(newContentsScale);
    setNeedsDisplay();
    const std::vector<std::shared_ptr<CALayer>> sublayers = this->sublayers();
    for (const auto& sublayer : sublayers) {
        if (auto* chartLayer = dynamic_cast<ChartLayer*>(sublayer.get())) chartLayer->setContentsScale(newContentsScale);
    }
}

void ChartLayer::setShadow(const std::shared_ptr<ChartShadow>& newShadow)
{
    if (newShadow == shadow_) return;
    shadow_ = newShadow ? newShadow->copy() : nullptr;
    // A shadow changes the margin and so the inner bounds, so layout is redone as well as display.
    setNeedsLayout();
    setNeedsDisplay();
}

CGSize ChartLayer::shadowMargin() const
{
    if (!shadow_) return CGSizeZero;
    const CGSize offset = shadow_->shadowOffset();
    const CGFloat blur = std::fabs(shadow_->shadowBlurRadius());
    // E.g. offset (3, −4) and blur 2.5 give a margin of (ceil 5.5, ceil 6.5) = (6, 7) on each
    // side.
    return {std::ceil(std::fabs(offset.width) + blur), std::ceil(std::fabs(offset.height) + blur)};
}

CGRect ChartLayer::bounds() const
{
    // The platform bounds include the margin on all four sides: platform (0, 0, 112, 114) with
    // margin (6, 7) gives inner bounds (6, 7, 100, 100).
    CGRect platformBounds = CALayer::bounds();
    if (!shadow_) return platformBounds;
    const CGSize margin = shadowMargin();
    return CGRectMake(platformBounds.origin.x + margin.width, platformBounds.origin.y + margin.height,
                      platformBounds.size.width - 2.0 * margin.width, platformBounds.size.height - 2.0 * margin.height);
}

void ChartLayer::setBounds(CGRect newBounds)
{
    // The comparison uses the inner bounds; the value is then grown by the margin before it is
    // stored, the inverse of bounds().
    if (newBounds == bounds()) return;
    if (shadow_) {
        const CGSize margin = shadowMargin();
        newBounds = CGRectInset(newBounds, -margin.width, -margin.height);
    }
    CALayer::setBounds(newBounds);
    // The cached border paths were built for the old size, so they are dropped and rebuilt when
    // next needed.
    setOuterBorderPath(nullptr);
    setInnerBorderPath(nullptr);
    // Inside setFrame the notice is deferred, and setFrame posts it once it finishes.
    if (holdsBoundsNotification_) {
        boundsChangedWhileHeld_ = true;
        return;
    }
    NSNotificationCenter::defaultCenter()->postNotificationName(ChartLayerBoundsDidChangeNotification,
                                                                static_cast<const ChartLayer*>(this));
}

void ChartLayer::setFrame(CGRect newFrame)
{
    // The exchange marks the hold and reports whether one was already in force. Only the outermost
    // call resets the flag and later posts, and it posts only if a setBounds call during the
    // platform setFrame changed the bounds.
    const bool outermost = !std::exchange(holdsBoundsNotification_, true);
    if (outermost) boundsChangedWhileHeld_ = false;
    CALayer::setFrame(newFrame);
    if (!outermost) return;
    holdsBoundsNotification_ = false;
    if (std::exchange(boundsChangedWhileHeld_, false)) {
        NSNotificationCenter::defaultCenter()->postNotificationName(ChartLayerBoundsDidChangeNotification,
                                                                    static_cast<const ChartLayer*>(this));
    }
}

CGPoint ChartLayer::anchorPoint() const
{
    CGPoint anchor = CALayer::anchorPoint();
    if (!shadow_) return anchor;
    const CGSize margin = shadowMargin();
    const CGSize inner = bounds().size;
    // Maps the platform anchor, measured on the outer rectangle, to one on the inner bounds about
    // the centre. Outer 0.6 with inner width 100 and margin 10 gives 0.1 × 120 / 100 + 0.5 = 0.62.
    if (inner.width > 0.0) anchor.x = (anchor.x - 0.5) * (inner.width + 2.0 * margin.width) / inner.width + 0.5;
    if (inner.height > 0.0) anchor.y = (anchor.y - 0.5) * (inner.height + 2.0 * margin.height) / inner.height + 0.5;
    return anchor;
}

void ChartLayer::setAnchorPoint(CGPoint newAnchorPoint)
{
    if (shadow_) {
        const CGSize margin = shadowMargin();
        const CGSize inner = bounds().size;
        const CGSize outer = {inner.width + 2.0 * margin.width, inner.height + 2.0 * margin.height};
        // The inverse mapping: inner 0.62 gives 0.12 × 100 / 120 + 0.5 = 0.6.
        if (outer.width > 0.0) newAnchorPoint.x = (newAnchorPoint.x - 0.5) * inner.width / outer.width + 0.5;
        if (outer.height > 0.0) newAnchorPoint.y = (newAnchorPoint.y - 0.5) * inner.height / outer.height + 0.5;
    }
    CALayer::setAnchorPoint(newAnchorPoint);
}

void ChartLayer::setCornerRadius(CGFloat newCornerRadius)
{
    if (newCornerRadius == cornerRadius()) return;
    CALayer::setCornerRadius(newCornerRadius);
    setNeedsDisplay();
    // The rounded border paths depend on the radius, so they are dropped as on a bounds change.
    setOuterBorderPath(nullptr);
    setInnerBorderPath(nullptr);
}

// --- Descriptions -------------------------------------------------------------------------------------

std::string ChartLayer::description() const
{
    // Adds the inner, shadow-free bounds, which the platform description would not show.
    return "<" + CALayer::description() + " bounds: " + ChartStringFromRect(bounds()) + ">";
}

void ChartLayer::logLayers() const { NSLog("Layer tree:\n%@", subLayersAtIndex(0)); }

std::string ChartLayer::subLayersAtIndex(uint64_t depth) const
{
    std::string result;
    // Each depth level indents by four characters, so the log reads as an outline.
    for (uint64_t i = 0; i < depth; ++i) result += ".   ";
    result += description();
    const std::vector<std::shared_ptr<CALayer>> sublayers = this->sublayers();
    for (const auto& sublayer : sublayers) {
        result += '\n';
        // Non-chart sublayers print as one line, without their own sublayers.
        if (const auto* chartLayer = dynamic_cast<const ChartLayer*>(sublayer.get())) result += chartLayer->subLayersAtIndex(depth + 1);
        else result += sublayer->description();
    }
    return result;
}

// --- Archiving ---------------------------------------------------------------------------------------

void ChartLayer::encodeWithCoder(NSCoder& coder) const
{
    CALayer::encodeWithCoder(coder);
    ChartExtensions::encodeCGFloat(coder, paddingLeft_, "ChartLayer.paddingLeft");
    ChartExtensions::encodeCGFloat(coder, paddingTop_, "ChartLayer.paddingTop");
    ChartExtensions::encodeCGFloat(coder, paddingRight_, "ChartLayer.paddingRight");
    ChartExtensions::encodeCGFloat(coder, paddingBottom_, "ChartLayer.paddingBottom");
    coder.encodeBool(masksToBorder_, "ChartLayer.masksToBorder");
    coder.encodeObject(shadow_, "ChartLayer.shadow");
    // The graph is stored conditionally, so it decodes only if something else in the archive
    // encodes it.
    coder.encodeConditionalObject(graph_.lock(), "ChartLayer.graph");
    // A null identifier (nil) has no property-list form: it is left out and reads back as null.
    if (!identifier_.isNull()) coder.encodePropertyList(identifier_, "ChartLayer.identifier");
}

void ChartLayer::initWithCoder(NSCoder& coder)
{
    CALayer::initWithCoder(coder);
    paddingLeft_ = ChartExtensions::decodeCGFloatForKey(coder, "ChartLayer.paddingLeft");
    paddingTop_ = ChartExtensions::decodeCGFloatForKey(coder, "ChartLayer.paddingTop");
    paddingRight_ = ChartExtensions::decodeCGFloatForKey(coder, "ChartLayer.paddingRight");
    paddingBottom_ = ChartExtensions::decodeCGFloatForKey(coder, "ChartLayer.paddingBottom");
    masksToBorder_ = coder.decodeBoolForKey("ChartLayer.masksToBorder");
    auto decodedShadow = coder.decodeObjectOfClass<ChartShadow>("ChartLayer.shadow");
    // The decoded shadow is copied in the same way as in setShadow.
    shadow_ = decodedShadow ? decodedShadow->copy() : nullptr;
    graph_ = coder.decodeObjectOfClass<ChartGraph>("ChartLayer.graph");
    identifier_ = coder.decodePropertyListForKey("ChartLayer.identifier");
    // Rendering state and cached border paths are not archived; they are reset so the paths
    // rebuild from the decoded bounds.
    renderingRecursively_ = false;
    outerBorderPath_ = nullptr;
    innerBorderPath_ = nullptr;
}

// --- Image ---------------------------------------------------------------------------------------------

namespace ChartPlatformSpecificLayerExtensions {

std::shared_ptr<UIImage> imageOfLayer(ChartLayer& layer)
{
    const CGSize size = layer.bounds().size;
    // Scale 0.0 makes the image context use the main screen's scale.
    UIGraphicsBeginImageContextWithOptions(size, layer.isOpaque(), 0.0);
    CGContextRef context = UIGraphicsGetCurrentContext();
    CGContextSaveGState(context);
    CGContextSetAllowsAntialiasing(context, true);
    // The image context runs y down; the layer draws y up.
    CGContextTranslateCTM(context, 0.0, size.height);
    // With height 200, a layer point at y 0 lands on image row 200, the bottom edge.
    CGContextScaleCTM(context, 1.0, -1.0);
    layer.layoutAndRenderInContext(context);
    std::shared_ptr<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
    CGContextSetAllowsAntialiasing(context, false);
    CGContextRestoreGState(context);
    UIGraphicsEndImageContext();
    return image;
}

}  // namespace ChartPlatformSpecificLayerExtensions
