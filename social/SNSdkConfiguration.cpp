#include "social/SNSdkConfiguration.h"

#include <cstdlib>

#include "platform/foundation/NSBundle.h"

namespace {

// The host a variable of the environment names instead of the bundle's; empty when it is unset.
std::string hostFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

void overrideHosts(SNSdkConfiguration& configuration)
{
    if (std::string host = hostFromEnvironment("TREVANOLIX_SN_API_HOST"); !host.empty()) configuration.apiHost = host;
    if (std::string host = hostFromEnvironment("TREVANOLIX_SN_OAUTH_HOST"); !host.empty()) configuration.oauthHost = host;
}

}  // namespace

SNSdkConfiguration SNSdkConfiguration::current()
{
    SNSdkConfiguration configuration;
    const std::optional<Value> settings = NSBundle::mainBundle()->objectForInfoDictionaryKey("SocialNetwork");
    if (!settings || !settings->isDictionary()) {
        overrideHosts(configuration);
        return configuration;
    }
    auto text = [&](const char* key) {
        const Value* value = settings->get(key);
        return value && value->isString() ? *value->asString() : std::string();
    };
    configuration.apiHost = text("APIHost");
    configuration.oauthHost = text("OAuthHost");
    configuration.cookieDomain = text("CookieDomain");
    configuration.browserBundleId = text("BrowserBundleID");
    if (const Value* ids = settings->get("NativeClientBundleIDs"); ids && ids->isArray()) {
        for (const Value& id : *ids->asArray()) {
            if (id.isString()) configuration.nativeClientBundleIds.push_back(*id.asString());
        }
    }
    overrideHosts(configuration);
    return configuration;
}

std::string SNSdkConfiguration::mainNativeClientBundleId() const
{
    return nativeClientBundleIds.empty() ? std::string() : nativeClientBundleIds.front();
}
