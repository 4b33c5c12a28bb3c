#pragma once
// UIProgressView: a thin bar that fills from the left as a task goes on (progress from 0 to 1, held to
// that range). The track is light gray and the filled part the tint colour, unless set. Two points high
// in the default style, nine in the bar style. Main thread.

#include <cstdint>
#include <memory>

#include "platform/graphics/UIColor.h"
#include "platform/ui/UIView.h"

enum UIProgressViewStyle : int64_t { UIProgressViewStyleDefault = 0, UIProgressViewStyleBar = 1 };

class UIProgressView : public UIView {
public:
    explicit UIProgressView(CGRect frame = CGRectZero);
    explicit UIProgressView(UIProgressViewStyle style);

    float progress() const { return progress_; }
    // The change is shown at once; `animated` is accepted for callers that ask for it.
    void setProgress(float progress, bool animated = false);
    UIProgressViewStyle progressViewStyle() const { return style_; }
    void setProgressViewStyle(UIProgressViewStyle style);
    const std::shared_ptr<UIColor>& progressTintColor() const { return progressTint_; }
    void setProgressTintColor(std::shared_ptr<UIColor> color);
    const std::shared_ptr<UIColor>& trackTintColor() const { return trackTint_; }
    void setTrackTintColor(std::shared_ptr<UIColor> color);

    // The current width and the style's height.
    CGSize sizeThatFits(CGSize size) const override;
    void drawRect(CGRect rect) override;
    void tintColorDidChange() override { setNeedsDisplay(); }

private:
    UIProgressViewStyle style_ = UIProgressViewStyleDefault;
    float progress_ = 0;
    std::shared_ptr<UIColor> progressTint_;
    std::shared_ptr<UIColor> trackTint_;
};
