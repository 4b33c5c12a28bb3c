/*
 * Builds a black overlay at 0.4 alpha that sizes with its host, places its single content view
 * through the stored placement on each layout, and takes both down at once or after a fade.
 */
#include "platform/ui/UIDimmingView.h"

UIDimmingView::UIDimmingView(CGRect frame) : UIView(frame)
{
    setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
}

void UIDimmingView::layoutSubviews()
{
    if (placeContent_) placeContent_(*this);
}

std::shared_ptr<UIDimmingView> UIDimmingView::showOver(UIView& host, const std::shared_ptr<UIView>& content, Placement placement)
{
    auto overlay = std::make_shared<UIDimmingView>(host.bounds());
    overlay->setPlaceContent(std::move(placement));
    overlay->addSubview(content);
    host.addSubview(overlay);
    // Places the content now rather than waiting for the next layout pass.
    overlay->layoutSubviews();
    return overlay;
}

void UIDimmingView::takeDown(const std::weak_ptr<UIView>& overlay, const std::shared_ptr<UIView>& content, bool animated,
                             double duration, std::function<void()> done)
{
    auto finish = [overlay, content, done = std::move(done)] {
        if (auto shown = overlay.lock()) shown->removeFromSuperview();
        content->removeFromSuperview();
        if (done) done();
    };
    // An overlay already gone skips the fade; finish still removes the content and runs done.
    if (auto shown = overlay.lock(); animated && shown) {
        UIView::animateWithDuration(duration, [shown] { shown->setAlpha(0); }, [finish](bool) { finish(); });
        return;
    }
    finish();
}
