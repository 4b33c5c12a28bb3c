/*
 * Implements the view tree on top of a backing layer. Every view owns one UIViewBackingLayer,
 * created in the constructor, whose delegate is the view; subviews_ and the layer's sublayers are
 * kept in the same order, with the last subview on top. Geometry setters either hand their value
 * to UIViewAnimator while an animation block is recording, or stop that property's animation and
 * write the layer. Moving a view between parents calls the will/did superview and window hooks in
 * a fixed order. A resize cascades into the subviews' autoresizing, and layout and drawing come
 * back from the layer through the delegate callbacks.
 */
#include "platform/ui/UIView.h"


#include <algorithm>

#include "platform/foundation/NSObjCRuntime.h"
#include "platform/graphics/MainScreen.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIViewAnimator.h"
#include "platform/ui/UIWindow.h"

// The layer of a view. It draws through the view's drawRect and remembers when that drawing reached
// only UIView::drawRect, so that views which draw nothing keep no drawn surface.
class UIViewBackingLayer : public CALayer {
public:
    // Raw back-pointer to the owning view; ~UIView clears it, after which display falls back to
    // the plain layer drawing.
    UIView* view = nullptr;

    // Any explicit request clears the flag, so a view that once drew nothing is drawn again when
    // asked.
    void setNeedsDisplay() override
    {
        drawsNothing_ = false;
        CALayer::setNeedsDisplay();
    }

    // The current contents are saved, then the view's drawRect runs through the layer. If only
    // UIView::drawRect was reached, it set drewNothing_, and the saved contents are put back. The
    // layer then skips display until the next setNeedsDisplay. view is read again after drawing
    // because ~UIView may have cleared it meanwhile.
    void display() override
    {
        if (!view) {
            CALayer::display();
            return;
        }
        if (drawsNothing_) return;
        CGImageRef kept = contents();
        view->drewNothing_ = false;
        CALayer::display();
        if (view && view->drewNothing_) {
            setContents(kept);   // drops the empty surface, keeps an image set by hand
            drawsNothing_ = true;
        }
    }

private:
    bool drawsNothing_ = false;
};

namespace {

std::shared_ptr<UIView> lockView(const UIView* view)
{
    // Gives a mutable shared pointer, or null for a null view or one that no shared_ptr owns.
    return view ? std::const_pointer_cast<UIView>(view->sharedView()) : nullptr;
}

// Whether `lower` sits directly under `upper` among the subviews and among the layer's sublayers
// (`upper` null: `lower` is the topmost; `lower` null: `upper` is the lowest). A reordering that finds
// its view already in place leaves the tree alone: moving a layer marks its superlayer for layout,
// and a view that keeps a subview in front on every layout pass would then lay out on every frame.
bool sitsDirectlyBelow(const std::vector<std::shared_ptr<UIView>>& subviews, const CALayer& layer, const UIView* lower,
                       const UIView* upper)
{
    auto inList = [](const auto& list, const auto* item) {
        return std::find_if(list.begin(), list.end(), [&](const auto& entry) { return entry.get() == item; });
    };
    // With low null, up must be the first entry. With up null, low must be the last entry.
    // Otherwise up must come right after low. Both the subview list and the sublayer list must
    // agree.
    auto neighbours = [&](const auto& list, const auto* low, const auto* up) {
        if (!low) return !list.empty() && list.front().get() == up;
        const auto at = inList(list, low);
        if (at == list.end()) return false;
        return up ? at + 1 != list.end() && (at + 1)->get() == up : at + 1 == list.end();
    };
    return neighbours(subviews, lower, upper)
        && neighbours(layer.sublayers(), lower ? lower->layer().get() : nullptr, upper ? upper->layer().get() : nullptr);
}

}  // namespace

UIView::UIView() : UIView(CGRectZero) {}

// layer_ is assigned before applyFrame, which reads the layer's anchor point and bounds.
UIView::UIView(CGRect frame)
{
    auto layer = std::make_shared<UIViewBackingLayer>();
    layer->view = this;
    layer->setDelegate(this);
    layer->setContentsScale(MainScreen::scale());
    layer_ = layer;
    applyFrame(frame);
    layer_->setNeedsLayout();
    layer_->setNeedsDisplay();
}

