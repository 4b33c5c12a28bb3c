#pragma once
// SNCaptchaViewController: the screen on which the user answers the captcha the network asks for (API
// error 14). The application makes it from the record its SNSdkDelegate received and presents it with
// presentIn; once the captcha is answered (the notification "SNCaptchaAnsweredEvent", from any sender)
// its presenter dismisses it. Its view is an SNCaptchaView as large as the screen.
//
// Main thread. Made by captchaControllerWithError.

#include <memory>

#include "platform/ui/UIViewController.h"
#include "social/SNError.h"

class SNCaptchaViewController : public UIViewController {
public:
    // The notification posted when the captcha is answered.
    static constexpr const char* CaptchaAnsweredEvent = "SNCaptchaAnsweredEvent";

    static std::shared_ptr<SNCaptchaViewController> captchaControllerWithError(const std::shared_ptr<SNError>& captchaError);
    ~SNCaptchaViewController() override;

    const std::shared_ptr<SNError>& captchaError() const { return captchaError_; }

    // Presents the screen, animated, over the front-most screen that `presenter` presents (or `presenter`
    // itself): a screen that already presents another cannot present a second one. While that screen is
    // in the middle of presenting or dismissing, it tries again 0.3 s later on the main queue.
    void presentIn(const std::shared_ptr<UIViewController>& presenter);

    void loadView() override;
    // Light content (1).
    int64_t preferredStatusBarStyle() const override { return 1; }

private:
    void captchaDidAnswered();

    std::shared_ptr<SNError> captchaError_;
};
