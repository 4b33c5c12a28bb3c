#pragma once
// SNAuthorizeController: the network's login page inside the application, and the page on which the
// network validates a login (API error 17). It is handed to the application, inside a navigation
// controller, through the client's delegate (snSdkShouldPresentViewController), which presents it
// modally.
//
// The page watches its web view's navigation: a navigation to the login host's "/blank.html" (where
// the network sends the outcome, in the fragment) is handed to SNSdk::processOpenURL and closes the page
// without loading it; for a validation page an accepted outcome repeats the failed request. A failed load
// shows a warning and loads the last navigation again 0.5 s later, until it loads or the user cancels.
// Cancel on a login page reports -102 (snSdkUserDeniedAccess). On a validation page, Cancel ends the
// failed request with -102 (canceled), and a refused validation ends it with its validation error
// (-101, API code 17), so its caller does not wait for ever.
//
// Main thread. Made by the class operations below; owned by its navigation controller.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSURLRequest.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWebView.h"
#include "social/SNError.h"

class SNAuthorizeController : public UIViewController, public UIWebViewDelegate {
public:
    // "https://" + the login host + "/authorize?client_id=...&scope=...&redirect_uri=...&display=...
    // &v=5.23&response_type=token&revoke=0|1&sdk_version=1.0.8". Nothing is escaped: every value is the
    // program's own.
    static std::string buildAuthorizationUrl(const std::string& redirectUri, const std::string& clientId,
                                             const std::string& scope, bool revoke, const std::string& display);
    // A login page for the application (the permissions joined by "," as scope; the login host's
    // "/blank.html" as redirect), handed to the delegate.
    static void presentForAuthorizeWithAppId(const std::string& appId, const std::vector<std::string>& permissions,
                                             bool revokeAccess, const std::string& displayType);
    // The validation page for the record of API error 17 (it loads the record's redirectUri), handed to
    // the delegate. Without a delegate to show it, the record's request ends at once with -102.
    static void presentForValidation(const std::shared_ptr<SNError>& validationError);
    // Wraps the page in a new navigation controller (the network's blue bar, white tint, the logo as
    // title) and hands that to the client's delegate; the page keeps it (weakly) as its container.
    static void presentThisController(const std::shared_ptr<SNAuthorizeController>& controller);

    SNAuthorizeController() = default;
    SNAuthorizeController(const std::string& appId, const std::vector<std::string>& permissions, bool revokeAccess,
                          const std::string& displayType);

    const std::string& appId() const { return appId_; }
    const std::string& scope() const { return scope_; }
    // The URL the page loads (for a validation page, set when loading starts).
    const std::string& redirectUri() const { return redirectUri_; }
    // The record of API error 17 when this is a validation page.
    const std::shared_ptr<SNError>& validationError() const { return validationError_; }
    std::shared_ptr<UINavigationController> containerController() const { return navigationController_.lock(); }
    // Set once the page starts closing; load failures are ignored from then on.
    bool isFinished() const { return finished_; }

    // Null before the view is loaded.
    const std::shared_ptr<UIWebView>& webView() const { return webView_; }
    const std::shared_ptr<UILabel>& warningLabel() const { return warningLabel_; }
    const std::shared_ptr<UIActivityIndicatorView>& activityMark() const { return activityMark_; }
    const std::optional<NSURLRequest>& lastRequest() const { return lastRequest_; }
    // The URL text of the last navigation.
    const std::string& statusText() const { return statusText_; }

    // Background, indicator, warning label, the hidden web view, the Cancel button.
    void loadView() override;
    // Starts loading.
    void viewDidLoad() override;
    // Loads redirectUri (taken from the validation record when not set).
    void startLoading();
    // Places the indicator and the warning for the orientation, animated over the duration.
    void setElementsPositions(int64_t orientation, double duration);
    void willRotateToInterfaceOrientation(int64_t orientation, double duration) { setElementsPositions(orientation, duration); }
    // Cancel: see the header comment; then dismiss.
    void cancelAuthorization();
    // Marks the page finished and has its presenter dismiss the container (0.3 s later again while the
    // container is still being presented; nothing while it is being dismissed).
    void dismiss();
    // Light content (1).
    int64_t preferredStatusBarStyle() const override { return 1; }

    bool webViewShouldStartLoadWithRequest(UIWebView& webView, const NSURLRequest& request,
                                           UIWebViewNavigationType navigationType) override;
    void webViewDidFinishLoad(UIWebView& webView) override;
    void webViewDidFailLoadWithError(UIWebView& webView, const NSError& error) override;

protected:
    void setRightBarButtonActivity();
    // A validation page closing without a result: the client stops waiting and the request ends with -102.
    void endValidation();
    // A refused validation: the failed request ends with its validation error.
    void failValidation();
    std::shared_ptr<SNAuthorizeController> self();

    bool finished_ = false;
    std::shared_ptr<UIWebView> webView_;
    std::string appId_;
    std::string scope_;
    std::string redirectUri_;
    std::shared_ptr<UIActivityIndicatorView> activityMark_;
    std::shared_ptr<UILabel> warningLabel_;
    std::string statusText_;
    std::shared_ptr<SNError> validationError_;
    std::optional<NSURLRequest> lastRequest_;
    std::weak_ptr<UINavigationController> navigationController_;
};
