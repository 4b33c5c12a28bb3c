#include "platform/foundation/NSURLRequest.h"

#include <algorithm>

#include "platform/foundation/KnownEnum.h"

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

}  // namespace

bool NSHTTPHeaderNameLess::operator()(std::string_view a, std::string_view b) const
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return lower(x) < lower(y); });
}

std::optional<std::string> NSURLRequest::valueForHTTPHeaderField(std::string_view field) const
{
    auto it = headers_.find(field);
    if (it == headers_.end()) return std::nullopt;
    return it->second;
}

void NSMutableURLRequest::setValue(std::optional<std::string> value, std::string_view field)
{
    auto it = headers_.find(field);
    if (!value) {
        if (it != headers_.end()) headers_.erase(it);
        return;
    }
    if (it != headers_.end()) {
        it->second = std::move(*value);
    } else {
        headers_.emplace(std::string(field), std::move(*value));
    }
}

void NSMutableURLRequest::addValue(const std::string& value, std::string_view field)
{
    auto it = headers_.find(field);
    if (it != headers_.end()) {
        it->second += ", " + value;
    } else {
        headers_.emplace(std::string(field), value);
    }
}

Value NSURLRequest::propertyListRepresentation() const
{
    Value::Dictionary fields;
    for (const auto& [name, value] : headers_) fields[name] = Value(value);
    Value::Dictionary plist{{"URL", Value(url_.absoluteString())},
                            {"method", Value(method_)},
                            {"headers", Value(std::move(fields))},
                            {"timeout", Value(timeoutInterval_)},
                            {"cachePolicy", Value(static_cast<long long>(cachePolicy_))},
                            {"handlesCookies", Value(shouldHandleCookies_)},
                            {"pipelining", Value(shouldUsePipelining_)}};
    if (body_) plist["body"] = Value(*body_);
    return Value(std::move(plist));
}

std::optional<NSURLRequest> NSURLRequest::requestWithPropertyList(const Value& value)
{
    const Value* text = value.get("URL");
    if (!text || !text->isString()) return std::nullopt;
    auto url = NSURL::URLWithString(*text->asString());
    if (!url) return std::nullopt;
    NSMutableURLRequest request(*url);
    if (const Value* method = value.get("method"); method && method->isString()) request.setHTTPMethod(*method->asString());
    if (const Value* fields = value.get("headers"); fields && fields->isDictionary()) {
        for (const auto& [name, field] : *fields->asDictionary()) {
            if (field.isString()) request.setValue(*field.asString(), name);
        }
    }
    if (const Value* body = value.get("body"); body && body->isData()) request.setHTTPBody(*body->asData());
    if (const Value* timeout = value.get("timeout"); timeout && timeout->isNumber()) request.setTimeoutInterval(timeout->doubleValue());
    if (const Value* policy = value.get("cachePolicy"); policy && policy->asInteger()) {
        const auto known = enumeratorInRange(*policy->asInteger(), NSURLRequestCachePolicy::UseProtocolCachePolicy,
                                             NSURLRequestCachePolicy::ReloadRevalidatingCacheData);
        if (!known) return std::nullopt;
        request.setCachePolicy(*known);
    }
    if (const Value* cookies = value.get("handlesCookies")) request.setHTTPShouldHandleCookies(cookies->boolValue());
    if (const Value* pipelining = value.get("pipelining")) request.setHTTPShouldUsePipelining(pipelining->boolValue());
    return request;
}
