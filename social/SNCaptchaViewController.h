#pragma once
// SNCaptchaViewController: the screen on which the user answers the captcha the social network asks
// for. The application makes it from the error its SNSdkDelegate received and presents it; once the
// captcha is answered (the notification "SNCaptchaAnsweredEvent", from any sender) the screen's
// presenter dismisses it.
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

    // Presents the screen over `presenter`, animated. While the presenter is in the middle of presenting
    // or dismissing another screen, it tries again 0.3 s later on the main queue.
    void presentIn(const std::shared_ptr<UIViewController>& presenter);

private:
    void captchaDidAnswered();

    std::shared_ptr<SNError> captchaError_;
};
