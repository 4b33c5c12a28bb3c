#include "platform/foundation/NSURLSession.h"


#include <condition_variable>
#include <cstdlib>
#include <map>
#include <utility>
#include <thread>

#include "platform/foundation/CurlLibrary.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/NSString.h"

namespace {

// libcurl's functions. Reached only through a transfer's handle or a session's worker, which exist
// only when the library could be loaded.
const CurlLibrary& curl() { return *CurlLibrary::shared(); }

// What a request answers when libcurl cannot be loaded: the failure, with the loader's reason.
NSError curlUnavailable(const std::string& url)
{
    std::string why;
    CurlLibrary::shared(&why);
    NSError error = NSURLErrorMake(NSURLErrorUnknown, url);
    error.userInfo["NSDebugDescription"] = Value("URL loading is unavailable: " + why);
    return error;
}

struct DefaultTrust {
    std::mutex mutex;
    std::filesystem::path file;
};

DefaultTrust& defaultTrust()
{
    static DefaultTrust* trust = [] {
        auto* made = new DefaultTrust;
        Environment::registerReset("NSURLSessionConfiguration.trustAnchor", [made] {
            std::lock_guard lock(made->mutex);
            made->file.clear();
        });
        return made;
    }();
    return *trust;
}

// X509_V_ERR_CERT_NOT_YET_VALID and X509_V_ERR_CERT_HAS_EXPIRED: the certificate is fine but its dates
// are not.
constexpr long kCertificateNotYetValid = 9;
constexpr long kCertificateHasExpired = 10;

}  // namespace

