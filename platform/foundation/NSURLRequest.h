#pragma once
// NSURLRequest / NSMutableURLRequest: what an HTTP(S) request sends (URL, method, header fields, body,
// timeout). Value types: copying a request copies everything. Header field names compare
// case-insensitively, as HTTP says.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/Value.h"

// Orders header field names without regard to ASCII case, so "Content-Type" and "content-type" are one
// key; the first spelling stored is the one kept.
struct NSHTTPHeaderNameLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};
using NSHTTPHeaderFields = std::map<std::string, std::string, NSHTTPHeaderNameLess>;

// Kept for the callers that name one; the stand-in has no local cache, so every policy loads from the
// server.
enum class NSURLRequestCachePolicy : uint64_t {
    UseProtocolCachePolicy = 0,
    ReloadIgnoringLocalCacheData = 1,
    ReloadIgnoringLocalAndRemoteCacheData = 4,
    ReturnCacheDataElseLoad = 2,
    ReturnCacheDataDontLoad = 3,
    ReloadRevalidatingCacheData = 5,
};

class NSURLRequest {
public:
    static constexpr NSTimeInterval defaultTimeoutInterval = 60.0;

    explicit NSURLRequest(NSURL url,
                          NSURLRequestCachePolicy cachePolicy = NSURLRequestCachePolicy::UseProtocolCachePolicy,
                          NSTimeInterval timeoutInterval = defaultTimeoutInterval)
        : url_(std::move(url)), cachePolicy_(cachePolicy), timeoutInterval_(timeoutInterval)
    {
    }

    const NSURL& URL() const { return url_; }
    // "GET" unless set.
    const std::string& HTTPMethod() const { return method_; }
    const NSHTTPHeaderFields& allHTTPHeaderFields() const { return headers_; }
    std::optional<std::string> valueForHTTPHeaderField(std::string_view field) const;
    const std::optional<std::vector<uint8_t>>& HTTPBody() const { return body_; }
    // Seconds the whole transfer may take before it fails with NSURLErrorTimedOut.
    NSTimeInterval timeoutInterval() const { return timeoutInterval_; }
    NSURLRequestCachePolicy cachePolicy() const { return cachePolicy_; }
    // When YES (the default) the session's cookie storage supplies the "Cookie" field and keeps the
    // cookies the server sets.
    bool HTTPShouldHandleCookies() const { return shouldHandleCookies_; }
    bool HTTPShouldUsePipelining() const { return shouldUsePipelining_; }

    // A property-list form for archives (URL, method, header fields, body, timeout, cache policy, cookie
    // and pipelining flags); requestWithPropertyList answers empty for anything that is not one.
    Value propertyListRepresentation() const;
    static std::optional<NSURLRequest> requestWithPropertyList(const Value& value);

protected:
    NSURL url_;
    NSURLRequestCachePolicy cachePolicy_;
    NSTimeInterval timeoutInterval_;
    std::string method_ = "GET";
    NSHTTPHeaderFields headers_;
    std::optional<std::vector<uint8_t>> body_;
    bool shouldHandleCookies_ = true;
    bool shouldUsePipelining_ = false;
};

class NSMutableURLRequest : public NSURLRequest {
public:
    using NSURLRequest::NSURLRequest;
    NSMutableURLRequest(const NSURLRequest& request) : NSURLRequest(request) {}

    void setURL(NSURL url) { url_ = std::move(url); }
    void setHTTPMethod(std::string method) { method_ = std::move(method); }
    // Replaces the field's value; an empty optional removes the field.
    void setValue(std::optional<std::string> value, std::string_view field);
    // Appends to the field's value with ", " (or sets it when absent).
    void addValue(const std::string& value, std::string_view field);
    void setAllHTTPHeaderFields(NSHTTPHeaderFields fields) { headers_ = std::move(fields); }
    void setHTTPBody(std::optional<std::vector<uint8_t>> body) { body_ = std::move(body); }
    void setHTTPBody(std::string_view text) { body_ = std::vector<uint8_t>(text.begin(), text.end()); }
    void setTimeoutInterval(NSTimeInterval seconds) { timeoutInterval_ = seconds; }
    void setCachePolicy(NSURLRequestCachePolicy policy) { cachePolicy_ = policy; }
    void setHTTPShouldHandleCookies(bool handle) { shouldHandleCookies_ = handle; }
    void setHTTPShouldUsePipelining(bool use) { shouldUsePipelining_ = use; }
};
