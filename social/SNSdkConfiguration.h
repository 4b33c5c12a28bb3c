#pragma once
// SNSdkConfiguration: where the social network lives, read from the "SocialNetwork" dictionary of the
// main bundle's information property list:
//   "APIHost"                 host (and port) of the API ("/method/..." calls)
//   "OAuthHost"               host (and port) of the login pages
//   "CookieDomain"            the network's domain: its cookies are those whose domain contains it
//   "NativeClientBundleIDs"   bundle identifiers of the network's native clients, the main one first
//   "BrowserBundleID"         bundle identifier of the platform's browser
// A missing entry reads as empty. Read afresh on every call (the bundle keeps its property list in
// memory), so a test that installs another bundle sees its values. Any thread.

#include <string>
#include <vector>

struct SNSdkConfiguration {
    std::string apiHost;
    std::string oauthHost;
    std::string cookieDomain;
    std::vector<std::string> nativeClientBundleIds;
    std::string browserBundleId;

    static SNSdkConfiguration current();

    // The bundle identifier of the network's main native client; empty when none is configured.
    std::string mainNativeClientBundleId() const;
};
