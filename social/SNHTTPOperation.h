#pragma once
// SNHTTPOperation: one HTTP transfer of the social-network client. A concurrent operation (queued on
// SNHTTPClient's operation queue) whose connection is a data task of the client's URL session: every
// connection starts, and every callback of it arrives, on the one networking thread "SNSdkNetworking",
// which runs its own run loop for the life of the process. The body is collected in memory, the status
// checked, the text and JSON decoded on demand, and the outcome handed to a success or failure block on
// a chosen queue.
//
// Pause and resume: pause() stops the connection and keeps the bytes received; the next start asks for
// the rest ("Range: bytes=N-", "If-Range" with the reply's ETag). A 206 reply continues the bytes kept,
// a 200 reply replaces them.
//
// Errors: error() is the status error (SNSdkErrorDomain -1011 "Expected status code 200, got N", for any
// status but 200, or 206 after a resume) when there is a reply, else the transfer's error (for instance
// NSURLErrorDomain -999 after cancel, -1001 after the request's timeout, -1005 for a connection cut
// off). A body that is not JSON leaves responseJson empty and sets JSONError (-1016 for a body that
// is not text in its encoding); the transfer still counts as a success.
//
// Threads: any thread may start, cancel, pause and resume; the recursive lock of SNOperation guards the
// state, the body, the decoded results and the completion block. Progress blocks run on the main queue,
// outcome blocks on their queues (the main queue when unset). Archivable (NSCoding) and copyable.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/foundation/NSCoding.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSHTTPURLResponse.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSStringEncoding.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/foundation/NSURLSession.h"
#include "platform/ui/UIApplication.h"
#include "social/SNOperation.h"

class SNRequest;

// Posted on the networking thread, with the operation as object, when its connection is about to start.
inline constexpr const char* SNNetworkingOperationDidStartNotification = "SNNetworkingOperationDidStart";
inline constexpr const char* SNNetworkingOperationFailingURLRequestErrorKey = "SNNetworkingOperationFailingURLRequestErrorKey";
inline constexpr const char* SNNetworkingOperationFailingURLResponseErrorKey = "SNNetworkingOperationFailingURLResponseErrorKey";

class SNHTTPOperation : public SNOperation, public NSCoding {
public:
    // bytes: this piece; totalBytes: so far; totalBytesExpected: the whole (-1 when unknown).
    using ProgressBlock = std::function<void(uint64_t bytes, int64_t totalBytes, int64_t totalBytesExpected)>;
    using SuccessBlock = std::function<void(const std::shared_ptr<SNHTTPOperation>& operation, const std::optional<Value>& json)>;
    using FailureBlock = std::function<void(const std::shared_ptr<SNHTTPOperation>& operation, const NSError& error)>;

    // A new operation for the URL request, ready. Make it with std::make_shared.
    explicit SNHTTPOperation(NSURLRequest request);
    ~SNHTTPOperation() override;

    // The run loop of the networking thread, started on first use.
    static std::shared_ptr<NSRunLoop> networkRequestThread();

    // Ready: state executing, then the connection starts on the networking thread.
    void start() override;
    // Unless finished or cancelled: cancels, and the connection ends on the networking thread with the
    // URL error for a cancelled load (-999). Exactly one outcome follows.
    void cancel() override;
    // Keeps the bytes so far and asks for the rest at the next start; stops a running connection.
    void pause();
    bool isPaused() const;
    // A paused operation becomes ready and starts again.
    void resume();

    // The outcome blocks (see the top); either may be null.
    void setCompletionBlockWithSuccess(SuccessBlock success, FailureBlock failure);
    void setUploadProgressBlock(ProgressBlock block);
    void setDownloadProgressBlock(ProgressBlock block);
    // Keeps the application running in the background while the transfer lasts; when the background
    // time runs out the handler (if any) runs and the operation is cancelled.
    void setShouldExecuteAsBackgroundTaskWithExpirationHandler(std::function<void()> handler);

