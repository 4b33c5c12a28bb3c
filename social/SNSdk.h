#pragma once
// SNSdk: the process-wide entry point of the social-network client. The application initialises it with
// a delegate and its identifier on the network, asks it to restore a stored login, starts a login
// (inside the application, through the network's own application, or in the browser), hands it the
// login callback URL the platform delivers, and logs out. Results reach the delegate (SNSdkDelegate).
//
// The current token is kept in the standard user defaults under "SN_ACCESS_TOKEN_DEFAULTS_KEY" (see
// SNAccessToken for its form). Where the network lives comes from SNSdkConfiguration.
//
// A login callback is taken only while this process waits for one: from the moment a login or
// validation starts (an authorization URL opened, an in-app page presented) until a callback is taken
// or the page is cancelled. Any other callback is refused, so no other program can plant a token or a
// refusal.
//
// Threads: main thread, except getAccessToken, which the request layer calls from its processing
// threads. Class operations called before initialisation act on no instance: setters do nothing,
// getters give null. Tests start afresh through Environment::resetAll().

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSURL.h"
#include "social/SNAccessToken.h"
#include "social/SNError.h"
#include "social/SNSdkDelegate.h"

class SNSdk final {
public:
    // The user-defaults key of the stored token.
    static constexpr const char* AccessTokenDefaultsKey = "SN_ACCESS_TOKEN_DEFAULTS_KEY";
    // The network application's authorization address; the platform can open it when that application
    // is installed.
    static constexpr const char* NativeAuthorizeURL = "snauthorize://authorize";
    // The client's version, as the network's login pages expect it.
    static constexpr const char* SdkVersion = "1.0.8";

    // Authorization states: what the next login chooses when the network's application is missing.
    enum AuthState : uint64_t {
        AuthStateInAppPage = 1,    // at creation, after a refusal; the in-app page
        AuthStateNativeApp = 2,    // the network's application was opened; the browser
        AuthStateInAppShown = 4,   // the in-app page was presented; the browser
        AuthStateBrowser = 8,      // the browser was opened; the browser
    };

    SNSdk() = default;
    SNSdk(const SNSdk&) = delete;
    SNSdk& operator=(const SNSdk&) = delete;

    // Initialises with the instance's current token (none on the first call).
    static void initializeWithDelegate(const std::shared_ptr<SNSdkDelegate>& delegate, const std::string& appId);
    // Makes the instance once per process (later calls reuse it) and sets the delegate (not retained)
    // and the identifier. A custom token that is not already the current one becomes current (it is not
    // stored) and the delegate hears snSdkAcceptedUserToken.
    static void initializeWithDelegate(const std::shared_ptr<SNSdkDelegate>& delegate, const std::string& appId,
                                       const std::shared_ptr<SNAccessToken>& customToken);
    // The shared instance; null (with a log line) before initialisation.
    static std::shared_ptr<SNSdk> instance();

    // Starts a login for the permission names ("offline" is added when missing). The shorter forms
    // pass NO for what they leave out; the three-argument form chooses between the in-app page and the
    // others (the network's application when installed and not forced away from it, else the browser);
    // the five-argument form takes the display of the in-app page ("mobile" by default). The outcome
    // comes back through processOpenURL or the in-app page. Nothing happens before initialisation.
    static void authorize(const std::vector<std::string>& permissions);
    static void authorize(const std::vector<std::string>& permissions, bool revokeAccess);
    static void authorize(const std::vector<std::string>& permissions, bool revokeAccess, bool forceOAuth);
    static void authorize(const std::vector<std::string>& permissions, bool revokeAccess, bool forceOAuth, bool inApp);
    static void authorize(const std::vector<std::string>& permissions, bool revokeAccess, bool forceOAuth, bool inApp,
                          const std::string& display);
    // YES when the network's own application is installed (the platform can open its authorization URL).
    static bool snAppMayExists();

    // The login callback as the platform delivers it. NO when the source is neither one of the network's
    // applications nor the browser, when the client is not waiting for a callback, or (for the browser
    // and an unknown source) when the URL's scheme is not "sn" + the application identifier. Otherwise
    // processOpenURL(url).
    [[nodiscard]] static bool processOpenURL(const NSURL& url, const std::optional<std::string>& sourceApplication);
    // Reads the callback's fragment: a refusal ("cancel", "error", "fail" from the login host; "error"
    // otherwise) reaches snSdkUserDeniedAccess and answers NO; a validation result ("success" from the
    // login host) is stored and answers YES; an "access_token" becomes the current token, stored and
    // reported, YES. Anything else (no fragment, no token) answers NO and changes nothing.
    [[nodiscard]] static bool processOpenURL(const NSURL& url);

    // Stores the token under the defaults key, makes it current and reports it (snSdkRenewedToken when a
    // token existed, else snSdkReceivedNewToken).
    static void setAccessToken(const std::shared_ptr<SNAccessToken>& token);
    // A refused or cancelled login: state back to the in-app page, permissions cleared, then
    // snSdkUserDeniedAccess with the record.
    static void setAccessTokenError(const std::shared_ptr<SNError>& error);
    // The current token; null when logged out or before initialisation. Any thread.
    static std::shared_ptr<SNAccessToken> getAccessToken();
    // A current token exists and has not expired.
    static bool isLoggedIn();
    // When a token is stored and not expired, it becomes the current token (not stored again, no
    // delegate call): YES. Otherwise NO (an expired stored token stays stored).
    [[nodiscard]] static bool wakeUpSession();
    // As wakeUpSession, and YES only when the token holds every permission named; when it lacks one the
    // current token is cleared.
    [[nodiscard]] static bool wakeUpSession(const std::vector<std::string>& permissions);
    // YES when every name is one of the current token's permissions (exact text); YES for an empty list.
    static bool hasPermissions(const std::vector<std::string>& permissions);
    // Deletes the network's cookies, removes the stored token (synchronizing the defaults) and clears
    // the current token and permissions. The state and the delegate stay.
    static void forceLogout();

    std::shared_ptr<SNSdkDelegate> delegate() const { return delegate_.lock(); }
    uint64_t authState() const { return authState_; }
    const std::string& currentAppId() const { return currentAppId_; }
    std::shared_ptr<SNAccessToken> accessToken() const;
    // The permission list of the last login, "offline" included.
    const std::vector<std::string>& permissions() const { return permissions_; }
    // YES while a login or validation waits for its callback.
    bool isAwaitingCallback() const { return awaitingCallback_; }
    // The in-app pages (login and validation) say when they start and stop waiting.
    void setAwaitingCallback(bool awaiting) { awaitingCallback_ = awaiting; }

private:
    bool readCallback(const NSURL& url);
    bool takeValidationResult(const std::map<std::string, std::string>& pairs);
    void deny(const std::map<std::string, std::string>& pairs);
    void startAuthorization(std::vector<std::string> permissions, bool revokeAccess, bool forceOAuth, bool inApp,
                            const std::string& display);
    void setCurrentToken(std::shared_ptr<SNAccessToken> token);

    std::weak_ptr<SNSdkDelegate> delegate_;
    uint64_t authState_ { AuthStateInAppPage };
    std::string currentAppId_;
    mutable std::mutex tokenMutex_;   // the token is read from processing threads
    std::shared_ptr<SNAccessToken> accessToken_;
    std::vector<std::string> permissions_;
    bool awaitingCallback_ { false };
};
