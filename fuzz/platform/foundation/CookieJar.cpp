// The cookie jar's file (<data>/Library/Cookies/Cookies.json) as the next process reads it: left by an
// older version, cut short, or damaged.
//
// Properties: any file gives a jar, without an exception; every cookie in it has a name and a domain;
// the jar can store a cookie and be read again.

#include <algorithm>
#include <fstream>
#include <iterator>

#include "fuzz/FuzzSupport.h"
#include "platform/foundation/NSHTTPCookie.h"
#include "platform/foundation/NSHTTPCookieStorage.h"
#include "platform/foundation/NSURL.h"

namespace {

std::string contentsOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Jars as the storage writes them: one cookie, and several with a domain, a path and the flags.
std::vector<std::pair<std::string, std::string>> seeds()
{
    const NSURL login = *NSURL::URLWithString("https://login.social.example/auth");
    const auto file = FuzzSupport::dataFolder() / "seed.json";
    std::vector<std::pair<std::string, std::string>> out;
    {
        NSHTTPCookieStorage jar(file);
        jar.setCookie(*NSHTTPCookie::cookieWithSetCookieHeader("remixsid=5c1e2a9b0d; Max-Age=86400", login));
        out.emplace_back("jar-one", contentsOf(file));
        jar.setCookie(*NSHTTPCookie::cookieWithSetCookieHeader("lang=3; Max-Age=31536000; Path=/method; Domain=.social.example", login));
        jar.setCookie(*NSHTTPCookie::cookieWithSetCookieHeader("p=1; expires=Thu, 01 Jan 2015 00:00:00 GMT; Secure; HttpOnly", login));
        out.emplace_back("jar-three", contentsOf(file));
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::setUp();
    if (const auto folder = FuzzSupport::seedFolder()) FuzzSupport::writeSeeds(*folder, seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::resetState();
    const auto file = FuzzSupport::dataFolder() / "Library" / "Cookies" / "Cookies.json";
    FuzzSupport::writeFile(file, FuzzSupport::text(data, size));
    const NSURL url = *NSURL::URLWithString("https://api.social.example/method/wall.post");
    try {
        NSHTTPCookieStorage jar(file);
        for (const NSHTTPCookie& cookie : jar.cookies())
            FUZZ_CHECK(!cookie.name.empty() && !cookie.domain.empty(), "a cookie read has a name and a domain");
        (void)NSHTTPCookie::requestHeaderFieldsWithCookies(jar.cookiesForURL(url));
        auto added = NSHTTPCookie::cookieWithSetCookieHeader("remixsid=5c1e2a; Max-Age=86400; Path=/; Secure", url);
        FUZZ_CHECK(added.has_value(), "the cookie of the check is accepted");
        jar.setCookie(*added);
        NSHTTPCookieStorage reread(file);
        const auto cookies = reread.cookies();
        FUZZ_CHECK(std::find(cookies.begin(), cookies.end(), *added) != cookies.end(), "a cookie stored in any jar reads back");
    } catch (const std::exception& e) {
        FUZZ_CHECK(false, std::string("the jar throws: ") + e.what());
    }
    return 0;
}
