/*
 * Runs one HTTP request of the REST client, either asynchronously through a URL session whose
 * delegate callbacks arrive on the main queue and are forwarded onto the transaction's serial
 * queue, or synchronously on the calling thread. Both paths build the platform request from the
 * BBXWebRequest, record its URL, gather status, headers and bytes into the shared BBXWebResponse,
 * and end in complete(), which decodes the body by the recorded content type and hands the
 * response to the handler. The finished_ flag, set by complete, turns any work still queued after
 * it into a no-op. Each queued block captures a shared_ptr, so the transaction lives until its
 * queued work has run.
 */
#include "crashreporting/BBXWebClient/BBXWebClientTransaction.h"

#include <cassert>

#include "crashreporting/BBXWebClient/BBXWebClient.h"
#include "crashreporting/BBXWebClient/BBXWebClientError.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURLSession.h"
#include "platform/foundation/PropertyList.h"

namespace {

constexpr const char* kTransactionQueueLabel = "com.blackbox.sdk.webclient.transaction";
constexpr const char* kJSONType = "application/json";
constexpr const char* kPlistType = "application/x-plist";

// Without a delegate the session is made from the configuration alone; the synchronous path uses
// that and reads the reply from sendSynchronousRequest. With a delegate, the callbacks are
// delivered on the main queue.
std::shared_ptr<NSURLSession> makeConnection(std::shared_ptr<NSURLSessionDelegate> delegate)
{
    auto configuration = NSURLSessionConfiguration::ephemeralSessionConfiguration();
    // Nothing of the agent's endpoints lives in cookies.
    configuration.HTTPCookieStorage = nullptr;
    if (!delegate) return NSURLSession::sessionWithConfiguration(std::move(configuration));
    return NSURLSession::sessionWithConfiguration(std::move(configuration), std::move(delegate), dispatch_get_main_queue());
}

}  // namespace

// Hands the URL loading's callbacks, which arrive on the main thread, to the transaction while it lives.
class BBXWebClientTransaction::ConnectionDelegate : public NSURLSessionDelegate {
public:
    // Holds the transaction weakly, so the delegate does not keep it alive; every callback below
    // is dropped once the lock fails.
    explicit ConnectionDelegate(std::weak_ptr<BBXWebClientTransaction> transaction) : transaction_(std::move(transaction)) {}

    void URLSessionDataTaskDidReceiveResponse(NSURLSessionDataTask&, const NSHTTPURLResponse& response) override
    {
        if (auto transaction = transaction_.lock()) transaction->connectionDidReceiveResponse(response);
    }
    void URLSessionDataTaskDidReceiveData(NSURLSessionDataTask&, const Value::Data& data) override
    {
        if (auto transaction = transaction_.lock()) transaction->connectionDidReceiveData(data);
    }
    // A completion with an error takes the failure path and one without takes the finishing path;
    // both end in complete() on the transaction's queue.
    void URLSessionTaskDidCompleteWithError(NSURLSessionDataTask&, const NSError* error) override
    {
        auto transaction = transaction_.lock();
        if (!transaction) return;
        if (error) transaction->connectionDidFailWithError(*error);
        else transaction->connectionDidFinishLoading();
    }

private:
    std::weak_ptr<BBXWebClientTransaction> transaction_;
};

// The start methods and callbacks call shared_from_this, which needs the object to be owned by a
// shared_ptr; this factory guarantees that.
std::shared_ptr<BBXWebClientTransaction> BBXWebClientTransaction::transactionWithRequest(std::shared_ptr<BBXWebRequest> request)
{
    return std::make_shared<BBXWebClientTransaction>(std::move(request));
}

// The serial queue orders all writes of the asynchronous path (response fields, contentType_,
// finished_, the handler) in the order the blocks were queued.
BBXWebClientTransaction::BBXWebClientTransaction(std::shared_ptr<BBXWebRequest> request)
    : request_(std::move(request)), queue_(dispatch_queue_create(kTransactionQueueLabel, DISPATCH_QUEUE_SERIAL))
{
    assert(request_ && "a transaction needs a request");
}

BBXWebClientTransaction::~BBXWebClientTransaction() = default;

