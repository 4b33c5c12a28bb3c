#pragma once
// Drives a window as a person would: finds a visible view by the text it shows and taps its middle
// through the application's touch path. Header-only, for the test programs that link the UI stand-in.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UITouchInput.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/UIWindowSnapshot.h"

namespace UIDriver {

// The frame (window coordinates) of the topmost visible view showing exactly `text`; empty when none.
inline std::optional<CGRect> frameOfText(UIWindow& window, const std::string& text)
{
    std::optional<CGRect> found;
    for (const auto& v : UIWindowSnapshot::visibleViews(window)) {
        if (v.text == text) found = v.visibleFrame;
    }
    return found;
}

inline bool showsText(UIWindow& window, const std::string& text)
{
    return frameOfText(window, text).has_value();
}

// Taps the middle of the view showing `text`, then runs the main run loop for half a second (so that
// the next tap is no double tap and short transitions finish). Fails the test when no view shows it.
inline void tapText(const std::shared_ptr<UIWindow>& window, const std::string& text)
{
    const auto frame = frameOfText(*window, text);
    ASSERT_TRUE(frame.has_value()) << "no visible view shows \"" << text << "\"\n"
                                   << UIWindowSnapshot::describeVisibleViews(*window);
    auto app = UIApplication::sharedApplication();
    UITouchInput input(window, [app](UIEvent& event) { app->sendEvent(event); });
    input.tap(CGPointMake(CGRectGetMidX(*frame), CGRectGetMidY(*frame)));
    NSRunLoop::mainRunLoop()->runFor(0.5);
}

}  // namespace UIDriver
