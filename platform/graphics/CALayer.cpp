/*
 * Implements a tree of layers, each holding geometry (bounds, position, anchor point, transforms),
 * appearance, an optional mask and shared sublayers, with raw back-pointers up to its superlayer.
 * Edits mark layers as needing layout or display through CATransaction::layerWasMarked, which
 * calls a handler once per commit. Commit lays the root's tree out in up to kLayoutPasses passes,
 * then draws every marked layer into a backing context through its delegate or drawInContext.
 * render then composites each layer with cairo: background, content, sublayers under their mapping
 * to the parent, border, and the opacity group and mask. Point conversion walks superlayer chains,
 * and archiving stores every field under dotted keys.
 */
#include "platform/graphics/CALayer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/foundation/Environment.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/graphics/CATransaction.h"
#include "platform/graphics/CGContextPrivate.h"

namespace {

// The anchor point in the bounds' own coordinates: anchor (0.5, 0.5) of bounds (10, 20, 100, 40)
// is (60, 40).
CGPoint anchorOffset(CGRect bounds, CGPoint anchor)
{
    return {bounds.origin.x + anchor.x * bounds.size.width, bounds.origin.y + anchor.y * bounds.size.height};
}

// Adds the bounds to the current path, rounded when the radius is positive, so clip, fill and
// stroke share one shape.
void addBoundsPath(const CGContextRef& ctx, CGRect rect, CGFloat radius)
{
    if (radius > 0) {
        auto path = CGPathCreateMutable();
        CGPathAddRoundedRect(path, nullptr, rect, radius, radius);
        CGContextAddPath(ctx, path);
    } else {
        CGContextAddRect(ctx, rect);
    }
}

}  // namespace

namespace {

// Ties the class to the archive name "CALayer" at static initialisation.
const NSCodingRegistrar<CALayer> registrarOfCALayer("CALayer");

}  // namespace

// New layers start with an opaque black border colour; every other field takes its declared
// default.
CALayer::CALayer() : borderColor_(CGColorCreateGenericGray(0, 1)) {}

// Copies geometry and appearance only: sublayers, superlayer, mask, delegate, contents and backing
// stay at their defaults, so the copy is in no tree.
CALayer::CALayer(const CALayer& layer, InitWithLayer)
    : bounds_(layer.bounds_), position_(layer.position_), anchorPoint_(layer.anchorPoint_),
      transform_(layer.transform_), sublayerTransform_(layer.sublayerTransform_), hidden_(layer.hidden_),
      opacity_(layer.opacity_), cornerRadius_(layer.cornerRadius_), masksToBounds_(layer.masksToBounds_),
      contentsScale_(layer.contentsScale_), backgroundColor_(layer.backgroundColor_),
      borderWidth_(layer.borderWidth_), borderColor_(layer.borderColor_), opaque_(layer.opaque_),
      needsDisplayOnBoundsChange_(layer.needsDisplayOnBoundsChange_), name_(layer.name_)
{
}

// Sublayers and the mask may live on through other owners; clearing their back-pointers keeps them
// from reaching this destroyed layer.
CALayer::~CALayer()
{
    for (auto& sub : sublayers_) sub->superlayer_ = nullptr;
    if (mask_) mask_->superlayer_ = nullptr;
}

// --- Geometry ----------------------------------------------------------------------------------

void CALayer::setBounds(CGRect bounds)
{
    // An equal rectangle changes nothing, and a moved origin alone marks nothing: only a size
    // change asks for layout and, when needsDisplayOnBoundsChange_ is set, drawing.
    if (bounds == bounds_) return;
    bool resized = bounds.size != bounds_.size;
    bounds_ = bounds;
    if (resized) {
        setNeedsLayout();
        if (needsDisplayOnBoundsChange_) setNeedsDisplay();
    }
}

// Position, anchor point and transforms change how the layer maps into its superlayer but mark
// nothing for layout or display.
void CALayer::setPosition(CGPoint position) { position_ = position; }
void CALayer::setAnchorPoint(CGPoint anchorPoint) { anchorPoint_ = anchorPoint; }
void CALayer::setTransform(const CATransform3D& transform) { transform_ = transform; }
void CALayer::setSublayerTransform(const CATransform3D& transform) { sublayerTransform_ = transform; }

// The bounds carried through the layer's mapping: anchor moved to the origin, the affine part of
// transform_, then position_; unlike affineToSuperlayer it ignores the parent's sublayerTransform.
// Bounds (0, 0, 100, 40), anchor (0.5, 0.5), position (200, 100), identity transform: frame (150,
// 80, 100, 40).
CGRect CALayer::frame() const
{
    CGAffineTransform local = CGAffineTransformMakeTranslation(-anchorOffset(bounds_, anchorPoint_).x,
                                                               -anchorOffset(bounds_, anchorPoint_).y);
    local = CGAffineTransformConcat(local, CATransform3DGetAffineTransform(transform_));
    local = CGAffineTransformConcat(local, CGAffineTransformMakeTranslation(position_.x, position_.y));
    return CGRectApplyAffineTransform(bounds_, local);
}

