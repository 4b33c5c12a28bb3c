/*
 * Renders a response as one line of text for logs.
 */
#include "crashreporting/BBXWebClient/BBXWebResponse.h"

#include "platform/foundation/NSString.h"

// A missing URL, body or error prints as "(null)". The headers are copied into a Value dictionary
// so the %@ format can render them; the status is 0 if no response arrived.
std::string BBXWebResponse::description() const
{
    Value::Dictionary headers;
    for (const auto& [name, value] : responseHeaders_) headers[name] = Value(value);
    return NSString::format("{request: %@, status: %lu, body: %@, error: %@, headers: %@}",
                            requestURL_ ? requestURL_->absoluteString() : std::string("(null)"), statusCode_,
                            body_ ? body_->description() : std::string("(null)"),
                            error_ ? error_->description() : std::string("(null)"), Value(std::move(headers)));
}
