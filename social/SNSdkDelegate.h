#pragma once
// SNSdkDelegate: what the social-network client tells the application about logins, and what it asks
// of it. Every call is made on the main thread.
//
// The first five are required. The others are optional: their defaults do what the client does when
// the application does not answer them.

#include <memory>
#include <optional>

class SNAccessToken;
class SNError;
class UIViewController;

class SNSdkDelegate {
public:
    virtual ~SNSdkDelegate() = default;

    // An API call needs a captcha answered: the API's record (captchaSid, captchaImg, the failed
    // request). The call stays pending until the captcha is answered.
    virtual void snSdkNeedCaptchaEnter(const std::shared_ptr<SNError>& captchaError) = 0;
    // The current token has expired (its text was read, or a parsed or restored token already was).
    virtual void snSdkTokenHasExpired(const std::shared_ptr<SNAccessToken>& expiredToken) = 0;
    // A login was refused or cancelled (code -101 with the callback's reason and description, or -102
    // for Cancel on the in-app page).
    virtual void snSdkUserDeniedAccess(const std::shared_ptr<SNError>& authorizationError) = 0;
    // A login or validation page (a navigation controller) that the application must present modally.
    virtual void snSdkShouldPresentViewController(const std::shared_ptr<UIViewController>& controller) = 0;
    // A login gave a token, and there was none before (or the delegate does not answer
    // snSdkRenewedToken).
    virtual void snSdkReceivedNewToken(const std::shared_ptr<SNAccessToken>& newToken) = 0;

    // A token the application handed in at initialisation was taken.
    virtual void snSdkAcceptedUserToken(const std::shared_ptr<SNAccessToken>& token) {}
    // A login gave a token while one existed. Unanswered: snSdkReceivedNewToken.
    virtual void snSdkRenewedToken(const std::shared_ptr<SNAccessToken>& newToken) { snSdkReceivedNewToken(newToken); }
    // Asked when a login starts: NO keeps the login inside the application when the network's own
    // application is missing. Empty: not answered.
    virtual std::optional<bool> snSdkAuthorizationAllowFallbackToSafari() { return std::nullopt; }
    // Asked when a login starts while none was tried yet: YES logs in inside the application, NO in the
    // browser. Empty: not answered.
    virtual std::optional<bool> snSdkIsBasicAuthorization() { return std::nullopt; }
};
