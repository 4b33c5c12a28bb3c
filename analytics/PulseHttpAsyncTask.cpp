/*
 * Sends HTTP requests through one shared session and hands each outcome back on a chosen run loop.
 * Every get/post overload funnels into the full sendMethod, which builds the request and by
 * default starts it on the main run loop. startInRunLoop creates the session data task; its
 * completion handler calls deliver, which posts a block to the stored run loop that drives the
 * PulseConnectionDelegate. cancelTask sets a flag that both deliver and the posted block check, so
 * a cancel made before the block runs suppresses every callback. Tasks must be owned by a
 * shared_ptr, because startInRunLoop and deliver use shared_from_this.
 */
#include "analytics/PulseHttpAsyncTask.h"

#include <atomic>
#include <cmath>

#include "analytics/PulseConnectionDelegate.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURLSession.h"

namespace {

constexpr double kDefaultTimeout = 20.0;

// Process-wide state: the shared session, and the default timeout, which is atomic and needs no
// lock.
struct Transport {
    std::mutex mutex;
    std::shared_ptr<NSURLSession> session;
    std::atomic<double> defaultTimeout{kDefaultTimeout};
};

Transport& transport()
{
    static Transport* made = [] {
        auto* t = new Transport;
        Environment::registerReset("PulseHttpAsyncTask", [t] {
            std::shared_ptr<NSURLSession> dropped;
            {
                std::lock_guard lock(t->mutex);
                dropped = std::move(t->session);
            }
            // The session is invalidated after the lock is released. The reset also restores the
            // 20-second default.
            if (dropped) dropped->invalidateAndCancel();
            t->defaultTimeout = kDefaultTimeout;
        });
        return t;
    }();
    return *made;
}

// The agent's session: the process's trust anchor, no cookie jar at all.
std::shared_ptr<NSURLSession> agentSession()
{
    Transport& t = transport();
    std::lock_guard lock(t.mutex);
    // The session is made on first use; after a reset the next call builds a new one.
    if (!t.session) {
        NSURLSessionConfiguration configuration = NSURLSessionConfiguration::defaultSessionConfiguration();
        configuration.HTTPCookieStorage = nullptr;
        configuration.HTTPShouldSetCookies = false;
        t.session = NSURLSession::sessionWithConfiguration(std::move(configuration));
    }
    return t.session;
}

}  // namespace

void PulseHttpAsyncTask::setDefaultTimeout(double seconds) { transport().defaultTimeout = seconds; }

double PulseHttpAsyncTask::defaultTimeout() { return transport().defaultTimeout; }

std::shared_ptr<PulseHttpAsyncTask> PulseHttpAsyncTask::sendMethod(const std::string& method, const NSURL& url,
                                                                   std::optional<Value::Data> body,
                                                                   const HeaderFields& headerFields, int32_t timeoutInterval,
                                                                   NSURLRequestCachePolicy cachePolicy,
                                                                   std::shared_ptr<PulseHttpAsyncTaskDelegate> delegate,
                                                                   bool startImmediately)
{
    // This initial cache policy is replaced by the caller's at setCachePolicy below. Cookie
    // handling is turned off on the request as well.
    NSMutableURLRequest request(url, NSURLRequestCachePolicy::ReloadIgnoringLocalAndRemoteCacheData, double(timeoutInterval));
    for (const auto& [name, value] : headerFields) request.setValue(value, name);
    request.setHTTPMethod(method);
    request.setHTTPBody(std::move(body));
    request.setCachePolicy(cachePolicy);
    request.setHTTPShouldHandleCookies(false);
    request.setHTTPShouldUsePipelining(true);

    auto task = std::make_shared<PulseHttpAsyncTask>();
    task->request_ = std::move(request);
    task->delegate_ = std::move(delegate);
    // When the task is not started here, the caller must call startInRunLoop for the request to go
    // out.
    if (startImmediately) task->startInRunLoop(NSRunLoop::mainRunLoop());
    return task;
}

