#pragma once
// UIScrollView: shows a part of a larger content, the content offset being the bounds' origin. A pan
// of the fingers scrolls it within the content (plus insets), without bouncing past the edges or
// gliding on after the fingers lift; a pan that begins takes its touches from the subviews (a button
// under a dragging finger is not pressed). Scrolling lays the view out again (tables place their rows
// then) and tells the delegate. Scrolling "animated" moves at once and tells the delegate on the next
// pass of the run loop that the scrolling animation ended.

#include <memory>

#include "platform/ui/UIPanGestureRecognizer.h"
#include "platform/ui/UIView.h"

class UIScrollView;

class UIScrollViewDelegate {
public:
    virtual ~UIScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(UIScrollView* scrollView) {}
    virtual void scrollViewWillBeginDragging(UIScrollView* scrollView) {}
    virtual void scrollViewDidEndDraggingWillDecelerate(UIScrollView* scrollView, bool decelerate) {}
    virtual void scrollViewDidEndScrollingAnimation(UIScrollView* scrollView) {}
};

class UIScrollView : public UIView {
public:
    UIScrollView() : UIScrollView(CGRectZero) {}
    explicit UIScrollView(CGRect frame);

    CGPoint contentOffset() const { return bounds().origin; }
    void setContentOffset(CGPoint offset);
    void setContentOffset(CGPoint offset, bool animated);
    CGSize contentSize() const { return contentSize_; }
    void setContentSize(CGSize size);
    UIEdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(UIEdgeInsets insets);
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled);
    bool isDragging() const { return dragging_; }
    // Whether dragging past the content's edge springs back (kept for callers; dragging always stops at
    // the edge here).
    bool bounces() const { return bounces_; }
    void setBounces(bool bounces) { bounces_ = bounces; }
    // Scrolls the least so that rect (content coordinates) is visible.
    void scrollRectToVisible(CGRect rect, bool animated);
    const std::shared_ptr<UIPanGestureRecognizer>& panGestureRecognizer() const { return pan_; }
    std::shared_ptr<UIScrollViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UIScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // The offsets the content may scroll between.
    CGPoint minimumContentOffset() const;
    CGPoint maximumContentOffset() const;

private:
    void handlePan();
    CGPoint clamped(CGPoint offset) const;

    std::shared_ptr<UIPanGestureRecognizer> pan_;
    std::weak_ptr<UIScrollViewDelegate> delegate_;
    CGSize contentSize_;
    UIEdgeInsets contentInset_;
    CGPoint dragStartOffset_;
    bool scrollEnabled_ = true;
    bool dragging_ = false;
    bool bounces_ = true;
};
