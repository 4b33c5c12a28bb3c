/*
 * Holds the process-wide tracker and the base appearance implementations it displaced. The shared
 * instance lives in a heap-allocated TrackingShared that is never freed; Environment's reset hook
 * empties its pointer, and when the last shared_ptr goes the destructor restores the displaced
 * implementations. startTracking installs trackedViewDidAppear and trackedViewDidDisappear and
 * saves the old functions in two atomics. Those static replacements call the saved function first,
 * then look up the shared instance to check the blacklist and reach the delegate. The tracking_
 * flag under mutex_ lets set-up and clean-up each do their work once per switch.
 */
#include "crashreporting/BBXAnalyticsViewControllerTrackingController.h"

#include <atomic>
#include <typeinfo>

#include "platform/foundation/Environment.h"

namespace {

// The implementations in place before the replacement.
std::atomic<UIViewController::AppearanceImplementation> previousViewDidAppear{nullptr};
std::atomic<UIViewController::AppearanceImplementation> previousViewDidDisappear{nullptr};

// This mutex guards only the instance pointer; the tracker's own state has its own mutex_.
struct TrackingShared {
    std::mutex mutex;
    std::shared_ptr<BBXAnalyticsViewControllerTrackingController> instance;
};

TrackingShared& trackingShared()
{
    // Made on first use and never deleted, so the raw pointer captured by the reset closure stays
    // valid; the function-local static runs the registration once even with concurrent first
    // calls.
    static TrackingShared* made = [] {
        auto* s = new TrackingShared;
        Environment::registerReset("BBXAnalyticsViewControllerTrackingController", [s] {
            // The old instance is swapped into a local declared before the lock, so it is released
            // after the lock_guard ends and its destructor restores the implementations without
            // the shared mutex held.
            std::shared_ptr<BBXAnalyticsViewControllerTrackingController> gone;
            std::lock_guard lock(s->mutex);
            gone.swap(s->instance);
        });
        return s;
    }();
    return *made;
}

}  // namespace

std::shared_ptr<BBXAnalyticsViewControllerTrackingController> BBXAnalyticsViewControllerTrackingController::sharedInstance()
{
    std::lock_guard lock(trackingShared().mutex);
    // After a reset the next call makes a fresh instance, which is not tracking and has no
    // delegate until set up again.
    if (!trackingShared().instance) trackingShared().instance = std::make_shared<BBXAnalyticsViewControllerTrackingController>();
    return trackingShared().instance;
}

BBXAnalyticsViewControllerTrackingController::~BBXAnalyticsViewControllerTrackingController() { cleanUpUIViewControllerSwizzle(); }

void BBXAnalyticsViewControllerTrackingController::startTracking() { setUpUIViewControllerSwizzle(); }

bool BBXAnalyticsViewControllerTrackingController::isTracking() const
{
    std::lock_guard lock(mutex_);
    return tracking_;
}

std::shared_ptr<BBXAnalyticsViewControllerTrackingDelegate> BBXAnalyticsViewControllerTrackingController::delegate() const
{
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

void BBXAnalyticsViewControllerTrackingController::setDelegate(std::weak_ptr<BBXAnalyticsViewControllerTrackingDelegate> delegate)
{
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

void BBXAnalyticsViewControllerTrackingController::addBlackListViewControllerClass(std::type_index viewControllerClass)
{
    std::lock_guard lock(mutex_);
    blacklist_.insert(viewControllerClass);
}

void BBXAnalyticsViewControllerTrackingController::removeBlackListViewControllerClass(std::type_index viewControllerClass)
{
    std::lock_guard lock(mutex_);
    blacklist_.erase(viewControllerClass);
}

bool BBXAnalyticsViewControllerTrackingController::isBlacklistedViewControllerClass(std::type_index viewControllerClass) const
{
    std::lock_guard lock(mutex_);
    return blacklist_.count(viewControllerClass) != 0;
}

bool BBXAnalyticsViewControllerTrackingController::shouldLogViewController(const UIViewController& controller) const
{
    return !isBlacklistedViewControllerClass(std::type_index(typeid(controller)));
}

bool BBXAnalyticsViewControllerTrackingController::replaceMethodImplementation(Selector selector, Implementation implementation,
                                                                               Implementation* slot)
{
    const Implementation previous = selector == Selector::viewDidAppear ? UIViewController::replaceViewDidAppearImplementation(implementation)
                                                                        : UIViewController::replaceViewDidDisappearImplementation(implementation);
    // The slot is written only when a previous implementation existed, so callers pre-set it to
    // nullptr and leave their atomic alone otherwise.
    if (previous && slot) *slot = previous;
    return previous != nullptr;
}

void BBXAnalyticsViewControllerTrackingController::setUpUIViewControllerSwizzle()
{
    {
        std::lock_guard lock(mutex_);
        // The flag is set under the lock before the replacements, so a second caller returns at
        // once; the replacements themselves run outside the lock.
        if (tracking_) return;
        tracking_ = true;
    }
    Implementation previous = nullptr;
    // Without a base implementation the atomic stays null and the tracked function just skips
    // calling it.
    if (replaceMethodImplementation(Selector::viewDidAppear, &trackedViewDidAppear, &previous)) previousViewDidAppear = previous;
    previous = nullptr;
    if (replaceMethodImplementation(Selector::viewDidDisappear, &trackedViewDidDisappear, &previous)) previousViewDidDisappear = previous;
}

void BBXAnalyticsViewControllerTrackingController::cleanUpUIViewControllerSwizzle()
{
    {
        std::lock_guard lock(mutex_);
        if (!tracking_) return;
        tracking_ = false;
    }
    // exchange takes and clears each saved function in one step, so the atomics are null again for
    // a later startTracking.
    if (Implementation previous = previousViewDidAppear.exchange(nullptr)) replaceMethodImplementation(Selector::viewDidAppear, previous, nullptr);
    if (Implementation previous = previousViewDidDisappear.exchange(nullptr)) {
        replaceMethodImplementation(Selector::viewDidDisappear, previous, nullptr);
    }
}

void BBXAnalyticsViewControllerTrackingController::trackedViewDidAppear(UIViewController& controller, bool animated)
{
    // The saved base runs before the delegate hears of it, so the controller's ordinary appearance
    // work comes first.
    if (Implementation previous = previousViewDidAppear.load()) previous(controller, animated);
    // The static function has no this; it reaches the tracker through sharedInstance, so after a
    // reset it gets a fresh tracker with no delegate and reports nothing.
    auto tracker = sharedInstance();
    if (!tracker->shouldLogViewController(controller)) return;
    if (auto delegate = tracker->delegate()) delegate->viewControllerTrackingControllerDidDetectAppearanceOfViewController(*tracker, controller);
}

void BBXAnalyticsViewControllerTrackingController::trackedViewDidDisappear(UIViewController& controller, bool animated)
{
    if (Implementation previous = previousViewDidDisappear.load()) previous(controller, animated);
    auto tracker = sharedInstance();
    if (!tracker->shouldLogViewController(controller)) return;
    if (auto delegate = tracker->delegate()) {
        delegate->viewControllerTrackingControllerDidDetectDisappearanceOfViewController(*tracker, controller);
    }
}
