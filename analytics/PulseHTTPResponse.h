#pragma once
// PulseHTTPResponse: what one HTTP exchange of the analytics agent brought back: the body, the status
// (clamped to 32 bits), the header fields under lower-cased names, and the transport error. A value;
// it can be written to a property-list file and read back.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSHTTPURLResponse.h"
#include "platform/foundation/Value.h"

class PulseHTTPResponse {
public:
    using Headers = std::map<std::string, std::string>;

    // From the exchange: with a response, its status, its header fields and the body; without one, no
    // body, no headers and status 0. The error is kept either way.
    PulseHTTPResponse(const NSHTTPURLResponse* response, Value::Data body, std::optional<NSError> error);
    // From parts; the headers are always there (empty when none are given), names lower-cased.
    PulseHTTPResponse(std::optional<Value::Data> body, int64_t statusCode, const Value::Dictionary& headers,
                      std::optional<NSError> error);

    const std::optional<Value::Data>& body() const { return body_; }
    int32_t statusCode() const { return statusCode_; }
    const std::optional<NSError>& error() const { return error_; }
    const std::optional<Headers>& headers() const { return headers_; }

    // Statuses 200 to 399 (wider than what the agent's HTTP task counts as success, 200 to 299).
    bool isSuccess() const { return statusCode_ >= 200 && statusCode_ <= 399; }
    bool isError() const { return !isSuccess(); }
    // "status:<n> error:<description> body:<body as UTF-8 text>"
    std::string description() const;

    // Writes {"statusCode", "body", "headers"} as a property list to filePath(now in whole seconds since
    // 1970), atomically and marked for backup exclusion; the path, or empty when it could not be written.
    std::string saveToDisk() const;
    // "<files>/pulseResponse<n>" (the folder is made when missing).
    static std::string filePath(int32_t number);
    // The response kept in the file; a missing or unreadable file gives no body, status 0, no headers.
    static PulseHTTPResponse readFromURL(const std::string& path);

private:
    std::optional<Value::Data> body_;
    int32_t statusCode_ = 0;
    std::optional<NSError> error_;
    std::optional<Headers> headers_;
};
