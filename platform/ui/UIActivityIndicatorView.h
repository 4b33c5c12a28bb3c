#pragma once
// UIActivityIndicatorView: the spinning wheel that says work is going on. The stand-in draws the
// wheel's twelve spokes in one still position (it shows that something runs, not how far), fading from
// the strongest spoke round the circle. Hidden while stopped when hidesWhenStopped (the default).
//
// Styles: large white (37 × 37 points), white and gray (20 × 20). Main thread.

#include <cstdint>
#include <memory>

#include "platform/graphics/UIColor.h"
#include "platform/ui/UIView.h"

enum UIActivityIndicatorViewStyle : int64_t {
    UIActivityIndicatorViewStyleWhiteLarge = 0,
    UIActivityIndicatorViewStyleWhite = 1,
    UIActivityIndicatorViewStyleGray = 2,
};

class UIActivityIndicatorView : public UIView {
public:
    // Sized for the style, at (0, 0), stopped (so hidden).
    explicit UIActivityIndicatorView(UIActivityIndicatorViewStyle style = UIActivityIndicatorViewStyleWhite);

    UIActivityIndicatorViewStyle activityIndicatorViewStyle() const { return style_; }
    void setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle style);
    // The spokes' colour; empty: the style's (white, or gray).
    const std::shared_ptr<UIColor>& color() const { return color_; }
    void setColor(std::shared_ptr<UIColor> color);
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }

    // The style's size.
    CGSize sizeThatFits(CGSize size) const override;
    void drawRect(CGRect rect) override;

private:
    UIActivityIndicatorViewStyle style_;
    std::shared_ptr<UIColor> color_;
    bool hidesWhenStopped_ = true;
    bool animating_ = false;
};
