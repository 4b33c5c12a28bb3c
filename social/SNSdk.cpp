/*
 * Keeps one shared client instance and drives login through it. A login starts by choosing the
 * in-app page, the network's application or the browser from authState_ and the delegate's
 * answers, then marks the client as waiting. A callback URL is first checked against its source
 * application and URL scheme, then read as a refusal, a validation result or a new token. Tokens
 * pass through setAccessToken, which stores them in the user defaults, makes them current and
 * tells the delegate. Only the token is guarded by a mutex; the other fields are used from the
 * main thread.
 */
#include "social/SNSdk.h"

#include <algorithm>

#include "platform/foundation/Environment.h"
#include "platform/foundation/NSHTTPCookieStorage.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/UIApplication.h"
#include "social/SNAuthorizeController.h"
#include "social/SNSdkConfiguration.h"
#include "social/SNUtil.h"

namespace {

// The process-wide slot for the instance; its mutex guards only the pointer.
struct Shared {
    std::mutex mutex;
    std::shared_ptr<SNSdk> instance;
};

Shared& shared()
{
    // Built once and never freed, so the reset hook registered here can always reach it.
    static Shared* s = [] {
        auto* made = new Shared;
        Environment::registerReset("SNSdk", [made] {
            // Declared before the lock, so the old instance is released after the mutex is
            // unlocked, not while it is held.
            std::shared_ptr<SNSdk> old;
            std::lock_guard lock(made->mutex);
            old.swap(made->instance);
        });
        return made;
    }();
    return *s;
}

// The instance without the log line of instance().
std::shared_ptr<SNSdk> existing()
{
    Shared& s = shared();
    std::lock_guard lock(s.mutex);
    return s.instance;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    // Both sides are lowercased, so "HTTPS" matches "https".
    return NSString::lowercaseString(a) == NSString::lowercaseString(b);
}

// The URL is on the network's login host: https, and its host (with the port when it has one) is the
// configured one. A host that only begins with the configured text is another host.
bool isOnLoginHost(const NSURL& url)
{
    const std::string oauthHost = SNSdkConfiguration::current().oauthHost;
    // With no configured login host, no URL counts as on it.
    if (oauthHost.empty() || !equalsIgnoringCase(url.scheme(), "https")) return false;
    std::string host = url.host();
    // The port is kept in the compared text, so "host:8443" matches only a configured "host:8443".
    if (url.port()) host += ":" + std::to_string(*url.port());
    return equalsIgnoringCase(host, oauthHost);
}

}  // namespace

void SNSdk::initializeWithDelegate(const std::shared_ptr<SNSdkDelegate>& delegate, const std::string& appId)
{
    // Passing the current token back makes the token check below see the same pointer, so
    // reinitialising does not report the token again.
    auto sdk = existing();
    initializeWithDelegate(delegate, appId, sdk ? sdk->accessToken() : nullptr);
}

void SNSdk::initializeWithDelegate(const std::shared_ptr<SNSdkDelegate>& delegate, const std::string& appId,
                                   const std::shared_ptr<SNAccessToken>& customToken)
{
    Shared& s = shared();
    std::shared_ptr<SNSdk> sdk;
    {
        std::lock_guard lock(s.mutex);
        // The lock covers only creating and fetching the instance. The delegate and identifier are
        // set afterwards, on the main thread.
        if (!s.instance) s.instance = std::make_shared<SNSdk>();
        sdk = s.instance;
    }
    sdk->delegate_ = delegate;
    sdk->currentAppId_ = appId;
    // Compares pointers: a different object with the same text still becomes current and is
    // reported.
    if (customToken && customToken != sdk->accessToken()) {
        sdk->setCurrentToken(customToken);
        if (delegate) delegate->snSdkAcceptedUserToken(customToken);
    }
}

std::shared_ptr<SNSdk> SNSdk::instance()
{
    auto sdk = existing();
    // Only logs; callers must handle the null result themselves.
    if (!sdk) NSLog("%s %@", "+[SNSdk instance]", "SNSdk should be initialized. Use [SNSdk initialize:delegate] method");
    return sdk;
}