void CALayer::setFrame(CGRect frame)
{
    frame = CGRectStandardize(frame);
    // Bounds and anchor point as the subclass reports them: a subclass whose bounds differ from the
    // stored ones (a chart layer with room for its shadow) gets back the origin it gave out, and its
    // anchor point is read for the new size.
    const CGRect current = bounds();
    setBounds(CGRectMake(current.origin.x, current.origin.y, frame.size.width, frame.size.height));
    const CGPoint anchor = anchorPoint();
    // Position is where the anchor point falls in the new frame: frame (150, 80, 100, 40) with
    // anchor (0.5, 0.5) gives position (200, 100).
    setPosition({frame.origin.x + anchor.x * frame.size.width, frame.origin.y + anchor.y * frame.size.height});
}

// --- Appearance --------------------------------------------------------------------------------

void CALayer::setHidden(bool hidden) { hidden_ = hidden; }
// Opacity is kept within [0, 1].
void CALayer::setOpacity(float opacity) { opacity_ = std::clamp(opacity, 0.0f, 1.0f); }
// Negative corner radii and border widths become 0.
void CALayer::setCornerRadius(CGFloat radius) { cornerRadius_ = std::max<CGFloat>(radius, 0); }
void CALayer::setMasksToBounds(bool masks) { masksToBounds_ = masks; }
void CALayer::setBackgroundColor(CGColorRef color) { backgroundColor_ = std::move(color); }
void CALayer::setBorderWidth(CGFloat width) { borderWidth_ = std::max<CGFloat>(width, 0); }
void CALayer::setBorderColor(CGColorRef color) { borderColor_ = std::move(color); }
void CALayer::setOpaque(bool opaque) { opaque_ = opaque; }

// A mask belongs to at most one layer and is not also a sublayer: the old mask is unlinked, the
// new one leaves its former place (losing its drawn surface) and is flagged so that
// removeFromSuperlayer clears this layer's mask_ instead of searching sublayers.
void CALayer::setMask(std::shared_ptr<CALayer> mask)
{
    if (mask == mask_) return;
    if (mask_) {
        mask_->superlayer_ = nullptr;
        mask_->isMaskOfSuperlayer_ = false;
    }
    if (mask) {
        mask->removeFromSuperlayer();
        mask->superlayer_ = this;
        mask->isMaskOfSuperlayer_ = true;
    }
    mask_ = std::move(mask);
}

// Non-positive and unchanged scales are ignored; a layer already drawn is marked to be drawn again
// at the new density, while one never drawn waits for its first display.
void CALayer::setContentsScale(CGFloat scale)
{
    if (scale <= 0 || scale == contentsScale_) return;
    contentsScale_ = scale;
    if (backing_) setNeedsDisplay();
}

// Given contents replace what display() drew; a later display() clears them again.
void CALayer::setContents(CGImageRef image)
{
    contents_ = std::move(image);
    backing_.reset();
}

// --- Tree --------------------------------------------------------------------------------------

bool CALayer::isAncestorOf(const CALayer* layer) const
{
    // Walks up from layer, so a layer counts as its own ancestor; insertions use this to refuse
    // cycles.
    for (const CALayer* l = layer; l; l = l->superlayer_)
        if (l == this) return true;
    return false;
}

void CALayer::detach(const std::shared_ptr<CALayer>& layer)
{
    // Keeps the layer alive while it leaves its former place; what it drew goes along.
    std::shared_ptr<CALayer> keep = layer;
    // moving_ stops removeFromSuperlayer from releasing the drawn surface, as the layer is about
    // to be shown elsewhere; the previous value is put back for nested moves.
    const bool wasMoving = std::exchange(layer->moving_, true);
    layer->removeFromSuperlayer();
    layer->moving_ = wasMoving;
}

// Drops the drawn surfaces of the whole subtree, mask included, marking each dropped one;
// needsDisplay_ is set directly, so no commit is requested and the layer is drawn again when next
// displayed or rendered.
void CALayer::releaseBackingStores()
{
    if (backing_) {
        backing_.reset();
        needsDisplay_ = true;
    }
    if (mask_) mask_->releaseBackingStores();
    for (const auto& sub : sublayers_) sub->releaseBackingStores();
}

// Links a layer already placed in sublayers_; the parent is marked for layout because its children
// changed.
void CALayer::adopt(const std::shared_ptr<CALayer>& layer)
{
    layer->superlayer_ = this;
    layer->isMaskOfSuperlayer_ = false;
    setNeedsLayout();
}

