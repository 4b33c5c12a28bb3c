#pragma once
// BBXWebClient: the small REST client every request of the crash-reporting agent goes through: a base
// URL, default header fields, and the transactions it runs.
//
// Threads: the client's serial queue orders the set-up of requests, the set of running transactions and
// the default headers. An asynchronous start returns at once; its completion runs on a global concurrent
// queue, and the transaction stays in the running set until that completion has run. A synchronous start
// runs on the client's queue and calls its completion there before it returns, so it must not be made
// from the client's queue or from inside another synchronous completion.
//
// Made with std::make_shared; lives as long as its owner and its running requests hold it.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "crashreporting/BBXWebClient/BBXPersistenceCacheDelegate.h"
#include "crashreporting/BBXWebClient/BBXWebClientError.h"
#include "crashreporting/BBXWebClient/BBXWebClientTransaction.h"
#include "crashreporting/BBXWebClient/BBXWebRequest.h"
#include "crashreporting/BBXWebClient/BBXWebResponse.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSURL.h"

class BBXWebClient : public std::enable_shared_from_this<BBXWebClient> {
public:
    // Called once per request with its response; never null.
    using CompletionHandler = BBXWebClientTransaction::CompletionHandler;

    // Percent-escapes everything but letters, digits and "-._~" (UTF-8 bytes), so that a query name or
    // value can hold "&", "=", "/", "?", "%" or blanks.
    static std::string escapeURLString(std::string_view string);
    // The JSON array or object of the bytes; empty when they are not JSON.
    static std::optional<Value> decodeJSON(const Value::Data& data);

    // Sets the default "Accept" header to JSON and property lists.
    explicit BBXWebClient(NSURL baseURL);
    BBXWebClient(const BBXWebClient&) = delete;
    BBXWebClient& operator=(const BBXWebClient&) = delete;

    const NSURL& URL() const { return URL_; }
    // Sets a default header (synchronously on the client's queue); requests that set the same header
    // keep their own.
    void addValueForHeader(const std::string& value, const std::string& header);

    // Resolves the request's path against the base URL when it has no URL, adds the default headers and
    // runs it. A request that still has no URL completes at once with BBXWebClientErrorNoURL.
    void startRequest(std::shared_ptr<BBXWebRequest> request, CompletionHandler handler);
    // As startRequest; a response without error whose status differs from `expectedStatus` gets
    // BBXWebClientErrorUnexpectedStatus (its body is kept).
    void startRequest(std::shared_ptr<BBXWebRequest> request, uint64_t expectedStatus, CompletionHandler handler);
    // The same, waiting on the calling thread; the body stays the raw bytes.
    void syncStartRequest(std::shared_ptr<BBXWebRequest> request, CompletionHandler handler);
    void syncStartRequest(std::shared_ptr<BBXWebRequest> request, uint64_t expectedStatus, CompletionHandler handler);

    // A GET of the path resolved against the base URL, or of an absolute URL.
    void getPath(const std::string& path, CompletionHandler handler);
    void getURL(const NSURL& url, CompletionHandler handler);
    // A POST of the path with every entry of `formData` as a multipart field.
    void postFormData(const Value::Dictionary& formData, const std::string& path, CompletionHandler handler);

    // Kept for the caller; the client never calls it. Not retained.
    std::weak_ptr<BBXPersistenceCacheDelegate> cacheDelegate() const { return cacheDelegate_; }
    void setCacheDelegate(std::weak_ptr<BBXPersistenceCacheDelegate> delegate) { cacheDelegate_ = std::move(delegate); }

    // How many transactions are running (started, completion not yet run). Waits for the client's queue.
    size_t runningTransactionCount() const;

private:
    // Gives the request its URL and the default headers; false when it has no URL.
    bool prepare(BBXWebRequest& request) const;
    static CompletionHandler expecting(uint64_t expectedStatus, CompletionHandler handler);

    NSURL URL_;
    dispatch_queue_t queue_;
    NSHTTPHeaderFields customHeaders_;
    std::set<std::shared_ptr<BBXWebClientTransaction>> connections_;
    std::weak_ptr<BBXPersistenceCacheDelegate> cacheDelegate_;
};
