#pragma once
// PulseHttpAsyncTask: one asynchronous HTTP request of the analytics agent, with the agent's settings:
// redirects followed, no cookies sent or kept, nothing cached, a timeout (20 s by default), TLS peers
// verified. The outcome goes to the task's delegate (PulseHttpAsyncTaskDelegate) on the thread of the
// run loop given to startInRunLoop: the main run loop for the factories that start at once.
//
// Ownership: the factories answer the task; while its request runs, the request keeps the task and its
// delegate alive, and lets them go once the delegate has been told. A task is built on any thread and
// started once. Transfers run on the agent's one URL session (its own worker thread); a fresh session
// follows Environment::resetAll(), taking the process's trust anchor at that time.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "analytics/PulseHttpAsyncTaskDelegate.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/foundation/Value.h"

class NSRunLoop;
class NSURLSessionDataTask;
class NSHTTPURLResponse;
struct NSError;
class PulseConnectionDelegate;

class PulseHttpAsyncTask : public std::enable_shared_from_this<PulseHttpAsyncTask> {
public:
    using HeaderFields = std::map<std::string, std::string>;
    using Query = std::variant<std::map<std::string, std::string>, std::string>;

    // The default timeout in seconds (20). Tests lower it; the factories without a timeout use it cut to
    // whole seconds.
    static void setDefaultTimeout(double seconds);
    static double defaultTimeout();

    // Builds the request (timeout in whole seconds, the cache policy, the fields, method and body) and the
    // task; with startImmediately, starts it in the main run loop.
    static std::shared_ptr<PulseHttpAsyncTask> sendMethod(const std::string& method, const NSURL& url,
                                                          std::optional<Value::Data> body, const HeaderFields& headerFields,
                                                          int32_t timeoutInterval, NSURLRequestCachePolicy cachePolicy,
                                                          std::shared_ptr<PulseHttpAsyncTaskDelegate> delegate,
                                                          bool startImmediately);
    // The default timeout and a policy that ignores every cache.
    static std::shared_ptr<PulseHttpAsyncTask> sendMethod(const std::string& method, const NSURL& url,
                                                          std::optional<Value::Data> body, const HeaderFields& headerFields,
                                                          std::shared_ptr<PulseHttpAsyncTaskDelegate> delegate,
                                                          bool startImmediately);
    static std::shared_ptr<PulseHttpAsyncTask> sendMethod(const std::string& method, const NSURL& url,
                                                          std::optional<Value::Data> body, const HeaderFields& headerFields,
                                                          std::shared_ptr<PulseHttpAsyncTaskDelegate> delegate);
    // GET without a body and POST, started at once. A text that is no URL gives null.
    static std::shared_ptr<PulseHttpAsyncTask> get(const NSURL& url, std::shared_ptr<PulseHttpAsyncTaskDelegate> delegate);
    static std::shared_ptr<PulseHttpAsyncTask> get(std::string_view url, std::shared_ptr<PulseHttpAsyncTaskDelegate> delegate);
    static std::shared_ptr<PulseHttpAsyncTask> get(const NSURL& url, const HeaderFields& headerFields,
                                                   std::shared_ptr<PulseHttpAsyncTaskDelegate> delegate);
    static std::shared_ptr<PulseHttpAsyncTask> post(const NSURL& url, Value::Data body,
                                                    std::shared_ptr<PulseHttpAsyncTaskDelegate> delegate);
    static std::shared_ptr<PulseHttpAsyncTask> post(std::string_view url, Value::Data body,
                                                    std::shared_ptr<PulseHttpAsyncTaskDelegate> delegate);
    static std::shared_ptr<PulseHttpAsyncTask> post(const NSURL& url, Value::Data body, const HeaderFields& headerFields,
                                                    std::shared_ptr<PulseHttpAsyncTaskDelegate> delegate);

    // "k=v&k2=v2" in the map's order, nothing escaped.
    static std::string queryDictionaryToString(const std::map<std::string, std::string>& query);
    // Splits at "&", then at "=": a lone key maps to "", further "=" pieces are dropped, the last of a
    // repeated key wins.
    static std::map<std::string, std::string> stringToQueryDictionary(std::string_view query);
    // "<protocol or http>://<host>[:<port> unless 0 or 80][/<path>][?<query>]"; empty when that is no URL.
    static std::optional<NSURL> urlWithProtocol(const std::optional<std::string>& protocol, const std::optional<std::string>& host,
                                                int32_t port, const std::optional<std::string>& path,
                                                const std::optional<Query>& query);

    // Made by the factories.
    PulseHttpAsyncTask() = default;
    ~PulseHttpAsyncTask();
    PulseHttpAsyncTask(const PulseHttpAsyncTask&) = delete;
    PulseHttpAsyncTask& operator=(const PulseHttpAsyncTask&) = delete;

    // Sends the request; the delegate hears on `runLoop`'s thread (in its default mode). Once only.
    void startInRunLoop(const std::shared_ptr<NSRunLoop>& runLoop);
    // Stops the request; nobody is told.
    void cancelTask();

    // The caller's label (the sender keeps a block's identifier here).
    std::string tag() const;
    void setTag(std::string tag);
    // Free for callers.
    Value::Dictionary& taskParams() { return taskParams_; }
    uint64_t backgroundTask() const { return backgroundTask_; }
    void setBackgroundTask(uint64_t identifier) { backgroundTask_ = identifier; }

private:
    void deliver(const std::shared_ptr<PulseConnectionDelegate>& delegate, const Value::Data* data,
                 const NSHTTPURLResponse* response, const NSError* error);

    mutable std::mutex mutex_;
    std::optional<NSMutableURLRequest> request_;
    std::shared_ptr<PulseHttpAsyncTaskDelegate> delegate_;   // until started; then the connection delegate has it
    std::shared_ptr<NSURLSessionDataTask> connection_;
    std::weak_ptr<NSRunLoop> runLoop_;
    bool started_ = false;
    bool cancelled_ = false;
    std::string tag_;
    Value::Dictionary taskParams_;
    uint64_t backgroundTask_ = 0;
};
