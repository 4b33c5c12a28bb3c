#include "platform/foundation/NSURL.h"

#include <cstring>
#include <filesystem>

namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isUnreserved(char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool isSubDelim(char c) { return c != '\0' && std::strchr("!$&'()*+,;=", c) != nullptr; }
bool isGenDelim(char c) { return c != '\0' && std::strchr(":/?#[]@", c) != nullptr; }
// Characters a path keeps unescaped: segments plus "/" as the separator.
bool isPathChar(char c) { return isUnreserved(c) || isSubDelim(c) || c == ':' || c == '@' || c == '/'; }

// A host as it stands in a URL: an IPv6 address in brackets. Appended piece by piece (GCC 12 sees a
// false overlap in literal + string at -O2 and above).
void appendHost(std::string& s, const std::string& host)
{
    const bool bracketed = host.find(':') != std::string::npos;
    if (bracketed) s += '[';
    s += host;
    if (bracketed) s += ']';
}

int hexValue(char c)
{
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

template <class Keep>
std::string encode(std::string_view s, Keep keep)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (keep(c)) {
            out += c;
        } else {
            auto b = static_cast<unsigned char>(c);
            out += '%';
            out += digits[b >> 4];
            out += digits[b & 15];
        }
    }
    return out;
}

// Every character of a URL text must be allowed unescaped, and every "%" must start an escape.
bool validCharacters(std::string_view s)
{
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '%') {
            if (i + 2 >= s.size() || !isHex(s[i + 1]) || !isHex(s[i + 2])) return false;
            i += 2;
            continue;
        }
        if (!isUnreserved(c) && !isSubDelim(c) && !isGenDelim(c)) return false;
    }
    return true;
}

// RFC 3986 5.2.4.
std::string removeDotSegments(std::string_view input)
{
    std::string in(input);
    std::string out;
    while (!in.empty()) {
        if (in.starts_with("../")) {
            in.erase(0, 3);
        } else if (in.starts_with("./")) {
            in.erase(0, 2);
        } else if (in.starts_with("/./")) {
            in.erase(0, 2);
        } else if (in == "/.") {
            in = "/";
        } else if (in.starts_with("/../") || in == "/..") {
            in = in.size() == 3 ? std::string("/") : in.substr(3);
            auto slash = out.rfind('/');
            out.erase(slash == std::string::npos ? 0 : slash);
        } else if (in == "." || in == "..") {
            in.clear();
        } else {
            size_t next = in.find('/', in[0] == '/' ? 1 : 0);
            if (next == std::string::npos) next = in.size();
            out += in.substr(0, next);
            in.erase(0, next);
        }
    }
    return out;
}

}  // namespace

