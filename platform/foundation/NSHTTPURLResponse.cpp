#include "platform/foundation/NSHTTPURLResponse.h"

#include <cstdlib>

namespace {

std::string lowercase(std::string_view s)
{
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return out;
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<std::string> NSHTTPURLResponse::valueForHTTPHeaderField(std::string_view field) const
{
    auto it = headers_.find(field);
    if (it == headers_.end()) return std::nullopt;
    return it->second;
}

std::string NSHTTPURLResponse::MIMEType() const
{
    auto type = valueForHTTPHeaderField("Content-Type");
    if (!type) return {};
    std::string_view t = *type;
    return lowercase(trim(t.substr(0, t.find(';'))));
}

std::string NSHTTPURLResponse::textEncodingName() const
{
    auto type = valueForHTTPHeaderField("Content-Type");
    if (!type) return {};
    std::string_view rest = *type;
    while (true) {
        size_t semi = rest.find(';');
        if (semi == std::string_view::npos) return {};
        rest.remove_prefix(semi + 1);
        std::string_view param = trim(rest.substr(0, rest.find(';')));
        size_t eq = param.find('=');
        if (eq != std::string_view::npos && lowercase(trim(param.substr(0, eq))) == "charset") {
            std::string_view value = trim(param.substr(eq + 1));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
            return lowercase(value);
        }
    }
}

int64_t NSHTTPURLResponse::expectedContentLength() const
{
    auto length = valueForHTTPHeaderField("Content-Length");
    if (!length || length->empty()) return -1;
    char* end = nullptr;
    long long n = std::strtoll(length->c_str(), &end, 10);
    if (end == length->c_str() || n < 0) return -1;
    return n;
}

std::string NSHTTPURLResponse::description() const
{
    return "<NSHTTPURLResponse> { URL: " + url_.absoluteString() + " } { Status Code: " + std::to_string(statusCode_) + " }";
}
