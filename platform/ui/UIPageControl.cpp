/*
 * Draws a centred row of 7-point dots 9 points apart, one per page, and turns a finished tap into
 * a one-page step with a value-changed event. Both setters keep numberOfPages_ and currentPage_
 * consistent. dotRect derives each dot's position from the bounds and the page count, and it
 * serves both drawing and tap handling.
 */
#include "platform/ui/UIPageControl.h"

#include <algorithm>

#include "platform/graphics/UIGraphics.h"
#include "platform/ui/UITouch.h"

namespace {

constexpr CGFloat kDot = 7;
constexpr CGFloat kGap = 9;

}  // namespace

UIPageControl::UIPageControl(CGRect frame) : UIControl(frame)
{
    pageIndicatorTintColor_ = UIColor::colorWithWhite(1, 0.3);
    currentPageIndicatorTintColor_ = UIColor::whiteColor();
    setContentMode(UIViewContentModeRedraw);
}

void UIPageControl::setNumberOfPages(int64_t pages)
{
    numberOfPages_ = std::max<int64_t>(pages, 0);
    // Negative counts become 0, and the current page is pulled back into range: current 4 with 3
    // pages becomes 2, and with 0 pages it becomes 0.
    currentPage_ = std::clamp<int64_t>(currentPage_, 0, std::max<int64_t>(numberOfPages_ - 1, 0));
    updateHidden();
    setNeedsDisplay();
}

void UIPageControl::setCurrentPage(int64_t page)
{
    currentPage_ = std::clamp<int64_t>(page, 0, std::max<int64_t>(numberOfPages_ - 1, 0));
    setNeedsDisplay();
}

void UIPageControl::setHidesForSinglePage(bool hides)
{
    hidesForSinglePage_ = hides;
    updateHidden();
}

void UIPageControl::updateHidden()
{
    // hiddenBySinglePage_ remembers this rule's last decision, so setHidden is called only when
    // that decision flips.
    const bool hide = hidesForSinglePage_ && numberOfPages_ <= 1;
    if (hide != hiddenBySinglePage_) {
        hiddenBySinglePage_ = hide;
        setHidden(hide);
    }
}

void UIPageControl::setPageIndicatorTintColor(std::shared_ptr<UIColor> color)
{
    pageIndicatorTintColor_ = color ? std::move(color) : UIColor::colorWithWhite(1, 0.3);
    setNeedsDisplay();
}

void UIPageControl::setCurrentPageIndicatorTintColor(std::shared_ptr<UIColor> color)
{
    currentPageIndicatorTintColor_ = color ? std::move(color) : UIColor::whiteColor();
    setNeedsDisplay();
}

CGSize UIPageControl::sizeForNumberOfPages(int64_t pages)
{
    // Three pages: 3 × 7 + 2 × 9 = 39 points wide; the height is 37 whatever the count.
    const CGFloat width = pages > 0 ? CGFloat(pages) * kDot + CGFloat(pages - 1) * kGap : 0;
    return {width, 37};
}

CGRect UIPageControl::dotRect(int64_t page) const
{
    const CGRect b = bounds();
    const CGFloat width = sizeForNumberOfPages(numberOfPages_).width;
    // Bounds 100 wide with 3 pages: x0 = (100 − 39) / 2 = 30.5, so page 1's dot starts at 30.5 +
    // 16 = 46.5, centred vertically.
    const CGFloat x0 = b.origin.x + (b.size.width - width) / 2;
    return CGRectMake(x0 + CGFloat(page) * (kDot + kGap), b.origin.y + (b.size.height - kDot) / 2, kDot, kDot);
}

void UIPageControl::endTrackingWithTouch(UITouch* touch, UIEvent*)
{
    if (!isTouchInside() || numberOfPages_ < 2) return;
    const CGFloat x = touch->locationInView(this).x;
    const CGFloat middle = CGRectGetMidX(dotRect(currentPage_));
    // At either end the clamp puts the step back on the current page, and then no event is sent.
    const int64_t page = std::clamp<int64_t>(currentPage_ + (x < middle ? -1 : 1), 0, numberOfPages_ - 1);
    if (page == currentPage_) return;
    setCurrentPage(page);
    sendActionsForControlEvents(UIControlEventValueChanged);
}

void UIPageControl::drawRect(CGRect)
{
    CGContextRef ctx = UIGraphicsGetCurrentContext();
    for (int64_t page = 0; page < numberOfPages_; ++page) {
        auto& color = page == currentPage_ ? currentPageIndicatorTintColor_ : pageIndicatorTintColor_;
        CGContextSetFillColorWithColor(ctx, color->CGColor());
        CGContextFillEllipseInRect(ctx, dotRect(page));
    }
}
