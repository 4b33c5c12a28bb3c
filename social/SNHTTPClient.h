#pragma once
// SNHTTPClient: the shared builder of the client's URL requests (API calls, query strings, form and
// multipart bodies, default headers with the client's User-Agent) and the owner of the operation queue
// and the URL session on which every SNHTTPOperation runs. The session uses the shared cookie storage
// and the process's trust anchor (NSURLSessionConfiguration); its callbacks go to the networking thread.
//
// API URLs: "https://" (or "http://" when not secure) + the configured API host + "/method/" + the
// method name (SNSdkConfiguration). Query strings keep the parameters' order (an ordered map keeps the
// caller's order) and escape string values; keys are not escaped.
//
// One shared instance, made on first use under a lock; a fresh one after Environment::resetAll(). Any
// thread. Archivable ("defaultHeaders").

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/NSCoding.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/foundation/NSURLSession.h"
#include "platform/foundation/Value.h"
#include "social/SNObject.h"

class SNHTTPOperation;
class SNUploadImage;

// Request parameters in the order they are sent.
using SNQueryParameters = std::vector<std::pair<std::string, Value>>;

class SNHTTPClient : public SNObject, public NSCoding {
public:
    // The boundary of multipart bodies.
    static constexpr const char* MultipartBoundary = "Boundary(======SN_SDK======)";

    // The shared client.
    static std::shared_ptr<SNHTTPClient> getClient();

    // Empty default headers but "User-Agent", a new operation queue of the platform's default width, and
    // a session of its own.
    SNHTTPClient();
    ~SNHTTPClient() override;

    // One default header; a missing value removes it.
    std::optional<std::string> defaultValueForHeader(const std::string& header) const;
    void setDefaultHeader(const std::string& header, std::optional<std::string> value);
    NSHTTPHeaderFields defaultHeaders() const;

    // A request for the method. A path beginning with "http" is the whole URL; any other is resolved
    // against the API's "/method/" (an empty path gives that base). Parameters go into the query for GET,
    // HEAD and DELETE (after "&" when the path holds "?"), else into a form body with "Content-Type:
    // application/x-www-form-urlencoded; charset=utf-8". Empty when no URL can be made.
    std::optional<NSMutableURLRequest> requestWithMethod(const std::string& method, const std::string& path,
                                                         const std::optional<SNQueryParameters>& parameters,
                                                         bool secure) const;
    // Percent-escapes every character a URL never allows and each of ":/?&=;+!@#$()',*", in UTF-8.
    static std::string escapeString(std::string_view value);
    // "key=value" pairs joined by "&": text values escaped, other values as their plain text (numbers
    // in decimal).
    static std::string queryStringFromParams(const SNQueryParameters& parameters);
    // A secure POST to the full upload URL whose multipart body has one part per image: "file1",
    // "file2"... with their file names, types and bytes.
    std::optional<NSMutableURLRequest> multipartFormRequestWithMethod(const std::string& method, const std::string& path,
                                                                      const std::vector<std::shared_ptr<SNUploadImage>>& images) const;

    // Queues the operation.
    void enqueueOperation(const std::shared_ptr<NSOperation>& operation);
    // Queues the operations and one more that, once all of them have ended, calls `completion` with them
    // on the main queue; each ending operation runs its own completion first and then `progress`
    // (finished so far, total), on the main queue. Either block may be null.
    void enqueueBatchOfHTTPRequestOperations(
        const std::vector<std::shared_ptr<SNHTTPOperation>>& operations,
        std::function<void(size_t finished, size_t total)> progress,
        std::function<void(const std::vector<std::shared_ptr<SNHTTPOperation>>&)> completion);

    const std::shared_ptr<NSOperationQueue>& operationQueue() const { return operationQueue_; }
    // The session every operation's connection belongs to.
    const std::shared_ptr<NSURLSession>& session() const { return session_; }
    // Lets the session send the operation's connection callbacks to it (networking thread only).
    void registerConnection(uint64_t taskIdentifier, const std::shared_ptr<SNHTTPOperation>& operation);
    void unregisterConnection(uint64_t taskIdentifier);

    std::string classForCoder() const override { return "SNHTTPClient"; }
    void encodeWithCoder(NSCoder& coder) const override;
    // Runs the initialiser first, then replaces the default headers with the archived ones.
    explicit SNHTTPClient(NSCoder& coder);

    // The User-Agent the client sends, in ASCII.
    static std::string userAgent();

private:
    class SessionDelegate;

    mutable std::mutex mutex_;
    NSHTTPHeaderFields defaultHeaders_;
    std::shared_ptr<NSOperationQueue> operationQueue_;
    std::shared_ptr<SessionDelegate> sessionDelegate_;
    std::shared_ptr<NSURLSession> session_;
};
