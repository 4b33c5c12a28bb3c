/*
 * Shows the network's login or validation page. The static entry points make a page, wrap it in a
 * navigation controller and pass that to the client delegate; viewDidLoad then loads redirectUri_
 * into a hidden web view. Every navigation passes through webViewShouldStartLoadWithRequest, which
 * lets ordinary pages load but stops at the blank page, hands it to SNSdk, settles a pending
 * validation and dismisses. A finished load reveals the web view 0.3 s later, and a failed one
 * shows the warning and reloads lastRequest_ 0.5 s later. finished_, set by dismiss, stops further
 * retries.
 */
#include "social/SNAuthorizeController.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURLError.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIScreen.h"
#include "social/SNBundle.h"
#include "social/SNRequest.h"
#include "social/SNSdk.h"
#include "social/SNSdkConfiguration.h"

namespace {

// Sent as the v parameter of every authorization URL.
constexpr const char* kApiVersion = "5.23";

std::shared_ptr<UIColor> networkBlue()
{
    return UIColor::colorWithRed(85 / 255.0f, 133 / 255.0f, 188 / 255.0f, 1);
}

std::string blankPage()
{
    // The redirect target; webViewShouldStartLoadWithRequest recognises the outcome by this
    // prefix, so both read the same configured host.
    return "https://" + SNSdkConfiguration::current().oauthHost + "/blank.html";
}

void after(double seconds, std::function<void()> work)
{
    // Runs work on the main queue after the delay, converted to nanoseconds, so 0.5 becomes
    // 500000000.
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, int64_t(seconds * NSEC_PER_SEC)), dispatch_get_main_queue(), std::move(work));
}

}  // namespace

std::string SNAuthorizeController::buildAuthorizationUrl(const std::string& redirectUri, const std::string& clientId,
                                                         const std::string& scope, bool revoke, const std::string& display)
{
    // Values are inserted as given; revoke true gives revoke=1 and false gives revoke=0.
    return "https://" + SNSdkConfiguration::current().oauthHost +
           NSString::format("/authorize?client_id=%@&scope=%@&redirect_uri=%@&display=%@&v=%@&response_type=token&revoke=%d&sdk_version=%@",
                            clientId, scope, redirectUri, display, kApiVersion, revoke ? 1 : 0, SNSdk::SdkVersion);
}

SNAuthorizeController::SNAuthorizeController(const std::string& appId, const std::vector<std::string>& permissions,
                                             bool revokeAccess, const std::string& displayType)
    : appId_(appId), scope_(NSString::componentsJoinedByString(permissions, ","))
{
    // redirectUri_ receives the full authorization URL, with the blank page inside it as the
    // redirect_uri parameter; startLoading loads this.
    redirectUri_ = buildAuthorizationUrl(blankPage(), appId_, scope_, revokeAccess, displayType);
}

std::shared_ptr<SNAuthorizeController> SNAuthorizeController::self()
{
    return std::static_pointer_cast<SNAuthorizeController>(sharedController());
}

void SNAuthorizeController::presentForAuthorizeWithAppId(const std::string& appId, const std::vector<std::string>& permissions,
                                                         bool revokeAccess, const std::string& displayType)
{
    presentThisController(std::make_shared<SNAuthorizeController>(appId, permissions, revokeAccess, displayType));
}

void SNAuthorizeController::presentForValidation(const std::shared_ptr<SNError>& validationError)
{
    auto sdk = SNSdk::instance();
    if (!sdk || !sdk->delegate()) {
        // Nobody can show the page: the request must not wait for it.
        if (validationError && validationError->request) validationError->request->cancel();
        return;
    }
    // Marks the client as waiting; endValidation and failValidation clear this, while an accepted
    // validation repeats the request without clearing it in this file.
    sdk->setAwaitingCallback(true);
    auto controller = std::make_shared<SNAuthorizeController>();
    controller->validationError_ = validationError;
    presentThisController(controller);
}