// Old sublayers are unlinked before the new ones are added, so a layer in both lists is taken
// without losing its surface; only old layers that did not come back release their drawn surfaces.
void CALayer::setSublayers(const std::vector<std::shared_ptr<CALayer>>& sublayers)
{
    std::vector<std::shared_ptr<CALayer>> old = std::move(sublayers_);
    sublayers_.clear();
    for (auto& l : old) l->superlayer_ = nullptr;
    for (const auto& l : sublayers) addSublayer(l);
    for (auto& l : old)
        if (l->superlayer_ != this) l->releaseBackingStores();
}

void CALayer::addSublayer(const std::shared_ptr<CALayer>& layer)
{
    // uint32_t(-1) is past any index, and insertSublayer clamps it to the end of the list.
    insertSublayer(layer, uint32_t(-1));
}

void CALayer::insertSublayer(const std::shared_ptr<CALayer>& layer, uint32_t index)
{
    // Null layers and layers that contain this one are ignored. Detaching first means a layer
    // already here is moved, not duplicated, and the index applies to the list after removal:
    // inserting at 2 the layer at 0 of [a, b, c] gives [b, c, a].
    if (!layer || layer->isAncestorOf(this)) return;
    // Holds a reference while the layer is in no list.
    std::shared_ptr<CALayer> keep = layer;
    detach(layer);
    size_t at = std::min<size_t>(index, sublayers_.size());
    sublayers_.insert(sublayers_.begin() + std::ptrdiff_t(at), layer);
    adopt(layer);
}

// The sibling is looked up after detaching, so its index is right even when the layer sat before
// it; a sibling not found puts the layer at index 0, drawn first and so beneath the others.
void CALayer::insertSublayerBelow(const std::shared_ptr<CALayer>& layer, const CALayer* sibling)
{
    if (!layer || layer.get() == sibling) return;
    std::shared_ptr<CALayer> keep = layer;
    detach(layer);
    auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [&](const auto& l) { return l.get() == sibling; });
    insertSublayer(layer, it == sublayers_.end() ? 0 : uint32_t(it - sublayers_.begin()));
}

// A sibling not found puts the layer at the end of the list, drawn last and so on top.
void CALayer::insertSublayerAbove(const std::shared_ptr<CALayer>& layer, const CALayer* sibling)
{
    if (!layer || layer.get() == sibling) return;
    std::shared_ptr<CALayer> keep = layer;
    detach(layer);
    auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [&](const auto& l) { return l.get() == sibling; });
    insertSublayer(layer, it == sublayers_.end() ? uint32_t(sublayers_.size()) : uint32_t(it - sublayers_.begin() + 1));
}

// Nothing happens unless oldLayer is a sublayer and newLayer is a different non-null layer that
// does not contain this one. The old layer loses its drawn surfaces; the new one keeps its own as
// detach moves it, and goes in at the old index, clamped to the list's length after detaching.
void CALayer::replaceSublayer(const CALayer* oldLayer, const std::shared_ptr<CALayer>& newLayer)
{
    auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [&](const auto& l) { return l.get() == oldLayer; });
    if (it == sublayers_.end() || !newLayer || newLayer.get() == oldLayer || newLayer->isAncestorOf(this)) return;
    std::shared_ptr<CALayer> old = *it;
    std::shared_ptr<CALayer> keep = newLayer;
    size_t index = size_t(it - sublayers_.begin());
    sublayers_.erase(it);
    old->superlayer_ = nullptr;
    old->releaseBackingStores();
    detach(newLayer);
    sublayers_.insert(sublayers_.begin() + std::ptrdiff_t(std::min(index, sublayers_.size())), newLayer);
    adopt(newLayer);
}

void CALayer::removeFromSuperlayer()
{
    CALayer* parent = superlayer_;
    if (!parent) return;
    // Off the screen a drawn surface is only memory: it is drawn again when the layer is shown again.
    if (!moving_) releaseBackingStores();
    // A mask is held by the parent's mask_, not its sublayers, so it leaves through there and the
    // parent is not marked for layout.
    if (isMaskOfSuperlayer_) {
        // Keeps this layer alive past the reset when mask_ was its only owner.
        std::shared_ptr<CALayer> keep = parent->mask_;
        parent->mask_.reset();
        superlayer_ = nullptr;
        isMaskOfSuperlayer_ = false;
        return;
    }
    auto& list = parent->sublayers_;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& l) { return l.get() == this; });
    superlayer_ = nullptr;
    // superlayer_ is already cleared even when the parent does not list this layer.
    if (it == list.end()) return;
    std::shared_ptr<CALayer> keep = *it;   // this layer may be owned by nothing else
    list.erase(it);
    parent->setNeedsLayout();
}

