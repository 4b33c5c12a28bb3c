#pragma once
// BBXWebResponse: the outcome of one request of the REST client: status, header fields, the raw bytes,
// the body decoded by content type, and the error, if any.
//
// Filled by its transaction on the transaction's queue, then handed to the completion handler; the
// handler may read it freely, nothing writes it any more.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/foundation/Value.h"

class BBXWebResponse {
public:
    BBXWebResponse() = default;

    const std::optional<NSURL>& requestURL() const { return requestURL_; }
    void setRequestURL(std::optional<NSURL> url) { requestURL_ = std::move(url); }
    // 0 until a response arrived.
    uint64_t statusCode() const { return statusCode_; }
    void setStatusCode(uint64_t status) { statusCode_ = status; }
    // The decoded body: a dictionary or array (JSON, property list), or the raw bytes; empty when there
    // were no bytes or they did not decode.
    const std::optional<Value>& body() const { return body_; }
    void setBody(std::optional<Value> body) { body_ = std::move(body); }
    const std::optional<NSError>& error() const { return error_; }
    void setError(std::optional<NSError> error) { error_ = std::move(error); }
    const NSHTTPHeaderFields& responseHeaders() const { return responseHeaders_; }
    void setResponseHeaders(NSHTTPHeaderFields headers) { responseHeaders_ = std::move(headers); }
    const Value::Data& responseData() const { return responseData_; }

    void appendData(const Value::Data& data) { responseData_.insert(responseData_.end(), data.begin(), data.end()); }
    // No error and a status from 200 to 299.
    bool wasSuccessful() const { return !error_ && statusCode_ >= 200 && statusCode_ <= 299; }
    // "{request: <URL>, status: <n>, body: <body>, error: <error>, headers: <headers>}"
    std::string description() const;

private:
    std::optional<NSURL> requestURL_;
    uint64_t statusCode_ { 0 };
    std::optional<Value> body_;
    std::optional<NSError> error_;
    NSHTTPHeaderFields responseHeaders_;
    Value::Data responseData_;
};