// Outside the anonymous namespace: NSURLSessionCore holds transfers.
namespace urlsession_detail {

// One request over one curl handle: options from the request and the configuration, the reply's header
// blocks (one per redirect), the body, and the outcome as the platform reports it.
class Transfer {
public:
    Transfer(NSURLRequest request, const NSURLSessionConfiguration& configuration, const std::atomic<bool>* cancelled)
        : request_(std::move(request)), configuration_(configuration), cancelled_(cancelled)
    {
        if (CurlLibrary::shared()) easy_ = curl().curl_easy_init();
    }
    ~Transfer()
    {
        if (easy_) curl().curl_easy_cleanup(easy_);
        if (headerList_) curl().curl_slist_free_all(headerList_);
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    CURL* handle() const { return easy_; }

    // When set before prepare(), a redirect is not followed: the transfer ends with it, its body kept
    // aside, for the session to hand over to its delegate.
    bool handsOverRedirects = false;
    // The redirect's target as the server wrote it, when the transfer ended with a redirect it holds.
    std::optional<std::string> heldRedirectLocation() const;

    // Sets every option; an error when the request cannot be sent at all.
    std::optional<NSError> prepare();
    // Turns curl's result into the response and the error.
    void finish(CURLcode code);

    // Hooks, called on the thread that drives the handle.
    std::function<void(const NSHTTPURLResponse&)> onResponse;
    std::function<void(const char*, size_t)> onData;   // null: the body is kept in `body`
    std::function<void(int64_t sent, int64_t total, int64_t expected)> onUpload;

    Value::Data body;
    std::optional<NSHTTPURLResponse> response;
    std::optional<NSError> error;

private:
    static size_t headerCallback(char* data, size_t size, size_t count, void* self);
    static size_t writeCallback(char* data, size_t size, size_t count, void* self);
    static int progressCallback(void* self, curl_off_t, curl_off_t, curl_off_t uploadTotal, curl_off_t uploadNow);

    void headerLine(std::string_view line);
    void endOfHeaderBlock();
    void makeResponse();
    NSURL currentURL() const;
    bool handlesCookies() const { return request_.HTTPShouldHandleCookies() && configuration_.HTTPCookieStorage; }

    NSURLRequest request_;
    NSURLSessionConfiguration configuration_;
    const std::atomic<bool>* cancelled_;
    CURL* easy_ = nullptr;
    curl_slist* headerList_ = nullptr;
    std::string urlText_;
    char errorBuffer_[CURL_ERROR_SIZE] = {};

    long status_ = 0;
    NSHTTPHeaderFields fields_;
    std::vector<std::string> setCookieLines_;
    bool headerComplete_ = false;
    bool responseDelivered_ = false;
    int64_t uploaded_ = 0;
};

std::optional<NSError> Transfer::prepare()
{
    const NSURL& url = request_.URL();
    urlText_ = url.absoluteString();
    if (size_t hash = urlText_.find('#'); hash != std::string::npos) urlText_.erase(hash);
    std::string scheme = NSString::lowercaseString(url.scheme());
    if (scheme != "http" && scheme != "https") return NSURLErrorMake(NSURLErrorUnsupportedURL, urlText_);
    if (url.host().empty()) return NSURLErrorMake(NSURLErrorBadURL, urlText_);
    if (!CurlLibrary::shared()) return curlUnavailable(urlText_);
    if (!easy_) return NSURLErrorMake(NSURLErrorUnknown, urlText_);

    curl().curl_easy_setopt(easy_, CURLOPT_URL, urlText_.c_str());
    curl().curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl().curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl().curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, handsOverRedirects ? 0L : 1L);
    curl().curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, 16L);
    curl().curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl().curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl().curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl().curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!configuration_.trustAnchorFile.empty()) {
        curl().curl_easy_setopt(easy_, CURLOPT_CAINFO, configuration_.trustAnchorFile.c_str());
        curl().curl_easy_setopt(easy_, CURLOPT_CAPATH, static_cast<char*>(nullptr));
    }
    if (request_.timeoutInterval() > 0) {
        auto ms = static_cast<long>(request_.timeoutInterval() * 1000.0);
        curl().curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, ms > 0 ? ms : 1L);
    }

    const std::string& method = request_.HTTPMethod();
    const auto& requestBody = request_.HTTPBody();
    if (method == "GET" && !requestBody) {
        curl().curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        curl().curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
    } else {
        if (method != "POST") curl().curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, method.c_str());
        if (requestBody || method == "POST") {
            static const char empty = 0;
            const char* bytes = requestBody && !requestBody->empty() ? reinterpret_cast<const char*>(requestBody->data()) : &empty;
            curl().curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(requestBody ? requestBody->size() : 0));
            curl().curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, bytes);
        }
    }

    NSHTTPHeaderFields fields = request_.allHTTPHeaderFields();
    for (const auto& [name, value] : configuration_.HTTPAdditionalHeaders) fields.emplace(name, value);
    if (handlesCookies() && configuration_.HTTPShouldSetCookies && !fields.contains("Cookie")) {
        for (auto& [name, value] : NSHTTPCookie::requestHeaderFieldsWithCookies(configuration_.HTTPCookieStorage->cookiesForURL(url))) {
            fields.emplace(name, value);
        }
    }
    if (!fields.contains("Accept-Encoding")) curl().curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, "");
    // The platform sends a body at once; waiting for "100 Continue" only slows small uploads down.
    if (!fields.contains("Expect")) fields.emplace("Expect", "");
    for (const auto& [name, value] : fields) {
        // "Name;" is curl's way to send a field with an empty value; "Name:" would remove it.
        std::string line = value.empty() && name != "Expect" ? name + ";" : name + ": " + value;
        headerList_ = curl().curl_slist_append(headerList_, line.c_str());
    }
    curl().curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList_);

    curl().curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Transfer::headerCallback);
    curl().curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl().curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Transfer::writeCallback);
    curl().curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    curl().curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &Transfer::progressCallback);
    curl().curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
    curl().curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
    return std::nullopt;
}

size_t Transfer::headerCallback(char* data, size_t size, size_t count, void* self)
{
    static_cast<Transfer*>(self)->headerLine(std::string_view(data, size * count));
    return size * count;
}

void Transfer::headerLine(std::string_view line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    const std::string text = NSString::trimWhitespace(line);
    if (text.starts_with("HTTP/")) {
        // A new header block: the first reply, a redirect's target, or the real reply after "100 Continue".
        fields_.clear();
        setCookieLines_.clear();
        headerComplete_ = false;
        size_t blank = text.find(' ');
        status_ = blank == std::string::npos ? 0 : std::strtol(std::string(text.substr(blank + 1, 3)).c_str(), nullptr, 10);
        return;
    }
    if (text.empty()) {
        endOfHeaderBlock();
        return;
    }
    size_t colon = text.find(':');
    if (colon == std::string::npos) return;
    std::string name = NSString::trimWhitespace(text.substr(0, colon));
    std::string value = NSString::trimWhitespace(text.substr(colon + 1));
    if (NSString::lowercaseString(name) == "set-cookie") setCookieLines_.push_back(value);
    auto it = fields_.find(name);
    if (it != fields_.end()) {
        it->second += ", " + value;
    } else {
        fields_.emplace(std::move(name), std::move(value));
    }
}