// --- Display and layout ------------------------------------------------------------------------

void CALayer::setNeedsDisplay()
{
    // The transaction hears of the mark and requests a commit at most once until the next commit.
    needsDisplay_ = true;
    CATransaction::layerWasMarked(*this);
}

void CALayer::displayIfNeeded()
{
    if (needsDisplay_) display();
}

// A delegate that displays the layer itself (answering true) leaves no backing. Otherwise a
// context of the bounds' size times contentsScale is made, shifted so the bounds' origin lands on
// its corner, and filled by drawInContext: bounds 100 x 40 at scale 2 get a 200 x 80 context. An
// empty pixel size drops the backing.
void CALayer::display()
{
    needsDisplay_ = false;
    if (delegate_ && delegate_->displayLayer(this)) {
        backing_.reset();
        return;
    }
    const CGFloat scale = contentsScale_;
    int w = CGPixelCount(bounds_.size.width * scale), h = CGPixelCount(bounds_.size.height * scale);
    if (w <= 0 || h <= 0) {
        backing_.reset();
        return;
    }
    // A layer drawn again at the same size draws over its old pixels, cleared.
    CGContextRef ctx = CGContextCreateLayerBackingContext(w, h, scale, backing_);
    // When no context can be made, the old backing and contents stay.
    if (!ctx) return;
    CGContextTranslateCTM(ctx, -bounds_.origin.x, -bounds_.origin.y);
    drawInContext(ctx);
    backing_ = std::move(ctx);
    // Freshly drawn pixels take the place of contents given by setContents.
    contents_.reset();
}

// The base drawing only asks the delegate; without one the backing stays cleared.
void CALayer::drawInContext(const CGContextRef& ctx)
{
    if (delegate_) delegate_->drawLayerInContext(this, ctx);
}

void CALayer::setNeedsLayout()
{
    needsLayout_ = true;
    CATransaction::layerWasMarked(*this);
}

// Lays this layer out when marked, then each sublayer, parents before children; iterating over a
// copy lets a layout add or remove sublayers safely. Marks made during a commit's pass tell the
// transaction to run the pass again rather than requesting a commit.
void CALayer::layoutIfNeeded()
{
    if (needsLayout_) {
        needsLayout_ = false;
        layoutSublayers();
    }
    std::vector<std::shared_ptr<CALayer>> subs = sublayers_;
    for (const auto& sub : subs) sub->layoutIfNeeded();
}

void CALayer::layoutSublayers()
{
    if (delegate_) delegate_->layoutSublayersOfLayer(this);
}

// Draws every marked layer of the subtree, the mask before the sublayers, again over a copy of the
// list.
void CALayer::displayTree()
{
    displayIfNeeded();
    if (mask_) mask_->displayTree();
    std::vector<std::shared_ptr<CALayer>> subs = sublayers_;
    for (const auto& sub : subs) sub->displayTree();
}

// --- Coordinates -------------------------------------------------------------------------------

CGAffineTransform CALayer::affineToSuperlayer() const
{
    // The same steps as frame(), using the affine part of transform_; for a sublayer (not a mask)
    // whose parent has a non-identity sublayerTransform, that transform follows, applied about the
    // parent's anchor point. render concatenates this before drawing each sublayer.
    CGPoint a = anchorOffset(bounds_, anchorPoint_);
    CGAffineTransform m = CGAffineTransformMakeTranslation(-a.x, -a.y);
    m = CGAffineTransformConcat(m, CATransform3DGetAffineTransform(transform_));
    m = CGAffineTransformConcat(m, CGAffineTransformMakeTranslation(position_.x, position_.y));
    if (superlayer_ && !isMaskOfSuperlayer_ && !CATransform3DIsIdentity(superlayer_->sublayerTransform_)) {
        CGPoint s = anchorOffset(superlayer_->bounds_, superlayer_->anchorPoint_);
        m = CGAffineTransformConcat(m, CGAffineTransformMakeTranslation(-s.x, -s.y));
        m = CGAffineTransformConcat(m, CATransform3DGetAffineTransform(superlayer_->sublayerTransform_));
        m = CGAffineTransformConcat(m, CGAffineTransformMakeTranslation(s.x, s.y));
    }
    return m;
}

