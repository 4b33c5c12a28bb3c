/*
 * Draws a track over the whole bounds, then a left-aligned rectangle whose width is progress times
 * the width of the bounds. Each setter that affects the look stores its value and asks for a
 * redraw.
 */
#include "platform/ui/UIProgressView.h"

#include <algorithm>

#include "platform/graphics/UIGraphics.h"

UIProgressView::UIProgressView(CGRect frame) : UIView(frame)
{
    setBackgroundColor(UIColor::clearColor());
}

// The frame has zero width for the caller to set, and is 9 high in the bar style and 2 otherwise.
UIProgressView::UIProgressView(UIProgressViewStyle style) : UIProgressView(CGRectMake(0, 0, 0, style == UIProgressViewStyleBar ? 9 : 2))
{
    style_ = style;
}

void UIProgressView::setProgress(float progress, bool)
{
    progress = std::clamp(progress, 0.0f, 1.0f);
    // The value is clamped first, so setting 1.5 when progress is already 1.0 is no change and
    // causes no redraw.
    if (progress_ == progress) return;
    progress_ = progress;
    setNeedsDisplay();
}

void UIProgressView::setProgressViewStyle(UIProgressViewStyle style)
{
    style_ = style;
    setNeedsDisplay();
}

void UIProgressView::setProgressTintColor(std::shared_ptr<UIColor> color)
{
    progressTint_ = std::move(color);
    setNeedsDisplay();
}

void UIProgressView::setTrackTintColor(std::shared_ptr<UIColor> color)
{
    trackTint_ = std::move(color);
    setNeedsDisplay();
}

CGSize UIProgressView::sizeThatFits(CGSize) const
{
    return CGSizeMake(bounds().size.width, style_ == UIProgressViewStyleBar ? 9 : 2);
}

void UIProgressView::drawRect(CGRect)
{
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (!c) return;
    const CGRect b = bounds();
    CGContextSetFillColorWithColor(c, (trackTint_ ? trackTint_ : UIColor::colorWithWhite(0.85, 1))->CGColor());
    CGContextFillRect(c, b);
    // The fill is the set progress tint, else the inherited tint, else a fixed colour.
    auto fill = progressTint_ ? progressTint_ : tintColor();
    if (!fill) fill = UIColor::colorWithRed(0, 0.478, 1, 1);
    CGContextSetFillColorWithColor(c, fill->CGColor());
    // At progress 0.25 in a 200-wide view, the filled part is 50 points wide.
    CGContextFillRect(c, CGRectMake(b.origin.x, b.origin.y, b.size.width * CGFloat(progress_), b.size.height));
}
