/*
 * Checks Set-Cookie parsing, cookie-to-URL matching, and persistence of the shared cookie jar
 * under the TrxTest fixture. Environment::resetAll drops the shared jar, so the next
 * sharedHTTPCookieStorage call builds a new jar from the stored file, which stands in for a
 * relaunch. The jar file is JSON under Environment::libraryFolder, and one test writes it directly
 * to show that unusable entries are skipped.
 */
#include "platform/foundation/NSHTTPCookieStorage.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/foundation/Environment.h"
#include "tests/support/TestSupport.h"

namespace {

NSURL url(const char* text)
{
    // The result is dereferenced without a check, so every literal passed must be a valid URL.
    return *NSURL::URLWithString(text);
}

TEST(NSHTTPCookieTest, ReadsASetCookieLine)
{
    // The value runs to the first semicolon and may hold spaces and '='. The Domain attribute is
    // lowercased and keeps its leading dot, and without Expires the cookie lasts only for the
    // session.
    auto cookie = NSHTTPCookie::cookieWithSetCookieHeader("sid=a b=c; Domain=.Example.net; Path=/api; Secure; HttpOnly",
                                                          url("https://www.example.net/login"));
    ASSERT_TRUE(cookie);
    EXPECT_EQ(cookie->name, "sid");
    EXPECT_EQ(cookie->value, "a b=c");
    EXPECT_EQ(cookie->domain, ".example.net");
    EXPECT_EQ(cookie->path, "/api");
    EXPECT_TRUE(cookie->isSecure);
    EXPECT_TRUE(cookie->isHTTPOnly);
    EXPECT_TRUE(cookie->isSessionOnly());

    auto hostOnly = NSHTTPCookie::cookieWithSetCookieHeader("a=1; Expires=Wed, 21 Oct 2037 07:28:00 GMT",
                                                            url("http://www.example.net/dir/page"));
    ASSERT_TRUE(hostOnly);
    // Without Domain the cookie belongs to the request host alone.
    EXPECT_EQ(hostOnly->domain, "www.example.net");
    // The default path is the request path up to its last slash: /dir/page gives /dir.
    EXPECT_EQ(hostOnly->path, "/dir");
    ASSERT_TRUE(hostOnly->expiresDate);
    // Compared as seconds since 1970.
    EXPECT_EQ(hostOnly->expiresDate->timeIntervalSince1970(), 2139722880.0);
}

TEST(NSHTTPCookieTest, RefusesCookiesForOtherDomainsAndMalformedLines)
{
    // Rejected in turn: a domain the host is not under, a mere string suffix of the host, a line
    // with no '=', and an empty name.
    for (const char* line : {"a=1; Domain=other.net", "a=1; Domain=ample.net", "novalue", "=1"}) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(NSHTTPCookie::cookieWithSetCookieHeader(line, url("https://www.example.net/")));
    }
}

TEST(NSHTTPCookieTest, MatchesByDomainPathAndScheme)
{
    // The leading dot lets this cookie match the domain and its subdomains on whole labels only,
    // so badexample.net fails. Path /api matches /api/v1 but not /apis, and the secure flag rules
    // out http. hostCookie has no dot and matches its exact host only.
    NSHTTPCookie domainCookie{"a", "1", ".example.net", "/api", std::nullopt, true, false};
    NSHTTPCookie hostCookie{"b", "2", "example.net", "/", std::nullopt, false, false};
    const std::tuple<const NSHTTPCookie*, const char*, bool> cases[] = {
        {&domainCookie, "https://example.net/api", true},
        {&domainCookie, "https://deep.www.example.net/api/v1", true},
        {&domainCookie, "https://example.net/apis", false},
        {&domainCookie, "http://example.net/api", false},
        {&domainCookie, "https://badexample.net/api", false},
        {&hostCookie, "http://example.net/anything", true},
        {&hostCookie, "http://www.example.net/", false},
    };
    for (const auto& [cookie, address, matches] : cases) {
        SCOPED_TRACE(address);
        EXPECT_EQ(cookie->matchesURL(url(address)), matches);
    }
}