CGPoint CALayer::pointToSuperlayer(CGPoint p) const
{
    // Like affineToSuperlayer, but with the full 3-D transforms applied to the point: bounds (0,
    // 0, 100, 40), anchor (0.5, 0.5), position (200, 100) and identity send (0, 0) to (150, 80).
    CGPoint a = anchorOffset(bounds_, anchorPoint_);
    CGPoint q = CATransform3DApplyToPoint(transform_, {p.x - a.x, p.y - a.y});
    q = {q.x + position_.x, q.y + position_.y};
    if (superlayer_ && !isMaskOfSuperlayer_ && !CATransform3DIsIdentity(superlayer_->sublayerTransform_)) {
        CGPoint s = anchorOffset(superlayer_->bounds_, superlayer_->anchorPoint_);
        q = CATransform3DApplyToPoint(superlayer_->sublayerTransform_, {q.x - s.x, q.y - s.y});
        q = {q.x + s.x, q.y + s.y};
    }
    return q;
}

CGPoint CALayer::pointFromSuperlayer(CGPoint q) const
{
    // The inverse steps in reverse order: the parent's sublayerTransform undone about its anchor,
    // then position_, transform_ and the anchor offset, so (150, 80) comes back to (0, 0) for that
    // same layer.
    if (superlayer_ && !isMaskOfSuperlayer_ && !CATransform3DIsIdentity(superlayer_->sublayerTransform_)) {
        CGPoint s = anchorOffset(superlayer_->bounds_, superlayer_->anchorPoint_);
        q = CATransform3DApplyToPoint(CATransform3DInvert(superlayer_->sublayerTransform_), {q.x - s.x, q.y - s.y});
        q = {q.x + s.x, q.y + s.y};
    }
    CGPoint a = anchorOffset(bounds_, anchorPoint_);
    CGPoint p = CATransform3DApplyToPoint(CATransform3DInvert(transform_), {q.x - position_.x, q.y - position_.y});
    return {p.x + a.x, p.y + a.y};
}

CGPoint CALayer::convertPointToLayer(CGPoint point, const CALayer* layer) const
{
    // Up to the root, then down to the other layer.
    for (const CALayer* l = this; l->superlayer_; l = l->superlayer_) point = l->pointToSuperlayer(point);
    // A null layer means the root's coordinates.
    if (!layer) return point;
    // The chain holds layer and its ancestors below the root, applied from the root down.
    std::vector<const CALayer*> chain;
    for (const CALayer* l = layer; l->superlayer_; l = l->superlayer_) chain.push_back(l);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) point = (*it)->pointFromSuperlayer(point);
    return point;
}

CGPoint CALayer::convertPointFromLayer(CGPoint point, const CALayer* layer) const
{
    // With a layer given, this is that layer's conversion into this one; a null layer means the
    // root, carried down this layer's own chain.
    if (layer) return layer->convertPointToLayer(point, this);
    std::vector<const CALayer*> chain;
    for (const CALayer* l = this; l->superlayer_; l = l->superlayer_) chain.push_back(l);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) point = (*it)->pointFromSuperlayer(point);
    return point;
}

namespace {

// Converts the four corners and answers their bounding box, so a turned rectangle gives the
// upright one around it: (0, 0, 10, 10) under a turn sending (x, y) to (-y, x) becomes (-10, 0,
// 10, 10).
template <class F>
CGRect convertCorners(CGRect r, F&& convert)
{
    r = CGRectStandardize(r);
    const CGPoint corners[4] = {convert(r.origin), convert({CGRectGetMaxX(r), r.origin.y}), convert({r.origin.x, CGRectGetMaxY(r)}),
                                convert({CGRectGetMaxX(r), CGRectGetMaxY(r)})};
    CGFloat x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const CGPoint& p : corners) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace

CGRect CALayer::convertRectToLayer(CGRect rect, const CALayer* layer) const
{
    return convertCorners(rect, [&](CGPoint p) { return convertPointToLayer(p, layer); });
}

CGRect CALayer::convertRectFromLayer(CGRect rect, const CALayer* layer) const
{
    return convertCorners(rect, [&](CGPoint p) { return convertPointFromLayer(p, layer); });
}

// In the layer's own bounds coordinates; whether edges count follows CGRectContainsPoint.
bool CALayer::containsPoint(CGPoint point) const { return CGRectContainsPoint(bounds_, point); }

// point is in the superlayer's coordinates, or the root's own for a root. Hidden layers and their
// subtrees never answer. Sublayers are tried last drawn first; a layer masking to bounds rejects
// points outside, while one that does not still lets sublayers beyond its bounds answer. The mask
// takes no part.
CALayer* CALayer::hitTest(CGPoint point)
{
    if (hidden_) return nullptr;
    CGPoint local = superlayer_ ? pointFromSuperlayer(point) : point;
    bool inside = containsPoint(local);
    if (masksToBounds_ && !inside) return nullptr;
    std::vector<std::shared_ptr<CALayer>> subs = sublayers_;
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        if (CALayer* hit = (*it)->hitTest(local)) return hit;
    }
    return inside ? this : nullptr;
}