    // YES for 200 (and 206 answering a resume); NO without a reply.
    bool hasAcceptableStatusCode() const;
    // The status error when there is one, else the transfer's error; empty after a success.
    std::optional<NSError> error() const;
    std::optional<NSError> JSONError() const;
    const NSURLRequest& request() const { return request_; }
    std::optional<NSHTTPURLResponse> response() const;
    Value::Data responseData() const;
    // The body as text in its encoding; empty when there is no reply or the bytes are not that text.
    std::optional<std::string> responseString() const;
    NSStringEncoding responseStringEncoding() const;
    // The body as JSON once the operation has finished; empty for no body, a single blank, or a body
    // that is not JSON.
    std::optional<Value> responseJson() const;
    int64_t totalBytesRead() const;

    std::shared_ptr<SNRequest> snRequest() const { return snRequest_.lock(); }
    void setSnRequest(const std::shared_ptr<SNRequest>& request) { snRequest_ = request; }
    dispatch_queue_t successCallbackQueue() const;
    void setSuccessCallbackQueue(dispatch_queue_t queue);
    dispatch_queue_t failureCallbackQueue() const;
    void setFailureCallbackQueue(dispatch_queue_t queue);
    const std::set<std::string>& runLoopModes() const { return runLoopModes_; }

    // A new operation with the same URL request and progress blocks, ready.
    std::shared_ptr<SNHTTPOperation> copy() const;

    // --- NSCoding: "request", "state" (paused and executing as ready), "isCancelled", "response",
    // "error", "responseData", "totalBytesRead". The operation is paused before it is written.
    std::string classForCoder() const override { return "SNHTTPOperation"; }
    void encodeWithCoder(NSCoder& coder) const override;
    static std::shared_ptr<SNHTTPOperation> decodeWithCoder(NSCoder& coder);

    // --- The connection's callbacks, on the networking thread (called by the client's session).
    void connectionDidReceiveResponse(const NSURLSessionDataTask& task, const NSHTTPURLResponse& response);
    void connectionDidReceiveData(const NSURLSessionDataTask& task, const Value::Data& data);
    void connectionDidSendBodyData(const NSURLSessionDataTask& task, int64_t bytesSent, int64_t totalBytesSent,
                                   int64_t totalBytesExpected);
    void connectionDidComplete(const NSURLSessionDataTask& task, const NSError* error);

private:
    std::shared_ptr<SNHTTPOperation> self();
    void operationDidStart();
    void cancelConnection();
    void connectionFailed(const NSError& error);
    void finish();
    std::optional<NSError> HTTPError() const;
    bool isResumedRequest() const;

    bool wasCanceled_ { false };
    std::set<std::string> runLoopModes_ { NSRunLoopCommonModes };
    std::weak_ptr<SNRequest> snRequest_;
    NSURLRequest request_;
    std::optional<NSError> error_;
    Value::Data responseData_;
    mutable std::optional<std::string> responseString_;
    mutable bool responseStringMade_ { false };
    mutable std::optional<Value> responseJson_;
    mutable bool responseJsonMade_ { false };
    std::optional<NSHTTPURLResponse> response_;
    dispatch_queue_t successCallbackQueue_;
    dispatch_queue_t failureCallbackQueue_;
    std::shared_ptr<NSURLSessionDataTask> connection_;
    mutable std::optional<NSStringEncoding> responseStringEncoding_;
    int64_t totalBytesRead_ { 0 };
    UIBackgroundTaskIdentifier backgroundTaskIdentifier_ { UIBackgroundTaskInvalid };
    ProgressBlock uploadProgress_;
    ProgressBlock downloadProgress_;
    mutable std::optional<NSError> HTTPError_;
    // The body received so far (the in-memory stream), and where a resumed body continues it.
    Value::Data outputStream_;
    std::optional<uint64_t> resumeOffset_;
    mutable std::optional<NSError> JSONError_;
};
