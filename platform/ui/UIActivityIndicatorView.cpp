/*
 * Draws a still spinner of twelve fading spokes. Its animating flag only decides whether the view
 * is hidden.
 */
#include "platform/ui/UIActivityIndicatorView.h"

#include <cmath>

#include "platform/graphics/UIGraphics.h"

namespace {

CGFloat sideOf(UIActivityIndicatorViewStyle style)
{
    // Side in points: 37 for the large white style, 20 for the others.
    return style == UIActivityIndicatorViewStyleWhiteLarge ? 37 : 20;
}

}  // namespace

UIActivityIndicatorView::UIActivityIndicatorView(UIActivityIndicatorViewStyle style)
    : UIView(CGRectMake(0, 0, sideOf(style), sideOf(style))), style_(style)
{
    setUserInteractionEnabled(false);
    setBackgroundColor(UIColor::clearColor());
    // Starts hidden; startAnimating shows it.
    setHidden(true);
}

void UIActivityIndicatorView::setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle style)
{
    if (style_ == style) return;
    style_ = style;
    setNeedsDisplay();
}

void UIActivityIndicatorView::setColor(std::shared_ptr<UIColor> color)
{
    color_ = std::move(color);
    setNeedsDisplay();
}

void UIActivityIndicatorView::setHidesWhenStopped(bool hides)
{
    hidesWhenStopped_ = hides;
    // While animating, the view stays visible; the setting applies at the next stop.
    if (!animating_) setHidden(hides);
}

void UIActivityIndicatorView::startAnimating()
{
    animating_ = true;
    setHidden(false);
}

void UIActivityIndicatorView::stopAnimating()
{
    animating_ = false;
    if (hidesWhenStopped_) setHidden(true);
}

CGSize UIActivityIndicatorView::sizeThatFits(CGSize) const
{
    return CGSizeMake(sideOf(style_), sideOf(style_));
}

void UIActivityIndicatorView::drawRect(CGRect)
{
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (!c) return;
    const CGRect b = bounds();
    const CGFloat side = std::min(b.size.width, b.size.height);
    const CGPoint centre = CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b));
    // For side 20, spokes run from radius 5 to 9 with width 2, so the round cap reaches radius 10,
    // the edge.
    const CGFloat outer = side / 2, inner = side / 4;
    // An explicit colour wins; otherwise grey for the grey style and white for the rest.
    auto colour = color_ ? color_ : (style_ == UIActivityIndicatorViewStyleGray ? UIColor::grayColor() : UIColor::whiteColor());
    CGContextSetLineWidth(c, side / 10);
    CGContextSetLineCap(c, kCGLineCapRound);
    for (int spoke = 0; spoke < 12; ++spoke) {
        // Spokes are 30° apart starting at -π/2. Alpha falls by 0.07 per spoke, from 1 to 0.23 for
        // the twelfth.
        const double angle = -M_PI / 2 + spoke * M_PI / 6;
        CGContextSetStrokeColorWithColor(c, colour->colorWithAlphaComponent(1.0 - spoke * 0.07)->CGColor());
        CGContextMoveToPoint(c, centre.x + inner * std::cos(angle), centre.y + inner * std::sin(angle));
        CGContextAddLineToPoint(c, centre.x + (outer - side / 20) * std::cos(angle), centre.y + (outer - side / 20) * std::sin(angle));
        CGContextStrokePath(c);
    }
}