std::shared_ptr<PulseHttpAsyncTask> PulseHttpAsyncTask::sendMethod(const std::string& method, const NSURL& url,
                                                                   std::optional<Value::Data> body,
                                                                   const HeaderFields& headerFields,
                                                                   std::shared_ptr<PulseHttpAsyncTaskDelegate> delegate,
                                                                   bool startImmediately)
{
    // The default timeout is truncated to whole seconds: 20.7 becomes 20, and anything below 1
    // becomes 0.
    return sendMethod(method, url, std::move(body), headerFields, int32_t(std::trunc(defaultTimeout())),
                      NSURLRequestCachePolicy::ReloadIgnoringLocalAndRemoteCacheData, std::move(delegate), startImmediately);
}

std::shared_ptr<PulseHttpAsyncTask> PulseHttpAsyncTask::sendMethod(const std::string& method, const NSURL& url,
                                                                   std::optional<Value::Data> body,
                                                                   const HeaderFields& headerFields,
                                                                   std::shared_ptr<PulseHttpAsyncTaskDelegate> delegate)
{
    return sendMethod(method, url, std::move(body), headerFields, std::move(delegate), true);
}

std::shared_ptr<PulseHttpAsyncTask> PulseHttpAsyncTask::get(const NSURL& url, std::shared_ptr<PulseHttpAsyncTaskDelegate> delegate)
{
    return get(url, HeaderFields{}, std::move(delegate));
}

std::shared_ptr<PulseHttpAsyncTask> PulseHttpAsyncTask::get(std::string_view url, std::shared_ptr<PulseHttpAsyncTaskDelegate> delegate)
{
    auto parsed = NSURL::URLWithString(url);
    // A string that does not parse as a URL gives a null task and sends nothing.
    return parsed ? get(*parsed, std::move(delegate)) : nullptr;
}

std::shared_ptr<PulseHttpAsyncTask> PulseHttpAsyncTask::get(const NSURL& url, const HeaderFields& headerFields,
                                                            std::shared_ptr<PulseHttpAsyncTaskDelegate> delegate)
{
    return sendMethod("GET", url, std::nullopt, headerFields, std::move(delegate));
}

std::shared_ptr<PulseHttpAsyncTask> PulseHttpAsyncTask::post(const NSURL& url, Value::Data body,
                                                             std::shared_ptr<PulseHttpAsyncTaskDelegate> delegate)
{
    return post(url, std::move(body), HeaderFields{}, std::move(delegate));
}

std::shared_ptr<PulseHttpAsyncTask> PulseHttpAsyncTask::post(std::string_view url, Value::Data body,
                                                             std::shared_ptr<PulseHttpAsyncTaskDelegate> delegate)
{
    auto parsed = NSURL::URLWithString(url);
    return parsed ? post(*parsed, std::move(body), std::move(delegate)) : nullptr;
}

std::shared_ptr<PulseHttpAsyncTask> PulseHttpAsyncTask::post(const NSURL& url, Value::Data body, const HeaderFields& headerFields,
                                                             std::shared_ptr<PulseHttpAsyncTaskDelegate> delegate)
{
    return sendMethod("POST", url, std::move(body), headerFields, std::move(delegate));
}

std::string PulseHttpAsyncTask::queryDictionaryToString(const std::map<std::string, std::string>& query)
{
    std::vector<std::string> pairs;
    // Pairs come in key order and nothing is percent-encoded: {b:2, a:1} gives "a=1&b=2".
    for (const auto& [key, value] : query) pairs.push_back(key + "=" + value);
    return NSString::componentsJoinedByString(pairs, "&");
}

std::map<std::string, std::string> PulseHttpAsyncTask::stringToQueryDictionary(std::string_view query)
{
    std::map<std::string, std::string> dictionary;
    for (const std::string& part : NSString::componentsSeparatedByString(query, "&")) {
        const std::vector<std::string> pieces = NSString::componentsSeparatedByString(part, "=");
        // A part without '=' maps to an empty value, text after a second '=' is dropped, and a
        // repeated key keeps its last value. For example, "a=1&b&a=3=4" gives {a:3, b:""}.
        dictionary[pieces[0]] = pieces.size() == 1 ? std::string() : pieces[1];
    }
    return dictionary;
}

