#pragma once
// The engine behind UIView::animateWithDuration. Internal to platform/ui: views call it from their
// setters; nothing else should.
//
// Inside an animation block a setter records the property with its model value in the view and the
// layer's current (shown) value as the start; when the block ends the recorded changes become one
// animation. One display link on the main run loop (common modes) steps every running animation and
// writes the values on the way into the views' layers; it stops when none runs. Reset between tests.

#include <cstdint>
#include <functional>

#include "platform/graphics/CGAffineTransform.h"
#include "platform/graphics/CGColor.h"

class UIView;

enum class UIViewAnimatedProperty { Alpha = 0, Center, Bounds, Transform, BackgroundColor, Count };

// The model values of a view's properties under animation, and which animation owns each.
struct UIViewAnimatedValues {
    uint64_t owner[size_t(UIViewAnimatedProperty::Count)] = {};
    CGFloat alpha = 1;
    CGPoint center;
    CGRect bounds;
    CGAffineTransform transform;

    bool animates(UIViewAnimatedProperty p) const { return owner[size_t(p)] != 0; }
};

class UIViewAnimator {
public:
    // Whether setters are inside an animation block (and not inside performWithoutAnimation).
    static bool isRecording();
    // Records a change made in an animation block; the view's model value must already be set (for the
    // background colour, the view's colour).
    static void recordAlpha(UIView& view, CGFloat to);
    static void recordCenter(UIView& view, CGPoint to);
    static void recordBounds(UIView& view, CGRect to);
    static void recordTransform(UIView& view, CGAffineTransform to);
    static void recordBackgroundColor(UIView& view, const CGColorRef& to);
    // A change made without animation: the running animation of the property lets it go.
    static void stop(UIView& view, UIViewAnimatedProperty property);
    // The view is going away: every animation lets go of it.
    static void forget(UIView& view);

    static void beginBlock(double duration, double delay, uint64_t options);
    static void beginDisabledBlock();
    // Ends the innermost block; for an animation block, starts the animation with the completion.
    static void endBlock(std::function<void(bool)> completion);
};