void SNAuthorizeController::presentThisController(const std::shared_ptr<SNAuthorizeController>& controller)
{
    auto navigation = std::make_shared<UINavigationController>(controller);
    auto bar = navigation->navigationBar();
    bar->setBarTintColor(networkBlue());
    bar->setTintColor(UIColor::whiteColor());
    bar->setTranslucent(true);
    controller->navigationItem()->setTitleView(std::make_shared<UIImageView>(SNBundle::snLibraryImageNamed("ic_sn_logo_nb")));
    // Held weakly so the page and its container do not own each other; dismiss reaches the
    // container through it.
    controller->navigationController_ = navigation;
    auto sdk = SNSdk::instance();
    // Without an SDK or a delegate the page is built but never shown.
    if (auto delegate = sdk ? sdk->delegate() : nullptr) delegate->snSdkShouldPresentViewController(navigation);
}

// --- The page --------------------------------------------------------------------------------------

void SNAuthorizeController::loadView()
{
    auto root = std::make_shared<UIView>(UIScreen::mainScreen()->bounds());
    root->setBackgroundColor(UIColor::colorWithRed(240 / 255.0f, 242 / 255.0f, 245 / 255.0f, 1));
    setView(root);

    activityMark_ = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyleGray);
    root->addSubview(activityMark_);
    activityMark_->startAnimating();

    warningLabel_ = std::make_shared<UILabel>();
    warningLabel_->setNumberOfLines(3);
    warningLabel_->setHidden(true);
    warningLabel_->setTextColor(networkBlue());
    warningLabel_->setTextAlignment(NSTextAlignmentCenter);
    warningLabel_->setFont(UIFont::boldSystemFontOfSize(15));
    root->addSubview(warningLabel_);

    // Hidden until a load finishes, so the centre indicator is all that shows during the first
    // load.
    webView_ = std::make_shared<UIWebView>(root->bounds());
    webView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    webView_->setDelegate(std::static_pointer_cast<UIWebViewDelegate>(self()));
    webView_->setHidden(true);
    webView_->scrollView()->setBounces(false);
    webView_->scrollView()->setClipsToBounds(false);
    root->addSubview(webView_);

    // The Cancel action holds the page weakly, so the button does not keep the page alive; a tap
    // after the page is freed does nothing.
    std::weak_ptr<SNAuthorizeController> weak = self();
    navigationItem()->setLeftBarButtonItem(std::make_shared<UIBarButtonItem>(
        SNBundle::localizedString("Cancel"), UIBarButtonItemStyleBordered, [weak](UIBarButtonItem*) {
            if (auto page = weak.lock()) page->cancelAuthorization();
        }));
    setElementsPositions(1, 0);
}

void SNAuthorizeController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    startLoading();
}

void SNAuthorizeController::startLoading()
{
    // A validation page is made with no URL, so its first load takes the record's redirectUri; a
    // login page already has one and keeps it.
    if (redirectUri_.empty() && validationError_ && validationError_->redirectUri) redirectUri_ = *validationError_->redirectUri;
    auto url = NSURL::URLWithString(redirectUri_);
    // If the URL does not parse or there is no web view yet, nothing is loaded and the indicator
    // keeps spinning.
    if (url && webView_) webView_->loadRequest(NSURLRequest(*url));
}

void SNAuthorizeController::setElementsPositions(int64_t orientation, double duration)
{
    CGRect screen = UIScreen::mainScreen()->bounds();
    // Orientations 1 and 2 use the screen size as is; any other value swaps the sides, so a 320 by
    // 480 screen is laid out 480 wide and 320 high.
    const bool upright = orientation == 1 || orientation == 2;
    const CGFloat width = upright ? screen.size.width : screen.size.height;
    const CGFloat height = upright ? screen.size.height : screen.size.width;
    auto mark = activityMark_;
    auto label = warningLabel_;
    if (!mark || !label) return;
    UIView::animateWithDuration(duration, [mark, label, width, height] {
        // The indicator sits 64 points above centre, and the label starts 1.2 indicator heights
        // below the indicator's top, 10 points in from each side, so it is 300 wide on a 320-wide
        // layout.
        mark->setCenter(CGPointMake(width / 2, height / 2 - 64));
        const CGRect frame = mark->frame();
        label->setFrame(CGRectMake(10, frame.origin.y + 1.2 * frame.size.height, width - 20, 50));
    });
}

void SNAuthorizeController::setRightBarButtonActivity()
{
    auto indicator = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyleWhite);
    indicator->sizeToFit();
    indicator->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                                   UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
    indicator->startAnimating();
    navigationItem()->setRightBarButtonItem(std::make_shared<UIBarButtonItem>(indicator), true);
}

