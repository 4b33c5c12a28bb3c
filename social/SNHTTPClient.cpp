/*
 * Builds the client's URL requests and runs its operations. A process-wide client, made lazily
 * under a lock and dropped on an environment reset, holds the default headers, an operation queue
 * and one URL session. Requests get the default headers first; parameters then go either into the
 * URL's query or into a form body, and multipart uploads add one part per image. Operations
 * register their session task's identifier, and the private session delegate routes that task's
 * callbacks on the networking thread to the operation while it is still alive. Batches tie each
 * operation's completion to a dispatch group that calls the caller back on the main queue.
 */
#include "social/SNHTTPClient.h"

#include <map>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSString.h"
#include "platform/system/UIDevice.h"
#include "platform/ui/UIScreen.h"
#include "social/SNHTTPOperation.h"
#include "social/SNSdk.h"
#include "social/SNSdkConfiguration.h"
#include "social/SNUploadImage.h"

// Hands the session's callbacks (which arrive on the networking thread) to the operation whose
// connection they concern; callbacks of a connection no operation owns any more (a paused or cancelled
// one) are dropped.
class SNHTTPClient::SessionDelegate : public NSURLSessionDelegate {
public:
    // Stores only a weak pointer, so registering never keeps an operation alive. A second add for
    // the same identifier replaces the first.
    void add(uint64_t task, const std::shared_ptr<SNHTTPOperation>& operation)
    {
        std::lock_guard lock(mutex_);
        operations_[task] = operation;
    }
    void remove(uint64_t task)
    {
        std::lock_guard lock(mutex_);
        operations_.erase(task);
    }

    void URLSessionDataTaskDidReceiveResponse(NSURLSessionDataTask& task, const NSHTTPURLResponse& response) override
    {
        // Each forwarder looks the operation up under the lock but calls it after the lock is
        // released, so the operation may call add or remove from inside the callback without
        // deadlocking on the non-recursive mutex.
        if (auto operation = find(task)) operation->connectionDidReceiveResponse(task, response);
    }
    void URLSessionDataTaskDidReceiveData(NSURLSessionDataTask& task, const Value::Data& data) override
    {
        if (auto operation = find(task)) operation->connectionDidReceiveData(task, data);
    }
    void URLSessionTaskDidSendBodyData(NSURLSessionDataTask& task, int64_t bytesSent, int64_t totalBytesSent,
                                       int64_t totalBytesExpectedToSend) override
    {
        if (auto operation = find(task)) operation->connectionDidSendBodyData(task, bytesSent, totalBytesSent, totalBytesExpectedToSend);
    }
    void URLSessionTaskDidCompleteWithError(NSURLSessionDataTask& task, const NSError* error) override
    {
        // The lookup comes before the removal so the completing operation is still found. The
        // entry is already gone when connectionDidComplete runs, so nothing later for this task
        // reaches it.
        auto operation = find(task);
        remove(task.taskIdentifier());
        if (operation) operation->connectionDidComplete(task, error);
    }

private:
    std::shared_ptr<SNHTTPOperation> find(const NSURLSessionDataTask& task)
    {
        std::lock_guard lock(mutex_);
        auto it = operations_.find(task.taskIdentifier());
        // An expired weak pointer also gives null, so callbacks for an operation already destroyed
        // are dropped just like those of an unknown task.
        return it == operations_.end() ? nullptr : it->second.lock();
    }

    std::mutex mutex_;
    // Keyed by the session task's identifier; the values are weak, so the map never owns an
    // operation.
    std::map<uint64_t, std::weak_ptr<SNHTTPOperation>> operations_;
};

