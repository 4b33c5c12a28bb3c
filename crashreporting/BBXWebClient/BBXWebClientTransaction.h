#pragma once
// BBXWebClientTransaction: runs one request of the REST client, asynchronously over the URL loading or
// synchronously on the caller's thread, and decodes the reply by its content type.
//
// Threads: the asynchronous form runs its connection with the main run loop (its callbacks arrive on
// the main thread, which must be running) and does all its work, and calls the completion, on the
// transaction's own serial queue. The synchronous form does everything on the calling thread.
// The completion handler is called exactly once, after the transfer finished, failed or was cancelled.
//
// TLS: every peer is verified by the URL loading against the trusted certificates. For an https URL
// the request's protection-space handler is asked about the server-trust space before the transfer
// starts; its answer is noted and cannot turn that verification off. A server that asks for an HTTP
// login instead (a 401 reply naming a scheme) ends the request with BBXWebClientErrorProtectionSpace.
//
// Made with std::make_shared (transactionWithRequest); started at most once.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "crashreporting/BBXWebClient/BBXWebRequest.h"
#include "crashreporting/BBXWebClient/BBXWebResponse.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSHTTPURLResponse.h"
#include "platform/foundation/NSURLProtectionSpace.h"

class NSURLSession;
class NSURLSessionDataTask;

class BBXWebClientTransaction : public std::enable_shared_from_this<BBXWebClientTransaction> {
public:
    using CompletionHandler = std::function<void(const std::shared_ptr<BBXWebResponse>&)>;

    static std::shared_ptr<BBXWebClientTransaction> transactionWithRequest(std::shared_ptr<BBXWebRequest> request);
    explicit BBXWebClientTransaction(std::shared_ptr<BBXWebRequest> request);
    ~BBXWebClientTransaction();
    BBXWebClientTransaction(const BBXWebClientTransaction&) = delete;
    BBXWebClientTransaction& operator=(const BBXWebClientTransaction&) = delete;

    // Starts the transfer on the transaction's queue; `handler` runs there with the response.
    void startWithCompletionHandler(CompletionHandler handler);
    // Sends the request and waits for the reply on the calling thread; `handler` runs there before this
    // returns. The body stays the raw bytes (no content type is taken on this path).
    void syncStartWithCompletionHandler(CompletionHandler handler);

    // The kind of body a "Content-Type" field announces: "application/x-plist", "application/json", or
    // empty for anything else (kept as bytes).
    static std::string contentTypeOfField(std::string_view field);
    // The body decoded by that kind: JSON (none, and no error, when it does not parse), a property list
    // (none and *error set when it does not parse), else the bytes. None for no bytes.
    static std::optional<Value> objectFromData(const std::string& contentType, const Value::Data& data, std::optional<NSError>* error);

    const std::shared_ptr<BBXWebRequest>& request() const { return request_; }
    const std::shared_ptr<BBXWebResponse>& response() const { return response_; }

private:
    class ConnectionDelegate;

    void startConnection();
    void syncStartConnection();
    // Decodes the body, calls the completion handler and drops it. Later calls do nothing.
    void complete();
    std::optional<Value> objectFromReceivedData();
    void failWithoutURL();

    // The connection's callbacks, on the main thread; each queues its work on the transaction's queue.
    void connectionDidReceiveResponse(const NSHTTPURLResponse& response);
    void connectionDidReceiveData(const Value::Data& data);
    void connectionDidFailWithError(const NSError& error);
    void connectionDidFinishLoading();
    bool connectionCanAuthenticateAgainstProtectionSpace(const NSURLProtectionSpace& space);
    void askAboutServerTrust();

    std::shared_ptr<BBXWebRequest> request_;
    std::shared_ptr<BBXWebResponse> response_ { std::make_shared<BBXWebResponse>() };
    // "application/json", "application/x-plist" or empty.
    std::string contentType_;
    std::shared_ptr<NSURLSession> connection_;
    std::shared_ptr<NSURLSessionDataTask> task_;
    dispatch_queue_t queue_;
    CompletionHandler completionHandler_;
    // Set on the queue once the completion ran: callbacks still on their way are dropped.
    bool finished_ { false };
};
