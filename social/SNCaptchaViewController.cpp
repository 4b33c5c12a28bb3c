/*
 * Creates the captcha screen's controller and subscribes it, through a weak capture, to the
 * answered notification; on that notification its presenter dismisses it, and the destructor
 * unsubscribes. Its view is made lazily as a screen-sized captcha view for the stored record.
 */
#include "social/SNCaptchaViewController.h"

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/ui/UIScreen.h"
#include "social/SNCaptchaView.h"
#include "social/SNPresenter.h"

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
    // The record is read here, so it must be set before the view loads, as
    // captchaControllerWithError does.
    setView(SNCaptchaView::make(UIScreen::mainScreen()->bounds(), captchaError_));
}

void SNCaptchaViewController::presentIn(const std::shared_ptr<UIViewController>& presenter)
{
    SNPresenter::presentOverFrontMost(presenter, sharedController());
}

void SNCaptchaViewController::captchaDidAnswered()
{
    // When nothing is presenting the controller at that moment, the notification has no effect.
    if (auto presenter = presentingViewController()) presenter->dismissViewControllerAnimated(true);
}