void BBXWebClientTransaction::startWithCompletionHandler(CompletionHandler handler)
{
    // The handler is stored on the queue, not on the caller's thread, so it is written on the same
    // queue whose later blocks read it in complete().
    dispatch_async(queue_, [self = shared_from_this(), handler = std::move(handler)]() mutable {
        self->completionHandler_ = std::move(handler);
        self->startConnection();
    });
}

void BBXWebClientTransaction::syncStartWithCompletionHandler(CompletionHandler handler)
{
    assert(!connection_ && "a transaction runs one connection");
    completionHandler_ = std::move(handler);
    syncStartConnection();
}

void BBXWebClientTransaction::startConnection()
{
    assert(!connection_ && "a transaction runs one connection");
    // Building the platform request also builds the multipart body and its "Content-Type" header.
    // Without a URL, the transaction completes at once with BBXWebClientErrorNoURL and no
    // connection is made.
    std::optional<NSMutableURLRequest> request = request_->URLRequest();
    if (!request) {
        failWithoutURL();
        return;
    }
    // The URL is recorded before any transfer, so even a failed response names what was asked.
    response_->setRequestURL(request->URL());
    connection_ = makeConnection(std::make_shared<ConnectionDelegate>(weak_from_this()));
    task_ = connection_->dataTaskWithRequest(*request);
    // The connection belongs to the main run loop: the trust question and the start happen there.
    dispatch_async(dispatch_get_main_queue(), [self = shared_from_this()] {
        self->askAboutServerTrust();
        self->task_->resume();
    });
}

void BBXWebClientTransaction::syncStartConnection()
{
    std::optional<NSMutableURLRequest> request = request_->URLRequest();
    if (!request) {
        failWithoutURL();
        return;
    }
    response_->setRequestURL(request->URL());
    connection_ = makeConnection(nullptr);
    std::optional<NSHTTPURLResponse> reply;
    NSError error;
    // An empty result means failure, and the error filled in through the out-parameter is stored
    // instead of data.
    std::optional<Value::Data> data = connection_->sendSynchronousRequest(*request, &reply, &error);
    if (data) response_->appendData(*data);
    else response_->setError(error);
    // Status and headers are taken whenever a reply came back, even alongside an error.
    if (reply) {
        response_->setStatusCode(uint64_t(reply->statusCode()));
        response_->setResponseHeaders(reply->allHeaderFields());
    }
    complete();
}

void BBXWebClientTransaction::failWithoutURL()
{
    response_->setError(NSError::errorWithDomain(BBXWebClientErrorDomain, BBXWebClientErrorNoURL,
                                                 {{NSLocalizedDescriptionKey, Value("The request has no URL.")}}));
    complete();
}

void BBXWebClientTransaction::complete()
{
    // A second call returns here. This happens, for example, when the session reports its own
    // completion after a protection-space failure has already completed the transaction.
    if (finished_) return;
    finished_ = true;
    assert(completionHandler_ && "a transaction completes once, with its handler set");
    // The body is decoded only now because, on the serial queue, every append block queued before
    // this one has already run.
    response_->setBody(objectFromReceivedData());
    // A moved-from std::function is left in an unspecified state, so the member is cleared
    // explicitly before the handler runs.
    CompletionHandler handler = std::move(completionHandler_);
    completionHandler_ = nullptr;
    if (handler) handler(response_);
}

std::optional<Value> BBXWebClientTransaction::objectFromReceivedData()
{
    std::optional<NSError> error;
    std::optional<Value> object = objectFromData(contentType_, response_->responseData(), &error);
    // A decoding error is recorded only when no earlier error exists, so a transport failure stays
    // the reported cause.
    if (error && !response_->error()) response_->setError(*error);
    return object;
}

std::optional<Value> BBXWebClientTransaction::objectFromData(const std::string& contentType, const Value::Data& data, std::optional<NSError>* error)
{
    // Empty bytes give no body and no error, whatever the type.
    if (data.empty()) return std::nullopt;
    if (contentType == kJSONType) return BBXWebClient::decodeJSON(data);
    if (contentType == kPlistType) {
        NSError failure;
        std::optional<Value> object = PropertyList::fromData(std::span<const uint8_t>(data), &failure);
        if (!object && error) *error = failure;
        return object;
    }
    // An empty or unknown type keeps the bytes as they are, wrapped in a Value.
    return Value(data);
}