// --- Navigation ------------------------------------------------------------------------------------

bool SNAuthorizeController::webViewShouldStartLoadWithRequest(UIWebView& webView, const NSURLRequest& request, UIWebViewNavigationType)
{
    lastRequest_ = request;
    const std::string urlText = request.URL().absoluteString();
    statusText_ = urlText;
    // The bar spinner appears only once the web view is visible and the right slot is empty, so
    // during the first load only the centre indicator shows.
    if (!webView.isHidden() && !navigationItem()->rightBarButtonItem()) setRightBarButtonActivity();
    // Every URL that does not start with the blank page loads normally.
    if (!urlText.starts_with(blankPage())) return true;

    // The network's outcome: never loaded, handed to the client as if its own application sent it.
    const bool accepted = SNSdk::processOpenURL(request.URL(), SNSdkConfiguration::current().mainNativeClientBundleId());
    if (validationError_ && validationError_->request) {
        // A refused validation ends the request with the validation error rather than leaving it waiting.
        if (accepted) {
            validationError_->request->repeat();
        } else {
            failValidation();
        }
    }
    // Cleared so that nothing later on this page can settle the same request again.
    validationError_.reset();
    dismiss();
    return false;
}

void SNAuthorizeController::webViewDidFailLoadWithError(UIWebView&, const NSError& error)
{
    // Cancelled loads, and any failure after dismiss has begun, show no warning and schedule no
    // retry.
    if (finished_ || error.code == NSURLErrorCancelled) return;
    warningLabel_->setText(NSLocalizedString("Please check your internet connection"));
    warningLabel_->setHidden(false);
    std::weak_ptr<SNAuthorizeController> weak = self();
    // Each failure schedules one retry, and a failing retry schedules the next, so retries
    // continue until a load succeeds or the page finishes.
    after(0.5, [weak] {
        auto page = weak.lock();
        // The weak capture lets a freed page drop the retry; lastRequest_ is empty only if no
        // navigation has been seen.
        if (!page || page->finished_ || !page->lastRequest_) return;
        page->webView_->loadRequest(*page->lastRequest_);
        if (!page->navigationItem()->rightBarButtonItem()) page->setRightBarButtonActivity();
    });
}

void SNAuthorizeController::webViewDidFinishLoad(UIWebView&)
{
    std::weak_ptr<SNAuthorizeController> weak = self();
    after(0.3, [weak] {
        auto page = weak.lock();
        if (!page) return;
        page->warningLabel_->setHidden(true);
        page->webView_->setHidden(false);
        page->navigationItem()->setRightBarButtonItem(nullptr);
    });
}

// --- Closing ---------------------------------------------------------------------------------------

void SNAuthorizeController::cancelAuthorization()
{
    if (!validationError_) {
        SNSdk::setAccessTokenError(SNError::errorWithCode(SN_CANCELED));
    } else {
        endValidation();
    }
    dismiss();
}

void SNAuthorizeController::endValidation()
{
    // Nothing is reported to the delegate; the failed request ends as canceled.
    if (auto sdk = SNSdk::instance()) sdk->setAwaitingCallback(false);
    if (validationError_ && validationError_->request) validationError_->request->cancel();
}

void SNAuthorizeController::failValidation()
{
    if (auto sdk = SNSdk::instance()) sdk->setAwaitingCallback(false);
    // The validation record becomes the apiError of an SN_API_ERROR record, which errorWithSnError
    // wraps for fail. Callers check validationError_ and its request first.
    auto outer = SNError::errorWithCode(SN_API_ERROR);
    outer->apiError = validationError_;
    validationError_->request->fail(SNError::errorWithSnError(outer));
}

void SNAuthorizeController::dismiss()
{
    // Set first so that load failures arriving during the close are ignored, even when the
    // dismissal itself is put off.
    finished_ = true;
    auto navigation = navigationController_.lock();
    if (!navigation || navigation->isBeingDismissed()) return;
    if (navigation->isBeingPresented()) {
        auto page = self();
        // A container still being presented cannot be dismissed yet, so the call repeats every 0.3
        // s, holding the page strongly until it goes through.
        after(0.3, [page] { page->dismiss(); });
        return;
    }
    if (auto presenter = navigation->presentingViewController()) presenter->dismissViewControllerAnimated(true);
}
