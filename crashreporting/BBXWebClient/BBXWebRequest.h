#pragma once
// BBXWebRequest: one request of the agent's REST client: method, path or URL, query parameters, header
// fields, form records, and the multipart body made from those records.
//
// Made by the caller and handed to BBXWebClient, which fills in the URL and the client's default headers
// on its queue; from then on the client owns its use. Not thread-safe: one thread at a time.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSURLProtectionSpace.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/foundation/Value.h"

class BBXWebRequest {
public:
    // Asked with the protection space a server presents; see BBXWebClientTransaction for what the
    // answer can (and cannot) change.
    using ProtectionSpaceHandler = std::function<bool(const NSURLProtectionSpace&)>;

    // The boundary of the multipart body, unless a part holds this text (see formData).
    static constexpr const char* kDefaultBoundary = "AaB03x";

    // A request for a path that the client resolves against its base URL.
    static std::shared_ptr<BBXWebRequest> requestWithMethod(std::string method, std::string path);
    // A request without a path: set its URL before starting it.
    explicit BBXWebRequest(std::string method);

    const std::string& method() const { return method_; }
    // Empty for a request made without a path.
    const std::optional<std::string>& path() const { return path_; }
    // Empty until the caller or the client sets it.
    const std::optional<NSURL>& URL() const { return URL_; }
    void setURL(std::optional<NSURL> url) { URL_ = std::move(url); }
    // The query parameters, name -> value (unescaped).
    const std::map<std::string, std::string>& parameters() const { return parameters_; }
    void setParameters(std::map<std::string, std::string> parameters) { parameters_ = std::move(parameters); }
    const NSHTTPHeaderFields& customHeaders() const { return customHeaders_; }
    // The form records in the order added; each a dictionary of "field", "value" (a text or bytes),
    // "mime-type" and, for bytes, "filename".
    const Value::Array& formFields() const { return formFields_; }
    const ProtectionSpaceHandler& protectionSpaceHandler() const { return protectionSpaceHandler_; }
    void setProtectionSpaceHandler(ProtectionSpaceHandler handler) { protectionSpaceHandler_ = std::move(handler); }

    // URL with the parameters as its query, names and values escaped; empty while there is no URL.
    std::optional<NSURL> fullURL() const;
    // The platform request: full URL, no local cache, 15 s timeout, the method, the multipart body (which
    // sets this request's "Content-Type" header) and the custom headers. Empty while there is no URL.
    std::optional<NSMutableURLRequest> URLRequest();

    // Sets one header, replacing an earlier value of the same name.
    void addValueForHTTPHeaderField(const std::string& value, const std::string& field);
    // Adds each header whose name is not set yet: headers already on the request win.
    void addHeaders(const NSHTTPHeaderFields& headers);

    void addFormRecord(Value::Dictionary record);
    // A text field (sent as text/plain).
    void addValueForFormField(const std::string& value, const std::string& field);
    // Every entry as a text field named "<prefix>[<key>]" (with an empty prefix: "[<key>]"), in key order;
    // entries that are not texts or bytes are kept as records but left out of the body.
    void addValueForFormFromDict(const Value::Dictionary& values, const std::string& prefix = {});
    // A file part; without a MIME type it is sent as application/octet-stream.
    void addData(Value::Data bytes, std::optional<std::string> MIMEType, const std::string& fileName,
                 const std::string& field);
    // Every entry as a field named by its key.
    void setFormData(const Value::Dictionary& values);

    // The multipart body, or empty when there is no form record. Sets the "Content-Type" header to
    // "multipart/form-data; boundary=<boundary>". The boundary is "AaB03x" unless some part holds that
    // text, in which case it is a longer one that no part holds.
    std::optional<Value::Data> formData();

private:
    std::string method_;
    std::optional<std::string> path_;
    std::optional<NSURL> URL_;
    std::map<std::string, std::string> parameters_;
    NSHTTPHeaderFields customHeaders_;
    Value::Array formFields_;
    ProtectionSpaceHandler protectionSpaceHandler_;
};
