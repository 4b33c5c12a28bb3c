#pragma once
// What the view-controller tracker tells its delegate: a view controller appeared or disappeared. Called
// on the thread of the appearance calls (the main thread), synchronously.

class BBXAnalyticsViewControllerTrackingController;
class UIViewController;

class BBXAnalyticsViewControllerTrackingDelegate {
public:
    virtual ~BBXAnalyticsViewControllerTrackingDelegate() = default;
    virtual void viewControllerTrackingControllerDidDetectAppearanceOfViewController(BBXAnalyticsViewControllerTrackingController& tracker,
                                                                                     UIViewController& controller) = 0;
    virtual void viewControllerTrackingControllerDidDetectDisappearanceOfViewController(BBXAnalyticsViewControllerTrackingController& tracker,
                                                                                        UIViewController& controller) = 0;
};