UIView::~UIView()
{
    // Animator state, the layer's back-pointer and delegate, the subviews' superview pointers and
    // the recognizers' view pointers all refer to this object, so each is cleared before it goes
    // away.
    UIViewAnimator::forget(*this);
    if (auto* layer = dynamic_cast<UIViewBackingLayer*>(layer_.get())) layer->view = nullptr;
    layer_->setDelegate(nullptr);
    for (auto& sub : subviews_) sub->superview_ = nullptr;
    for (auto& r : recognizers_) r->view_ = nullptr;
}

std::shared_ptr<UIView> UIView::sharedView()
{
    // Null when no shared_ptr owns the view, for example while it is still being constructed.
    return std::static_pointer_cast<UIView>(weak_from_this().lock());
}

std::shared_ptr<const UIView> UIView::sharedView() const
{
    return std::static_pointer_cast<const UIView>(weak_from_this().lock());
}

std::string UIView::className() const { return NSStringFromClass(typeid(*this)); }

// --- Geometry ------------------------------------------------------------------------------------

CGRect UIView::bounds() const
{
    // While a property is animating, the getters return the animator's value instead of the
    // layer's model value.
    if (animated_ && animated_->animates(UIViewAnimatedProperty::Bounds)) return animated_->bounds;
    return layer_->bounds();
}

CGPoint UIView::center() const
{
    if (animated_ && animated_->animates(UIViewAnimatedProperty::Center)) return animated_->center;
    return layer_->position();
}

CGAffineTransform UIView::transform() const
{
    if (animated_ && animated_->animates(UIViewAnimatedProperty::Transform)) return animated_->transform;
    return layer_->affineTransform();
}

CGFloat UIView::alpha() const
{
    if (animated_ && animated_->animates(UIViewAnimatedProperty::Alpha)) return animated_->alpha;
    return layer_->opacity();
}

// The bounds are moved so that the anchor point is at the origin, then transformed, then moved to
// the centre, and the bounding box is taken. Example: bounds (0, 0, 100, 50), anchor (0.5, 0.5),
// centre (200, 100) and the identity transform give the frame (150, 75, 100, 50).
CGRect UIView::frame() const
{
    const CGRect b = bounds();
    const CGPoint c = center();
    const CGPoint anchor = layer_->anchorPoint();
    CGAffineTransform m = CGAffineTransformMakeTranslation(-(b.origin.x + anchor.x * b.size.width),
                                                           -(b.origin.y + anchor.y * b.size.height));
    m = CGAffineTransformConcat(m, transform());
    m = CGAffineTransformConcat(m, CGAffineTransformMakeTranslation(c.x, c.y));
    return CGRectApplyAffineTransform(b, m);
}

void UIView::setFrame(CGRect frame) { applyFrame(frame); }
void UIView::setBounds(CGRect bounds) { applyBounds(bounds); }
void UIView::setCenter(CGPoint center) { applyCenter(center); }

void UIView::applyFrame(CGRect frame)
{
    // Negative sizes are flipped first. The centre is then placed by the anchor point, and the
    // bounds keep their origin and take only the new size.
    frame = CGRectStandardize(frame);
    const CGPoint anchor = layer_->anchorPoint();
    const CGRect b = bounds();
    applyCenter({frame.origin.x + anchor.x * frame.size.width, frame.origin.y + anchor.y * frame.size.height});
    applyBounds(CGRectMake(b.origin.x, b.origin.y, frame.size.width, frame.size.height));
}

void UIView::applyBounds(CGRect bounds)
{
    // The old size is read before the change, so subviews autoresize from the size they were laid
    // out for.
    const CGSize oldSize = this->bounds().size;
    if (UIViewAnimator::isRecording()) {
        UIViewAnimator::recordBounds(*this, bounds);
    } else {
        // A direct write cancels any running animation of the same property, so the animation
        // cannot later overwrite the new value.
        UIViewAnimator::stop(*this, UIViewAnimatedProperty::Bounds);
        layer_->setBounds(bounds);
    }
    if (bounds.size != oldSize) resizeSubviews(oldSize);
}