std::shared_ptr<SNAccessToken> SNSdk::accessToken() const
{
    std::lock_guard lock(tokenMutex_);
    return accessToken_;
}

void SNSdk::setCurrentToken(std::shared_ptr<SNAccessToken> token)
{
    std::lock_guard lock(tokenMutex_);
    accessToken_ = std::move(token);
}

// --- Starting a login -----------------------------------------------------------------------------------

void SNSdk::authorize(const std::vector<std::string>& permissions)
{
    authorize(permissions, false);
}

void SNSdk::authorize(const std::vector<std::string>& permissions, bool revokeAccess)
{
    authorize(permissions, revokeAccess, false);
}

void SNSdk::authorize(const std::vector<std::string>& permissions, bool revokeAccess, bool forceOAuth)
{
    auto sdk = instance();
    if (!sdk) return;
    auto delegate = sdk->delegate();
    // The delegate's basic-authorization answer is asked only while the state is still the in-app
    // page. YES keeps that state; NO switches it to the native application, which sends the next
    // login to the browser when that application is missing.
    if (sdk->authState_ == AuthStateInAppPage && delegate) {
        if (auto basic = delegate->snSdkIsBasicAuthorization()) sdk->authState_ = *basic ? AuthStateInAppPage : AuthStateNativeApp;
    }
    if (delegate) {
        // A NO here overrides everything above and forces the in-app page.
        if (auto fallback = delegate->snSdkAuthorizationAllowFallbackToSafari(); fallback && !*fallback)
            sdk->authState_ = AuthStateInAppPage;
    }
    // Example: with the network's application installed, inApp is false whatever the state, and
    // the native or browser path runs.
    const bool inApp = !snAppMayExists() && sdk->authState_ == AuthStateInAppPage;
    authorize(permissions, revokeAccess, forceOAuth, inApp);
}

void SNSdk::authorize(const std::vector<std::string>& permissions, bool revokeAccess, bool forceOAuth, bool inApp)
{
    authorize(permissions, revokeAccess, forceOAuth, inApp, "mobile");
}

void SNSdk::authorize(const std::vector<std::string>& permissions, bool revokeAccess, bool forceOAuth, bool inApp,
                      const std::string& display)
{
    if (auto sdk = instance()) sdk->startAuthorization(permissions, revokeAccess, forceOAuth, inApp, display);
}

void SNSdk::startAuthorization(std::vector<std::string> permissions, bool revokeAccess, bool forceOAuth, bool inApp,
                               const std::string& display)
{
    // The vector is a copy, so the caller's list is not changed. "offline" is added only once.
    if (std::find(permissions.begin(), permissions.end(), "offline") == permissions.end()) permissions.push_back("offline");
    permissions_ = permissions;
    // Waiting starts before anything is opened: an opened application may answer at once.
    awaitingCallback_ = true;
    if (inApp) {
        SNAuthorizeController::presentForAuthorizeWithAppId(currentAppId_, permissions_, revokeAccess, display);
        // Later logins without the network's application go to the browser.
        authState_ = AuthStateInAppShown;
        return;
    }
    const std::string scope = NSString::componentsJoinedByString(permissions_, ",");
    auto application = UIApplication::sharedApplication();
    // revoke is sent as 1 or 0. The scope is the permission names joined by commas, e.g.
    // "wall,groups,photos,offline".
    const std::string nativeURL = NSString::format("%@?client_id=%@&scope=%@&revoke=%d&sdk_version=%@", NativeAuthorizeURL,
                                                   currentAppId_, scope, revokeAccess ? 1 : 0, SdkVersion);
    // forceOAuth skips the native application even when it is installed.
    if (!forceOAuth && application->canOpenURL(nativeURL)) {
        authState_ = AuthStateNativeApp;
        application->openURL(nativeURL);
        return;
    }
    // The redirect is "sn" plus the application identifier, the same scheme processOpenURL(url,
    // source) accepts.
    const std::string browserURL = SNAuthorizeController::buildAuthorizationUrl(
        NSString::format("sn%@://authorize", currentAppId_), currentAppId_, scope, revokeAccess, "mobile");
    authState_ = AuthStateBrowser;
    application->openURL(browserURL);
}

