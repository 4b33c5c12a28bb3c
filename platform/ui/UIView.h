#pragma once
// UIView: a rectangle of the screen in a tree of views. Every view owns a CALayer (platform/graphics)
// and keeps its geometry and look there; the window's layer tree is what gets rendered.
//
// Ownership: views are made with std::make_shared. A view owns its subviews and its gesture
// recognizers; superview() and window() are non-owning back pointers (a superview outlives what it
// holds), so subviews may be added while a view is still being constructed.
//
// Geometry: frame is in the superview's coordinates, bounds in the view's own (y grows downwards),
// center is the frame's middle in the superview's coordinates, and transform is applied about the
// center. While an animation (animateWithDuration) runs, the getters answer the values the animation
// leads to, as the platform does, and the layer shows the values on the way there.
//
// Drawing: a view draws by overriding drawRect; its layer calls it (with the view's drawing context
// current, UIGraphics.h) the first time the view is shown and after setNeedsDisplay, and keeps what it
// drew while it stays in its superview (a view removed from its superview gives its drawing back and
// draws again when shown). A view whose drawing reaches only UIView::drawRect draws nothing and keeps no
// drawn surface: an override should not call it before drawing, and may call it instead of drawing
// when it has nothing to show.
//
// Layout: setNeedsLayout marks the view; layoutSubviews runs once in the next pass of the main run
// loop (the window commits its layer tree then), or at once from layoutIfNeeded. Changing a view's
// size resizes its subviews by their autoresizing masks at once.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSDate.h"
#include "platform/graphics/CALayer.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UIResponder.h"

class UIWindow;
class UIGestureRecognizer;
struct UIViewAnimatedValues;

enum UIViewContentMode : int64_t {
    UIViewContentModeScaleToFill = 0,
    UIViewContentModeScaleAspectFit = 1,
    UIViewContentModeScaleAspectFill = 2,
    UIViewContentModeRedraw = 3,
    UIViewContentModeCenter = 4,
    UIViewContentModeTop = 5,
    UIViewContentModeBottom = 6,
    UIViewContentModeLeft = 7,
    UIViewContentModeRight = 8,
    UIViewContentModeTopLeft = 9,
    UIViewContentModeTopRight = 10,
    UIViewContentModeBottomLeft = 11,
    UIViewContentModeBottomRight = 12,
};

using UIViewAutoresizing = uint64_t;
inline constexpr UIViewAutoresizing UIViewAutoresizingNone = 0;
inline constexpr UIViewAutoresizing UIViewAutoresizingFlexibleLeftMargin = 1 << 0;
inline constexpr UIViewAutoresizing UIViewAutoresizingFlexibleWidth = 1 << 1;
inline constexpr UIViewAutoresizing UIViewAutoresizingFlexibleRightMargin = 1 << 2;
inline constexpr UIViewAutoresizing UIViewAutoresizingFlexibleTopMargin = 1 << 3;
inline constexpr UIViewAutoresizing UIViewAutoresizingFlexibleHeight = 1 << 4;
inline constexpr UIViewAutoresizing UIViewAutoresizingFlexibleBottomMargin = 1 << 5;

using UIViewAnimationOptions = uint64_t;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionAllowUserInteraction = 1 << 1;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionBeginFromCurrentState = 1 << 2;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionCurveEaseInOut = 0 << 16;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionCurveEaseIn = 1 << 16;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionCurveEaseOut = 2 << 16;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionCurveLinear = 3 << 16;

class UIView : public UIResponder, private CALayerDelegate {
public:
    UIView();
    explicit UIView(CGRect frame);
    ~UIView() override;

    const std::shared_ptr<CALayer>& layer() const { return layer_; }

    // --- Geometry ---
    CGRect frame() const;
    virtual void setFrame(CGRect frame);
    CGRect bounds() const;
    virtual void setBounds(CGRect bounds);
    CGPoint center() const;
    virtual void setCenter(CGPoint center);
    CGAffineTransform transform() const;
    void setTransform(CGAffineTransform transform);