void UIView::applyCenter(CGPoint center)
{
    if (UIViewAnimator::isRecording()) {
        UIViewAnimator::recordCenter(*this, center);
    } else {
        UIViewAnimator::stop(*this, UIViewAnimatedProperty::Center);
        layer_->setPosition(center);
    }
}

void UIView::setTransform(CGAffineTransform transform)
{
    if (UIViewAnimator::isRecording()) {
        UIViewAnimator::recordTransform(*this, transform);
    } else {
        UIViewAnimator::stop(*this, UIViewAnimatedProperty::Transform);
        layer_->setAffineTransform(transform);
    }
}

// --- Look ----------------------------------------------------------------------------------------

void UIView::setHidden(bool hidden) { layer_->setHidden(hidden); }

void UIView::setAlpha(CGFloat alpha)
{
    // Clamped to 0 through 1 before it is recorded or stored.
    alpha = std::clamp<CGFloat>(alpha, 0, 1);
    if (UIViewAnimator::isRecording()) {
        UIViewAnimator::recordAlpha(*this, alpha);
    } else {
        UIViewAnimator::stop(*this, UIViewAnimatedProperty::Alpha);
        layer_->setOpacity(float(alpha));
    }
}

void UIView::setBackgroundColor(std::shared_ptr<UIColor> color)
{
    backgroundColor_ = std::move(color);
    // No colour gives a null CGColor, which clears the layer's background.
    CGColorRef cg = backgroundColor_ ? backgroundColor_->CGColor() : nullptr;
    if (UIViewAnimator::isRecording()) {
        UIViewAnimator::recordBackgroundColor(*this, cg);
    } else {
        UIViewAnimator::stop(*this, UIViewAnimatedProperty::BackgroundColor);
        layer_->setBackgroundColor(cg);
    }
}

std::shared_ptr<UIColor> UIView::systemTintColor()
{
    // Created once and shared by every call.
    static const auto blue = UIColor::colorWithRed(0, 122.0 / 255.0, 1, 1);
    return blue;
}

std::shared_ptr<UIColor> UIView::tintColor() const
{
    // Walks up the superviews, and the nearest explicit tint wins; with none set anywhere, the
    // system blue is used.
    for (const UIView* v = this; v; v = v->superview_)
        if (v->tintColor_) return v->tintColor_;
    return systemTintColor();
}

void UIView::setTintColor(std::shared_ptr<UIColor> color)
{
    tintColor_ = std::move(color);
    notifyTintChanged();
}

void UIView::notifyTintChanged()
{
    tintColorDidChange();
    // Iterates over a copy so hooks that change the subviews do not break the loop; subviews with
    // their own tint are skipped, along with their subtrees, because their tint is unchanged.
    std::vector<std::shared_ptr<UIView>> subs = subviews_;
    for (const auto& sub : subs)
        if (!sub->tintColor_) sub->notifyTintChanged();
}

void UIView::setContentMode(UIViewContentMode mode)
{
    contentMode_ = mode;
    // Only the redraw mode asks the layer to redraw whenever its bounds change.
    layer_->setNeedsDisplayOnBoundsChange(mode == UIViewContentModeRedraw);
}

// --- Identity ------------------------------------------------------------------------------------

std::shared_ptr<UIView> UIView::viewWithTag(int64_t tag)
{
    // Depth-first: this view, then each subview followed by its whole subtree, before the next
    // subview.
    if (tag_ == tag) return sharedView();
    for (const auto& sub : subviews_) {
        if (sub->tag_ == tag) return sub;
        if (auto found = sub->viewWithTag(tag)) return found;
    }
    return nullptr;
}

// --- Tree ----------------------------------------------------------------------------------------

UIWindow* UIView::window() const
{
    const UIView* top = this;
    while (top->superview_) top = top->superview_;
    // Null when the root of the tree is not a UIWindow.
    return dynamic_cast<UIWindow*>(const_cast<UIView*>(top));
}

bool UIView::isDescendantOfView(const UIView* view) const
{
    // A view counts as its own descendant.
    for (const UIView* v = this; v; v = v->superview_)
        if (v == view) return true;
    return false;
}