namespace {

// The shared client and the lock that guards making, returning and resetting it.
struct SharedClient {
    std::mutex mutex;
    std::shared_ptr<SNHTTPClient> client;
};

SharedClient& sharedClient()
{
    // Made once and never deleted, so the pointer captured by the reset hook below always refers
    // to live storage.
    static SharedClient* s = [] {
        auto* made = new SharedClient;
        Environment::registerReset("SNHTTPClient", [made] {
            // old is declared before the lock guard, so it is destroyed after the lock is
            // released. The last reference to the previous client, and the session cancellation in
            // its destructor, therefore run outside the mutex.
            std::shared_ptr<SNHTTPClient> old;
            std::lock_guard lock(made->mutex);
            old.swap(made->client);
        });
        return made;
    }();
    return *s;
}

std::string infoText(const Value::Dictionary& info, const char* key)
{
    auto it = info.find(key);
    // A missing key and a non-string value both give an empty string.
    return it != info.end() && it->second.isString() ? *it->second.asString() : std::string();
}

bool isASCII(std::string_view text)
{
    // Casting to unsigned char makes every byte of a multibyte UTF-8 sequence compare as 0x80 or
    // above instead of as a negative char.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

void appendText(Value::Data& body, std::string_view text)
{
    // Appends the raw bytes with no terminator and no change of encoding.
    body.insert(body.end(), text.begin(), text.end());
}

}  // namespace

std::shared_ptr<SNHTTPClient> SNHTTPClient::getClient()
{
    SharedClient& s = sharedClient();
    // The lock keeps two first callers from each making a client; after a reset has cleared the
    // pointer, the next call makes a new one.
    std::lock_guard lock(s.mutex);
    if (!s.client) s.client = std::make_shared<SNHTTPClient>();
    return s.client;
}

SNHTTPClient::SNHTTPClient()
    : operationQueue_(std::make_shared<NSOperationQueue>()), sessionDelegate_(std::make_shared<SessionDelegate>())
{
    // Set before the session exists; the coder constructor may later replace the whole map.
    defaultHeaders_["User-Agent"] = userAgent();
    auto networkLoop = SNHTTPOperation::networkRequestThread();
    // The callback queue hands each session callback to the networking thread through
    // performBlock, so SessionDelegate and the operations it calls run there.
    session_ = NSURLSession::sessionWithConfiguration(
        NSURLSessionConfiguration::defaultSessionConfiguration(), sessionDelegate_,
        NSURLSessionCallbackQueue([networkLoop](std::function<void()> work) { networkLoop->performBlock(std::move(work)); }));
}

SNHTTPClient::SNHTTPClient(NSCoder& coder) : SNHTTPClient()
{
    // Runs after the delegated constructor, so the session and User-Agent already exist. When the
    // archive holds a dictionary, the archived headers replace all defaults, User-Agent included,
    // and non-string values are skipped. Otherwise the defaults stay as they are.
    const Value headers = coder.decodePropertyListForKey("defaultHeaders");
    if (const Value::Dictionary* fields = headers.asDictionary()) {
        std::lock_guard lock(mutex_);
        defaultHeaders_.clear();
        for (const auto& [name, value] : *fields) {
            if (value.isString()) defaultHeaders_[name] = *value.asString();
        }
    }
}

SNHTTPClient::~SNHTTPClient()
{
    // Cancels the outstanding tasks of this client's session when the client is destroyed.
    if (session_) session_->invalidateAndCancel();
}

void SNHTTPClient::encodeWithCoder(NSCoder& coder) const
{
    Value::Dictionary fields;
    // Reads a copy through defaultHeaders(), so the lock is not held while the coder runs.
    for (const auto& [name, value] : defaultHeaders()) fields[name] = Value(value);
    coder.encodePropertyList(Value(std::move(fields)), "defaultHeaders");
}

std::string SNHTTPClient::userAgent()
{
    const Value::Dictionary info = NSBundle::mainBundle()->infoDictionary();
    std::string executable = infoText(info, "CFBundleExecutable");
    // Falls back to the bundle identifier when the executable name is missing or not text.
    if (executable.empty()) executable = infoText(info, "CFBundleIdentifier");
    std::string version = infoText(info, "CFBundleVersion");
    if (version.empty()) version = infoText(info, "CFBundleVersion");
    auto device = UIDevice::currentDevice();
    // A scale of zero or below is written as 1.00; a scale of 3 gives Scale/3.00.
    const double scale = UIScreen::mainScreen()->scale();
    std::string agent = NSString::format("%@/%@ (%@; iOS %@; Scale/%0.2f; SN SDK %@; %@)", executable, version, device->model(),
                                         device->systemVersion(), scale > 0 ? scale : 1.0, SNSdk::SdkVersion,
                                         infoText(info, "CFBundleIdentifier"));
    // Text with any byte of 0x80 or above is transliterated to Latin and then to ASCII; when the
    // transform gives nothing, the original text is kept.
    if (!isASCII(agent)) {
        if (auto latin = NSString::applyingTransform(agent, "Any-Latin; Latin-ASCII")) agent = *latin;
    }
    return agent;
}

std::optional<std::string> SNHTTPClient::defaultValueForHeader(const std::string& header) const
{
    std::lock_guard lock(mutex_);
    auto it = defaultHeaders_.find(header);
    if (it == defaultHeaders_.end()) return std::nullopt;
    return it->second;
}

void SNHTTPClient::setDefaultHeader(const std::string& header, std::optional<std::string> value)
{
    std::lock_guard lock(mutex_);
    // Any value, even an empty string, sets the header, while nullopt removes it. Removing an
    // absent header does nothing.
    if (value) defaultHeaders_[header] = *value;
    else defaultHeaders_.erase(header);
}

NSHTTPHeaderFields SNHTTPClient::defaultHeaders() const
{
    std::lock_guard lock(mutex_);
    // Returns a copy, so callers can iterate it while another thread changes the headers.
    return defaultHeaders_;
}

std::optional<NSMutableURLRequest> SNHTTPClient::requestWithMethod(const std::string& method, const std::string& path,
                                                                   const std::optional<SNQueryParameters>& parameters,
                                                                   bool secure) const
{
    const std::string base = NSString::format("http%@://%@/method/", secure ? "s" : "", SNSdkConfiguration::current().apiHost);
    std::optional<NSURL> url;
    // Any path starting with http, https included, skips the base and the secure flag. A string
    // URLWithString rejects gives an empty result below.
    if (path.starts_with("http")) {
        url = NSURL::URLWithString(path);
    } else if (auto baseURL = NSURL::URLWithString(base)) {
        url = path.empty() ? baseURL : NSURL::URLWithStringRelativeToURL(path, *baseURL);
    }
    if (!url) return std::nullopt;

    NSMutableURLRequest request(*url);
    request.setHTTPMethod(method);
    for (const auto& [name, value] : defaultHeaders()) request.setValue(value, name);
    // Without parameters, the request keeps the URL as built and gets no body.
    if (!parameters) return request;

    const std::string query = queryStringFromParams(*parameters);
    // Method names are compared case-sensitively, so "get" in lower case goes to the form body
    // branch.
    if (method == "GET" || method == "HEAD" || method == "DELETE") {
        const std::string& text = url->absoluteString();
        // The separator depends on the path text, not on the resolved URL: path users.get?x=1
        // gives ...users.get?x=1&query, while path users.get gives ...users.get?query.
        auto withQuery = NSURL::URLWithString(text + (NSString::contains(path, "?") ? "&" : "?") + query);
        // If the combined text is not a valid URL, no request is returned at all rather than one
        // without its parameters.
        if (!withQuery) return std::nullopt;
        request.setURL(*withQuery);
    } else {
        request.setValue("application/x-www-form-urlencoded; charset=utf-8", "Content-Type");
        // The body is the same query text, with string values percent-escaped.
        request.setHTTPBody(std::string_view(query));
    }
    return request;
}

std::string SNHTTPClient::escapeString(std::string_view value)
{
    // Keeps only ASCII letters, digits and - . _ ~ [ ]. Every other byte, including each byte of a
    // UTF-8 sequence, becomes %XX in upper-case hex: a space (0x20) gives %20, and é (0xC3 0xA9)
    // gives %C3%A9.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    // Reserves the input length, which is the exact size when nothing needs escaping; each escaped
    // byte adds two more.
    escaped.reserve(value.size());
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        const bool kept = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                          byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '[' || byte == ']';
        if (kept) {
            escaped += c;
        } else {
            escaped += '%';
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 0x0f];
        }
    }
    return escaped;
}

