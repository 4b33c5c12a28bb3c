#pragma once
// SNSdkDelegate: what the social-network client tells the application about a login. Every call is
// made on the main thread; none answers anything.

#include <memory>

#include "platform/foundation/NSError.h"

class SNAccessToken;
class UIViewController;

class SNSdkDelegate {
public:
    virtual ~SNSdkDelegate() = default;

    // The network asks for a captcha; the error carries it.
    virtual void snSdkNeedCaptchaEnter(const NSError& captchaError) = 0;
    // The current token has expired.
    virtual void snSdkTokenHasExpired(const std::shared_ptr<SNAccessToken>& expiredToken) = 0;
    // A login gave a new token.
    virtual void snSdkReceivedNewToken(const std::shared_ptr<SNAccessToken>& newToken) = 0;
    // A login view that the application must present modally.
    virtual void snSdkShouldPresentViewController(const std::shared_ptr<UIViewController>& controller) = 0;
    // The user refused the login, or it failed.
    virtual void snSdkUserDeniedAccess(const NSError& error) = 0;
    // A token the application handed in was taken; optional.
    virtual void snSdkAcceptedUserToken(const std::shared_ptr<SNAccessToken>& token) {}
};
