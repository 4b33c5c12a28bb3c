#pragma once
// BBXAnalyticsViewControllerTrackingController: reports which view controllers appear and disappear. It
// replaces the process-wide implementations of UIViewController's base viewDidAppear and
// viewDidDisappear with functions of its own, which run the implementation they replaced and then tell
// the delegate, unless the controller's exact class is blacklisted. So a controller whose override does
// not call the base reports nothing. One shared instance per process; releasing it (through
// Environment::resetAll()) puts the replaced implementations back.
//
// The delegate is not retained. Start tracking on one thread; the callbacks come on the main thread.

#include <memory>
#include <mutex>
#include <set>
#include <typeindex>

#include "crashreporting/BBXAnalyticsViewControllerTrackingDelegate.h"
#include "platform/ui/UIViewController.h"

class BBXAnalyticsViewControllerTrackingController {
public:
    using Implementation = UIViewController::AppearanceImplementation;
    enum class Selector { viewDidAppear, viewDidDisappear };

    static std::shared_ptr<BBXAnalyticsViewControllerTrackingController> sharedInstance();

    BBXAnalyticsViewControllerTrackingController() = default;
    ~BBXAnalyticsViewControllerTrackingController();
    BBXAnalyticsViewControllerTrackingController(const BBXAnalyticsViewControllerTrackingController&) = delete;
    BBXAnalyticsViewControllerTrackingController& operator=(const BBXAnalyticsViewControllerTrackingController&) = delete;

    // Installs the replacement once; later calls do nothing.
    void startTracking();
    bool isTracking() const;

    std::shared_ptr<BBXAnalyticsViewControllerTrackingDelegate> delegate() const;
    void setDelegate(std::weak_ptr<BBXAnalyticsViewControllerTrackingDelegate> delegate);

    void addBlackListViewControllerClass(std::type_index viewControllerClass);
    void removeBlackListViewControllerClass(std::type_index viewControllerClass);
    bool isBlacklistedViewControllerClass(std::type_index viewControllerClass) const;
    // False only when the controller's own class (not a superclass) is blacklisted.
    bool shouldLogViewController(const UIViewController& controller) const;

    // Puts `implementation` in place of the selector's and answers whether there was a previous one,
    // which is stored in `slot` when given.
    static bool replaceMethodImplementation(Selector selector, Implementation implementation, Implementation* slot);

private:
    void setUpUIViewControllerSwizzle();
    void cleanUpUIViewControllerSwizzle();
    static void trackedViewDidAppear(UIViewController& controller, bool animated);
    static void trackedViewDidDisappear(UIViewController& controller, bool animated);

    mutable std::mutex mutex_;
    bool tracking_ = false;
    std::weak_ptr<BBXAnalyticsViewControllerTrackingDelegate> delegate_;
    std::set<std::type_index> blacklist_;
};
