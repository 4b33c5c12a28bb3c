#pragma once
// SNCaptchaView: the captcha the network asks for (API error 14): its picture, fetched from the record's
// captchaImg, above a text field for the answer. Return in the field answers the captcha (the failed call
// is sent again with the answer) and posts "SNCaptchaAnsweredEvent", after which its screen goes away.
// Until the picture arrives a white activity indicator turns where it will be; a picture that cannot be
// fetched leaves the place empty, and the captcha can still be answered.
//
// Main thread. Made by SNCaptchaViewController with std::make_shared (it delegates its text field to
// itself, so it must be held by a shared pointer before initialisation ends: use make()).

#include <memory>

#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIView.h"
#include "social/SNError.h"

class SNCaptchaView : public UIView, public UITextFieldDelegate {
public:
    // A view of `frame` for the record; starts fetching the picture.
    static std::shared_ptr<SNCaptchaView> make(CGRect frame, std::shared_ptr<SNError> error);
    SNCaptchaView(CGRect frame, std::shared_ptr<SNError> error);
    ~SNCaptchaView() override;

    // Places the picture and the field (animated for 0.3 s when the device turned, at once otherwise).
    void deviceDidRotate(bool animated);
    // Answers the captcha with the field's text and says so.
    void doneButtonPressed();
    // The field takes the keyboard as soon as the view is shown.
    void didMoveToSuperview() override;
    // Return in the captcha field answers it and ends editing (NO); other fields: YES.
    bool textFieldShouldReturn(UITextField* textField) override;

    const std::shared_ptr<SNError>& error() const { return error_; }
    const std::shared_ptr<UIImageView>& captchaImage() const { return captchaImage_; }
    const std::shared_ptr<UITextField>& captchaTextField() const { return captchaTextField_; }
    const std::shared_ptr<UIActivityIndicatorView>& imageLoadingActivity() const { return imageLoadingActivity_; }

private:
    void loadImage();
    void stopObserving();

    std::shared_ptr<SNError> error_;
    std::shared_ptr<UIImageView> captchaImage_;
    std::shared_ptr<UITextField> captchaTextField_;
    std::shared_ptr<UIActivityIndicatorView> imageLoadingActivity_;
    bool observing_ = false;
};