void UIView::addSubview(const std::shared_ptr<UIView>& view) { insertSubviewAt(view, subviews_.size()); }

void UIView::insertSubview(const std::shared_ptr<UIView>& view, size_t index) { insertSubviewAt(view, index); }

void UIView::insertSubviewBelow(const std::shared_ptr<UIView>& view, const UIView* sibling)
{
    if (!view || view.get() == sibling) return;
    // keep holds the view alive while its owning entry is erased from the list.
    std::shared_ptr<UIView> keep = view;
    if (view->superview_ == this) {
        // Already directly below the sibling: nothing moves, so the layer is not marked for
        // layout.
        if (sibling && sibling->superview_ == this && sitsDirectlyBelow(subviews_, *layer_, view.get(), sibling)) return;
        auto& list = subviews_;
        list.erase(std::find(list.begin(), list.end(), view));
        view->superview_ = nullptr;
        auto it = std::find_if(list.begin(), list.end(), [&](const auto& v) { return v.get() == sibling; });
        // A sibling that is not a subview places the view at the back.
        size_t index = it == list.end() ? 0 : size_t(it - list.begin());
        list.insert(list.begin() + std::ptrdiff_t(index), view);
        view->superview_ = this;
        // The layer goes under the layer of the next subview so both orders match; the topmost
        // subview's layer is simply added on top.
        if (index + 1 < list.size()) layer_->insertSublayerBelow(view->layer_, list[index + 1]->layer_.get());
        else layer_->addSublayer(view->layer_);
        return;
    }
    // A view from elsewhere goes through insertSubviewAt, which runs the move hooks.
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& v) { return v.get() == sibling; });
    insertSubviewAt(view, it == subviews_.end() ? 0 : size_t(it - subviews_.begin()));
}

void UIView::insertSubviewAbove(const std::shared_ptr<UIView>& view, const UIView* sibling)
{
    if (!view || view.get() == sibling) return;
    std::shared_ptr<UIView> keep = view;
    if (view->superview_ == this) {
        if (sibling && sibling->superview_ == this && sitsDirectlyBelow(subviews_, *layer_, sibling, view.get())) return;
        // Reordering among our own subviews: take it out first so the sibling's index is current.
        auto& list = subviews_;
        list.erase(std::find(list.begin(), list.end(), view));
        view->superview_ = nullptr;
        auto it = std::find_if(list.begin(), list.end(), [&](const auto& v) { return v.get() == sibling; });
        // A sibling that is not a subview places the view at the front.
        size_t index = it == list.end() ? list.size() : size_t(it - list.begin()) + 1;
        list.insert(list.begin() + std::ptrdiff_t(index), view);
        view->superview_ = this;
        if (index + 1 < list.size()) layer_->insertSublayerBelow(view->layer_, list[index + 1]->layer_.get());
        else layer_->addSublayer(view->layer_);
        return;
    }
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& v) { return v.get() == sibling; });
    insertSubviewAt(view, it == subviews_.end() ? subviews_.size() : size_t(it - subviews_.begin()) + 1);
}

void UIView::bringSubviewToFront(const UIView* view)
{
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& v) { return v.get() == view; });
    // Nothing is done when the view is not a subview or is already on top; re-adding its layer
    // moves it above the others.
    if (it == subviews_.end() || sitsDirectlyBelow(subviews_, *layer_, view, nullptr)) return;
    std::shared_ptr<UIView> keep = *it;
    subviews_.erase(it);
    subviews_.push_back(keep);
    layer_->addSublayer(keep->layer_);
}

void UIView::sendSubviewToBack(const UIView* view)
{
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& v) { return v.get() == view; });
    if (it == subviews_.end() || sitsDirectlyBelow(subviews_, *layer_, nullptr, view)) return;
    std::shared_ptr<UIView> keep = *it;
    subviews_.erase(it);
    subviews_.insert(subviews_.begin(), keep);
    // The layer goes under the layer that is now second; a lone subview's layer is inserted at
    // index 0.
    if (subviews_.size() > 1) layer_->insertSublayerBelow(keep->layer_, subviews_[1]->layer_.get());
    else layer_->insertSublayer(keep->layer_, 0);
}

