/*
 * Answers questions about a stored HTTP reply: header lookup, the media type and charset parsed
 * out of Content-Type, the declared body length, a one-line description, and a round trip through
 * a property-list Value. Every header question goes through valueForHTTPHeaderField, which looks
 * the name up in headers_. MIMEType, textEncodingName and expectedContentLength parse the raw
 * field text again on every call and keep no state. fromPropertyList rebuilds a response from a
 * dictionary shaped like the one propertyListRepresentation produces.
 */
#include "platform/foundation/NSHTTPURLResponse.h"

#include <cstdlib>

#include "platform/foundation/NSString.h"

std::optional<std::string> NSHTTPURLResponse::valueForHTTPHeaderField(std::string_view field) const
{
    // No case folding is done here, so whether "content-type" finds "Content-Type" depends on how
    // NSHTTPHeaderFields compares its keys.
    auto it = headers_.find(field);
    if (it == headers_.end()) return std::nullopt;
    return it->second;
}

std::string NSHTTPURLResponse::MIMEType() const
{
    auto type = valueForHTTPHeaderField("Content-Type");
    if (!type) return {};
    std::string_view t = *type;
    // Keeps what comes before the first ';', or the whole field when there is none, since substr
    // with npos runs to the end: "Text/HTML; charset=UTF-8" gives "text/html".
    return NSString::lowercaseString(NSString::trimWhitespace(t.substr(0, t.find(';'))));
}

std::string NSHTTPURLResponse::textEncodingName() const
{
    auto type = valueForHTTPHeaderField("Content-Type");
    if (!type) return {};
    std::string_view rest = *type;
    // Steps from one ';' to the next until a parameter named charset in any case is found, or no
    // ';' is left, which answers empty: "text/plain; format=flowed; Charset="UTF-8"" skips format
    // and then returns "utf-8".
    while (true) {
        size_t semi = rest.find(';');
        if (semi == std::string_view::npos) return {};
        rest.remove_prefix(semi + 1);
        const std::string param = NSString::trimWhitespace(rest.substr(0, rest.find(';')));
        size_t eq = param.find('=');
        if (eq != std::string::npos && NSString::lowercaseString(NSString::trimWhitespace(param.substr(0, eq))) == "charset") {
            std::string value = NSString::trimWhitespace(param.substr(eq + 1));
            // Quotes are stripped only when they enclose the value and it has at least two
            // characters, so a lone '"' is kept.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
            return NSString::lowercaseString(value);
        }
    }
}

int64_t NSHTTPURLResponse::expectedContentLength() const
{
    auto length = valueForHTTPHeaderField("Content-Length");
    if (!length || length->empty()) return -1;
    char* end = nullptr;
    // strtoll reads only the leading digits, so "42abc" gives 42; text with no digits leaves end
    // at the start and gives -1, as does a negative count.
    long long n = std::strtoll(length->c_str(), &end, 10);
    if (end == length->c_str() || n < 0) return -1;
    return n;
}

std::string NSHTTPURLResponse::description() const
{
    return "<NSHTTPURLResponse> { URL: " + url_.absoluteString() + " } { Status Code: " + std::to_string(statusCode_) + " }";
}

Value NSHTTPURLResponse::propertyListRepresentation() const
{
    Value::Dictionary fields;
    for (const auto& [name, value] : headers_) fields[name] = Value(value);
    return Value(Value::Dictionary{{"URL", Value(url_.absoluteString())},
                                   {"statusCode", Value(static_cast<long long>(statusCode_))},
                                   {"headers", Value(std::move(fields))}});
}

std::optional<NSHTTPURLResponse> NSHTTPURLResponse::fromPropertyList(const Value& value)
{
    const Value* text = value.get("URL");
    const Value* status = value.get("statusCode");
    // The status must yield an integer through asInteger. A missing or non-dictionary "headers"
    // entry is tolerated and leaves the fields empty.
    if (!text || !text->isString() || !status || !status->asInteger()) return std::nullopt;
    auto url = NSURL::URLWithString(*text->asString());
    if (!url) return std::nullopt;
    NSHTTPHeaderFields fields;
    if (const Value* headers = value.get("headers"); headers && headers->isDictionary()) {
        for (const auto& [name, field] : *headers->asDictionary()) {
            // Header values that are not text are dropped one by one rather than refusing the
            // whole list.
            if (field.isString()) fields.emplace(name, *field.asString());
        }
    }
    return NSHTTPURLResponse(*url, *status->asInteger(), std::move(fields));
}
