#pragma once
// SNPresenter: shows the client's screens (the captcha, the validation page) over whatever the
// application shows at the moment. A screen that already presents another cannot present a second
// one, so the screen is presented by the front-most of the chain of presented screens that starts at
// the given host (or at the container the host is in).
//
// Main thread only.

#include <memory>

class UIViewController;

class SNPresenter {
public:
    // Presents `controller`, animated, over the front-most screen of `host`'s chain. While a screen of
    // that chain is in the middle of presenting or dismissing, tries again 0.3 s later on the main
    // queue (keeping both alive until then). Nothing when either is null.
    static void presentOverFrontMost(const std::shared_ptr<UIViewController>& host,
                                     const std::shared_ptr<UIViewController>& controller);
};