void UIView::insertSubviewAt(const std::shared_ptr<UIView>& view, size_t index)
{
    // Rejects null, and rejects adding this view or any of its ancestors, which would make a
    // cycle.
    if (!view || isDescendantOfView(view.get())) return;
    std::shared_ptr<UIView> keep = view;
    // A move within this view clamps the index against the list without the view in it, and runs
    // no hooks.
    if (view->superview_ == this) {
        // A move among our own subviews: no tree hooks.
        auto& list = subviews_;
        size_t from = size_t(std::find(list.begin(), list.end(), view) - list.begin());
        list.erase(list.begin() + std::ptrdiff_t(from));
        index = std::min(index, list.size());
        list.insert(list.begin() + std::ptrdiff_t(index), view);
        if (index + 1 < list.size()) layer_->insertSublayerBelow(view->layer_, list[index + 1]->layer_.get());
        else layer_->addSublayer(view->layer_);
        return;
    }
    UIWindow* newWindow = window();
    // The window hooks run only when the view ends up in a different window; the superview hooks
    // always run.
    const bool windowChanges = view->window() != newWindow;
    if (windowChanges) view->notifyWillMoveToWindow(newWindow);
    view->willMoveToSuperview(this);
    // moving keeps the layer attached; inserting it below re-parents it.
    view->detachFromSuperview(true);   // its layer moves with it below

    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + std::ptrdiff_t(index), view);
    view->superview_ = this;
    if (index + 1 < subviews_.size()) layer_->insertSublayerBelow(view->layer_, subviews_[index + 1]->layer_.get());
    else layer_->addSublayer(view->layer_);

    // didMoveToSuperview and didMoveToWindow run only once the view and its layer are in place,
    // then this view's didAddSubview, then a tint notice if the view inherits its tint.
    view->didMoveToSuperview();
    if (windowChanges) view->notifyDidMoveToWindow();
    didAddSubview(view.get());
    if (!view->tintColor_) view->notifyTintChanged();
}

void UIView::detachFromSuperview(bool moving)
{
    UIView* parent = superview_;
    if (!parent) return;
    parent->willRemoveSubview(this);
    auto& list = parent->subviews_;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& v) { return v.get() == this; });
    // The old parent's list may hold the last owning reference, so keep outlives the erase.
    std::shared_ptr<UIView> keep;   // this view may be owned by nothing else
    if (it != list.end()) {
        keep = *it;
        list.erase(it);
    }
    // Only a real removal takes the layer out; a move leaves it for insertSubviewAt.
    if (!moving) layer_->removeFromSuperlayer();
    superview_ = nullptr;
}

void UIView::removeFromSuperview()
{
    if (!superview_) return;
    // Held so the view survives losing its superview's reference until the hooks are done.
    std::shared_ptr<UIView> keep = sharedView();
    // A first responder inside the removed subtree gives up that status before it leaves the
    // window.
    if (auto responder = std::dynamic_pointer_cast<UIView>(UIResponder::currentFirstResponder())) {
        if (responder->isDescendantOfView(this)) responder->resignFirstResponder();
    }
    UIWindow* oldWindow = window();
    if (oldWindow) notifyWillMoveToWindow(nullptr);
    willMoveToSuperview(nullptr);
    detachFromSuperview(false);
    didMoveToSuperview();
    if (oldWindow) notifyDidMoveToWindow();
}

void UIView::notifyWillMoveToWindow(UIWindow* window)
{
    willMoveToWindow(window);
    std::vector<std::shared_ptr<UIView>> subs = subviews_;
    // Copies the list so hooks that change the tree cannot break the walk over the subtree.
    for (const auto& sub : subs) sub->notifyWillMoveToWindow(window);
}

void UIView::notifyDidMoveToWindow()
{
    didMoveToWindow();
    std::vector<std::shared_ptr<UIView>> subs = subviews_;
    for (const auto& sub : subs) sub->notifyDidMoveToWindow();
}

// --- Layout --------------------------------------------------------------------------------------

void UIView::setNeedsLayout() { layer_->setNeedsLayout(); }