std::string SNHTTPClient::queryStringFromParams(const SNQueryParameters& parameters)
{
    std::string query;
    for (const auto& [key, value] : parameters) {
        if (!query.empty()) query += '&';
        query += key;
        query += '=';
        // Only string values are escaped; a non-string value's text goes in as is. For example,
        // [(q, "a b"), (ids, "1,2")] gives q=a%20b&ids=1%2C2.
        if (const std::string* text = value.asString()) query += escapeString(*text);
        else query += value.stringValue();
    }
    return query;
}

std::optional<NSMutableURLRequest> SNHTTPClient::multipartFormRequestWithMethod(
    const std::string& method, const std::string& path, const std::vector<std::shared_ptr<SNUploadImage>>& images) const
{
    // Parameters are left out, and secure only affects a relative path; a path that is a full URL
    // keeps its own scheme.
    auto request = requestWithMethod(method, path, std::nullopt, true);
    if (!request) return std::nullopt;
    request->setValue(NSString::format("multipart/form-data; boundary=%@", MultipartBoundary), "Content-Type");
    Value::Data body;
    for (size_t i = 0; i < images.size(); ++i) {
        const auto& image = images[i];
        const auto& parameters = image->parameters();
        // Parts are numbered from 1, so the first image is named file1.
        const std::string name = NSString::format("file%d", int(i + 1));
        // Each part begins with CRLF and then the boundary line, so the body opens with CRLF
        // before the first boundary.
        appendText(body, NSString::format("\r\n--%@\r\n", MultipartBoundary));
        // When the image has no parameters, or they have no extension or MIME type, the literal
        // text (null) is written in that place.
        appendText(body, NSString::format("Content-Disposition: form-data; name=\"%@\"; filename=\"%@.%@\"\r\n", name, name,
                                          parameters ? parameters->fileExtension().value_or("(null)") : std::string("(null)")));
        appendText(body, NSString::format("Content-Type: %@\r\n\r\n",
                                          parameters ? parameters->mimeType().value_or("(null)") : std::string("(null)")));
        // An image without data still gets its part headers, followed by empty content.
        if (const auto& data = image->imageData()) body.insert(body.end(), data->begin(), data->end());
    }
    // The closing boundary ends with --. With an empty image list, the body holds only this line.
    appendText(body, NSString::format("\r\n--%@--\r\n", MultipartBoundary));
    request->setHTTPBody(std::move(body));
    return request;
}