bool SNSdk::snAppMayExists()
{
    return UIApplication::sharedApplication()->canOpenURL(NativeAuthorizeURL);
}

// --- The login callback ---------------------------------------------------------------------------------

bool SNSdk::processOpenURL(const NSURL& url, const std::optional<std::string>& sourceApplication)
{
    auto sdk = instance();
    if (!sdk) return false;
    const SNSdkConfiguration configuration = SNSdkConfiguration::current();
    const auto& natives = configuration.nativeClientBundleIds;
    // A callback from one of the network's own applications skips the scheme check.
    if (sourceApplication && std::find(natives.begin(), natives.end(), *sourceApplication) != natives.end())
        return processOpenURL(url);
    // A named source other than the browser is refused. A missing source is treated like the
    // browser: only the scheme decides.
    if (sourceApplication && *sourceApplication != configuration.browserBundleId) return false;
    if (!equalsIgnoringCase(url.scheme(), "sn" + sdk->currentAppId_)) return false;
    return processOpenURL(url);
}

bool SNSdk::processOpenURL(const NSURL& url)
{
    auto sdk = instance();
    // Callbacks arriving while no login waits are refused here, before any fragment is read.
    if (!sdk || !sdk->awaitingCallback_) return false;
    return sdk->readCallback(url);
}

bool SNSdk::readCallback(const NSURL& url)
{
    const std::string& text = url.absoluteString();
    const size_t hash = text.find('#');
    // A URL with no "#", or one ending in "#", is refused and leaves the state as it was.
    if (hash == std::string::npos || hash + 1 == text.size()) return false;
    const std::string fragment = text.substr(hash + 1);
    const auto pairs = SNUtil::explodeQueryString(fragment);

    // Only the login host may report "cancel" or "fail"; from any other URL just "error" counts as
    // a refusal.
    if (isOnLoginHost(url)) {
        // The first refusal key found decides; deny also stops the waiting.
        for (const char* refusal : {"cancel", "error", "fail"}) {
            if (pairs.count(refusal)) {
                deny(pairs);
                return false;
            }
        }
        // A "success" result never reaches the token parsing below.
        if (pairs.count("success")) return takeValidationResult(pairs);
    } else if (pairs.count("error")) {
        deny(pairs);
        return false;
    }

    // The requested permissions are appended, so the parsed token records what this login asked
    // for.
    auto token = SNAccessToken::tokenFromUrlString(fragment + "&permissions=" + NSString::componentsJoinedByString(permissions_, ","));
    // A fragment without token text is refused, and the client keeps waiting for another callback.
    if (token->accessTokenText().empty()) return false;
    // Waiting stops before the delegate is told, so a callback repeated from inside a delegate
    // call is refused.
    awaitingCallback_ = false;
    setAccessToken(token);
    return true;
}

bool SNSdk::takeValidationResult(const std::map<std::string, std::string>& pairs)
{
    const auto current = accessToken();
    // Each field comes from the reply when present, else from the current token. With no current
    // token, a missing access_token or user_id becomes empty text.
    auto pick = [&](const char* key, std::optional<std::string> fallback) -> std::optional<std::string> {
        auto it = pairs.find(key);
        return it != pairs.end() ? std::optional<std::string>(it->second) : fallback;
    };
    auto validated = SNAccessToken::tokenWithToken(
        pick("access_token", current ? std::optional<std::string>(current->accessTokenText()) : std::nullopt).value_or(""),
        pick("secret", current ? current->secret() : std::nullopt),
        pick("user_id", current ? std::optional<std::string>(current->userId()) : std::nullopt).value_or(""));
    // Without a current token, the validated token keeps the defaults
    // SNAccessToken::tokenWithToken gives it.
    if (current) {
        validated->setExpiresIn(current->expiresIn());
        validated->setPermissions(current->permissions());
        validated->setHttpsRequired(current->httpsRequired());
        // The validated token lives as long as the one it validates.
        validated->setCreated(current->created());
    }
    // The result is only stored here. It does not become the current token, and the delegate is
    // not told.
    validated->saveTokenToDefaults(AccessTokenDefaultsKey);
    awaitingCallback_ = false;
    return true;
}

