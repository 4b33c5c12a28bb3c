#pragma once
// NSURLSession: HTTP(S) over libcurl. A session runs its data tasks on one worker thread of its own
// (started with the first task) and hands results to a callback queue; it can also send one request
// synchronously on the calling thread. TLS peers are always verified: against the system's trusted
// certificates, or against the configuration's trust anchor file.
//
// Callbacks: a task made with a completion handler reports only through it; a task without one
// reports to the session's delegate (response, data chunks, upload progress, completion). Either way
// the calls of one task arrive in order, on the session's callback queue, or, when the session has
// none, on the session's worker thread (keep them short there: they hold up every other transfer).

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSHTTPCookieStorage.h"
#include "platform/foundation/NSHTTPURLResponse.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSURLError.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/foundation/Value.h"

class NSURLSessionDataTask;
class NSURLSessionCore;
class NSOperationQueue;
class DispatchQueue;

// Where a session delivers its callbacks: a function that runs the given work, now or later, on a
// thread of its choosing (for instance posting it to the main queue). It must keep the order of the
// work it is given.
using NSURLSessionCallbackQueue = std::function<void(std::function<void()>)>;

struct NSURLSessionConfiguration {
    // The shared cookie jar and the process's default trust anchor (see setDefaultTrustAnchorFile).
    static NSURLSessionConfiguration defaultSessionConfiguration();
    // A cookie jar of its own, in memory only.
    static NSURLSessionConfiguration ephemeralSessionConfiguration();

    // Sent with every request that does not set the same field itself.
    NSHTTPHeaderFields HTTPAdditionalHeaders;
    // Supplies and keeps cookies for requests that handle cookies; null: no cookies at all.
    std::shared_ptr<NSHTTPCookieStorage> HTTPCookieStorage;
    bool HTTPShouldSetCookies = true;
    // A PEM file of the certificates to trust for TLS instead of the system's; empty: the system's.
    std::filesystem::path trustAnchorFile;

    // The trust anchor that defaultSessionConfiguration() (and so the shared session) starts with: the
    // file set here, else the environment variable TREVANOLIX_TRUST_ANCHOR (a PEM file; how a program run
    // against a local HTTPS server trusts it), else the system's. Tests that run a local HTTPS server hand
    // their certificate here. Environment::resetAll() clears what was set.
    static constexpr const char* kTrustAnchorVariable = "TREVANOLIX_TRUST_ANCHOR";
    static void setDefaultTrustAnchorFile(std::filesystem::path file);
    static std::filesystem::path defaultTrustAnchorFile();
};

// The session's delegate: every operation is optional (the defaults do nothing). Calls arrive as the
// header comment says.
class NSURLSessionDelegate {
public:
    virtual ~NSURLSessionDelegate() = default;
    // The final response's status line and header fields (after redirects), before its body.
    virtual void URLSessionDataTaskDidReceiveResponse(NSURLSessionDataTask& task, const NSHTTPURLResponse& response) {}
    // The next piece of the body (already decoded when the server compressed it).
    virtual void URLSessionDataTaskDidReceiveData(NSURLSessionDataTask& task, const Value::Data& data) {}
    virtual void URLSessionTaskDidSendBodyData(NSURLSessionDataTask& task, int64_t bytesSent, int64_t totalBytesSent,
                                               int64_t totalBytesExpectedToSend) {}
    // A redirect of a task that reports to the delegate, before it is followed: the redirect's response
    // and the request that would follow (its URL resolved; a 303, or a 301/302 after a POST, turned into
    // a GET without body). Call completionHandler once, on any thread, with the request to send next, or
    // with nullopt to stop: the task then ends with the redirect itself as its reply (response, body,
    // completion without error). The task stays running until then. The default follows.
    using RedirectHandler = std::function<void(std::optional<NSURLRequest> next)>;
    virtual void URLSessionTaskWillPerformHTTPRedirection(NSURLSessionDataTask& task, const NSHTTPURLResponse& response,
                                                          const NSURLRequest& request, RedirectHandler completionHandler)
    {
        completionHandler(request);
    }
    // The end of the task: error is null on success (whatever the HTTP status).
    virtual void URLSessionTaskDidCompleteWithError(NSURLSessionDataTask& task, const NSError* error) {}
};

enum class NSURLSessionTaskState : int64_t { Running = 0, Suspended = 1, Canceling = 2, Completed = 3 };

class NSURLSession : public std::enable_shared_from_this<NSURLSession> {
public:
    // Called once per task. data holds the whole body (empty for none) unless error is set, in which case
    // data is null; response is null when no HTTP response arrived. The pointers live for the call only.
    using CompletionHandler =
        std::function<void(const Value::Data* data, const NSHTTPURLResponse* response, const NSError* error)>;

