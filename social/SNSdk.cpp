#include "social/SNSdk.h"

#include <algorithm>
#include <mutex>

#include "platform/foundation/Environment.h"
#include "platform/foundation/NSHTTPCookieStorage.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/UIApplication.h"
#include "social/SNUtil.h"

namespace {

constexpr const char* kErrorDomain = "SNSdkErrorDomain";
// The client's version as the network's login pages expect it.
constexpr const char* kSdkVersion = "1.0.8";
constexpr const char* kApiVersion = "5.23";

struct Shared {
    std::mutex mutex;
    std::shared_ptr<SNSdk> instance;
};

Shared& shared()
{
    static Shared* s = [] {
        auto* made = new Shared;
        Environment::registerReset("SNSdk", [made] {
            std::shared_ptr<SNSdk> old;
            std::lock_guard lock(made->mutex);
            old.swap(made->instance);
        });
        return made;
    }();
    return *s;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return NSString::lowercaseString(a) == NSString::lowercaseString(b);
}

}  // namespace

void SNSdk::initializeWithDelegate(const std::shared_ptr<SNSdkDelegate>& delegate, const std::string& appId)
{
    Shared& s = shared();
    std::shared_ptr<SNSdk> sdk;
    {
        std::lock_guard lock(s.mutex);
        if (!s.instance) s.instance = std::make_shared<SNSdk>();
        sdk = s.instance;
    }
    sdk->delegate_ = delegate;
    sdk->currentAppId_ = appId;
}

std::shared_ptr<SNSdk> SNSdk::instance()
{
    Shared& s = shared();
    std::lock_guard lock(s.mutex);
    return s.instance;
}

bool SNSdk::processOpenURL(const NSURL& url, const std::optional<std::string>& sourceApplication)
{
    auto sdk = instance();
    if (!sdk) return false;
    const bool fromNativeClient = sourceApplication
        && std::any_of(std::begin(NativeClientBundleIds), std::end(NativeClientBundleIds),
                       [&](const char* id) { return *sourceApplication == id; });
    const bool fromBrowser = !sourceApplication || *sourceApplication == BrowserBundleId;
    if (!fromNativeClient && !fromBrowser) return false;
    // Whichever way the login went, it comes back on this application's own scheme.
    if (!equalsIgnoringCase(url.scheme(), "sn" + sdk->currentAppId_)) return false;
    return sdk->processCallback(url);
}

bool SNSdk::processCallback(const NSURL& url)
{
    const std::string& text = url.absoluteString();
    const size_t hash = text.find('#');
    if (hash == std::string::npos) return false;
    const std::string fragment = text.substr(hash + 1);
    if (fragment.empty()) return false;

    const auto pairs = SNUtil::explodeQueryString(fragment);
    if (pairs.count("error")) {
        Value::Dictionary info;
        auto take = [&](const char* key, bool decode) {
            auto it = pairs.find(key);
            if (it != pairs.end()) info[key] = decode ? NSString::percentDecode(it->second) : it->second;
        };
        take("error", false);
        take("error_reason", false);
        take("error_description", true);
        if (auto it = info.find("error_description"); it != info.end())
            info[NSLocalizedDescriptionKey] = it->second;
        permissions_.clear();
        if (auto d = delegate()) d->snSdkUserDeniedAccess(NSError::errorWithDomain(kErrorDomain, -101, std::move(info)));
        return false;
    }

    auto token = SNAccessToken::tokenFromUrlString(fragment + "&permissions=" + NSString::componentsJoinedByString(permissions_, ","));
    if (token->accessToken().empty()) return false;
    setAccessToken(token);
    return true;
}

void SNSdk::setAccessToken(const std::shared_ptr<SNAccessToken>& token)
{
    token->saveTokenToDefaults(AccessTokenDefaultsKey);
    accessToken_ = token;
    if (auto d = delegate()) d->snSdkReceivedNewToken(token);
}

bool SNSdk::wakeUpSession()
{
    auto token = SNAccessToken::tokenFromDefaults(AccessTokenDefaultsKey);
    if (!token || token->isExpired()) return false;
    if (auto sdk = instance()) sdk->accessToken_ = token;
    return true;
}

void SNSdk::authorize(const std::vector<std::string>& permissions, bool revokeAccess, bool forceOAuth, bool inApp)
{
    auto sdk = instance();
    if (!sdk) return;
    std::vector<std::string> scopes = permissions;
    if (std::find(scopes.begin(), scopes.end(), "offline") == scopes.end()) scopes.push_back("offline");
    sdk->permissions_ = scopes;
    const std::string scope = NSString::componentsJoinedByString(scopes, ",");
    const int revoke = revokeAccess ? 1 : 0;

    // The login page shown inside the application comes with the client's own screens; until then an
    // in-app login goes the way of the others.
    auto application = UIApplication::sharedApplication();
    const std::string nativeURL = NSString::format("%@?client_id=%@&scope=%@&revoke=%d&sdk_version=%@", NativeAuthorizeURL,
                                                   sdk->currentAppId_, scope, revoke, kSdkVersion);
    if (!forceOAuth && application->canOpenURL(nativeURL)) {
        application->openURL(nativeURL);
        return;
    }
    const std::string redirect = NSString::format("sn%@://authorize", sdk->currentAppId_);
    const std::string browserURL = NSString::format(
        "https://%@/authorize?client_id=%@&scope=%@&redirect_uri=%@&display=%@&v=%@&response_type=token&revoke=%d&sdk_version=%@",
        OAuthHost, sdk->currentAppId_, scope, redirect, "mobile", kApiVersion, revoke, kSdkVersion);
    application->openURL(browserURL);
}

bool SNSdk::snAppMayExists()
{
    return UIApplication::sharedApplication()->canOpenURL(NativeAuthorizeURL);
}

void SNSdk::forceLogout()
{
    auto cookies = NSHTTPCookieStorage::sharedHTTPCookieStorage();
    for (const NSHTTPCookie& cookie : cookies->cookies()) {
        if (NSString::contains(cookie.domain, NetworkDomain)) cookies->deleteCookie(cookie);
    }
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->removeObjectForKey(AccessTokenDefaultsKey);
    defaults->synchronize();
    if (auto sdk = instance()) {
        sdk->accessToken_.reset();
        sdk->permissions_.clear();
    }
}

std::shared_ptr<SNAccessToken> SNSdk::getAccessToken()
{
    auto sdk = instance();
    return sdk ? sdk->accessToken_ : nullptr;
}