void SNSdk::deny(const std::map<std::string, std::string>& pairs)
{
    // The whole fragment goes into the error record.
    setAccessTokenError(SNError::errorWithQuery(pairs));
}

// --- The token ------------------------------------------------------------------------------------------

void SNSdk::setAccessToken(const std::shared_ptr<SNAccessToken>& token)
{
    auto sdk = instance();
    if (!sdk || !token) return;
    // Stored before the delegate is told. With no instance, the token is neither stored nor made
    // current.
    token->saveTokenToDefaults(AccessTokenDefaultsKey);
    const auto previous = sdk->accessToken();
    sdk->setCurrentToken(token);
    auto delegate = sdk->delegate();
    if (!delegate) return;
    // previous is read before the swap, so the first token ever gives snSdkReceivedNewToken and
    // later ones give snSdkRenewedToken.
    if (previous) delegate->snSdkRenewedToken(token);
    else delegate->snSdkReceivedNewToken(token);
}

void SNSdk::setAccessTokenError(const std::shared_ptr<SNError>& error)
{
    auto sdk = instance();
    if (!sdk) return;
    // The next login goes back to choosing the in-app page.
    sdk->authState_ = AuthStateInAppPage;
    sdk->permissions_.clear();
    sdk->awaitingCallback_ = false;
    if (auto delegate = sdk->delegate()) delegate->snSdkUserDeniedAccess(error);
}

std::shared_ptr<SNAccessToken> SNSdk::getAccessToken()
{
    auto sdk = existing();
    return sdk ? sdk->accessToken() : nullptr;
}

bool SNSdk::isLoggedIn()
{
    auto token = getAccessToken();
    return token && !token->isExpired();
}

bool SNSdk::wakeUpSession()
{
    auto token = SNAccessToken::tokenFromDefaults(AccessTokenDefaultsKey);
    // An expired stored token is left in the defaults.
    if (!token || token->isExpired()) return false;
    if (auto sdk = instance()) sdk->setCurrentToken(token);
    return true;
}

bool SNSdk::wakeUpSession(const std::vector<std::string>& permissions)
{
    if (!wakeUpSession()) return false;
    if (hasPermissions(permissions)) return true;
    // Uses existing() so clearing does not log.
    if (auto sdk = existing()) sdk->setCurrentToken(nullptr);
    return false;
}

bool SNSdk::hasPermissions(const std::vector<std::string>& permissions)
{
    // An empty list is granted even when no token exists.
    if (permissions.empty()) return true;
    auto token = getAccessToken();
    if (!token) return false;
    const auto& granted = token->permissions();
    return std::all_of(permissions.begin(), permissions.end(),
                       [&](const std::string& name) { return std::find(granted.begin(), granted.end(), name) != granted.end(); });
}

void SNSdk::forceLogout()
{
    const std::string domain = SNSdkConfiguration::current().cookieDomain;
    auto cookies = NSHTTPCookieStorage::sharedHTTPCookieStorage();
    for (const NSHTTPCookie& cookie : cookies->cookies()) {
        // An empty configured domain deletes no cookies. Otherwise every cookie whose domain
        // contains the configured text is deleted.
        if (!domain.empty() && NSString::contains(cookie.domain, domain)) cookies->deleteCookie(cookie);
    }
    auto defaults = NSUserDefaults::standardUserDefaults();
    // synchronize writes the removal out at once.
    defaults->removeObjectForKey(AccessTokenDefaultsKey);
    defaults->synchronize();
    // The authorization state, delegate and identifier are kept, so the next login chooses as
    // before.
    if (auto sdk = existing()) {
        sdk->setCurrentToken(nullptr);
        sdk->permissions_.clear();
    }
}