// The layer decides whether layout is pending and calls back through layoutSublayersOfLayer.
void UIView::layoutIfNeeded() { layer_->layoutIfNeeded(); }

// By default a view fits its current size, so sizeToFit leaves it unchanged.
CGSize UIView::sizeThatFits(CGSize) const { return bounds().size; }

void UIView::sizeToFit()
{
    // The top-left corner of the frame stays where it is; only the size changes.
    CGSize size = sizeThatFits(bounds().size);
    CGRect f = frame();
    setFrame(CGRectMake(f.origin.x, f.origin.y, size.width, size.height));
}

void UIView::resizeSubviews(CGSize oldSize)
{
    // Turned off, no subview is autoresized.
    if (!autoresizesSubviews_) return;
    const CGSize newSize = bounds().size;
    std::vector<std::shared_ptr<UIView>> subs = subviews_;
    for (const auto& sub : subs) sub->autoresize(oldSize, newSize);
}

namespace {

// Shares the change of the superview's extent among the flexible parts (margin before, size, margin
// after) in proportion to their sizes, or equally when they are all empty.
void distribute(CGFloat delta, bool flexBefore, bool flexSize, bool flexAfter, CGFloat& before, CGFloat& size,
                CGFloat after)
{
    // Negative parts count as zero in the proportions. Example: delta 90 with flexible size 200
    // and after margin 100 gives the size 60, since the total is 300. after is passed by value:
    // the after margin is never written and takes whatever is left from the new extent. The size
    // cannot go below zero.
    const int count = int(flexBefore) + int(flexSize) + int(flexAfter);
    if (count == 0 || delta == 0) return;
    CGFloat total = (flexBefore ? std::max<CGFloat>(before, 0) : 0) + (flexSize ? std::max<CGFloat>(size, 0) : 0) +
                    (flexAfter ? std::max<CGFloat>(after, 0) : 0);
    auto share = [&](CGFloat part) { return total > 0 ? delta * std::max<CGFloat>(part, 0) / total : delta / count; };
    const CGFloat beforeShare = flexBefore ? share(before) : 0;
    const CGFloat sizeShare = flexSize ? share(size) : 0;
    before += beforeShare;
    size = std::max<CGFloat>(size + sizeShare, 0);
}

}  // namespace

void UIView::autoresize(CGSize oldSuperSize, CGSize newSuperSize)
{
    const UIViewAutoresizing mask = autoresizingMask_;
    if (mask == UIViewAutoresizingNone) return;
    CGRect f = frame();
    CGFloat x = f.origin.x, w = f.size.width, y = f.origin.y, h = f.size.height;
    // The after margin is the old superview extent minus the origin and the size; the same split
    // runs once for x and width and once for y and height.
    distribute(newSuperSize.width - oldSuperSize.width, mask & UIViewAutoresizingFlexibleLeftMargin,
               mask & UIViewAutoresizingFlexibleWidth, mask & UIViewAutoresizingFlexibleRightMargin, x, w,
               oldSuperSize.width - f.origin.x - f.size.width);
    distribute(newSuperSize.height - oldSuperSize.height, mask & UIViewAutoresizingFlexibleTopMargin,
               mask & UIViewAutoresizingFlexibleHeight, mask & UIViewAutoresizingFlexibleBottomMargin, y, h,
               oldSuperSize.height - f.origin.y - f.size.height);
    CGRect next = CGRectMake(x, y, w, h);
    // Only a changed frame is written, so an unaffected view does not cascade a resize further.
    if (next != f) setFrame(next);
}

// The layer's layout pass is the only path to layoutSubviews.
void UIView::layoutSublayersOfLayer(CALayer*) { layoutSubviews(); }

// --- Drawing -------------------------------------------------------------------------------------

void UIView::drawRect(CGRect) { drewNothing_ = true; }

void UIView::setNeedsDisplay() { layer_->setNeedsDisplay(); }

// The context is made current for drawRect, which reaches it through UIGraphicsGetCurrentContext,
// and is popped afterwards; the rect passed is the layer's whole bounds.
void UIView::drawLayerInContext(CALayer* layer, const CGContextRef& ctx)
{
    UIGraphicsPushContext(ctx);
    drawRect(layer->bounds());
    UIGraphicsPopContext();
}