void Transfer::endOfHeaderBlock()
{
    headerComplete_ = true;
    if (!handlesCookies() || setCookieLines_.empty()) return;
    NSURL from = currentURL();
    for (const auto& line : setCookieLines_) {
        if (auto cookie = NSHTTPCookie::cookieWithSetCookieHeader(line, from)) configuration_.HTTPCookieStorage->setCookie(*cookie);
    }
    setCookieLines_.clear();
}

std::optional<std::string> Transfer::heldRedirectLocation() const
{
    if (!handsOverRedirects) return std::nullopt;
    if (status_ != 301 && status_ != 302 && status_ != 303 && status_ != 307 && status_ != 308) return std::nullopt;
    for (const auto& [name, value] : fields_) {
        if (NSString::lowercaseString(name) == "location" && !value.empty()) return value;
    }
    return std::nullopt;
}

NSURL Transfer::currentURL() const
{
    char* effective = nullptr;
    if (curl().curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) {
        if (auto url = NSURL::URLWithString(effective)) return *url;
    }
    return request_.URL();
}

void Transfer::makeResponse()
{
    if (status_ <= 0) return;
    response.emplace(currentURL(), int64_t(status_), fields_);
    if (!responseDelivered_) {
        responseDelivered_ = true;
        if (onResponse) onResponse(*response);
    }
}

size_t Transfer::writeCallback(char* data, size_t size, size_t count, void* self)
{
    auto* transfer = static_cast<Transfer*>(self);
    size_t n = size * count;
    if (transfer->cancelled_ && transfer->cancelled_->load()) return 0;
    const bool held = transfer->heldRedirectLocation().has_value();
    if (!held && !transfer->responseDelivered_) transfer->makeResponse();
    if (transfer->onData && !held) {
        transfer->onData(data, n);
    } else {
        transfer->body.insert(transfer->body.end(), reinterpret_cast<uint8_t*>(data), reinterpret_cast<uint8_t*>(data) + n);
    }
    return n;
}

int Transfer::progressCallback(void* self, curl_off_t, curl_off_t, curl_off_t uploadTotal, curl_off_t uploadNow)
{
    auto* transfer = static_cast<Transfer*>(self);
    if (transfer->cancelled_ && transfer->cancelled_->load()) return 1;
    if (uploadNow > transfer->uploaded_) {
        int64_t sent = uploadNow - transfer->uploaded_;
        transfer->uploaded_ = uploadNow;
        if (transfer->onUpload) transfer->onUpload(sent, uploadNow, uploadTotal);
    }
    return 0;
}

void Transfer::finish(CURLcode code)
{
    if (status_ > 0 && headerComplete_ && !responseDelivered_ && !heldRedirectLocation()) makeResponse();
    else if (status_ > 0 && !response) response.emplace(currentURL(), int64_t(status_), fields_);
    if (cancelled_ && cancelled_->load()) {
        error = NSURLErrorMake(NSURLErrorCancelled, urlText_);
        return;
    }
    int64_t urlError = 0;
    switch (code) {
    case CURLE_OK:
        if (status_ <= 0) urlError = NSURLErrorBadServerResponse;
        break;
    case CURLE_UNSUPPORTED_PROTOCOL: urlError = NSURLErrorUnsupportedURL; break;
    case CURLE_URL_MALFORMAT: urlError = NSURLErrorBadURL; break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: urlError = NSURLErrorCannotFindHost; break;
    case CURLE_COULDNT_CONNECT: urlError = NSURLErrorCannotConnectToHost; break;
    case CURLE_OPERATION_TIMEDOUT: urlError = NSURLErrorTimedOut; break;
    case CURLE_TOO_MANY_REDIRECTS: urlError = NSURLErrorHTTPTooManyRedirects; break;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: urlError = NSURLErrorBadServerResponse; break;
    case CURLE_BAD_CONTENT_ENCODING: urlError = NSURLErrorCannotDecodeContentData; break;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE: urlError = NSURLErrorNetworkConnectionLost; break;
    case CURLE_PEER_FAILED_VERIFICATION: {
        long verify = 0;
        curl().curl_easy_getinfo(easy_, CURLINFO_SSL_VERIFYRESULT, &verify);
        urlError = (verify == kCertificateHasExpired || verify == kCertificateNotYetValid) ? NSURLErrorServerCertificateHasBadDate
                                                                                        : NSURLErrorServerCertificateUntrusted;
        break;
    }
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED: urlError = NSURLErrorSecureConnectionFailed; break;
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_WRITE_ERROR: urlError = NSURLErrorCancelled; break;
    default: urlError = NSURLErrorUnknown; break;
    }
    if (urlError == 0) return;
    error = NSURLErrorMake(urlError, urlText_);
    if (errorBuffer_[0]) error->userInfo["NSDebugDescription"] = Value(std::string(errorBuffer_));
}

}  // namespace urlsession_detail

