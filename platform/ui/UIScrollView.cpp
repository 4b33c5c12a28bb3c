/*
 * Scrolls by moving the view's bounds origin, which is the content offset. Every change goes
 * through setContentOffset, which lays the view out again and tells the delegate. Offsets range
 * from minus the top and left insets to the content's far edge plus the bottom and right insets,
 * less the view's size. clamped keeps offsets from scrollRectToVisible and from panning inside
 * that range. The pan recognizer made in the constructor calls handlePan, which records the offset
 * when a drag begins and moves away from it by the finger's translation.
 */
#include "platform/ui/UIScrollView.h"

#include <algorithm>

#include "platform/foundation/NSRunLoop.h"

UIScrollView::UIScrollView(CGRect frame) : UIView(frame)
{
    setClipsToBounds(true);
    pan_ = std::make_shared<UIPanGestureRecognizer>([this](UIGestureRecognizer*) { handlePan(); });
    addGestureRecognizer(pan_);
}

CGPoint UIScrollView::minimumContentOffset() const { return {-contentInset_.left, -contentInset_.top}; }

CGPoint UIScrollView::maximumContentOffset() const
{
    const CGSize size = bounds().size;
    const CGPoint min = minimumContentOffset();
    // Example: content 320 x 1000, bottom inset 20, view 320 x 568, no other insets gives max y =
    // 1000 + 20 - 568 = 452 and max x = max(0, 320 - 320) = 0. The max with the minimum stops
    // content smaller than the view from scrolling at all.
    return {std::max(min.x, contentSize_.width + contentInset_.right - size.width),
            std::max(min.y, contentSize_.height + contentInset_.bottom - size.height)};
}

CGPoint UIScrollView::clamped(CGPoint offset) const
{
    const CGPoint min = minimumContentOffset(), max = maximumContentOffset();
    return {std::clamp(offset.x, min.x, max.x), std::clamp(offset.y, min.y, max.y)};
}

void UIScrollView::setContentOffset(CGPoint offset)
{
    CGRect b = bounds();
    // Returns before notifying when the offset is unchanged, so a drag held against an edge sends
    // no repeated scrollViewDidScroll.
    if (b.origin == offset) return;
    b.origin = offset;
    setBounds(b);
    setNeedsLayout();
    if (auto d = delegate()) d->scrollViewDidScroll(this);
}

void UIScrollView::setContentOffset(CGPoint offset, bool animated)
{
    setContentOffset(offset);
    if (!animated) return;
    // A weak reference means a view freed before the next run-loop pass is not kept alive, and the
    // block then does nothing.
    std::weak_ptr<UIView> self = sharedView();
    NSRunLoop::mainRunLoop()->performBlock([self] {
        auto view = std::static_pointer_cast<UIScrollView>(self.lock());
        if (!view) return;
        if (auto d = view->delegate()) d->scrollViewDidEndScrollingAnimation(view.get());
    });
}

void UIScrollView::setContentSize(CGSize size)
{
    if (size == contentSize_) return;
    contentSize_ = size;
    setNeedsLayout();
}

void UIScrollView::setContentInset(UIEdgeInsets insets)
{
    if (insets == contentInset_) return;
    contentInset_ = insets;
    setNeedsLayout();
}

void UIScrollView::setScrollEnabled(bool enabled)
{
    scrollEnabled_ = enabled;
    pan_->setEnabled(enabled);
}

void UIScrollView::scrollRectToVisible(CGRect rect, bool animated)
{
    const CGRect b = bounds();
    CGPoint offset = b.origin;
    // The far edge is brought in first and the near edge last, so a rect larger than the view
    // shows its top-left part. Example: bounds y 0, height 568, rect y 600, height 100 gives
    // offset.y = 700 - 568 = 132, and 600 < 132 is false, so it stays 132.
    if (CGRectGetMaxX(rect) > CGRectGetMaxX(b)) offset.x = CGRectGetMaxX(rect) - b.size.width;
    if (rect.origin.x < offset.x) offset.x = rect.origin.x;
    if (CGRectGetMaxY(rect) > CGRectGetMaxY(b)) offset.y = CGRectGetMaxY(rect) - b.size.height;
    if (rect.origin.y < offset.y) offset.y = rect.origin.y;
    setContentOffset(clamped(offset), animated);
}

void UIScrollView::handlePan()
{
    // Holds a strong reference for the length of the handler, in case a delegate call drops the
    // view's other owners.
    auto keep = sharedView();
    switch (pan_->state()) {
    case UIGestureRecognizerStateBegan:
        dragging_ = true;
        dragStartOffset_ = contentOffset();
        if (auto d = delegate()) d->scrollViewWillBeginDragging(this);
        // Falls through so the event that begins the drag also applies its translation.
        [[fallthrough]];
    case UIGestureRecognizerStateChanged: {
        // In the window's space: our own coordinates move as we scroll.
        CGPoint t = pan_->translationInView(nullptr);
        // The offset moves against the finger. A finger dragged 30 points down from offset y 100
        // gives y 70.
        CGPoint offset = {dragStartOffset_.x, dragStartOffset_.y - t.y};
        // Sideways only when the content is wider than the view.
        if (contentSize_.width + contentInset_.left + contentInset_.right > bounds().size.width) offset.x -= t.x;
        setContentOffset(clamped(offset));
        break;
    }
    case UIGestureRecognizerStateEnded:
    case UIGestureRecognizerStateCancelled:
        dragging_ = false;
        // Decelerate is always false because the content never glides on after the fingers lift.
        if (auto d = delegate()) d->scrollViewDidEndDraggingWillDecelerate(this, false);
        break;
    default: break;
    }
}