void SNHTTPClient::enqueueOperation(const std::shared_ptr<NSOperation>& operation)
{
    operationQueue_->addOperation(operation);
}

void SNHTTPClient::enqueueBatchOfHTTPRequestOperations(
    const std::vector<std::shared_ptr<SNHTTPOperation>>& operations, std::function<void(size_t finished, size_t total)> progress,
    std::function<void(const std::vector<std::shared_ptr<SNHTTPOperation>>&)> completion)
{
    // Each operation enters this group and leaves it only after its wrapped completion has run on
    // the main queue. The notify therefore fires after every completion and progress call, not
    // merely after the operations end.
    auto group = dispatch_group_create();
    // batchEnd depends on every operation, so it starts only once all have finished; it then waits
    // on the group for any main-queue completions still pending.
    auto batchEnd = NSBlockOperation::blockOperationWithBlock([group, operations, completion] {
        dispatch_group_notify(group, dispatch_get_main_queue(), [operations, completion] {
            if (completion) completion(operations);
        });
    });
    auto finished = std::make_shared<std::atomic<size_t>>(0);
    const size_t total = operations.size();
    for (const auto& operation : operations) {
        dispatch_group_enter(group);
        // The existing completion block is kept and called first inside the new one, so a
        // completion set before batching still runs.
        std::function<void()> previous = operation->completionBlock();
        operation->setCompletionBlock([group, previous, finished, total, progress] {
            dispatch_async(dispatch_get_main_queue(), [group, previous, finished, total, progress] {
                if (previous) previous();
                // The counter is shared by all the wrappers. With three operations, progress sees
                // (1, 3), (2, 3) and (3, 3) in the order they finish.
                const size_t done = ++*finished;
                if (progress) progress(done, total);
                dispatch_group_leave(group);
            });
        });
        batchEnd->addDependency(operation);
    }
    // Wrappers and dependencies are all in place before any operation is queued, so none can
    // finish unwrapped. With an empty list, batchEnd runs at once and the completion gets the
    // empty vector.
    for (const auto& operation : operations) operationQueue_->addOperation(operation);
    operationQueue_->addOperation(batchEnd);
}

void SNHTTPClient::registerConnection(uint64_t taskIdentifier, const std::shared_ptr<SNHTTPOperation>& operation)
{
    // Must happen before the task's first callback arrives; callbacks with no registered operation
    // are dropped.
    sessionDelegate_->add(taskIdentifier, operation);
}

void SNHTTPClient::unregisterConnection(uint64_t taskIdentifier)
{
    // After this, the task's callbacks are dropped. Completion also removes the entry by itself.
    sessionDelegate_->remove(taskIdentifier);
}

namespace {
// Links the archive name SNHTTPClient, the same text classForCoder returns, to this class.
const NSCodingRegistrar<SNHTTPClient> registrarOfSNHTTPClient("SNHTTPClient");
}
