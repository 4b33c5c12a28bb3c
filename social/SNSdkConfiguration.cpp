/*
 * Builds a fresh configuration on each call from the main bundle's "SocialNetwork" dictionary. Any
 * entry that is missing or not text reads as an empty string, and the native client identifiers
 * keep their order.
 */
#include "social/SNSdkConfiguration.h"

#include "platform/foundation/NSBundle.h"

SNSdkConfiguration SNSdkConfiguration::current()
{
    SNSdkConfiguration configuration;
    const std::optional<Value> settings = NSBundle::mainBundle()->objectForInfoDictionaryKey("SocialNetwork");
    // A missing or non-dictionary entry gives all fields empty.
    if (!settings || !settings->isDictionary()) return configuration;
    auto text = [&](const char* key) {
        const Value* value = settings->get(key);
        // A value of another type, such as a number, reads as empty text, the same as a missing
        // key.
        return value && value->isString() ? *value->asString() : std::string();
    };
    configuration.apiHost = text("APIHost");
    configuration.oauthHost = text("OAuthHost");
    configuration.cookieDomain = text("CookieDomain");
    configuration.browserBundleId = text("BrowserBundleID");
    // Non-text items in the array are skipped. A non-array value leaves the list empty.
    if (const Value* ids = settings->get("NativeClientBundleIDs"); ids && ids->isArray()) {
        for (const Value& id : *ids->asArray()) {
            if (id.isString()) configuration.nativeClientBundleIds.push_back(*id.asString());
        }
    }
    return configuration;
}

std::string SNSdkConfiguration::mainNativeClientBundleId() const
{
    // The first identifier is the main one.
    return nativeClientBundleIds.empty() ? std::string() : nativeClientBundleIds.front();
}