namespace NSURLEncoding {

std::string encodeQueryValue(std::string_view s)
{
    return encode(s, isUnreserved);
}

std::string decode(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && isHex(s[i + 1]) && isHex(s[i + 2])) {
            out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace NSURLEncoding

std::optional<NSURL> NSURL::parse(std::string_view s)
{
    if (s.empty() || !validCharacters(s)) return std::nullopt;
    NSURL url;
    url.string_ = std::string(s);
    std::string_view rest = s;

    // Scheme: a letter, then letters, digits, "+", "-", "." up to a ":" that comes before any "/?#".
    size_t colon = rest.find(':');
    size_t firstDelim = rest.find_first_of("/?#");
    if (colon != std::string_view::npos && colon > 0 && (firstDelim == std::string_view::npos || colon < firstDelim)) {
        std::string_view candidate = rest.substr(0, colon);
        bool valid = isAlpha(candidate[0]);
        for (char c : candidate) valid = valid && (isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.');
        if (valid) {
            url.scheme_ = std::string(candidate);
            rest.remove_prefix(colon + 1);
        }
    }

    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        url.hasAuthority_ = true;
        size_t end = rest.find_first_of("/?#");
        std::string_view authority = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
        if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
            std::string_view userInfo = authority.substr(0, at);
            authority.remove_prefix(at + 1);
            size_t sep = userInfo.find(':');
            url.user_ = NSURLEncoding::decode(userInfo.substr(0, sep));
            if (sep != std::string_view::npos) url.password_ = NSURLEncoding::decode(userInfo.substr(sep + 1));
        }
        std::string_view portText;
        if (authority.starts_with("[")) {
            size_t close = authority.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            url.host_ = std::string(authority.substr(1, close - 1));
            authority.remove_prefix(close + 1);
            if (!authority.empty()) {
                if (authority[0] != ':') return std::nullopt;
                portText = authority.substr(1);
            }
        } else {
            size_t sep = authority.find(':');
            url.host_ = std::string(authority.substr(0, sep));
            if (sep != std::string_view::npos) portText = authority.substr(sep + 1);
        }
        if (url.host_.find_first_of("[]") != std::string::npos) return std::nullopt;
        if (!portText.empty()) {
            if (portText.size() > 5) return std::nullopt;
            int port = 0;
            for (char c : portText) {
                if (!isDigit(c)) return std::nullopt;
                port = port * 10 + (c - '0');
            }
            if (port > 65535) return std::nullopt;
            url.port_ = port;
        }
    }

    size_t pathEnd = rest.find_first_of("?#");
    url.path_ = std::string(rest.substr(0, pathEnd));
    rest.remove_prefix(pathEnd == std::string_view::npos ? rest.size() : pathEnd);
    if (rest.starts_with("?")) {
        size_t end = rest.find('#');
        url.query_ = std::string(rest.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    }
    if (rest.starts_with("#")) url.fragment_ = std::string(rest.substr(1));
    if (url.path_.find_first_of("[]") != std::string::npos) return std::nullopt;
    return url;
}

void NSURL::rebuild()
{
    std::string s;
    if (!scheme_.empty()) s += scheme_ + ":";
    if (hasAuthority_) {
        s += "//";
        if (!user_.empty() || !password_.empty()) {
            auto userChar = [](char c) { return isUnreserved(c) || isSubDelim(c); };
            s += encode(user_, userChar);
            if (!password_.empty()) {
                s += ':';
                s += encode(password_, userChar);
            }
            s += "@";
        }
        appendHost(s, host_);
        if (port_) {
            s += ':';
            s += std::to_string(*port_);
        }
    }
    s += path_;
    if (query_) {
        s += '?';
        s += *query_;
    }
    if (fragment_) {
        s += '#';
        s += *fragment_;
    }
    string_ = std::move(s);
}

std::optional<NSURL> NSURL::URLWithString(std::string_view string)
{
    return parse(string);
}

std::optional<NSURL> NSURL::URLWithStringRelativeToURL(std::string_view string, const NSURL& base)
{
    if (base.scheme_.empty()) return std::nullopt;
    if (string.empty()) return base;
    auto ref = parse(string);
    if (!ref) return std::nullopt;
    // A path without an authority that starts with "//" after its dot segments went would read back as
    // an authority: keep it a path as "/.//...".
    const auto keepPath = [](NSURL& url) {
        if (!url.hasAuthority_ && url.path_.starts_with("//")) url.path_ = "/." + url.path_;
    };
    if (!ref->scheme_.empty()) {
        ref->path_ = removeDotSegments(ref->path_);
        keepPath(*ref);
        ref->rebuild();
        return ref;
    }
    NSURL target = *ref;
    target.scheme_ = base.scheme_;
    if (ref->hasAuthority_) {
        target.path_ = removeDotSegments(ref->path_);
    } else {
        target.hasAuthority_ = base.hasAuthority_;
        target.user_ = base.user_;
        target.password_ = base.password_;
        target.host_ = base.host_;
        target.port_ = base.port_;
        if (ref->path_.empty()) {
            target.path_ = base.path_;
            if (!ref->query_) target.query_ = base.query_;
        } else if (ref->path_.starts_with("/")) {
            target.path_ = removeDotSegments(ref->path_);
        } else {
            std::string merged;
            if (base.hasAuthority_ && base.path_.empty()) {
                merged = "/" + ref->path_;
            } else {
                size_t slash = base.path_.rfind('/');
                merged = (slash == std::string::npos ? std::string() : base.path_.substr(0, slash + 1)) + ref->path_;
            }
            target.path_ = removeDotSegments(merged);
        }
    }
    keepPath(target);
    target.rebuild();
    return target;
}

NSURL NSURL::fileURLWithPath(std::string_view path)
{
    std::filesystem::path p(path);
    if (p.is_relative()) p = std::filesystem::current_path() / p;
    NSURL url;
    url.scheme_ = "file";
    url.hasAuthority_ = true;
    url.path_ = encode(p.lexically_normal().string(), isPathChar);
    url.rebuild();
    return url;
}

std::string NSURL::path() const
{
    return NSURLEncoding::decode(path_);
}

std::string NSURL::lastPathComponent() const
{
    std::string p = path();
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (p == "/") return p;
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

bool NSURL::isFileURL() const
{
    return scheme_.size() == 4 && (scheme_[0] | 0x20) == 'f' && (scheme_[1] | 0x20) == 'i' &&
           (scheme_[2] | 0x20) == 'l' && (scheme_[3] | 0x20) == 'e';
}

NSURL NSURL::URLByAppendingPathComponent(std::string_view component) const
{
    NSURL url = *this;
    if (url.path_.empty() || url.path_.back() != '/') url.path_ += '/';
    url.path_ += encode(component, isPathChar);
    url.query_.reset();
    url.fragment_.reset();
    url.rebuild();
    return url;
}

NSURLComponents::NSURLComponents(const NSURL& url)
    : scheme(url.scheme()), host(url.host()), port(url.port()), path(url.path()), percentEncodedQuery(url.query())
{
}

void NSURLComponents::setQueryItems(const std::vector<NSURLQueryItem>& items)
{
    std::string query;
    for (const auto& item : items) {
        if (!query.empty()) query += '&';
        query += NSURLEncoding::encodeQueryValue(item.name);
        if (item.value) {
            query += '=';
            query += NSURLEncoding::encodeQueryValue(*item.value);
        }
    }
    percentEncodedQuery = std::move(query);
}

std::vector<NSURLQueryItem> NSURLComponents::queryItems() const
{
    std::vector<NSURLQueryItem> items;
    if (!percentEncodedQuery) return items;
    std::string_view rest = *percentEncodedQuery;
    while (true) {
        size_t amp = rest.find('&');
        std::string_view pair = rest.substr(0, amp);
        size_t eq = pair.find('=');
        NSURLQueryItem item{NSURLEncoding::decode(pair.substr(0, eq)), std::nullopt};
        if (eq != std::string_view::npos) item.value = NSURLEncoding::decode(pair.substr(eq + 1));
        items.push_back(std::move(item));
        if (amp == std::string_view::npos) break;
        rest.remove_prefix(amp + 1);
    }
    return items;
}

std::string NSURLComponents::string() const
{
    std::string s;
    if (!scheme.empty()) s += scheme + ":";
    if (!host.empty() || port) {
        s += "//";
        appendHost(s, host);
        if (port) {
            s += ':';
            s += std::to_string(*port);
        }
    }
    s += encode(path, isPathChar);
    if (percentEncodedQuery) {
        s += '?';
        s += *percentEncodedQuery;
    }
    return s;
}

std::optional<NSURL> NSURLComponents::URL() const
{
    if (!scheme.empty() && !isAlpha(scheme[0])) return std::nullopt;
    // A host is a name, an IPv4 address or an IPv6 literal: nothing in it may start a path, query or
    // user part.
    for (char c : host) {
        if (!isUnreserved(c) && !isSubDelim(c) && c != ':' && c != '%') return std::nullopt;
    }
    if (host.empty() && port) return std::nullopt;
    if (!host.empty() && !path.empty() && path[0] != '/') return std::nullopt;
    return NSURL::URLWithString(string());
}
