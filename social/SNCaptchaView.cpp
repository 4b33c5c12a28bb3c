/*
 * Builds the captcha screen: a spinner, an image view for the captcha picture and a text field for
 * the answer, centred in the view's width. make() attaches the field's delegate and the rotation
 * observer to the shared instance, lays out the subviews and starts fetching the picture through
 * the client's HTTP queue. Return in the field hands the text to the error record, which resends
 * the failed request, then posts the answered notification the controller listens for. The
 * rotation observer is removed when the captcha is answered or the view is destroyed, whichever
 * happens first.
 */
#include "social/SNCaptchaView.h"

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "social/SNCaptchaViewController.h"
#include "social/SNHTTPClient.h"
#include "social/SNHTTPOperation.h"

namespace {

constexpr const char* kOrientationDidChange = "UIDeviceOrientationDidChangeNotification";

}  // namespace

std::shared_ptr<SNCaptchaView> SNCaptchaView::make(CGRect frame, std::shared_ptr<SNError> error)
{
    auto view = std::make_shared<SNCaptchaView>(frame, std::move(error));
    // The delegate is given as a weak pointer taken from the shared owner, which does not exist
    // yet inside the constructor; that is why this step lives here.
    view->captchaTextField_->setDelegate(std::weak_ptr<UITextFieldDelegate>(view));
    std::weak_ptr<SNCaptchaView> weak = view;
    NSNotificationCenter::defaultCenter()->addObserver(
        view.get(), [weak](const NSNotification&) {
            if (auto self = weak.lock()) self->deviceDidRotate(true);
        },
        kOrientationDidChange, nullptr);
    view->observing_ = true;
    // Subviews start with zero frames, so this first placement, without animation, gives them
    // their positions.
    view->deviceDidRotate(false);
    view->loadImage();
    return view;
}

SNCaptchaView::SNCaptchaView(CGRect frame, std::shared_ptr<SNError> error) : UIView(frame), error_(std::move(error))
{
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    setBackgroundColor(UIColor::colorWithRed(85 / 255.0f, 133 / 255.0f, 188 / 255.0f, 1));
    const CGFloat width = frame.size.width;

    imageLoadingActivity_ = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyleWhiteLarge);
    // The 30-point spinner is centred horizontally: with a width of 320, x = (320 − 30) / 2 = 145
    // and y = 40.
    imageLoadingActivity_->setFrame(CGRectMake((width - 30) / 2, 40, 30, 30));
    imageLoadingActivity_->setHidesWhenStopped(true);
    imageLoadingActivity_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin);
    addSubview(imageLoadingActivity_);
    imageLoadingActivity_->startAnimating();

    captchaImage_ = std::make_shared<UIImageView>(CGRectZero);
    captchaImage_->setContentMode(UIViewContentModeScaleAspectFit);
    captchaImage_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin);
    addSubview(captchaImage_);

    captchaTextField_ = std::make_shared<UITextField>(CGRectZero);
    captchaTextField_->setBorderStyle(UITextBorderStyleRoundedRect);
    captchaTextField_->setTextAlignment(NSTextAlignmentCenter);
    captchaTextField_->setReturnKeyType(UIReturnKeyDone);
    captchaTextField_->setPlaceholder(NSLocalizedString("Enter captcha text"));
    captchaTextField_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin);
    addSubview(captchaTextField_);
}

SNCaptchaView::~SNCaptchaView()
{
    stopObserving();
}

void SNCaptchaView::stopObserving()
{
    // The done button and the destructor both call this; the flag makes the second call a no-op.
    if (!observing_) return;
    observing_ = false;
    NSNotificationCenter::defaultCenter()->removeObserver(this);
}

void SNCaptchaView::loadImage()
{
    if (!error_ || !error_->captchaImg) return;
    // Nothing is fetched when the record has no picture address or the client cannot build a
    // request for it.
    auto request = SNHTTPClient::getClient()->requestWithMethod("GET", *error_->captchaImg, std::nullopt, false);
    if (!request) return;
    auto operation = std::make_shared<SNHTTPOperation>(*request);
    std::weak_ptr<SNCaptchaView> weak = std::static_pointer_cast<SNCaptchaView>(sharedView());
    // The view is held weakly, so a view dismissed before the picture arrives is neither kept
    // alive nor touched. There is no failure block, so a failed fetch leaves the image view empty.
    operation->setCompletionBlockWithSuccess(
        [weak](const std::shared_ptr<SNHTTPOperation>& op, const std::optional<Value>&) {
            auto self = weak.lock();
            if (!self) return;
            // Data that does not decode to an image leaves the image view unchanged.
            if (auto image = UIImage::imageWithData(op->responseData())) self->captchaImage_->setImage(image);
        },
        nullptr);
    SNHTTPClient::getClient()->enqueueOperation(operation);
}

void SNCaptchaView::deviceDidRotate(bool animated)
{
    auto place = [this] {
        const CGFloat width = bounds().size.width;
        // With a width of 320, the 240×79 picture sits at x = 40, y = 20, and the 240×31 field
        // below it at y = 20 + 79 + 10 = 109.
        captchaImage_->setFrame(CGRectMake((width - 240) / 2, 20, 240, 79));
        captchaTextField_->setFrame(CGRectMake((width - 240) / 2, 20 + 79 + 10, 240, 31));
    };
    if (animated) UIView::animateWithDuration(0.3, place);
    else place();
}

void SNCaptchaView::didMoveToSuperview()
{
    // The keyboard is taken only when the view is added; removal, which leaves no superview, does
    // nothing.
    if (superview()) captchaTextField_->becomeFirstResponder();
}

bool SNCaptchaView::textFieldShouldReturn(UITextField* textField)
{
    if (textField != captchaTextField_.get()) return true;
    doneButtonPressed();
    captchaTextField_->resignFirstResponder();
    return false;
}

void SNCaptchaView::doneButtonPressed()
{
    // Order matters. First the answer goes in, which resends the request with the captcha. Then
    // rotation observing stops. Finally the notification is posted, on which the controller
    // dismisses the screen.
    if (error_) error_->answerCaptcha(captchaTextField_->text());
    stopObserving();
    NSNotificationCenter::defaultCenter()->postNotificationName(SNCaptchaViewController::CaptchaAnsweredEvent);
}
