/*
 * Parses one Set-Cookie field value into an NSHTTPCookie, builds the Cookie request header, and
 * decides whether a cookie goes with a request. Parsing starts from the request's host and default
 * path, then lets the attributes narrow or widen them. Matching checks the domain, the secure flag
 * and a path prefix. Names and hosts are lowercased in ASCII only.
 */
#include "platform/foundation/NSHTTPCookie.h"

#include <cstdlib>

#include "platform/foundation/CurlLibrary.h"
#include "platform/foundation/TextEncoding.h"

namespace {

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::string lowercase(std::string_view s)
{
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return out;
}

bool isHTTPS(const NSURL& url)
{
    return lowercase(url.scheme()) == "https";
}

// The directory of the request path: where a cookie without a Path attribute applies.
std::string defaultPath(const NSURL& url)
{
    std::string path = url.percentEncodedPath();
    if (path.empty() || path[0] != '/') return "/";
    size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool domainMatches(const std::string& host, const std::string& domain)
{
    if (host == domain) return true;
    return host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.';
}

}  // namespace

std::optional<NSHTTPCookie> NSHTTPCookie::cookieWithSetCookieHeader(std::string_view line, const NSURL& url)
{
    std::string host = lowercase(url.host());
    if (host.empty()) return std::nullopt;
    // A field that is not UTF-8 text is malformed: such a cookie could neither be kept in the jar nor
    // sent back as it came.
    if (!TextEncoding::isValidUTF8(line)) return std::nullopt;
    // Everything before the first ';' is name=value; a pair without '=' or with an empty name
    // rejects the whole line.
    size_t semi = line.find(';');
    std::string_view pair = trim(line.substr(0, semi));
    size_t eq = pair.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    NSHTTPCookie cookie;
    cookie.name = std::string(trim(pair.substr(0, eq)));
    cookie.value = std::string(trim(pair.substr(eq + 1)));
    if (cookie.name.empty()) return std::nullopt;
    cookie.domain = host;
    cookie.path = defaultPath(url);

    std::optional<NSDate> expires;
    std::optional<NSDate> maxAgeExpiry;
    std::string_view rest = semi == std::string_view::npos ? std::string_view() : line.substr(semi + 1);
    while (!rest.empty()) {
        size_t next = rest.find(';');
        std::string_view attribute = trim(rest.substr(0, next));
        rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
        size_t aeq = attribute.find('=');
        std::string key = lowercase(trim(attribute.substr(0, aeq)));
        std::string value = aeq == std::string_view::npos ? std::string() : std::string(trim(attribute.substr(aeq + 1)));
        if (key == "domain" && !value.empty()) {
            // A leading dot is dropped before the check and added back when stored, so
            // "Domain=Example.com" and ".example.com" both store ".example.com".
            std::string domain = lowercase(value[0] == '.' ? value.substr(1) : value);
            if (domain.empty() || !domainMatches(host, domain)) return std::nullopt;
            cookie.domain = "." + domain;
        } else if (key == "path" && !value.empty() && value[0] == '/') {
            cookie.path = value;
        } else if (key == "expires") {
            // Without libcurl the date cannot be read: the cookie then lasts for the session.
            const CurlLibrary* curl = CurlLibrary::shared();
            const time_t t = curl ? curl->curl_getdate(value.c_str(), nullptr) : time_t(-1);
            if (t != -1) expires = NSDate::dateWithTimeIntervalSince1970(double(t));
        } else if (key == "max-age" && !value.empty()) {
            char* end = nullptr;
            // The whole value must be digits, so "60s" is ignored; zero or less gives distantPast,
            // so storing the cookie removes the stored one.
            long long seconds = std::strtoll(value.c_str(), &end, 10);
            if (end && *end == '\0') {
                maxAgeExpiry = seconds <= 0 ? NSDate::distantPast() : NSDate::dateWithTimeIntervalSinceNow(double(seconds));
            }
        } else if (key == "secure") {
            cookie.isSecure = true;
        } else if (key == "httponly") {
            cookie.isHTTPOnly = true;
        }
    }
    // Max-Age wins over Expires whatever their order in the line; unknown attributes are ignored.
    cookie.expiresDate = maxAgeExpiry ? maxAgeExpiry : expires;
    return cookie;
}

NSHTTPHeaderFields NSHTTPCookie::requestHeaderFieldsWithCookies(const std::vector<NSHTTPCookie>& cookies)
{
    NSHTTPHeaderFields fields;
    std::string text;
    for (const auto& cookie : cookies) {
        if (!text.empty()) text += "; ";
        text += cookie.name + "=" + cookie.value;
    }
    if (!text.empty()) fields.emplace("Cookie", std::move(text));
    return fields;
}

bool NSHTTPCookie::matchesURL(const NSURL& url) const
{
    std::string host = lowercase(url.host());
    if (host.empty()) return false;
    bool hostMatches = domain.starts_with(".") ? domainMatches(host, domain.substr(1)) : host == domain;
    if (!hostMatches) return false;
    if (isSecure && !isHTTPS(url)) return false;
    std::string requestPath = url.percentEncodedPath().empty() ? "/" : url.percentEncodedPath();
    if (requestPath == path) return true;
    if (!requestPath.starts_with(path)) return false;
    // starts_with ensures the request path is longer here, so the index is valid; path "/docs"
    // matches "/docs/x" but not "/docsx", and path "/docs/" matches "/docs/x".
    return path.back() == '/' || requestPath[path.size()] == '/';
}