std::optional<NSURL> PulseHttpAsyncTask::urlWithProtocol(const std::optional<std::string>& protocol,
                                                         const std::optional<std::string>& host, int32_t port,
                                                         const std::optional<std::string>& path, const std::optional<Query>& query)
{
    std::string text = protocol.value_or("http") + "://";
    if (host) text += *host;
    if (port != 0 && port != 80) text += NSString::format(":%d", port);
    // A slash is always put before the path, so a path that already starts with '/' yields two.
    if (path) text += "/" + *path;
    if (query) {
        if (const auto* map = std::get_if<std::map<std::string, std::string>>(&*query)) text += "?" + queryDictionaryToString(*map);
        else text += "?" + std::get<std::string>(*query);
    }
    return NSURL::URLWithString(text);
}

PulseHttpAsyncTask::~PulseHttpAsyncTask() = default;

void PulseHttpAsyncTask::startInRunLoop(const std::shared_ptr<NSRunLoop>& runLoop)
{
    std::shared_ptr<NSURLSessionDataTask> connection;
    {
        std::lock_guard lock(mutex_);
        // Only the first call that has both a request and a run loop proceeds. Later calls, or a
        // call missing either, do nothing.
        if (started_ || !request_ || !runLoop) return;
        started_ = true;
        runLoop_ = runLoop;
        // The request holds the task and, through the connection delegate, the task's delegate until the
        // outcome is delivered.
        auto self = shared_from_this();
        // delegate_ is moved into the connection delegate, so it is empty from here on.
        auto delegate = std::make_shared<PulseConnectionDelegate>(std::move(delegate_), self);
        connection_ = agentSession()->dataTaskWithRequest(
            *request_, [self, delegate](const Value::Data* data, const NSHTTPURLResponse* response, const NSError* error) {
                self->deliver(delegate, data, response, error);
            });
        connection = connection_;
    }
    connection->resume();
}

void PulseHttpAsyncTask::deliver(const std::shared_ptr<PulseConnectionDelegate>& delegate, const Value::Data* data,
                                 const NSHTTPURLResponse* response, const NSError* error)
{
    std::shared_ptr<NSRunLoop> loop;
    {
        std::lock_guard lock(mutex_);
        if (cancelled_) return;
        // The run loop is held weakly. If it is gone, or the task was cancelled, the outcome is
        // dropped without telling the delegate.
        loop = runLoop_.lock();
    }
    if (!loop) return;
    // The pointed-to values are copied so that the posted block owns them after the handler
    // returns.
    std::optional<Value::Data> body = data ? std::optional<Value::Data>(*data) : std::nullopt;
    std::optional<NSHTTPURLResponse> received = response ? std::optional<NSHTTPURLResponse>(*response) : std::nullopt;
    std::optional<NSError> failure = error ? std::optional<NSError>(*error) : std::nullopt;
    auto self = shared_from_this();
    loop->performBlock(NSDefaultRunLoopMode, [self, delegate, body = std::move(body), received = std::move(received),
                                              failure = std::move(failure)] {
        {
            std::lock_guard lock(self->mutex_);
            // Checked again because cancelTask may run between posting the block and running it.
            if (self->cancelled_) return;
        }
        // A failure reports only the error. Otherwise the delegate gets the response, then the
        // body when it is non-empty, then the finish, always in that order.
        if (failure) {
            delegate->connectionDidFailWithError(*failure);
            return;
        }
        if (received) delegate->connectionDidReceiveResponse(*received);
        if (body && !body->empty()) delegate->connectionDidReceiveData(*body);
        delegate->connectionDidFinishLoading();
    });
}

void PulseHttpAsyncTask::cancelTask()
{
    std::shared_ptr<NSURLSessionDataTask> connection;
    std::shared_ptr<PulseHttpAsyncTaskDelegate> delegate;
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
        connection = connection_;
        // This takes delegate_ only when the task never started. Once started, the delegate lives
        // inside the connection delegate and is silenced by cancelled_.
        delegate = std::move(delegate_);   // nobody is told
    }
    // The data task is cancelled after the lock is released; a task that never started has no
    // connection.
    if (connection) connection->cancel();
}

std::string PulseHttpAsyncTask::tag() const
{
    std::lock_guard lock(mutex_);
    return tag_;
}

void PulseHttpAsyncTask::setTag(std::string tag)
{
    std::lock_guard lock(mutex_);
    tag_ = std::move(tag);
}