using urlsession_detail::Transfer;

// The shared half of a session: configuration, delegate, callback queue and the worker that drives the
// transfers. Tasks keep it alive; the session object stops it.
class NSURLSessionCore : public std::enable_shared_from_this<NSURLSessionCore> {
public:
    NSURLSessionCore(NSURLSessionConfiguration configuration, std::shared_ptr<NSURLSessionDelegate> delegate,
                     NSURLSessionCallbackQueue queue)
        : configuration(std::move(configuration)), delegate(std::move(delegate)), queue(std::move(queue))
    {
    }
    ~NSURLSessionCore()
    {
        if (worker_.joinable()) worker_.detach();
    }

    void start(const std::shared_ptr<NSURLSessionDataTask>& task);
    void cancel(const std::shared_ptr<NSURLSessionDataTask>& task);
    void invalidate();
    void complete(const std::shared_ptr<NSURLSessionDataTask>& task, Value::Data body,
                  std::optional<NSHTTPURLResponse> response, std::optional<NSError> error);
    // A transfer that ended with a redirect: the delegate decides (see URLSessionTaskWillPerformHTTPRedirection).
    void handOverRedirect(const std::shared_ptr<NSURLSessionDataTask>& task, Transfer& transfer, const std::string& location);
    void redirectAnswered(const std::shared_ptr<NSURLSessionDataTask>& task, std::optional<NSURLRequest> next,
                          const NSHTTPURLResponse& response, Value::Data body);
    void deliver(std::function<void()> work) const
    {
        if (queue) {
            queue(std::move(work));
        } else {
            work();
        }
    }

    const NSURLSessionConfiguration configuration;
    const std::shared_ptr<NSURLSessionDelegate> delegate;
    const NSURLSessionCallbackQueue queue;
    std::atomic<uint64_t> nextIdentifier{1};

private:
    struct Running {
        std::shared_ptr<NSURLSessionDataTask> task;
        std::unique_ptr<Transfer> transfer;
    };
    // What answering a redirect needs, held by the delegate's handler.
    struct RedirectReply {
        std::shared_ptr<NSURLSessionCore> core;
        std::shared_ptr<NSURLSessionDataTask> task;
        NSHTTPURLResponse response;
        Value::Data body;
    };

    void run();
    void begin(const std::shared_ptr<NSURLSessionDataTask>& task);
    void cancelCancelled(const std::vector<std::shared_ptr<NSURLSessionDataTask>>& tasks);

    std::mutex mutex_;
    bool invalidated_ = false;
    std::thread worker_;
    CURLM* multi_ = nullptr;
    std::vector<std::shared_ptr<NSURLSessionDataTask>> toStart_;
    std::vector<std::shared_ptr<NSURLSessionDataTask>> toCancel_;
    std::map<CURL*, Running> running_;   // worker thread only
};

void NSURLSessionCore::start(const std::shared_ptr<NSURLSessionDataTask>& task)
{
    if (!CurlLibrary::shared()) {
        complete(task, {}, std::nullopt, curlUnavailable(task->originalRequest().URL().absoluteString()));
        return;
    }
    {
        std::lock_guard lock(mutex_);
        if (!invalidated_) {
            toStart_.push_back(task);
            if (!multi_) {
                multi_ = curl().curl_multi_init();
                worker_ = std::thread([self = shared_from_this()] { self->run(); });
            }
            curl().curl_multi_wakeup(multi_);
            return;
        }
    }
    complete(task, {}, std::nullopt, NSURLErrorMake(NSURLErrorCancelled, task->originalRequest().URL().absoluteString()));
}

void NSURLSessionCore::cancel(const std::shared_ptr<NSURLSessionDataTask>& task)
{
    std::lock_guard lock(mutex_);
    toCancel_.push_back(task);
    if (multi_) curl().curl_multi_wakeup(multi_);
}

void NSURLSessionCore::invalidate()
{
    std::thread worker;
    {
        std::lock_guard lock(mutex_);
        if (invalidated_) return;
        invalidated_ = true;
        worker = std::move(worker_);
        if (multi_) curl().curl_multi_wakeup(multi_);
    }
    if (!worker.joinable()) return;
    // A session dropped from inside one of its own callbacks cannot wait for itself; its worker then
    // ends on its own once the callback returns.
    if (worker.get_id() == std::this_thread::get_id()) {
        worker.detach();
    } else {
        worker.join();
    }
}