// --- Rendering ---------------------------------------------------------------------------------

void CALayer::renderInContext(const CGContextRef& ctx)
{
    // A null context draws nothing; the root is drawn in the context's current coordinates,
    // without its own position or transform.
    if (!ctx) return;
    render(ctx);
}

// A layer still marked is drawn first, so layers marked without a commit still show. Contents
// given by setContents take precedence over the drawn backing; either goes into the bounds.
void CALayer::drawOwnContent(const CGContextRef& ctx)
{
    if (needsDisplay_) display();
    if (contents_) {
        CGContextDrawCairoSurface(ctx, bounds_, static_cast<cairo_surface_t*>(contents_->cairoSurface()), true);
    } else if (backing_) {
        // Finishes cairo's pending drawing on the backing surface before it is read.
        cairo_surface_flush(backing_->surface());
        CGContextDrawCairoSurface(ctx, bounds_, backing_->surface(), true);
    }
}

// Draws, bottom to top: background, own content, sublayers, border. Opacity wraps all of that in
// one transparency layer so overlapping parts fade together; a visible mask collects it in a cairo
// group whose alpha comes from the mask's rendering. Hidden or fully transparent layers draw
// nothing, and each sublayer's transform ends with its own saved state.
void CALayer::render(const CGContextRef& ctx)
{
    if (hidden_ || opacity_ <= 0) return;
    CGContextSaveGState(ctx);
    const bool faded = opacity_ < 1;
    const bool masked = mask_ && !mask_->hidden_;
    if (faded || masked) {
        // Groups are as large as the clip: keep them to what this layer and its sublayers cover.
        CGContextClipToRect(ctx, coveredRect());
    }
    if (faded) {
        CGContextSetAlpha(ctx, opacity_);
        CGContextBeginTransparencyLayer(ctx, nullptr);
    }
    cairo_t* cr = ctx->cairo();
    if (masked) cairo_push_group(cr);

    // This clip also cuts the sublayers and the border, rounded to the corner radius.
    if (masksToBounds_) {
        CGContextBeginPath(ctx);
        addBoundsPath(ctx, bounds_, cornerRadius_);
        CGContextClip(ctx);
    }
    if (backgroundColor_ && backgroundColor_->alpha() > 0) {
        CGContextSetFillColorWithColor(ctx, backgroundColor_);
        CGContextBeginPath(ctx);
        addBoundsPath(ctx, bounds_, cornerRadius_);
        CGContextFillPath(ctx);
    }
    drawOwnContent(ctx);

    std::vector<std::shared_ptr<CALayer>> subs = sublayers_;
    for (const auto& sub : subs) {
        if (sub->hidden_) continue;
        CGContextSaveGState(ctx);
        CGContextConcatCTM(ctx, sub->affineToSuperlayer());
        sub->render(ctx);
        CGContextRestoreGState(ctx);
    }

    if (borderWidth_ > 0 && borderColor_) {
        // A stroke is centred on its path, so insetting by half the width keeps the border inside
        // the bounds: width 4 on (0, 0, 100, 40) strokes (2, 2, 96, 36) with the corner radius
        // reduced by 2.
        CGFloat inset = borderWidth_ / 2;
        CGContextSetStrokeColorWithColor(ctx, borderColor_);
        CGContextSetLineWidth(ctx, borderWidth_);
        CGContextBeginPath(ctx);
        addBoundsPath(ctx, CGRectInset(bounds_, inset, inset), std::max<CGFloat>(cornerRadius_ - inset, 0));
        CGContextStrokePath(ctx);
    }

    // The content group is popped first; the mask is then drawn into a second group under its
    // mapping to this layer, and that group's alpha masks the content.
    if (masked) {
        cairo_pattern_t* content = cairo_pop_group(cr);
        cairo_push_group(cr);
        CGContextSaveGState(ctx);
        CGContextConcatCTM(ctx, mask_->affineToSuperlayer());
        mask_->render(ctx);
        CGContextRestoreGState(ctx);
        cairo_pattern_t* alpha = cairo_pop_group(cr);
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_set_source(cr, content);
        cairo_mask(cr, alpha);
        cairo_restore(cr);
        cairo_pattern_destroy(alpha);
        cairo_pattern_destroy(content);
    }
    // Ends the opacity group after masking, so the masked result is what fades.
    if (faded) CGContextEndTransparencyLayer(ctx);
    CGContextRestoreGState(ctx);
}

// The bounds joined with each visible sublayer's covered rectangle mapped into this layer; a layer
// masking to bounds stops at its bounds. The mask's own extent is not included.
CGRect CALayer::coveredRect() const
{
    CGRect covered = bounds_;
    if (masksToBounds_) return covered;
    for (const auto& sub : sublayers_) {
        if (sub->hidden_) continue;
        covered = CGRectUnion(covered, CGRectApplyAffineTransform(sub->coveredRect(), sub->affineToSuperlayer()));
    }
    return covered;
}

