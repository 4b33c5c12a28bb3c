#pragma once
// NSHTTPURLResponse: the status line and header fields of an HTTP reply, and the URL it came from
// (after redirects). The body travels beside it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/foundation/Value.h"

class NSHTTPURLResponse {
public:
    NSHTTPURLResponse(NSURL url, int64_t statusCode, NSHTTPHeaderFields headerFields)
        : url_(std::move(url)), statusCode_(statusCode), headers_(std::move(headerFields))
    {
    }

    const NSURL& URL() const { return url_; }
    int64_t statusCode() const { return statusCode_; }
    // Repeated fields are joined with ", " under the first spelling of the name.
    const NSHTTPHeaderFields& allHeaderFields() const { return headers_; }
    std::optional<std::string> valueForHTTPHeaderField(std::string_view field) const;
    // The "Content-Type" media type in lower case without parameters ("application/json"), and its
    // "charset" parameter; empty when absent.
    std::string MIMEType() const;
    std::string textEncodingName() const;
    // "Content-Length", or -1 when the server did not say.
    int64_t expectedContentLength() const;

    std::string description() const;

    // A property-list form for archives (URL, status, header fields); fromPropertyList answers empty for
    // anything that is not one.
    Value propertyListRepresentation() const;
    static std::optional<NSHTTPURLResponse> fromPropertyList(const Value& value);

private:
    NSURL url_;
    int64_t statusCode_;
    NSHTTPHeaderFields headers_;
};