    // --- Look ---
    bool isHidden() const { return layer_->isHidden(); }
    virtual void setHidden(bool hidden);
    CGFloat alpha() const;
    void setAlpha(CGFloat alpha);   // clamped to 0...1
    const std::shared_ptr<UIColor>& backgroundColor() const { return backgroundColor_; }
    virtual void setBackgroundColor(std::shared_ptr<UIColor> color);
    // The tint: the view's own, else its superview's, else the system blue.
    std::shared_ptr<UIColor> tintColor() const;
    void setTintColor(std::shared_ptr<UIColor> color);   // null: inherit again
    // Called on the view and its subviews whose tint follows it, when the tint they show changes.
    virtual void tintColorDidChange() {}
    bool clipsToBounds() const { return layer_->masksToBounds(); }
    void setClipsToBounds(bool clips) { layer_->setMasksToBounds(clips); }
    bool isOpaque() const { return layer_->isOpaque(); }
    void setOpaque(bool opaque) { layer_->setOpaque(opaque); }
    UIViewContentMode contentMode() const { return contentMode_; }
    // UIViewContentModeRedraw redraws the view whenever its size changes.
    virtual void setContentMode(UIViewContentMode mode);
    static std::shared_ptr<UIColor> systemTintColor();   // (0, 0.478, 1)

    // --- Identity and interaction ---
    int64_t tag() const { return tag_; }
    void setTag(int64_t tag) { tag_ = tag; }
    // The first view with the tag, depth first from this view itself; null when none.
    std::shared_ptr<UIView> viewWithTag(int64_t tag);
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
    void setMultipleTouchEnabled(bool enabled) { multipleTouchEnabled_ = enabled; }

    // --- Tree ---
    UIView* superview() const { return superview_; }
    const std::vector<std::shared_ptr<UIView>>& subviews() const { return subviews_; }
    // The window the view is in (null when none).
    UIWindow* window() const;
    // Each first removes the view from its former superview. Adding a view to itself or to one of its
    // own subviews is ignored.
    void addSubview(const std::shared_ptr<UIView>& view);
    void insertSubview(const std::shared_ptr<UIView>& view, size_t index);   // index clamped
    // Moving a subview that already sits where the move would put it (under or over the sibling, in
    // front, at the back) leaves the tree alone and marks nothing for layout.
    void insertSubviewBelow(const std::shared_ptr<UIView>& view, const UIView* sibling);   // sibling not ours: at the bottom
    void insertSubviewAbove(const std::shared_ptr<UIView>& view, const UIView* sibling);   // sibling not ours: on top
    void bringSubviewToFront(const UIView* view);
    void sendSubviewToBack(const UIView* view);
    void removeFromSuperview();
    bool isDescendantOfView(const UIView* view) const;   // true for the view itself
    // Hooks around tree changes (defaults: nothing).
    virtual void willMoveToSuperview(UIView* newSuperview) {}
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(UIWindow* newWindow) {}
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(UIView* subview) {}
    virtual void willRemoveSubview(UIView* subview) {}

    // --- Layout ---
    void setNeedsLayout();
    void layoutIfNeeded();
    virtual void layoutSubviews() {}
    // The size the view would like within `size`; the default is the current size.
    virtual CGSize sizeThatFits(CGSize size) const;
    // Resizes the view to sizeThatFits of its current size, keeping the frame's origin.
    void sizeToFit();
    UIViewAutoresizing autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(UIViewAutoresizing mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool flag) { autoresizesSubviews_ = flag; }

    // --- Drawing ---
    // Draws the view's content in its bounds' coordinates into the current context.
    virtual void drawRect(CGRect rect);
    void setNeedsDisplay();
    void setNeedsDisplayInRect(CGRect rect) { setNeedsDisplay(); }

    // --- Coordinates and hit testing ---
    // Between this view's coordinates and another view's of the same window; null: the window's.
    CGPoint convertPointToView(CGPoint point, const UIView* view) const;
    CGPoint convertPointFromView(CGPoint point, const UIView* view) const;
    CGRect convertRectToView(CGRect rect, const UIView* view) const;     // bounding box
    CGRect convertRectFromView(CGRect rect, const UIView* view) const;   // bounding box
    // point in this view's coordinates. Default: inside the bounds.
    virtual bool pointInside(CGPoint point, UIEvent* event) const;
    // The furthest-down view that takes touches at point (this view's coordinates): hidden views, views
    // with user interaction off or alpha below 0.01 and their subviews are skipped; subviews are tried
    // from the top. Null when none.
    virtual UIView* hitTest(CGPoint point, UIEvent* event);