    // The process's session: the default configuration, no delegate, callbacks on its worker thread.
    // A fresh one after Environment::resetAll().
    static std::shared_ptr<NSURLSession> sharedSession();
    static std::shared_ptr<NSURLSession> sessionWithConfiguration(NSURLSessionConfiguration configuration,
                                                                  std::shared_ptr<NSURLSessionDelegate> delegate = nullptr,
                                                                  NSURLSessionCallbackQueue delegateQueue = nullptr);
    // Callbacks as operations of `delegateQueue` (NSOperationQueue::mainQueue(): on the main thread).
    static std::shared_ptr<NSURLSession> sessionWithConfiguration(NSURLSessionConfiguration configuration,
                                                                  std::shared_ptr<NSURLSessionDelegate> delegate,
                                                                  std::shared_ptr<NSOperationQueue> delegateQueue);
    // Callbacks as blocks of a serial dispatch queue (dispatch_get_main_queue(): on the main thread).
    static std::shared_ptr<NSURLSession> sessionWithConfiguration(NSURLSessionConfiguration configuration,
                                                                  std::shared_ptr<NSURLSessionDelegate> delegate,
                                                                  std::shared_ptr<DispatchQueue> delegateQueue);

    // Cancels every running task (each completes with NSURLErrorCancelled) and stops the worker.
    ~NSURLSession();
    NSURLSession(const NSURLSession&) = delete;
    NSURLSession& operator=(const NSURLSession&) = delete;

    // A new task in the suspended state: nothing is sent before resume().
    std::shared_ptr<NSURLSessionDataTask> dataTaskWithRequest(const NSURLRequest& request,
                                                              CompletionHandler completionHandler = nullptr);
    std::shared_ptr<NSURLSessionDataTask> dataTaskWithURL(const NSURL& url, CompletionHandler completionHandler = nullptr);

    // Sends the request on the calling thread and waits for the whole reply. Answers the body, or nullopt
    // with *error filled when the transfer failed (an HTTP error status is not a failure: check the
    // response). *response is set whenever an HTTP response arrived. Never call it on the main thread of
    // the application: it blocks for up to the request's timeout.
    std::optional<Value::Data> sendSynchronousRequest(const NSURLRequest& request,
                                                      std::optional<NSHTTPURLResponse>* response, NSError* error);

    // Cancels the running tasks; tasks resumed later complete at once with NSURLErrorCancelled.
    void invalidateAndCancel();

    // Tasks of every session of the process that were resumed and have not completed yet, for front ends
    // that settle before they look (the headless driver).
    static int64_t transfersInFlight();

    const NSURLSessionConfiguration& configuration() const;
    std::shared_ptr<NSURLSessionDelegate> delegate() const;

private:
    struct Token {};

public:
    NSURLSession(Token, NSURLSessionConfiguration configuration, std::shared_ptr<NSURLSessionDelegate> delegate,
                 NSURLSessionCallbackQueue delegateQueue);

private:
    std::shared_ptr<NSURLSessionCore> core_;
};

class NSURLSessionDataTask : public std::enable_shared_from_this<NSURLSessionDataTask> {
public:
    // Starts the transfer (once; later calls do nothing).
    void resume();
    // Stops the transfer; the task completes with NSURLErrorCancelled unless it had completed already.
    void cancel();

    NSURLSessionTaskState state() const;
    uint64_t taskIdentifier() const { return identifier_; }
    const NSURLRequest& originalRequest() const { return request_; }
    // The request now being sent: the original one, or the last redirect the delegate let through.
    NSURLRequest currentRequest() const;
    // The response once its header has arrived.
    std::optional<NSHTTPURLResponse> response() const;
    // The failure once the task has completed with one.
    std::optional<NSError> error() const;
    int64_t countOfBytesReceived() const { return bytesReceived_; }
    int64_t countOfBytesSent() const { return bytesSent_; }

    // For the caller's own bookkeeping (a tag, a block identifier); the task never reads it.
    std::string taskDescription;

    // Made by NSURLSession::dataTaskWithRequest only.
    NSURLSessionDataTask(std::shared_ptr<NSURLSessionCore> core, NSURLRequest request,
                         NSURLSession::CompletionHandler completionHandler, uint64_t identifier);
    ~NSURLSessionDataTask();
    NSURLSessionDataTask(const NSURLSessionDataTask&) = delete;
    NSURLSessionDataTask& operator=(const NSURLSessionDataTask&) = delete;

private:
    friend class NSURLSessionCore;

    std::shared_ptr<NSURLSessionCore> core_;
    NSURLRequest request_;
    uint64_t identifier_;

    mutable std::mutex mutex_;
    NSURLSessionTaskState state_ = NSURLSessionTaskState::Suspended;
    NSURLSession::CompletionHandler completionHandler_;
    std::optional<NSHTTPURLResponse> response_;
    std::optional<NSError> error_;
    std::atomic<int64_t> bytesReceived_{0};
    std::atomic<int64_t> bytesSent_{0};
    std::atomic<bool> cancelRequested_{false};
    std::optional<NSURLRequest> redirected_;   // the current request when a redirect was followed
    int redirects_ = 0;                        // worker thread only
    bool counted_ = false;   // resumed and counted in transfersInFlight until it completes
};

// The synchronous form the older connection interface offers; it uses the shared session.
namespace NSURLConnection {
std::optional<Value::Data> sendSynchronousRequest(const NSURLRequest& request, std::optional<NSHTTPURLResponse>* response,
                                                  NSError* error);
}
