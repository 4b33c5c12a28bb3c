/*
 * Keeps the switch's value and two tint colours and paints them. The constructor and setFrame pin
 * the size to 51 x 31 whatever frame is passed. Each setter that changes what is seen calls
 * setNeedsDisplay. A touch that ends inside flips the value through setOn and then sends value
 * changed, while setOn alone sends nothing.
 */
#include "platform/ui/UISwitch.h"

#include "platform/graphics/UIGraphics.h"

UISwitch::UISwitch(CGRect frame) : UIControl(CGRectMake(frame.origin.x, frame.origin.y, 51, 31))
{
    onTintColor_ = UIColor::colorWithRed(0.3, 0.85, 0.39, 1);
    thumbTintColor_ = UIColor::whiteColor();
}

void UISwitch::setFrame(CGRect frame) { UIControl::setFrame(CGRectMake(frame.origin.x, frame.origin.y, 51, 31)); }

void UISwitch::setOn(bool on)
{
    // An unchanged value returns early and skips the redraw.
    if (on == on_) return;
    on_ = on;
    setNeedsDisplay();
}

void UISwitch::setOnTintColor(std::shared_ptr<UIColor> color)
{
    // A null colour restores the default green, so drawRect can always dereference onTintColor_.
    onTintColor_ = color ? std::move(color) : UIColor::colorWithRed(0.3, 0.85, 0.39, 1);
    setNeedsDisplay();
}

void UISwitch::setThumbTintColor(std::shared_ptr<UIColor> color)
{
    thumbTintColor_ = color ? std::move(color) : UIColor::whiteColor();
    setNeedsDisplay();
}

void UISwitch::endTrackingWithTouch(UITouch*, UIEvent*)
{
    // A touch lifted outside the bounds changes nothing and sends no event.
    if (!isTouchInside()) return;
    setOn(!on_);
    sendActionsForControlEvents(UIControlEventValueChanged);
}

void UISwitch::drawRect(CGRect)
{
    CGContextRef ctx = UIGraphicsGetCurrentContext();
    const CGRect track = CGRectMake(1, 1, 49, 29);
    auto path = CGPathCreateMutable();
    CGPathAddRoundedRect(path, nullptr, track, 14.5, 14.5);
    if (on_) {
        CGContextSetFillColorWithColor(ctx, onTintColor_->CGColor());
        CGContextAddPath(ctx, path);
        CGContextFillPath(ctx);
    } else {
        CGContextSetRGBFillColor(ctx, 1, 1, 1, 1);
        CGContextAddPath(ctx, path);
        CGContextFillPath(ctx);
        CGContextSetRGBStrokeColor(ctx, 0.9, 0.9, 0.9, 1);
        CGContextSetLineWidth(ctx, 1.5);
        CGContextAddPath(ctx, path);
        CGContextStrokePath(ctx);
    }
    // The 28-point thumb sits 1.5 points from the left edge when off. When on, at x 21.5 its right
    // edge is 49.5, which is 1.5 points inside the 51-point width.
    const CGRect thumb = on_ ? CGRectMake(21.5, 1.5, 28, 28) : CGRectMake(1.5, 1.5, 28, 28);
    CGContextSetFillColorWithColor(ctx, thumbTintColor_->CGColor());
    CGContextFillEllipseInRect(ctx, thumb);
    CGContextSetRGBStrokeColor(ctx, 0.8, 0.8, 0.8, 1);
    CGContextSetLineWidth(ctx, 0.5);
    CGContextStrokeEllipseInRect(ctx, thumb);
    if (!isEnabled()) {
        // Disabled: what was drawn keeps half its alpha.
        CGContextSetBlendMode(ctx, kCGBlendModeDestinationIn);
        CGContextSetRGBFillColor(ctx, 0, 0, 0, 0.5);
        CGContextFillRect(ctx, bounds());
    }
}