    // --- Responder chain ---
    std::shared_ptr<UIResponder> nextResponder() const override;
    // The controller whose view this is; controllers set it when they make their view (not owned).
    std::shared_ptr<UIResponder> viewControllerResponder() const { return controller_.lock(); }
    void setViewControllerResponder(std::weak_ptr<UIResponder> controller) { controller_ = std::move(controller); }

    // --- Gesture recognizers ---
    const std::vector<std::shared_ptr<UIGestureRecognizer>>& gestureRecognizers() const { return recognizers_; }
    void addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    void removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    // Asked before a recognizer that follows a touch of this (hit) view begins or recognizes; false
    // keeps it from doing so. Default: true.
    virtual bool gestureRecognizerShouldBegin(UIGestureRecognizer* recognizer) { return true; }

    // --- Animations ---
    // Changes of frame, bounds, center, transform, alpha and background colour made by `animations` are
    // animated over `duration` seconds on the main run loop's display link (the getters answer the new
    // values at once); `completion` runs when the duration has passed, with finished false when a change
    // made without animation cut one of its properties short. A duration of 0 or less (or nothing to
    // animate) applies the changes at once and runs `completion` on the next pass of the run loop.
    static void animateWithDuration(NSTimeInterval duration, std::function<void()> animations,
                                    std::function<void(bool finished)> completion = {});
    static void animateWithDuration(NSTimeInterval duration, NSTimeInterval delay, UIViewAnimationOptions options,
                                    std::function<void()> animations, std::function<void(bool finished)> completion);
    // Runs the block with changes applied at once, even inside an animation block.
    static void performWithoutAnimation(const std::function<void()>& actions);

    // --- Listing ---
    // The text the view shows (a label's text, a button's current title...), for the listing of visible
    // views (UIWindowSnapshot.h); empty for views that show none.
    virtual std::string displayedText() const { return {}; }
    // The class name, for listings and descriptions.
    std::string className() const;

    // This view as a shared pointer; null while it is being constructed or when it was not made with
    // make_shared.
    std::shared_ptr<UIView> sharedView();
    std::shared_ptr<const UIView> sharedView() const;

private:
    friend class UIViewAnimator;
    friend class UIViewAnimatorAccess;
    friend class UIViewBackingLayer;

    void drawLayerInContext(CALayer* layer, const CGContextRef& ctx) override;
    void layoutSublayersOfLayer(CALayer* layer) override;
    void applyFrame(CGRect frame);
    void applyBounds(CGRect bounds);
    void applyCenter(CGPoint center);
    void resizeSubviews(CGSize oldSize);
    void autoresize(CGSize oldSuperSize, CGSize newSuperSize);
    void insertSubviewAt(const std::shared_ptr<UIView>& view, size_t index);
    // Takes the view out of its superview's subviews. Its layer leaves the superlayer too (giving back
    // what it drew) unless `moving`: the caller then inserts it elsewhere at once.
    void detachFromSuperview(bool moving);
    void notifyWillMoveToWindow(UIWindow* window);
    void notifyDidMoveToWindow();
    void notifyTintChanged();

    std::shared_ptr<CALayer> layer_;
    UIView* superview_ = nullptr;
    std::vector<std::shared_ptr<UIView>> subviews_;
    std::vector<std::shared_ptr<UIGestureRecognizer>> recognizers_;
    std::weak_ptr<UIResponder> controller_;
    std::shared_ptr<UIColor> backgroundColor_;
    std::shared_ptr<UIColor> tintColor_;
    std::unique_ptr<UIViewAnimatedValues> animated_;   // the model values of properties being animated
    int64_t tag_ = 0;
    UIViewContentMode contentMode_ = UIViewContentModeScaleToFill;
    UIViewAutoresizing autoresizingMask_ = UIViewAutoresizingNone;
    bool autoresizesSubviews_ = true;
    bool userInteractionEnabled_ = true;
    bool multipleTouchEnabled_ = false;
    bool drewNothing_ = false;   // the last drawing reached only UIView::drawRect
};
