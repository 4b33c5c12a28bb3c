/*
 * Runs the agent's HTTP requests on one serial dispatch queue, which owns the default headers and
 * the set of running transactions. A request is prepared on that queue, wrapped in a transaction
 * and kept in the set. Its completion is posted to a global queue, and only afterwards is the
 * transaction removed, again on the client's queue. The GET and POST helpers build their requests
 * on the queue and hand them to startRequest. The status-checking variants wrap the caller's
 * handler in a status test.
 */
#include "crashreporting/BBXWebClient/BBXWebClient.h"

#include <cassert>

#include "platform/foundation/NSJSONSerialization.h"
#include "platform/foundation/NSString.h"

namespace {

constexpr const char* kQueueLabel = "com.blackbox.sdk.webclient";

// Builds the NoURL error response that both start paths report when prepare leaves a request
// without a URL.
std::shared_ptr<BBXWebResponse> responseWithoutURL()
{
    auto response = std::make_shared<BBXWebResponse>();
    response->setError(NSError::errorWithDomain(BBXWebClientErrorDomain, BBXWebClientErrorNoURL,
                                                {{NSLocalizedDescriptionKey, Value("The request has no URL.")}}));
    return response;
}

}  // namespace

std::string BBXWebClient::escapeURLString(std::string_view string)
{
    // The platform's two passes (escape what a URL cannot hold, "%" included, then every reserved
    // character but "%") leave exactly the unreserved characters as they are.
    return NSString::percentEncode(string);
}

std::optional<Value> BBXWebClient::decodeJSON(const Value::Data& data)
{
    return NSJSONSerialization::JSONObjectWithData(data);
}

BBXWebClient::BBXWebClient(NSURL baseURL) : URL_(std::move(baseURL)), queue_(dispatch_queue_create(kQueueLabel, DISPATCH_QUEUE_SERIAL))
{
    // This platform always has its JSON reader, so both kinds of reply are welcome.
    customHeaders_.emplace("Accept", "application/json, application/x-plist");
}

void BBXWebClient::addValueForHeader(const std::string& value, const std::string& header)
{
    // Erased first, so the new value replaces any existing entry instead of being dropped by
    // emplace.
    dispatch_sync(queue_, [&] {
        customHeaders_.erase(header);
        customHeaders_.emplace(header, value);
    });
}

bool BBXWebClient::prepare(BBXWebRequest& request) const
{
    // An explicit URL wins; a relative path is resolved against the base URL, and a request with
    // neither stays without one.
    if (!request.URL() && request.path()) request.setURL(NSURL::URLWithStringRelativeToURL(*request.path(), URL_));
    request.addHeaders(customHeaders_);
    return request.URL().has_value();
}

void BBXWebClient::startRequest(std::shared_ptr<BBXWebRequest> request, CompletionHandler handler)
{
    assert(request && handler && "a request and a completion handler are required");
    // shared_from_this keeps the client alive until the queued block and its completions have run;
    // it requires the client to be owned by a shared_ptr.
    dispatch_async(queue_, [self = shared_from_this(), request = std::move(request), handler = std::move(handler)] {
        if (!self->prepare(*request)) {
            // No transaction is made, but the failure still reaches the handler on a global queue,
            // like any other completion.
            dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0),
                           [handler] { handler(responseWithoutURL()); });
            return;
        }
        auto transaction = BBXWebClientTransaction::transactionWithRequest(request);
        self->connections_.insert(transaction);
        // The completion captures the transaction only weakly, so the running set, not the
        // completion, keeps it alive.
        std::weak_ptr<BBXWebClientTransaction> running = transaction;
        transaction->startWithCompletionHandler([self, running, handler](const std::shared_ptr<BBXWebResponse>& response) {
            dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [self, running, handler, response] {
                handler(response);
                // Only now does the transaction leave the running set.
                dispatch_async(self->queue_, [self, running] {
                    // The removal is posted back to the client's queue because the set is only
                    // touched there; a transaction that is already gone is skipped.
                    if (auto finished = running.lock()) self->connections_.erase(finished);
                });
            });
        });
    });
}

void BBXWebClient::startRequest(std::shared_ptr<BBXWebRequest> request, uint64_t expectedStatus, CompletionHandler handler)
{
    startRequest(std::move(request), expecting(expectedStatus, std::move(handler)));
}

void BBXWebClient::syncStartRequest(std::shared_ptr<BBXWebRequest> request, CompletionHandler handler)
{
    assert(request && handler && "a request and a completion handler are required");
    // The block may capture by reference because dispatch_sync returns only after it has run.
    dispatch_sync(queue_, [&] {
        if (!prepare(*request)) {
            handler(responseWithoutURL());
            return;
        }
        auto transaction = BBXWebClientTransaction::transactionWithRequest(request);
        connections_.insert(transaction);
        transaction->syncStartWithCompletionHandler([&](const std::shared_ptr<BBXWebResponse>& response) {
            handler(response);
            // Erased right after the handler, still inside the synchronous block on the client's
            // queue.
            connections_.erase(transaction);
        });
    });
}

void BBXWebClient::syncStartRequest(std::shared_ptr<BBXWebRequest> request, uint64_t expectedStatus, CompletionHandler handler)
{
    syncStartRequest(std::move(request), expecting(expectedStatus, std::move(handler)));
}

BBXWebClient::CompletionHandler BBXWebClient::expecting(uint64_t expectedStatus, CompletionHandler handler)
{
    return [expectedStatus, handler = std::move(handler)](const std::shared_ptr<BBXWebResponse>& response) {
        if (!handler) return;
        // A transport error is kept as it is; only an error-free response is compared. For
        // example, expecting 201 and receiving 200 gives "Expected status 201, received 200."
        if (!response->error() && response->statusCode() != expectedStatus) {
            response->setError(NSError::errorWithDomain(
                BBXWebClientErrorDomain, BBXWebClientErrorUnexpectedStatus,
                {{NSLocalizedDescriptionKey,
                  Value(NSString::format("Expected status %llu, received %llu.", expectedStatus, response->statusCode()))}}));
        }
        handler(response);
    };
}

void BBXWebClient::getPath(const std::string& path, CompletionHandler handler)
{
    std::optional<NSURL> url = NSURL::URLWithStringRelativeToURL(path, URL_);
    if (!url) {
        // Nothing to resolve: the request ends as every request without a URL does.
        startRequest(std::make_shared<BBXWebRequest>("GET"), std::move(handler));
        return;
    }
    getURL(*url, std::move(handler));
}

void BBXWebClient::getURL(const NSURL& url, CompletionHandler handler)
{
    dispatch_async(queue_, [self = shared_from_this(), url, handler = std::move(handler)]() mutable {
        // The URL is set explicitly, so prepare does not resolve the path again.
        auto request = BBXWebRequest::requestWithMethod("GET", url.percentEncodedPath());
        request->setURL(url);
        self->startRequest(std::move(request), std::move(handler));
    });
}

void BBXWebClient::postFormData(const Value::Dictionary& formData, const std::string& path, CompletionHandler handler)
{
    dispatch_async(queue_, [self = shared_from_this(), formData, path, handler = std::move(handler)]() mutable {
        // The path stays relative here and is resolved against the base URL in prepare.
        auto request = BBXWebRequest::requestWithMethod("POST", path);
        request->setFormData(formData);
        self->startRequest(std::move(request), std::move(handler));
    });
}

size_t BBXWebClient::runningTransactionCount() const
{
    size_t count = 0;
    // Read on the client's queue, after any block queued before this one.
    dispatch_sync(queue_, [&] { count = connections_.size(); });
    return count;
}
