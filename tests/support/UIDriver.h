#pragma once
// Drives a window as a person would: finds a visible view by the text it shows and taps its middle
// through the application's touch path. Header-only, for the test programs that link the UI stand-in.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITouchInput.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/UIWindowSnapshot.h"

namespace UIDriver {

// The topmost visible view showing exactly `text`; empty when none.
inline std::optional<UIWindowSnapshot::VisibleView> viewOfText(UIWindow& window, const std::string& text)
{
    std::optional<UIWindowSnapshot::VisibleView> found;
    for (const auto& v : UIWindowSnapshot::visibleViews(window)) {
        if (v.text == text) found = v;
    }
    return found;
}

// The frame (window coordinates) of the topmost visible view showing exactly `text`; empty when none.
inline std::optional<CGRect> frameOfText(UIWindow& window, const std::string& text)
{
    const auto view = viewOfText(window, text);
    return view ? std::optional<CGRect>(view->visibleFrame) : std::nullopt;
}

inline bool showsText(UIWindow& window, const std::string& text)
{
    return frameOfText(window, text).has_value();
}

// The point size a label's text is drawn in within its bounds (made smaller to fit where it may).
inline CGFloat drawnSize(const UILabel& label) { return label.fontFittingWidth(label.bounds().size.width)->pointSize(); }

// Taps the middle of the view showing `text`, then runs the main run loop for half a second (so that
// the next tap is no double tap and short transitions finish). Fails the test when no view shows it, or
// when another view lies over its middle and would take the tap (an alert's dimming, a sheet).
inline void tapText(const std::shared_ptr<UIWindow>& window, const std::string& text)
{
    const auto view = viewOfText(*window, text);
    ASSERT_TRUE(view.has_value()) << "no visible view shows \"" << text << "\"\n"
                                  << UIWindowSnapshot::describeVisibleViews(*window);
    const CGPoint middle = CGPointMake(CGRectGetMidX(view->visibleFrame), CGRectGetMidY(view->visibleFrame));
    UIView* hit = window->hitTest(middle, nullptr);
    ASSERT_TRUE(!hit || hit->isDescendantOfView(view->view) || view->view->isDescendantOfView(hit))
        << "\"" << text << "\" lies under " << hit->className() << "\n"
        << UIWindowSnapshot::describeVisibleViews(*window);
    auto app = UIApplication::sharedApplication();
    UITouchInput input(window, [app](UIEvent& event) { app->sendEvent(event); });
    input.tap(middle);
    NSRunLoop::mainRunLoop()->runFor(0.5);
}

}  // namespace UIDriver
