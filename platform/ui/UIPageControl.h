#pragma once
// UIPageControl: a row of dots, one per page, the current page's dot in its own colour (white; the
// others white at 30 %). A tap left of the current dot goes one page back, right of it one page on,
// and sends value changed. Hidden when there is a single page and hidesForSinglePage is set.

#include "platform/ui/UIControl.h"

class UIPageControl : public UIControl {
public:
    UIPageControl() : UIPageControl(CGRectZero) {}
    explicit UIPageControl(CGRect frame);

    int64_t numberOfPages() const { return numberOfPages_; }
    void setNumberOfPages(int64_t pages);
    // Kept within 0 ... numberOfPages - 1.
    int64_t currentPage() const { return currentPage_; }
    void setCurrentPage(int64_t page);
    bool hidesForSinglePage() const { return hidesForSinglePage_; }
    void setHidesForSinglePage(bool hides);
    const std::shared_ptr<UIColor>& pageIndicatorTintColor() const { return pageIndicatorTintColor_; }
    void setPageIndicatorTintColor(std::shared_ptr<UIColor> color);
    const std::shared_ptr<UIColor>& currentPageIndicatorTintColor() const { return currentPageIndicatorTintColor_; }
    void setCurrentPageIndicatorTintColor(std::shared_ptr<UIColor> color);

    // The dots of `pages` pages: 7 points each, 9 apart, 37 high.
    static CGSize sizeForNumberOfPages(int64_t pages);
    CGSize sizeThatFits(CGSize size) const override { return sizeForNumberOfPages(numberOfPages_); }
    void endTrackingWithTouch(UITouch* touch, UIEvent* event) override;
    void drawRect(CGRect rect) override;

private:
    CGRect dotRect(int64_t page) const;
    void updateHidden();

    int64_t numberOfPages_ = 0;
    int64_t currentPage_ = 0;
    bool hidesForSinglePage_ = false;
    bool hiddenBySinglePage_ = false;
    std::shared_ptr<UIColor> pageIndicatorTintColor_;
    std::shared_ptr<UIColor> currentPageIndicatorTintColor_;
};