std::string CALayer::description() const { return NSObjectDescription(typeid(*this), this); }

// --- Archiving ---------------------------------------------------------------------------------

namespace {

// Points and rectangles are flattened into doubles under dotted keys: the bounds' width is stored
// at "bounds.size.width".
void encodePoint(NSCoder& coder, CGPoint point, const std::string& key)
{
    coder.encodeDouble(point.x, key + ".x");
    coder.encodeDouble(point.y, key + ".y");
}

CGPoint decodePoint(NSCoder& coder, const std::string& key)
{
    return {coder.decodeDoubleForKey(key + ".x"), coder.decodeDoubleForKey(key + ".y")};
}

void encodeRect(NSCoder& coder, CGRect rect, const std::string& key)
{
    encodePoint(coder, rect.origin, key + ".origin");
    coder.encodeDouble(rect.size.width, key + ".size.width");
    coder.encodeDouble(rect.size.height, key + ".size.height");
}

CGRect decodeRect(NSCoder& coder, const std::string& key)
{
    const CGPoint origin = decodePoint(coder, key + ".origin");
    return CGRectMake(origin.x, origin.y, coder.decodeDoubleForKey(key + ".size.width"),
                      coder.decodeDoubleForKey(key + ".size.height"));
}

// The sixteen entries "key.m11" ... "key.m44".
constexpr CGFloat CATransform3D::* kTransformEntries[16] = {
    &CATransform3D::m11, &CATransform3D::m12, &CATransform3D::m13, &CATransform3D::m14,
    &CATransform3D::m21, &CATransform3D::m22, &CATransform3D::m23, &CATransform3D::m24,
    &CATransform3D::m31, &CATransform3D::m32, &CATransform3D::m33, &CATransform3D::m34,
    &CATransform3D::m41, &CATransform3D::m42, &CATransform3D::m43, &CATransform3D::m44,
};

// Index 6 is row 2, column 3: "transform.m23", matching kTransformEntries[6].
std::string transformKey(const std::string& key, int index)
{
    return key + ".m" + std::to_string(index / 4 + 1) + std::to_string(index % 4 + 1);
}

void encodeTransform(NSCoder& coder, const CATransform3D& t, const std::string& key)
{
    for (int i = 0; i < 16; ++i) coder.encodeDouble(t.*kTransformEntries[i], transformKey(key, i));
}

CATransform3D decodeTransform(NSCoder& coder, const std::string& key)
{
    // Without the first entry the transform decodes as identity; with it, all sixteen are read.
    if (!coder.containsValueForKey(transformKey(key, 0))) return CATransform3DIdentity;
    CATransform3D t;
    for (int i = 0; i < 16; ++i) t.*kTransformEntries[i] = coder.decodeDoubleForKey(transformKey(key, i));
    return t;
}

}  // namespace

// The delegate, contents and drawn backing are not archived; the name only when it is not empty.
void CALayer::encodeWithCoder(NSCoder& coder) const
{
    encodeRect(coder, bounds_, "bounds");
    encodePoint(coder, position_, "position");
    encodePoint(coder, anchorPoint_, "anchorPoint");
    encodeTransform(coder, transform_, "transform");
    encodeTransform(coder, sublayerTransform_, "sublayerTransform");
    coder.encodeBool(hidden_, "hidden");
    coder.encodeFloat(opacity_, "opacity");
    coder.encodeDouble(cornerRadius_, "cornerRadius");
    coder.encodeBool(masksToBounds_, "masksToBounds");
    coder.encodeDouble(contentsScale_, "contentsScale");
    coder.encodeDouble(borderWidth_, "borderWidth");
    coder.encodeBool(opaque_, "opaque");
    coder.encodeBool(needsDisplayOnBoundsChange_, "needsDisplayOnBoundsChange");
    if (!name_.empty()) coder.encodeString(name_, "name");
    coder.encodeArrayOfObjects(sublayers_, "sublayers");
    coder.encodeObject(mask_, "mask");
}