void NSURLSessionCore::begin(const std::shared_ptr<NSURLSessionDataTask>& task)
{
    if (task->cancelRequested_) {
        complete(task, {}, std::nullopt, NSURLErrorMake(NSURLErrorCancelled, task->request_.URL().absoluteString()));
        return;
    }
    auto transfer = std::make_unique<Transfer>(task->currentRequest(), configuration, &task->cancelRequested_);
    std::weak_ptr<NSURLSessionDataTask> weak = task;
    bool hasCompletionHandler = false;
    {
        std::lock_guard lock(task->mutex_);
        hasCompletionHandler = bool(task->completionHandler_);
    }
    bool reportsToDelegate = !hasCompletionHandler && delegate;
    transfer->handsOverRedirects = reportsToDelegate;
    transfer->onResponse = [this, weak, reportsToDelegate](const NSHTTPURLResponse& response) {
        auto task = weak.lock();
        if (!task) return;
        {
            std::lock_guard lock(task->mutex_);
            task->response_ = response;
        }
        if (reportsToDelegate) {
            deliver([delegate = delegate, task, response] { delegate->URLSessionDataTaskDidReceiveResponse(*task, response); });
        }
    };
    if (!hasCompletionHandler) {
        transfer->onData = [this, weak, reportsToDelegate](const char* data, size_t size) {
            auto task = weak.lock();
            if (!task) return;
            task->bytesReceived_ += int64_t(size);
            if (!reportsToDelegate) return;
            Value::Data chunk(reinterpret_cast<const uint8_t*>(data), reinterpret_cast<const uint8_t*>(data) + size);
            deliver([delegate = delegate, task, chunk = std::move(chunk)] { delegate->URLSessionDataTaskDidReceiveData(*task, chunk); });
        };
    }
    transfer->onUpload = [this, weak, reportsToDelegate](int64_t sent, int64_t total, int64_t expected) {
        auto task = weak.lock();
        if (!task) return;
        task->bytesSent_ = total;
        if (!reportsToDelegate) return;
        deliver([delegate = delegate, task, sent, total, expected] {
            delegate->URLSessionTaskDidSendBodyData(*task, sent, total, expected);
        });
    };
    if (auto failure = transfer->prepare()) {
        complete(task, {}, std::nullopt, std::move(failure));
        return;
    }
    CURL* handle = transfer->handle();
    curl().curl_multi_add_handle(multi_, handle);
    running_[handle] = Running{task, std::move(transfer)};
}

void NSURLSessionCore::cancelCancelled(const std::vector<std::shared_ptr<NSURLSessionDataTask>>& tasks)
{
    for (const auto& task : tasks) {
        bool found = false;
        for (auto it = running_.begin(); it != running_.end() && !found; ++it) {
            if (it->second.task != task) continue;
            found = true;
            curl().curl_multi_remove_handle(multi_, it->first);
            Running running = std::move(it->second);
            running_.erase(it);
            running.transfer->finish(CURLE_ABORTED_BY_CALLBACK);
            complete(running.task, {}, running.transfer->response, running.transfer->error);
            break;
        }
        // Not running: waiting for its delegate's answer to a redirect (or already over).
        if (!found) complete(task, {}, task->response(), NSURLErrorMake(NSURLErrorCancelled, task->currentRequest().URL().absoluteString()));
    }
}

