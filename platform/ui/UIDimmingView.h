#pragma once
// The dimmed layer that alerts and action sheets stand on: it covers its superview (the key window),
// darkens what lies behind and takes every touch there, so nothing underneath can be used while an
// alert or a sheet is up. Its layout places the one view it holds through `placeContent`.

#include <functional>
#include <memory>

#include "platform/ui/UIView.h"

class UIWindow;

class UIDimmingView : public UIView {
public:
    using Placement = std::function<void(UIDimmingView& overlay)>;

    explicit UIDimmingView(CGRect frame);

    void setPlaceContent(Placement placement) { placeContent_ = std::move(placement); }
    void layoutSubviews() override;

    // The dimming view covering `host` (a window or any view) with `content` in it, added on top.
    static std::shared_ptr<UIDimmingView> showOver(UIView& host, const std::shared_ptr<UIView>& content, Placement placement);
    // Takes `content` and the dimming view it stands on (when it is still there) off the screen: at once,
    // or once the dimming view has faded out over `duration` when `animated`. Then `done` runs.
    static void takeDown(const std::weak_ptr<UIView>& overlay, const std::shared_ptr<UIView>& content, bool animated,
                         double duration, std::function<void()> done);

private:
    Placement placeContent_;
};