void CALayer::initWithCoder(NSCoder& coder)
{
    bounds_ = decodeRect(coder, "bounds");
    position_ = decodePoint(coder, "position");
    // Absent keys give the anchor at the centre, opacity 1 and contentsScale 1; a non-positive
    // scale also becomes 1, and opacity, radius and width are clamped as their setters do.
    anchorPoint_ = coder.containsValueForKey("anchorPoint.x") ? decodePoint(coder, "anchorPoint") : CGPoint{0.5, 0.5};
    transform_ = decodeTransform(coder, "transform");
    sublayerTransform_ = decodeTransform(coder, "sublayerTransform");
    hidden_ = coder.decodeBoolForKey("hidden");
    opacity_ = coder.containsValueForKey("opacity") ? std::clamp(coder.decodeFloatForKey("opacity"), 0.0f, 1.0f) : 1.0f;
    cornerRadius_ = std::max<CGFloat>(coder.decodeDoubleForKey("cornerRadius"), 0);
    masksToBounds_ = coder.decodeBoolForKey("masksToBounds");
    const CGFloat scale = coder.decodeDoubleForKey("contentsScale");
    contentsScale_ = scale > 0 ? scale : 1;
    borderWidth_ = std::max<CGFloat>(coder.decodeDoubleForKey("borderWidth"), 0);
    opaque_ = coder.decodeBoolForKey("opaque");
    needsDisplayOnBoundsChange_ = coder.decodeBoolForKey("needsDisplayOnBoundsChange");
    name_ = coder.decodeStringForKey("name").value_or("");
    // Sublayers and mask go through addSublayer and setMask, so their back-pointers and flags are
    // set as for live edits, and added sublayers mark this layer for layout.
    if (auto sublayers = coder.decodeArrayOfObjectsOfClass<CALayer>("sublayers")) {
        for (const auto& sublayer : *sublayers) addSublayer(sublayer);
    }
    setMask(coder.decodeObjectOfClass<CALayer>("mask"));
}

// --- CATransaction -----------------------------------------------------------------------------

namespace {

// Process-wide: handler is called by the first mark after a commit, and pending records that it
// was.
struct TransactionState {
    std::function<void()> handler;
    bool pending = false;
    const CALayer* layingOut = nullptr;   // the root whose layout pass is running
    bool markedInTree = false;            // a layer of that tree was marked during the pass
};

// Lays a commit's tree out at most this many times: a layout that marks a layer already laid out (its
// own, an ancestor's) is run again in the same commit, but one that always does cannot stall it.
constexpr int kLayoutPasses = 4;

// True when root is layer itself or one of its ancestors.
bool isInTree(const CALayer& layer, const CALayer& root)
{
    for (const CALayer* l = &layer; l; l = l->superlayer()) {
        if (l == &root) return true;
    }
    return false;
}

// Made on first use, together with a reset that Environment can run to return it to its initial
// state.
TransactionState& transaction()
{
    static TransactionState s;
    static const bool registered = [] {
        Environment::registerReset("CATransaction", [] { s = TransactionState{}; });
        return true;
    }();
    (void)registered;
    return s;
}

}  // namespace

void CATransaction::setNeedsCommitHandler(std::function<void()> handler) { transaction().handler = std::move(handler); }

bool CATransaction::needsCommit() { return transaction().pending; }

// During a commit's layout pass, a mark in the tree being laid out only asks for another pass; any
// other mark requests a commit, calling the handler once until commit clears pending.
void CATransaction::layerWasMarked(const CALayer& layer)
{
    TransactionState& s = transaction();
    if (s.layingOut && isInTree(layer, *s.layingOut)) {
        s.markedInTree = true;
        return;
    }
    if (s.pending) return;
    s.pending = true;
    if (s.handler) s.handler();
}

void CATransaction::commit(CALayer& root)
{
    TransactionState& s = transaction();
    // From here on a mark outside this tree asks for the next frame, whichever window commits first.
    s.pending = false;
    {
        // Records the root being laid out and restores the outer values when the block ends, so a
        // commit started during another layout puts that pass's state back.
        struct LayoutPass {
            TransactionState& s;
            const CALayer* root;
            const CALayer* outerRoot = std::exchange(s.layingOut, root);
            bool outerMarked = s.markedInTree;
            ~LayoutPass()
            {
                s.layingOut = outerRoot;
                s.markedInTree = outerMarked;
            }
        } pass { s, &root };
        // Each pass lays out what is marked; a pass that marks nothing in this tree ends the loop,
        // and at most kLayoutPasses run.
        for (int i = 0; i < kLayoutPasses; ++i) {
            s.markedInTree = false;
            root.layoutIfNeeded();
            if (!s.markedInTree) break;
        }
    }
    // Drawing follows layout so each layer is drawn at its final size; with drawing on commit
    // switched off, marked layers are drawn when rendered.
    if (drawsOnCommit()) root.displayTree();
}

namespace {

// Process-wide switch, true until set otherwise; Environment's reset of TransactionState leaves it
// as it is.
bool& drawsOnCommitFlag()
{
    static bool draws = true;
    return draws;
}

}  // namespace

void CATransaction::setDrawsOnCommit(bool draws) { drawsOnCommitFlag() = draws; }

bool CATransaction::drawsOnCommit() { return drawsOnCommitFlag(); }
