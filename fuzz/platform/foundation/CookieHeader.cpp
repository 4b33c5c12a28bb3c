// Cookies from "Set-Cookie" header fields as URL loading receives them, stored in the jar on disk and
// read back by the next process.
//
// Properties: a cookie that is accepted belongs to the host that set it; storing it never fails or
// throws, and a new process's jar holds exactly the persistent cookies that had not expired.

#include <algorithm>

#include "fuzz/FuzzSupport.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSHTTPCookie.h"
#include "platform/foundation/NSHTTPCookieStorage.h"
#include "platform/foundation/NSURL.h"

namespace {

// The first line is the field's value; a second line, when it is a URL with a host, is where it came from.
NSURL sourceOf(std::string_view rest)
{
    const auto line = FuzzSupport::split(rest, "\n").first;
    if (auto url = NSURL::URLWithString(line); url && !url->host().empty()) return *url;
    return *NSURL::URLWithString("https://api.social.example/oauth/authorize");
}

bool belongsTo(const NSHTTPCookie& cookie, const std::string& host)
{
    std::string lowered = host;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (cookie.domain == lowered) return true;
    if (cookie.domain.empty() || cookie.domain[0] != '.') return false;
    const std::string parent = cookie.domain.substr(1);
    return lowered == parent || (lowered.size() > parent.size() && lowered.ends_with(cookie.domain));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::resetState();
    const auto [field, rest] = FuzzSupport::split(FuzzSupport::text(data, size), "\n");
    const NSURL url = sourceOf(rest);
    const auto cookie = NSHTTPCookie::cookieWithSetCookieHeader(field, url);
    if (!cookie) return 0;
    FUZZ_CHECK(!cookie->name.empty(), "a cookie has a name");
    FUZZ_CHECK(belongsTo(*cookie, url.host()), "a cookie belongs to the host that set it: " + cookie->domain);
    (void)cookie->matchesURL(url);
    (void)NSHTTPCookie::requestHeaderFieldsWithCookies({*cookie});

    const auto file = FuzzSupport::dataFolder() / "Library" / "Cookies" / "Cookies.json";
    std::vector<NSHTTPCookie> kept;
    try {
        NSHTTPCookieStorage jar(file);
        jar.setCookie(*cookie);
        for (const NSHTTPCookie& c : jar.cookies())
            if (!c.isSessionOnly()) kept.push_back(c);
        (void)jar.cookiesForURL(url);
    } catch (const std::exception& e) {
        FUZZ_CHECK(false, std::string("storing a cookie throws: ") + e.what());
    }
    try {
        NSHTTPCookieStorage reread(file);
        FUZZ_CHECK(reread.cookies() == kept, "the next process's jar holds the persistent cookies");
    } catch (const std::exception& e) {
        FUZZ_CHECK(false, std::string("reading the jar throws: ") + e.what());
    }
    return 0;
}