class NSHTTPCookieStorageTest : public TrxTest {};

TEST_F(NSHTTPCookieStorageTest, KeepsPersistentCookiesAcrossLaunches)
{
    auto jar = NSHTTPCookieStorage::sharedHTTPCookieStorage();
    NSDate later = NSDate::date().dateByAddingTimeInterval(3600);
    jar->setCookie({"remember", "me", ".social.example", "/", later, true, true});
    jar->setCookie({"session", "s", "social.example", "/", std::nullopt, false, false});
    jar->setCookie({"other", "o", "other.example", "/", later, false, false});
    ASSERT_EQ(jar->cookies().size(), 3u);

    // Logging out of one network: every cookie whose domain holds its name goes.
    for (const auto& cookie : jar->cookies()) {
        // The substring test removes both the .social.example and social.example cookies and keeps
        // other.example.
        if (cookie.domain.find("social.example") != std::string::npos) jar->deleteCookie(cookie);
    }
    jar->setCookie({"again", "a", "social.example", "/", later, false, false});

    Environment::resetAll();
    auto relaunched = NSHTTPCookieStorage::sharedHTTPCookieStorage();
    // A different object proves the cookies below were read back from storage.
    ASSERT_NE(relaunched, jar);
    auto cookies = relaunched->cookies();
    ASSERT_EQ(cookies.size(), 2u);
    EXPECT_EQ(cookies[0].name, "other");
    EXPECT_EQ(cookies[1].name, "again");
    // The relaunched jar keeps the order in which cookies were set, and each expiry survives
    // exactly.
    EXPECT_EQ(*cookies[1].expiresDate, later);

    // A cookie that arrives already expired removes the stored one.
    relaunched->setCookie({"again", "", "social.example", "/", NSDate::distantPast(), false, false});
    // The expired cookie shares name, domain and path with the stored one, and no cookie is left
    // for that URL.
    EXPECT_EQ(relaunched->cookiesForURL(url("https://social.example/")).size(), 0u);
}

// A damaged jar file loses only its damaged entries: the others are read, and the jar keeps working.
TEST_F(NSHTTPCookieStorageTest, AJarFileWithEntriesOfTheWrongKindKeepsItsGoodOnes)
{
    // Written before the first shared-jar call, so the jar made by that call reads this file.
    const std::filesystem::path file = Environment::libraryFolder() / "Cookies" / "Cookies.json";
    std::filesystem::create_directories(file.parent_path());
    const std::string good = R"({"name": "good", "value": "1", "domain": "social.example", "path": "/", "expires": 4102444800.0})";
    // Apart from the first entry, each entry has one field of the wrong JSON type: a string for
    // secure, a number for name, a string for expires, an array for domain.
    std::ofstream(file) << "[" << good << ","
                        << R"({"name": "flag", "domain": "social.example", "expires": 4102444800.0, "secure": "1"},)"
                        << R"({"name": 7, "domain": "social.example", "expires": 4102444800.0},)"
                        << R"({"name": "when", "domain": "social.example", "expires": "tomorrow"},)"
                        << R"({"name": "where", "domain": ["social.example"], "expires": 4102444800.0}])";
    auto jar = NSHTTPCookieStorage::sharedHTTPCookieStorage();
    const auto cookies = jar->cookies();
    ASSERT_EQ(cookies.size(), 1u);
    EXPECT_EQ(cookies[0].name, "good");
    jar->setCookie({"added", "a", "social.example", "/", NSDate::date().dateByAddingTimeInterval(3600), false, false});
    Environment::resetAll();
    // Saving still works after the bad entries: the good cookie and the added one come back, two
    // in all.
    EXPECT_EQ(NSHTTPCookieStorage::sharedHTTPCookieStorage()->cookies().size(), 2u);
}

}  // namespace
