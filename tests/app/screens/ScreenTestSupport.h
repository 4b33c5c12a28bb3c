#pragma once
// What the tests of the training screens share: the storyboard registered, the progress store loaded
// as the exercise list loads it, an application launched with a window, and a person's ways of
// using the window (taps on views found by their text, or on a view of the screen where the button
// shows only a picture).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/model/Global.h"
#include "app/screens/MainStoryboard.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIStoryboard.h"
#include "platform/ui/UITouchInput.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/UIWindowSnapshot.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UIDriver.h"

namespace ScreenTestSupport {

class TestAppDelegate : public UIApplicationDelegate {
public:
    std::shared_ptr<UIWindow> window() const override { return window_; }
    void setWindow(std::shared_ptr<UIWindow> window) override { window_ = std::move(window); }

private:
    std::shared_ptr<UIWindow> window_;
};

// Taps the middle of the view (it must be visible in the window) and runs the main run loop for half a
// second, as UIDriver::tapText does.
inline void tapView(const std::shared_ptr<UIWindow>& window, const UIView& view)
{
    ASSERT_FALSE(view.isHidden());
    const CGRect frame = view.convertRectToView(view.bounds(), nullptr);
    auto app = UIApplication::sharedApplication();
    UITouchInput input(window, [app](UIEvent& event) { app->sendEvent(event); });
    input.tap(CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame)));
    NSRunLoop::mainRunLoop()->runFor(0.5);
}

// The separator lines a screen added to the cell: one point high, from 15 points in.
inline int separatorsOf(const UIView& cell)
{
    int separators = 0;
    for (const auto& v : cell.subviews())
        if (v->frame().origin.x == 15 && v->frame().size.height == 1) ++separators;
    return separators;
}

inline bool alertShows(const std::string& title)
{
    for (const auto& alert : UIAlertView::visibleAlertViews())
        if (alert->title() == title) return true;
    return false;
}

}  // namespace ScreenTestSupport

// The exercises' indices in the progress store.
inline constexpr int32_t kPushups = 0;
inline constexpr int32_t kSitups = 1;
inline constexpr int32_t kDips = 2;
inline constexpr int32_t kSquats = 3;

// The storyboard, the progress store as the exercise list loads it, and a launched application whose
// window shows what show() puts there.
class ScreenTest : public TrxTest {
protected:
    void SetUp() override
    {
        TrxTest::SetUp();
        storyboard = MainStoryboard::registerStoryboard();
        Global& global = Global::instance();
        global.setAppType("iOS");
        global.loadDataDefaults();
        delegate = std::make_shared<ScreenTestSupport::TestAppDelegate>();
        delegate->setWindow(std::make_shared<UIWindow>());
        window = delegate->window();
    }

    // Shows `root` (in a navigation controller unless it is one) in the window, launching the
    // application the first time.
    void show(const std::shared_ptr<UIViewController>& root)
    {
        navigation = std::dynamic_pointer_cast<UINavigationController>(root);
        if (!navigation) navigation = std::make_shared<UINavigationController>(root);
        window->setRootViewController(navigation);
        if (!launched) UIApplication::sharedApplication()->launch(delegate);
        launched = true;
        NSRunLoop::mainRunLoop()->runFor(0.5);
    }

    // Shows the storyboard scene's controller of the exercise; null (with a failure) when the scene
    // makes another kind.
    template <class Controller>
    std::shared_ptr<Controller> open(const std::string& scene, int32_t training)
    {
        auto screen = std::dynamic_pointer_cast<Controller>(storyboard->instantiateViewControllerWithIdentifier(scene));
        EXPECT_TRUE(screen);
        if (!screen) return nullptr;
        screen->setTraining(training);
        show(screen);
        return screen;
    }

    template <class Controller>
    std::shared_ptr<Controller> topController() const
    {
        return std::dynamic_pointer_cast<Controller>(navigation->topViewController());
    }

    void tapText(const std::string& text) { UIDriver::tapText(window, text); }
    void tapView(const std::shared_ptr<UIView>& view)
    {
        ASSERT_TRUE(view);
        ScreenTestSupport::tapView(window, *view);
    }
    bool showsText(const std::string& text) const { return UIDriver::showsText(*window, text); }
    void run(NSTimeInterval seconds) { NSRunLoop::mainRunLoop()->runFor(seconds); }

    std::shared_ptr<UIStoryboard> storyboard;
    std::shared_ptr<ScreenTestSupport::TestAppDelegate> delegate;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UINavigationController> navigation;
    bool launched = false;
};
