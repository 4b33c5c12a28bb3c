#include "social/SNCaptchaViewController.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/ui/UIScreen.h"
#include "social/SNCaptchaView.h"

std::shared_ptr<SNCaptchaViewController> SNCaptchaViewController::captchaControllerWithError(const std::shared_ptr<SNError>& captchaError)
{
    auto controller = std::make_shared<SNCaptchaViewController>();
    controller->captchaError_ = captchaError;
    std::weak_ptr<SNCaptchaViewController> weak = controller;
    NSNotificationCenter::defaultCenter()->addObserver(
        controller.get(),
        [weak](const NSNotification&) {
            if (auto self = weak.lock()) self->captchaDidAnswered();
        },
        CaptchaAnsweredEvent, nullptr);
    return controller;
}

SNCaptchaViewController::~SNCaptchaViewController()
{
    NSNotificationCenter::defaultCenter()->removeObserver(this);
}

void SNCaptchaViewController::loadView()
{
    setView(SNCaptchaView::make(UIScreen::mainScreen()->bounds(), captchaError_));
}

void SNCaptchaViewController::presentIn(const std::shared_ptr<UIViewController>& presenter)
{
    if (!presenter) return;
    // The front-most screen: the one the chain of presented screens ends with.
    std::shared_ptr<UIViewController> front = presenter;
    while (auto next = front->presentedViewController()) {
        if (next->isBeingPresented() || next->isBeingDismissed()) {
            // The retry keeps both alive until it runs.
            auto self = std::static_pointer_cast<SNCaptchaViewController>(sharedController());
            dispatch_after(dispatch_time(DISPATCH_TIME_NOW, int64_t(0.3 * NSEC_PER_SEC)), dispatch_get_main_queue(),
                           [self, presenter] { self->presentIn(presenter); });
            return;
        }
        front = next;
    }
    front->presentViewController(sharedController(), true);
}

void SNCaptchaViewController::captchaDidAnswered()
{
    if (auto presenter = presentingViewController()) presenter->dismissViewControllerAnimated(true);
}
