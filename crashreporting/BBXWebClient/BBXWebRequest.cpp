#include "crashreporting/BBXWebClient/BBXWebRequest.h"

#include <cassert>
#include <string_view>
#include <vector>

#include "crashreporting/BBXWebClient/BBXWebClient.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/NSString.h"

namespace {

constexpr NSTimeInterval kTimeoutInterval = 15.0;

const std::string* recordText(const Value::Dictionary& record, const char* key)
{
    auto it = record.find(key);
    return it == record.end() ? nullptr : it->second.asString();
}

// One part of the body as it follows its boundary line: its header lines, an empty line, the content and
// the line end. Empty for a record whose value is neither a text nor bytes.
std::optional<std::string> renderPart(const Value::Dictionary& record)
{
    const std::string* field = recordText(record, "field");
    auto value = record.find("value");
    if (value == record.end()) return std::nullopt;
    const std::string name = field ? *field : std::string();
    std::string part;
    if (const std::string* text = value->second.asString()) {
        // Text is always sent as text/plain, whatever the record says.
        part = NSString::format("Content-Disposition: form-data; name=\"%@\"\r\n", name);
        part += "Content-Type: text/plain\r\n\r\n";
        part += *text;
    } else if (const Value::Data* bytes = value->second.asData()) {
        const std::string* fileName = recordText(record, "filename");
        part = NSString::format("Content-Disposition: form-data; name=\"%@\"; filename=\"%@\"\r\n", name,
                                fileName ? *fileName : std::string());
        if (const std::string* type = recordText(record, "mime-type")) {
            part += NSString::format("Content-Type: %@\r\n", *type);
            part += "Content-Transfer-Encoding: binary\r\n\r\n";
        } else {
            part += "Content-Type: application/octet-stream\r\n\r\n";
        }
        part.append(bytes->begin(), bytes->end());
    } else {
        return std::nullopt;
    }
    part += "\r\n";
    return part;
}

bool anyPartHolds(const std::vector<std::string>& parts, std::string_view text)
{
    for (const auto& part : parts) {
        if (part.find(text) != std::string::npos) return true;
    }
    return false;
}

// The fixed boundary, unless a part holds it: an upload of a report or a compressed log could, and the
// body would then end early at the server. The replacement is made from a digest of the parts, and
// digested again for as long as some part still holds it, so it does not depend on luck or on a clock.
std::string boundaryFor(const std::vector<std::string>& parts)
{
    std::string boundary = BBXWebRequest::kDefaultBoundary;
    if (!anyPartHolds(parts, boundary)) return boundary;
    std::string seed;
    for (const auto& part : parts) seed += part;
    seed = Digest::sha1Hex(seed);
    for (;;) {
        boundary = BBXWebRequest::kDefaultBoundary + seed;
        if (!anyPartHolds(parts, boundary)) return boundary;
        seed = Digest::sha1Hex(seed);
    }
}

}  // namespace

std::shared_ptr<BBXWebRequest> BBXWebRequest::requestWithMethod(std::string method, std::string path)
{
    auto request = std::make_shared<BBXWebRequest>(std::move(method));
    request->path_ = std::move(path);
    return request;
}

BBXWebRequest::BBXWebRequest(std::string method) : method_(std::move(method))
{
    assert(!method_.empty() && "a request needs a method");
}

std::optional<NSURL> BBXWebRequest::fullURL() const
{
    if (!URL_) return std::nullopt;
    if (parameters_.empty()) return URL_;
    std::string text = URL_->absoluteString() + "?";
    for (const auto& [name, value] : parameters_) {
        text += NSString::format("%@=%@&", BBXWebClient::escapeURLString(name), BBXWebClient::escapeURLString(value));
    }
    text.pop_back();
    return NSURL::URLWithString(text);
}

std::optional<NSMutableURLRequest> BBXWebRequest::URLRequest()
{
    std::optional<NSURL> url = fullURL();
    if (!url) return std::nullopt;
    NSMutableURLRequest request(*url, NSURLRequestCachePolicy::ReloadIgnoringLocalCacheData, kTimeoutInterval);
    request.setHTTPMethod(method_);
    // The body first: making it sets the "Content-Type" header that the loop below adds.
    if (std::optional<Value::Data> body = formData()) request.setHTTPBody(std::move(*body));
    for (const auto& [name, value] : customHeaders_) request.addValue(value, name);
    return request;
}

void BBXWebRequest::addValueForHTTPHeaderField(const std::string& value, const std::string& field)
{
    customHeaders_.erase(field);
    customHeaders_.emplace(field, value);
}

void BBXWebRequest::addHeaders(const NSHTTPHeaderFields& headers)
{
    for (const auto& [name, value] : headers) customHeaders_.emplace(name, value);
}

void BBXWebRequest::addFormRecord(Value::Dictionary record)
{
    formFields_.emplace_back(std::move(record));
}

void BBXWebRequest::addValueForFormField(const std::string& value, const std::string& field)
{
    addFormRecord({{"value", Value(value)}, {"field", Value(field)}, {"mime-type", Value("text/plain")}});
}

void BBXWebRequest::addValueForFormFromDict(const Value::Dictionary& values, const std::string& prefix)
{
    for (const auto& [key, value] : values) {
        addFormRecord({{"value", value}, {"field", Value(NSString::format("%@[%@]", prefix, key))},
                       {"mime-type", Value("text/plain")}});
    }
}

void BBXWebRequest::addData(Value::Data bytes, std::optional<std::string> MIMEType, const std::string& fileName,
                            const std::string& field)
{
    Value::Dictionary record{{"value", Value(std::move(bytes))}, {"field", Value(field)}, {"filename", Value(fileName)}};
    if (MIMEType) record["mime-type"] = Value(*MIMEType);
    addFormRecord(std::move(record));
}

void BBXWebRequest::setFormData(const Value::Dictionary& values)
{
    for (const auto& [key, value] : values) {
        addFormRecord({{"value", value}, {"field", Value(key)}, {"mime-type", Value("text/plain")}});
    }
}

std::optional<Value::Data> BBXWebRequest::formData()
{
    if (formFields_.empty()) return std::nullopt;
    std::vector<std::string> parts;
    for (const auto& record : formFields_) {
        if (const Value::Dictionary* fields = record.asDictionary()) {
            if (std::optional<std::string> part = renderPart(*fields)) parts.push_back(std::move(*part));
        }
    }
    const std::string boundary = boundaryFor(parts);
    std::string body = "MIME-Version: 1.0\r\n";
    for (const auto& part : parts) {
        body += NSString::format("--%@\r\n", boundary);
        body += part;
    }
    body += NSString::format("--%@--\r\n", boundary);
    addValueForHTTPHeaderField(NSString::format("multipart/form-data; boundary=%@", boundary), "Content-Type");
    return Value::Data(body.begin(), body.end());
}