void NSURLSessionCore::run()
{
    while (true) {
        std::vector<std::shared_ptr<NSURLSessionDataTask>> starts;
        std::vector<std::shared_ptr<NSURLSessionDataTask>> cancels;
        {
            std::lock_guard lock(mutex_);
            if (invalidated_) break;
            starts.swap(toStart_);
            cancels.swap(toCancel_);
        }
        for (const auto& task : starts) begin(task);
        cancelCancelled(cancels);

        int stillRunning = 0;
        curl().curl_multi_perform(multi_, &stillRunning);
        int left = 0;
        while (CURLMsg* message = curl().curl_multi_info_read(multi_, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            CURL* handle = message->easy_handle;
            CURLcode code = message->data.result;
            auto it = running_.find(handle);
            curl().curl_multi_remove_handle(multi_, handle);
            if (it == running_.end()) continue;
            Running running = std::move(it->second);
            running_.erase(it);
            running.transfer->finish(code);
            if (auto location = running.transfer->heldRedirectLocation(); location && !running.transfer->error && running.transfer->response) {
                handOverRedirect(running.task, *running.transfer, *location);
                continue;
            }
            complete(running.task, std::move(running.transfer->body), running.transfer->response, running.transfer->error);
        }
        curl().curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }

    // Invalidated: everything still waiting or running ends as cancelled.
    std::vector<std::shared_ptr<NSURLSessionDataTask>> leftovers;
    {
        std::lock_guard lock(mutex_);
        leftovers.swap(toStart_);
        toCancel_.clear();
    }
    for (auto& [handle, running] : running_) {
        curl().curl_multi_remove_handle(multi_, handle);
        running.task->cancelRequested_ = true;
        running.transfer->finish(CURLE_ABORTED_BY_CALLBACK);
        complete(running.task, {}, running.transfer->response, running.transfer->error);
    }
    running_.clear();
    for (const auto& task : leftovers) {
        complete(task, {}, std::nullopt, NSURLErrorMake(NSURLErrorCancelled, task->request_.URL().absoluteString()));
    }
    std::lock_guard lock(mutex_);
    curl().curl_multi_cleanup(multi_);
    multi_ = nullptr;
}

void NSURLSessionCore::handOverRedirect(const std::shared_ptr<NSURLSessionDataTask>& task, Transfer& transfer,
                                        const std::string& location)
{
    constexpr int kMaxRedirects = 16;
    const NSHTTPURLResponse response = *transfer.response;
    const NSURLRequest current = task->currentRequest();
    auto target = NSURL::URLWithStringRelativeToURL(location, response.URL());
    if (++task->redirects_ > kMaxRedirects || !target) {
        complete(task, {}, response,
                 NSURLErrorMake(target ? NSURLErrorHTTPTooManyRedirects : NSURLErrorBadServerResponse, current.URL().absoluteString()));
        return;
    }
    NSMutableURLRequest next(current);
    next.setURL(*target);
    const int64_t status = response.statusCode();
    if (status == 303 || ((status == 301 || status == 302) && current.HTTPMethod() == "POST")) {
        next.setHTTPMethod("GET");
        next.setHTTPBody(std::nullopt);
        next.setValue(std::nullopt, "Content-Type");
    }
    auto answered = std::make_shared<std::atomic<bool>>(false);
    RedirectReply reply{shared_from_this(), task, response, std::move(transfer.body)};
    deliver([delegate = delegate, task, response, next = NSURLRequest(next), answered, reply = std::move(reply)] {
        delegate->URLSessionTaskWillPerformHTTPRedirection(*task, response, next, [answered, reply](std::optional<NSURLRequest> chosen) {
            if (answered->exchange(true)) return;
            reply.core->redirectAnswered(reply.task, std::move(chosen), reply.response, reply.body);
        });
    });
}

void NSURLSessionCore::redirectAnswered(const std::shared_ptr<NSURLSessionDataTask>& task, std::optional<NSURLRequest> next,
                                        const NSHTTPURLResponse& response, Value::Data body)
{
    if (task->cancelRequested_) {
        complete(task, {}, response, NSURLErrorMake(NSURLErrorCancelled, task->currentRequest().URL().absoluteString()));
        return;
    }
    if (!next) {
        // Stopped: the redirect is the reply.
        deliver([delegate = delegate, task, response] { delegate->URLSessionDataTaskDidReceiveResponse(*task, response); });
        if (!body.empty()) {
            task->bytesReceived_ += int64_t(body.size());
            deliver([delegate = delegate, task, body] { delegate->URLSessionDataTaskDidReceiveData(*task, body); });
        }
        complete(task, {}, response, std::nullopt);
        return;
    }
    {
        std::lock_guard lock(task->mutex_);
        task->redirected_ = std::move(next);
    }
    {
        std::lock_guard lock(mutex_);
        if (!invalidated_ && multi_) {
            toStart_.push_back(task);
            curl().curl_multi_wakeup(multi_);
            return;
        }
    }
    complete(task, {}, response, NSURLErrorMake(NSURLErrorCancelled, task->currentRequest().URL().absoluteString()));
}

namespace {

std::atomic<int64_t>& transfersInFlightCount()
{
    static std::atomic<int64_t> count{0};
    return count;
}

// Counts a completed transfer down once its completion has been handed on.
struct TransferCountdown {
    bool counted;
    ~TransferCountdown()
    {
        if (counted) --transfersInFlightCount();
    }
};

}  // namespace

int64_t NSURLSession::transfersInFlight() { return transfersInFlightCount(); }

void NSURLSessionCore::complete(const std::shared_ptr<NSURLSessionDataTask>& task, Value::Data body,
                                std::optional<NSHTTPURLResponse> response, std::optional<NSError> error)
{
    NSURLSession::CompletionHandler handler;
    TransferCountdown countdown{false};
    {
        std::lock_guard lock(task->mutex_);
        if (task->state_ == NSURLSessionTaskState::Completed) return;
        task->state_ = NSURLSessionTaskState::Completed;
        countdown.counted = std::exchange(task->counted_, false);
        if (response) task->response_ = response;
        task->error_ = error;
        handler = std::move(task->completionHandler_);
        task->completionHandler_ = nullptr;
    }
    if (handler) {
        task->bytesReceived_ = int64_t(body.size());
        deliver([task, handler = std::move(handler), body = std::move(body), response = std::move(response),
                 error = std::move(error)] {
            handler(error ? nullptr : &body, response ? &*response : nullptr, error ? &*error : nullptr);
        });
    } else if (delegate) {
        deliver([delegate = delegate, task, error = std::move(error)] {
            delegate->URLSessionTaskDidCompleteWithError(*task, error ? &*error : nullptr);
        });
    }
}

// --- NSURLSessionConfiguration

NSURLSessionConfiguration NSURLSessionConfiguration::defaultSessionConfiguration()
{
    NSURLSessionConfiguration configuration;
    configuration.HTTPCookieStorage = NSHTTPCookieStorage::sharedHTTPCookieStorage();
    configuration.trustAnchorFile = defaultTrustAnchorFile();
    return configuration;
}

NSURLSessionConfiguration NSURLSessionConfiguration::ephemeralSessionConfiguration()
{
    NSURLSessionConfiguration configuration;
    configuration.HTTPCookieStorage = std::make_shared<NSHTTPCookieStorage>();
    configuration.trustAnchorFile = defaultTrustAnchorFile();
    return configuration;
}

void NSURLSessionConfiguration::setDefaultTrustAnchorFile(std::filesystem::path file)
{
    DefaultTrust& trust = defaultTrust();
    std::lock_guard lock(trust.mutex);
    trust.file = std::move(file);
}

std::filesystem::path NSURLSessionConfiguration::defaultTrustAnchorFile()
{
    DefaultTrust& trust = defaultTrust();
    std::lock_guard lock(trust.mutex);
    if (!trust.file.empty()) return trust.file;
    const char* fromEnvironment = std::getenv(kTrustAnchorVariable);
    return fromEnvironment ? std::filesystem::path(fromEnvironment) : std::filesystem::path();
}

// --- NSURLSession

namespace {

struct SharedSession {
    std::mutex mutex;
    std::shared_ptr<NSURLSession> session;
};

SharedSession& sharedSessionSlot()
{
    static SharedSession* slot = [] {
        auto* made = new SharedSession;
        Environment::registerReset("NSURLSession.shared", [made] {
            std::shared_ptr<NSURLSession> old;
            {
                std::lock_guard lock(made->mutex);
                old = std::move(made->session);
            }
        });
        return made;
    }();
    return *slot;
}

}  // namespace

NSURLSession::NSURLSession(Token, NSURLSessionConfiguration configuration, std::shared_ptr<NSURLSessionDelegate> delegate,
                           NSURLSessionCallbackQueue delegateQueue)
    : core_(std::make_shared<NSURLSessionCore>(std::move(configuration), std::move(delegate), std::move(delegateQueue)))
{
}

NSURLSession::~NSURLSession()
{
    core_->invalidate();
}

std::shared_ptr<NSURLSession> NSURLSession::sharedSession()
{
    SharedSession& slot = sharedSessionSlot();
    std::lock_guard lock(slot.mutex);
    if (!slot.session) slot.session = sessionWithConfiguration(NSURLSessionConfiguration::defaultSessionConfiguration());
    return slot.session;
}

std::shared_ptr<NSURLSession> NSURLSession::sessionWithConfiguration(NSURLSessionConfiguration configuration,
                                                                     std::shared_ptr<NSURLSessionDelegate> delegate,
                                                                     NSURLSessionCallbackQueue delegateQueue)
{
    return std::make_shared<NSURLSession>(Token{}, std::move(configuration), std::move(delegate), std::move(delegateQueue));
}

std::shared_ptr<NSURLSession> NSURLSession::sessionWithConfiguration(NSURLSessionConfiguration configuration,
                                                                     std::shared_ptr<NSURLSessionDelegate> delegate,
                                                                     std::shared_ptr<NSOperationQueue> delegateQueue)
{
    NSURLSessionCallbackQueue poster;
    if (delegateQueue) poster = [delegateQueue](std::function<void()> work) { delegateQueue->addOperationWithBlock(std::move(work)); };
    return sessionWithConfiguration(std::move(configuration), std::move(delegate), std::move(poster));
}

std::shared_ptr<NSURLSession> NSURLSession::sessionWithConfiguration(NSURLSessionConfiguration configuration,
                                                                     std::shared_ptr<NSURLSessionDelegate> delegate,
                                                                     std::shared_ptr<DispatchQueue> delegateQueue)
{
    NSURLSessionCallbackQueue poster;
    if (delegateQueue) poster = [delegateQueue](std::function<void()> work) { dispatch_async(delegateQueue, std::move(work)); };
    return sessionWithConfiguration(std::move(configuration), std::move(delegate), std::move(poster));
}

std::shared_ptr<NSURLSessionDataTask> NSURLSession::dataTaskWithRequest(const NSURLRequest& request,
                                                                        CompletionHandler completionHandler)
{
    return std::make_shared<NSURLSessionDataTask>(core_, request, std::move(completionHandler), core_->nextIdentifier++);
}

std::shared_ptr<NSURLSessionDataTask> NSURLSession::dataTaskWithURL(const NSURL& url, CompletionHandler completionHandler)
{
    return dataTaskWithRequest(NSURLRequest(url), std::move(completionHandler));
}

std::optional<Value::Data> NSURLSession::sendSynchronousRequest(const NSURLRequest& request,
                                                                std::optional<NSHTTPURLResponse>* response, NSError* error)
{
    Transfer transfer(request, core_->configuration, nullptr);
    if (auto failure = transfer.prepare()) {
        if (response) response->reset();
        setError(error, std::move(*failure));
        return std::nullopt;
    }
    transfer.finish(curl().curl_easy_perform(transfer.handle()));
    if (response) *response = transfer.response;
    if (transfer.error) {
        setError(error, std::move(*transfer.error));
        return std::nullopt;
    }
    return std::move(transfer.body);
}

void NSURLSession::invalidateAndCancel()
{
    core_->invalidate();
}

const NSURLSessionConfiguration& NSURLSession::configuration() const
{
    return core_->configuration;
}

std::shared_ptr<NSURLSessionDelegate> NSURLSession::delegate() const
{
    return core_->delegate;
}

// --- NSURLSessionDataTask

NSURLSessionDataTask::NSURLSessionDataTask(std::shared_ptr<NSURLSessionCore> core, NSURLRequest request,
                                           NSURLSession::CompletionHandler completionHandler, uint64_t identifier)
    : core_(std::move(core)), request_(std::move(request)), identifier_(identifier),
      completionHandler_(std::move(completionHandler))
{
}

NSURLSessionDataTask::~NSURLSessionDataTask()
{
    // A task that goes away without completing (its session dropped while a delegate still had to
    // answer for it) no longer counts as a transfer in flight.
    if (counted_) --transfersInFlightCount();
}

void NSURLSessionDataTask::resume()
{
    {
        std::lock_guard lock(mutex_);
        if (state_ != NSURLSessionTaskState::Suspended) return;
        state_ = NSURLSessionTaskState::Running;
        counted_ = true;
        ++transfersInFlightCount();
    }
    core_->start(shared_from_this());
}

void NSURLSessionDataTask::cancel()
{
    cancelRequested_ = true;
    bool suspended = false;
    {
        std::lock_guard lock(mutex_);
        if (state_ == NSURLSessionTaskState::Completed || state_ == NSURLSessionTaskState::Canceling) return;
        suspended = state_ == NSURLSessionTaskState::Suspended;
        state_ = NSURLSessionTaskState::Canceling;
    }
    if (suspended) {
        core_->complete(shared_from_this(), {}, std::nullopt, NSURLErrorMake(NSURLErrorCancelled, request_.URL().absoluteString()));
    } else {
        core_->cancel(shared_from_this());
    }
}

NSURLRequest NSURLSessionDataTask::currentRequest() const
{
    std::lock_guard lock(mutex_);
    return redirected_ ? *redirected_ : request_;
}

NSURLSessionTaskState NSURLSessionDataTask::state() const
{
    std::lock_guard lock(mutex_);
    return state_;
}

std::optional<NSHTTPURLResponse> NSURLSessionDataTask::response() const
{
    std::lock_guard lock(mutex_);
    return response_;
}

std::optional<NSError> NSURLSessionDataTask::error() const
{
    std::lock_guard lock(mutex_);
    return error_;
}

// --- NSURLConnection

std::optional<Value::Data> NSURLConnection::sendSynchronousRequest(const NSURLRequest& request,
                                                                   std::optional<NSHTTPURLResponse>* response, NSError* error)
{
    return NSURLSession::sharedSession()->sendSynchronousRequest(request, response, error);
}