std::string BBXWebClientTransaction::contentTypeOfField(std::string_view field)
{
    const std::string type(field);
    // Matching is by containment, so parameters do no harm: "application/json; charset=utf-8"
    // yields "application/json". The property-list type is checked first, so a field naming both
    // types counts as a property list.
    if (NSString::contains(type, kPlistType)) return kPlistType;
    if (NSString::contains(type, kJSONType)) return kJSONType;
    return {};
}

void BBXWebClientTransaction::connectionDidReceiveResponse(const NSHTTPURLResponse& response)
{
    // The response is copied into the block. Status, headers and content type are written on the
    // queue and dropped once the transaction has finished.
    dispatch_async(queue_, [self = shared_from_this(), response] {
        if (self->finished_) return;
        self->response_->setStatusCode(uint64_t(response.statusCode()));
        self->response_->setResponseHeaders(response.allHeaderFields());
        self->contentType_ = contentTypeOfField(response.valueForHTTPHeaderField("Content-Type").value_or(""));
    });
    // A login the server asks for is a protection space without server trust.
    std::optional<std::string> scheme = response.valueForHTTPHeaderField("WWW-Authenticate");
    // Only a 401 reply that names a scheme builds a space. A scheme containing "digest" in any
    // case (e.g. "Digest realm=x") maps to Digest, anything else (e.g. "Basic realm=x") to Basic.
    // A missing port becomes 0. Such a space has no server trust, so the call below cancels the
    // task and fails the transaction.
    if (response.statusCode() == 401 && scheme) {
        NSURLProtectionSpace space;
        space.host = response.URL().host();
        space.port = response.URL().port().value_or(0);
        space.protocol = response.URL().scheme();
        space.authenticationMethod = NSString::contains(NSString::lowercaseString(*scheme), "digest")
                                         ? NSURLAuthenticationMethodHTTPDigest
                                         : NSURLAuthenticationMethodHTTPBasic;
        (void)connectionCanAuthenticateAgainstProtectionSpace(space);
    }
}

void BBXWebClientTransaction::connectionDidReceiveData(const Value::Data& data)
{
    // The bytes are copied into the block; the serial queue appends them in arrival order.
    dispatch_async(queue_, [self = shared_from_this(), data] {
        if (!self->finished_) self->response_->appendData(data);
    });
}

void BBXWebClientTransaction::connectionDidFailWithError(const NSError& error)
{
    dispatch_async(queue_, [self = shared_from_this(), error] {
        if (self->finished_) return;
        self->response_->setError(error);
        self->complete();
    });
}

void BBXWebClientTransaction::connectionDidFinishLoading()
{
    // No finished_ check is needed here, because complete() itself returns once finished.
    dispatch_async(queue_, [self = shared_from_this()] { self->complete(); });
}

void BBXWebClientTransaction::askAboutServerTrust()
{
    std::optional<NSURL> url = request_->fullURL();
    if (!url || NSString::lowercaseString(url->scheme()) != "https") return;
    NSURLProtectionSpace space;
    space.host = url->host();
    // A URL without an explicit port is described with 443.
    space.port = url->port().value_or(443);
    space.protocol = "https";
    space.authenticationMethod = NSURLAuthenticationMethodServerTrust;
    (void)connectionCanAuthenticateAgainstProtectionSpace(space);
}

bool BBXWebClientTransaction::connectionCanAuthenticateAgainstProtectionSpace(const NSURLProtectionSpace& space)
{
    if (space.hasServerTrust()) {
        // The answer says whether the request would judge the certificate itself; the URL loading verifies
        // it either way, so no answer weakens that check.
        bool answer = false;
        if (const auto& handler = request_->protectionSpaceHandler()) {
            // This is called on the main thread and blocks it until the handler has run on the
            // transaction's queue. Without a handler the answer stays false.
            dispatch_sync(queue_, [&] { answer = handler(space); });
        }
        return answer;
    }
    // Any other space cancels the task and queues the client's own error. We are on the main
    // queue, where the session also delivers its callbacks, so this failure is queued before the
    // session can report the cancel; that later report is dropped by finished_.
    task_->cancel();
    connectionDidFailWithError(NSError::errorWithDomain(
        BBXWebClientErrorDomain, BBXWebClientErrorProtectionSpace,
        {{NSLocalizedDescriptionKey, Value("The server asked for a login the client does not give.")}}));
    return false;
}
