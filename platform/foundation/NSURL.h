#pragma once
// NSURL: an immutable URL (RFC 3986 shape: scheme://user:password@host:port/path?query#fragment).
// A value type; the text given at creation is kept as absoluteString. NSURLComponents builds URLs from
// parts and percent-encodes what it is given, so outside input (a bundle identifier, a search text)
// never changes the URL's structure.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class NSURL {
public:
    // nullopt when the text is not a URL: empty, holding characters a URL never holds unescaped
    // (blanks, controls, non-ASCII, "<>\"{}|\\^`"), a bad "%" escape, or a malformed scheme or port.
    // A text without a scheme is a relative URL (relative path, query, fragment only).
    static std::optional<NSURL> URLWithString(std::string_view string);
    // `string` resolved against `base` (RFC 3986 reference resolution); nullopt as above, or when
    // `base` has no scheme.
    static std::optional<NSURL> URLWithStringRelativeToURL(std::string_view string, const NSURL& base);
    // A file URL for an absolute or relative file-system path (percent-encoded as needed).
    static NSURL fileURLWithPath(std::string_view path);

    const std::string& absoluteString() const { return string_; }
    const std::string& scheme() const { return scheme_; }   // as written; compare case-insensitively
    const std::string& host() const { return host_; }       // without the brackets of an IPv6 literal
    std::optional<int> port() const { return port_; }
    const std::string& user() const { return user_; }
    const std::string& password() const { return password_; }
    // The path with escapes undone ("/a%20b" gives "/a b"); percentEncodedPath keeps them.
    std::string path() const;
    const std::string& percentEncodedPath() const { return path_; }
    // The query and fragment as written (still percent-encoded), without "?" / "#"; nullopt when absent.
    const std::optional<std::string>& query() const { return query_; }
    const std::optional<std::string>& fragment() const { return fragment_; }
    std::string lastPathComponent() const;
    bool isFileURL() const;
    bool hasAuthority() const { return hasAuthority_; }

    // A new URL whose path gains "/" (unless it already ends in one) and the component, percent-encoded
    // for a path ("/" inside the component stays a separator). Query and fragment are dropped, as the
    // platform does.
    NSURL URLByAppendingPathComponent(std::string_view component) const;

    std::string description() const { return string_; }
    friend bool operator==(const NSURL& a, const NSURL& b) { return a.string_ == b.string_; }

private:
    friend class NSURLComponents;
    static std::optional<NSURL> parse(std::string_view string);
    void rebuild();

    std::string string_;
    std::string scheme_;
    bool hasAuthority_ = false;
    std::string user_;
    std::string password_;
    std::string host_;
    std::optional<int> port_;
    std::string path_;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};

// One name=value pair of a query. A value of nullopt writes the name alone.
struct NSURLQueryItem {
    std::string name;
    std::optional<std::string> value;

    friend bool operator==(const NSURLQueryItem&, const NSURLQueryItem&) = default;
};

// Builds a URL from parts. Setters take plain (unescaped) texts and encode them on the way out: the
// path keeps "/" as separators, query item names and values are encoded so that only unreserved
// characters ("A-Za-z0-9-._~") stay as they are.
class NSURLComponents {
public:
    NSURLComponents() = default;
    // The parts of an existing URL (the query is kept as written).
    explicit NSURLComponents(const NSURL& url);

    std::string scheme;
    std::string host;
    std::optional<int> port;
    std::string path;   // unescaped

    // Replaces the query with these items, each name and value percent-encoded.
    void setQueryItems(const std::vector<NSURLQueryItem>& items);
    // The items of the current query, decoded ("+" is kept as it is).
    std::vector<NSURLQueryItem> queryItems() const;
    // The query as it will be written, without "?" (already percent-encoded); nullopt for none.
    std::optional<std::string> percentEncodedQuery;

    // nullopt when the parts do not make a URL (a host without a scheme, a port without a host).
    std::optional<NSURL> URL() const;
    std::string string() const;
};

namespace NSURLEncoding {
// Percent-encodes every byte that is not unreserved ("A-Za-z0-9-._~"): the form for query names and
// values and for path components that must not introduce separators.
std::string encodeQueryValue(std::string_view s);
// Undoes "%XX" escapes; a malformed escape is kept as written.
std::string decode(std::string_view s);
}  // namespace NSURLEncoding
