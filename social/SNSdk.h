#pragma once
// SNSdk: the process-wide entry point of the social-network client. The application initialises it with
// a delegate and its identifier on the network, asks it to restore a stored login, starts a login
// (through the network's own application when installed, else the browser), hands it the login
// callback URL the platform delivers, and logs out. Results reach the delegate (SNSdkDelegate).
//
// The current token is kept in the standard user defaults under "SN_ACCESS_TOKEN_DEFAULTS_KEY"
// (see SNAccessToken for its form).
//
// Main thread. Class operations called before initializeWithDelegate act on no instance. Tests start
// afresh through Environment::resetAll().

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSURL.h"
#include "social/SNAccessToken.h"
#include "social/SNSdkDelegate.h"

class SNSdk {
public:
    // The user-defaults key of the stored token.
    static constexpr const char* AccessTokenDefaultsKey = "SN_ACCESS_TOKEN_DEFAULTS_KEY";
    // The network's domain (its cookies are those whose domain contains it) and its login host.
    static constexpr const char* NetworkDomain = "snetwork.example";
    static constexpr const char* OAuthHost = "oauth.snetwork.example";
    // Bundle identifiers of the network's own applications, and of the platform's browser.
    static constexpr const char* NativeClientBundleIds[] = {"com.snetwork.client", "com.snetwork.client.hd",
                                                            "com.snetwork.messenger"};
    static constexpr const char* BrowserBundleId = "com.platform.browser";
    // The network application's authorization address.
    static constexpr const char* NativeAuthorizeURL = "snauthorize://authorize";

    SNSdk() = default;
    SNSdk(const SNSdk&) = delete;
    SNSdk& operator=(const SNSdk&) = delete;

    // Makes the shared instance with the delegate (not retained) and identifier, or gives them to the
    // existing one, which keeps its token.
    static void initializeWithDelegate(const std::shared_ptr<SNSdkDelegate>& delegate, const std::string& appId);
    // The shared instance; null before initialisation.
    static std::shared_ptr<SNSdk> instance();

    // The login callback. NO when the source is neither one of the network's applications nor the
    // browser (no source counts as the browser), or when the URL's scheme is not "sn" + the application
    // identifier, whatever the source. Otherwise reads the URL's fragment: an "error" pair is
    // a refusal (snSdkUserDeniedAccess, NO); an "access_token" becomes the current token, stored and
    // reported (snSdkReceivedNewToken, YES); anything else gives NO.
    static bool processOpenURL(const NSURL& url, const std::optional<std::string>& sourceApplication);
    // When a token is stored and not expired, it becomes the current token: YES. Otherwise NO and
    // nothing changes.
    static bool wakeUpSession();
    // Starts a login for the permission scopes ("offline" is added when missing), display "mobile":
    // through the network's application when it is installed and forceOAuth is NO, else the browser.
    // The outcome comes back through processOpenURL. Nothing happens before initialisation.
    static void authorize(const std::vector<std::string>& permissions, bool revokeAccess, bool forceOAuth, bool inApp);
    // YES when the network's own application is installed (the platform can open its authorization URL).
    static bool snAppMayExists();
    // Deletes the network's cookies, removes the stored token (synchronizing the defaults) and clears
    // the current token and permissions.
    static void forceLogout();
    // The current token; null when logged out or before initialisation.
    static std::shared_ptr<SNAccessToken> getAccessToken();

    std::shared_ptr<SNSdkDelegate> delegate() const { return delegate_.lock(); }
    const std::string& currentAppId() const { return currentAppId_; }
    const std::shared_ptr<SNAccessToken>& accessToken() const { return accessToken_; }
    // The permission list of the last login, "offline" included.
    const std::vector<std::string>& permissions() const { return permissions_; }

private:
    bool processCallback(const NSURL& url);
    void setAccessToken(const std::shared_ptr<SNAccessToken>& token);

    std::weak_ptr<SNSdkDelegate> delegate_;
    std::string currentAppId_;
    std::shared_ptr<SNAccessToken> accessToken_;
    std::vector<std::string> permissions_;
};
