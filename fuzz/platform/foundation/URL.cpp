// URLs and URL components: a text as another application opens it in this one (open-url, the social
// network's login callback), as a link relative to a page, and as the parts of a query.
//
// Properties: a URL keeps its text; its text parses again to the same parts; appending a path
// component, resolving against a base and rebuilding from its components give URLs that parse; a
// query item's name and value come back exactly as given, and percent-encoding undoes exactly.

#include "fuzz/FuzzSupport.h"
#include "platform/foundation/NSURL.h"

namespace {

void checkParts(const NSURL& url)
{
    const auto again = NSURL::URLWithString(url.absoluteString());
    FUZZ_CHECK(again.has_value(), "a URL's text parses again: " + url.absoluteString());
    FUZZ_CHECK(again->scheme() == url.scheme() && again->host() == url.host() && again->port() == url.port() &&
                   again->percentEncodedPath() == url.percentEncodedPath() && again->query() == url.query() &&
                   again->fragment() == url.fragment(),
               "a URL's text parses to the same parts: " + url.absoluteString());
    (void)url.path();
    (void)url.lastPathComponent();
    (void)url.isFileURL();
}

void checkURL(std::string_view text)
{
    const auto url = NSURL::URLWithString(text);
    if (!url) return;
    FUZZ_CHECK(url->absoluteString() == text, "a URL keeps its text");
    checkParts(*url);

    const NSURL appended = url->URLByAppendingPathComponent("Week 1/Day 2?#%");
    FUZZ_CHECK(NSURL::URLWithString(appended.absoluteString()).has_value(),
               "a URL with a component appended parses: " + appended.absoluteString());

    const NSURLComponents components(*url);
    (void)components.queryItems();
    if (const auto rebuilt = components.URL()) checkParts(*rebuilt);
}

void checkRelative(std::string_view text)
{
    static const NSURL base = *NSURL::URLWithString("https://api.social.example/oauth/authorize?display=mobile#top");
    const auto resolved = NSURL::URLWithStringRelativeToURL(text, base);
    if (!resolved) return;
    FUZZ_CHECK(!resolved->scheme().empty(), "a resolved URL has a scheme: " + resolved->absoluteString());
    checkParts(*resolved);
}

void checkQuery(std::string_view text)
{
    const auto [name, value] = FuzzSupport::split(text, "=");
    NSURLComponents components;
    components.scheme = "https";
    components.host = "lookup.appstore.example";
    components.path = "/de/lookup";
    components.setQueryItems({{std::string(name), std::string(value)}, {"bundleId", std::nullopt}});
    const auto url = components.URL();
    FUZZ_CHECK(url.has_value(), "components with any query items make a URL");
    const auto items = NSURLComponents(*url).queryItems();
    FUZZ_CHECK(items.size() == 2 && items[0].name == name && items[0].value == std::string(value) && !items[1].value,
               "query items come back as given");
    FUZZ_CHECK(NSURLEncoding::decode(NSURLEncoding::encodeQueryValue(text)) == text, "percent-encoding undoes exactly");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text = FuzzSupport::text(data, size);
    checkURL(text);
    checkRelative(text);
    checkQuery(text);
    return 0;
}
