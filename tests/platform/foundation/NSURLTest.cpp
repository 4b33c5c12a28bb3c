#include "platform/foundation/NSURL.h"

#include <gtest/gtest.h>

namespace {

struct URLParseCase {
    const char* text;
    const char* scheme;
    const char* host;
    std::optional<int> port;
    const char* path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};

TEST(NSURLTest, ParsesEveryComponent)
{
    const URLParseCase cases[] = {
        {"https://example.net/a/b?x=1&y=2#top", "https", "example.net", std::nullopt, "/a/b", "x=1&y=2", "top"},
        {"http://127.0.0.1:8443/lookup?bundleId=a.b", "http", "127.0.0.1", 8443, "/lookup", "bundleId=a.b", std::nullopt},
        {"itms-apps://store.example/app/id42", "itms-apps", "store.example", std::nullopt, "/app/id42", std::nullopt, std::nullopt},
        {"http://[::1]:80/", "http", "::1", 80, "/", std::nullopt, std::nullopt},
        {"https://host", "https", "host", std::nullopt, "", std::nullopt, std::nullopt},
        {"https://host:/p", "https", "host", std::nullopt, "/p", std::nullopt, std::nullopt},
        {"mailto:someone@example.net", "mailto", "", std::nullopt, "someone@example.net", std::nullopt, std::nullopt},
        {"relative/path?q", "", "", std::nullopt, "relative/path", "q", std::nullopt},
        {"http://h/a%20b?q=%C3%A9", "http", "h", std::nullopt, "/a b", "q=%C3%A9", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto url = NSURL::URLWithString(c.text);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->absoluteString(), c.text);
        EXPECT_EQ(url->scheme(), c.scheme);
        EXPECT_EQ(url->host(), c.host);
        EXPECT_EQ(url->port(), c.port);
        EXPECT_EQ(url->path(), c.path);
        EXPECT_EQ(url->query(), c.query);
        EXPECT_EQ(url->fragment(), c.fragment);
    }
}

TEST(NSURLTest, UserAndPasswordAreDecoded)
{
    auto url = NSURL::URLWithString("ftp://me:p%40ss@files.example/x");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->user(), "me");
    EXPECT_EQ(url->password(), "p@ss");
    EXPECT_EQ(url->host(), "files.example");
}

TEST(NSURLTest, RejectsTextsThatAreNoURL)
{
    for (const char* text : {"", "http://host/a b", "http://host/%zz", "http://host/%4", "http://host:99999/",
                             "http://host:12a/", "http://[::1/", "http://host/\xC3\xA9", "http://host/<x>", "http://h/a\"b"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(NSURL::URLWithString(text));
    }
}

TEST(NSURLTest, ResolvesReferencesAgainstABase)
{
    auto base = NSURL::URLWithString("http://a/b/c/d;p?q");
    ASSERT_TRUE(base);
    const std::pair<const char*, const char*> cases[] = {
        {"g", "http://a/b/c/g"},         {"./g", "http://a/b/c/g"},     {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},            {"//g", "http://g"},           {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},     {"#s", "http://a/b/c/d;p?q#s"}, {"..", "http://a/b/"},
        {"../g", "http://a/b/g"},        {"../../g", "http://a/g"},     {"../../../g", "http://a/g"},
        {"https://other/x", "https://other/x"}, {"g;x=1/../y", "http://a/b/c/y"},
    };
    for (const auto& [reference, expected] : cases) {
        SCOPED_TRACE(reference);
        auto url = NSURL::URLWithStringRelativeToURL(reference, *base);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->absoluteString(), expected);
    }
    auto method = NSURL::URLWithStringRelativeToURL("users.get", *NSURL::URLWithString("https://api.example/method/"));
    ASSERT_TRUE(method);
    EXPECT_EQ(method->absoluteString(), "https://api.example/method/users.get");
}

TEST(NSURLTest, AppendsAnEncodedPathComponent)
{
    auto base = NSURL::URLWithString("https://host:8080/api?x=1#f");
    ASSERT_TRUE(base);
    EXPECT_EQ(base->URLByAppendingPathComponent("v1").absoluteString(), "https://host:8080/api/v1");
    EXPECT_EQ(base->URLByAppendingPathComponent("a b?c#d%").absoluteString(), "https://host:8080/api/a%20b%3Fc%23d%25");
    auto root = NSURL::URLWithString("https://host/");
    EXPECT_EQ(root->URLByAppendingPathComponent("x").absoluteString(), "https://host/x");
    EXPECT_EQ(root->URLByAppendingPathComponent("x").lastPathComponent(), "x");
}

TEST(NSURLTest, ComponentsEncodeQueryValuesSoInputCannotChangeTheURL)
{
    NSURLComponents components;
    components.scheme = "https";
    components.host = "127.0.0.1";
    components.port = 8443;
    components.path = "/us/lookup";
    components.setQueryItems({{"bundleId", "com.example&id=1 é/+"}, {"flag", std::nullopt}});
    auto url = components.URL();
    ASSERT_TRUE(url);
    EXPECT_EQ(url->absoluteString(), "https://127.0.0.1:8443/us/lookup?bundleId=com.example%26id%3D1%20%C3%A9%2F%2B&flag");
    EXPECT_EQ(NSURLComponents(*url).queryItems(),
              (std::vector<NSURLQueryItem>{{"bundleId", "com.example&id=1 é/+"}, {"flag", std::nullopt}}));
}

TEST(NSURLTest, ComponentsRefuseParts)
{
    NSURLComponents noSlash;
    noSlash.scheme = "https";
    noSlash.host = "h";
    noSlash.path = "relative";
    EXPECT_FALSE(noSlash.URL());
    NSURLComponents badHost;
    badHost.scheme = "https";
    badHost.host = "h/evil";
    EXPECT_FALSE(badHost.URL());
    badHost.host = "h@evil";
    EXPECT_FALSE(badHost.URL());
}

TEST(NSURLTest, FileURLs)
{
    NSURL url = NSURL::fileURLWithPath("/tmp/a b/c.txt");
    EXPECT_EQ(url.absoluteString(), "file:///tmp/a%20b/c.txt");
    EXPECT_TRUE(url.isFileURL());
    EXPECT_EQ(url.path(), "/tmp/a b/c.txt");
    EXPECT_EQ(url.lastPathComponent(), "c.txt");
}

}  // namespace
