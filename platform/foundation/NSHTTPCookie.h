#pragma once
// NSHTTPCookie: one cookie as a server set it ("Set-Cookie") and as a request sends it back ("Cookie").

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSURLRequest.h"

struct NSHTTPCookie {
    std::string name;
    std::string value;
    // The host the cookie belongs to; with a leading "." it also belongs to every host below it.
    std::string domain;
    std::string path = "/";
    std::optional<NSDate> expiresDate;   // none: a session cookie, gone when the process ends
    bool isSecure = false;
    bool isHTTPOnly = false;

    bool isSessionOnly() const { return !expiresDate.has_value(); }

    // The cookie of one "Set-Cookie" field value received from `url`; nullopt when the line is malformed
    // (not UTF-8 text, or without a name) or names a domain that `url`'s host does not belong to. A cookie already expired (Max-Age <= 0 or
    // a past Expires) comes back with its expiry date so that storing it deletes the stored one.
    static std::optional<NSHTTPCookie> cookieWithSetCookieHeader(std::string_view line, const NSURL& url);
    // {"Cookie": "a=1; b=2"}, or nothing for no cookies.
    static NSHTTPHeaderFields requestHeaderFieldsWithCookies(const std::vector<NSHTTPCookie>& cookies);

    // Whether a request to `url` carries this cookie (domain, path and the secure flag; not the expiry).
    bool matchesURL(const NSURL& url) const;

    friend bool operator==(const NSHTTPCookie&, const NSHTTPCookie&) = default;
};