// --- Coordinates and hit testing -----------------------------------------------------------------

CGPoint UIView::convertPointToView(CGPoint point, const UIView* view) const
{
    // Conversions go through the layer tree, so layer positions, bounds and transforms all apply.
    return layer_->convertPointToLayer(point, view ? view->layer_.get() : nullptr);
}

CGPoint UIView::convertPointFromView(CGPoint point, const UIView* view) const
{
    return layer_->convertPointFromLayer(point, view ? view->layer_.get() : nullptr);
}

CGRect UIView::convertRectToView(CGRect rect, const UIView* view) const
{
    return layer_->convertRectToLayer(rect, view ? view->layer_.get() : nullptr);
}

CGRect UIView::convertRectFromView(CGRect rect, const UIView* view) const
{
    return layer_->convertRectFromLayer(rect, view ? view->layer_.get() : nullptr);
}

bool UIView::pointInside(CGPoint point, UIEvent*) const { return CGRectContainsPoint(bounds(), point); }

UIView* UIView::hitTest(CGPoint point, UIEvent* event)
{
    // Hidden views, views with interaction off and views below 0.01 alpha are skipped along with
    // their subtrees. A point outside this view's bounds also skips every subview, even ones that
    // stick out.
    if (isHidden() || !userInteractionEnabled_ || alpha() < 0.01) return nullptr;
    if (!pointInside(point, event)) return nullptr;
    std::vector<std::shared_ptr<UIView>> subs = subviews_;
    // Subviews are tried front to back over a copy, each with the point in its own coordinates; if
    // none is hit, this view is the hit.
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        CGPoint local = (*it)->convertPointFromView(point, this);
        if (UIView* hit = (*it)->hitTest(local, event)) return hit;
    }
    return this;
}

// --- Responder chain -----------------------------------------------------------------------------

std::shared_ptr<UIResponder> UIView::nextResponder() const
{
    // A view's controller comes before its superview in the responder chain.
    if (auto controller = controller_.lock()) return controller;
    return superview_ ? lockView(superview_) : nullptr;
}

// --- Gesture recognizers -------------------------------------------------------------------------

void UIView::addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer)
{
    if (!recognizer) return;
    // Adding a recognizer twice to the same view is a no-op; one on another view is first removed
    // from that view.
    if (recognizer->view_ == this) return;
    if (recognizer->view_) recognizer->view_->removeGestureRecognizer(recognizer);
    recognizers_.push_back(recognizer);
    recognizer->view_ = this;
}

void UIView::removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer)
{
    auto it = std::find(recognizers_.begin(), recognizers_.end(), recognizer);
    if (it == recognizers_.end()) return;
    // keep holds the recognizer while its entry is erased, so the view_ pointer can still be
    // cleared.
    std::shared_ptr<UIGestureRecognizer> keep = *it;
    recognizers_.erase(it);
    keep->view_ = nullptr;
}

// --- Animations ----------------------------------------------------------------------------------

void UIView::animateWithDuration(NSTimeInterval duration, std::function<void()> animations,
                                 std::function<void(bool)> completion)
{
    // The short form has no delay and uses the ease-in-out curve.
    animateWithDuration(duration, 0, UIViewAnimationOptionCurveEaseInOut, std::move(animations), std::move(completion));
}

void UIView::animateWithDuration(NSTimeInterval duration, NSTimeInterval delay, UIViewAnimationOptions options,
                                 std::function<void()> animations, std::function<void(bool)> completion)
{
    // Setters called inside animations are recorded by UIViewAnimator instead of being written to
    // the layer, and endBlock takes the completion.
    UIViewAnimator::beginBlock(duration, delay, options);
    if (animations) animations();
    UIViewAnimator::endBlock(std::move(completion));
}

void UIView::performWithoutAnimation(const std::function<void()>& actions)
{
    // Bracketed like an animation block but opened as a disabled block and closed with no
    // completion.
    UIViewAnimator::beginDisabledBlock();
    if (actions) actions();
    UIViewAnimator::endBlock({});
}
