/*
 * Builds response values either from a live exchange or from parts, with header names lower-cased,
 * and round-trips them through binary property-list files in the agent's files folder. The
 * transport error is never written, so a response read back has none.
 */
#include "analytics/PulseHTTPResponse.h"

#include "analytics/PulseUtil.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/PropertyList.h"

PulseHTTPResponse::PulseHTTPResponse(const NSHTTPURLResponse* response, Value::Data body, std::optional<NSError> error)
    : error_(std::move(error))
{
    // Without a response the body is dropped and the headers stay absent rather than empty.
    if (!response) return;
    body_ = std::move(body);
    statusCode_ = PulseUtil::int32FromNSInteger(response->statusCode());
    headers_.emplace();
    // Names that differ only in case collapse to one key; the one later in iteration order wins.
    for (const auto& [name, value] : response->allHeaderFields()) (*headers_)[NSString::lowercaseString(name)] = value;
}

PulseHTTPResponse::PulseHTTPResponse(std::optional<Value::Data> body, int64_t statusCode, const Value::Dictionary& headers,
                                     std::optional<NSError> error)
    : body_(std::move(body)), statusCode_(PulseUtil::int32FromNSInteger(statusCode)), error_(std::move(error)), headers_(Headers{})
{
    for (const auto& [name, value] : headers) (*headers_)[NSString::lowercaseString(name)] = value.stringValue();
}

std::string PulseHTTPResponse::description() const
{
    const std::string bodyText = body_ ? std::string(body_->begin(), body_->end()) : std::string("(null)");
    return NSString::format("status:%ld error:%@ body:%@", int64_t(statusCode_),
                            error_ ? error_->localizedDescription() : std::string("(null)"), bodyText);
}

std::string PulseHTTPResponse::saveToDisk() const
{
    // The path uses whole seconds since 1970, so two saves in the same second share a path and the
    // later one replaces the earlier file.
    const auto seconds = int32_t(PulseUtil::int32FromNSInteger(int64_t(NSDate::date().timeIntervalSince1970())));
    const std::string path = filePath(seconds);
    Value::Dictionary headers;
    if (headers_) {
        for (const auto& [name, value] : *headers_) headers[name] = Value(value);
    }
    // An absent body is written as empty data, so reading it back gives an empty body, not an
    // absent one.
    const Value contents(Value::Dictionary{{"statusCode", Value(int64_t(statusCode_))},
                                           {"body", Value(body_.value_or(Value::Data{}))},
                                           {"headers", Value(std::move(headers))}});
    auto bytes = PropertyList::toBinary(contents);
    if (!bytes || !replaceFileAtomically(path, bytes->data(), bytes->size())) return {};
    (void)PulseUtil::addSkipBackupAttributeToItemAtURL(path);
    return path;
}

std::string PulseHTTPResponse::filePath(int32_t number)
{
    return NSString::format("%@/pulseResponse%d", PulseUtil::filePathDirectory(), number);
}

PulseHTTPResponse PulseHTTPResponse::readFromURL(const std::string& path)
{
    auto contents = PropertyList::fromFile(path);
    // A missing, unreadable or non-dictionary file gives no body, status 0 and empty headers. Each
    // missing key inside a valid file falls back the same way.
    if (!contents || !contents->asDictionary()) return PulseHTTPResponse(std::nullopt, 0, {}, std::nullopt);
    const Value* body = contents->get("body");
    const Value* status = contents->get("statusCode");
    const Value* headers = contents->get("headers");
    return PulseHTTPResponse(body && body->asData() ? std::optional<Value::Data>(*body->asData()) : std::nullopt,
                             status ? status->longLongValue() : 0,
                             headers && headers->asDictionary() ? *headers->asDictionary() : Value::Dictionary{}, std::nullopt);
}
