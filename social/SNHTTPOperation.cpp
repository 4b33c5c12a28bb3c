/*
 * Runs one HTTP transfer as a queued operation whose data task lives on a single networking
 * thread. start() posts operationDidStart() to that thread, which creates the task and registers
 * it with the client by task identifier so the session's callbacks reach this object. Those
 * callbacks only act for the task still held in connection_; cancel and pause detach it first, so
 * later callbacks from it are ignored. Completion copies the collected bytes into responseData_
 * and calls finish(); the outcome block then reads error() and the lazily decoded text and JSON,
 * all under the base class's recursive lock.
 */
#include "social/SNHTTPOperation.h"

#include <future>
#include <thread>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSJSONSerialization.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/NSURLError.h"
#include "social/SNError.h"
#include "social/SNHTTPClient.h"

namespace {

constexpr int64_t kBadStatusCode = -1011;
constexpr int64_t kCannotDecodeContent = -1016;

// The request's absolute URL, used as the failing URL in every error built here.
std::string failingURL(const NSURLRequest& request)
{
    return request.URL().absoluteString();
}

}  // namespace

SNHTTPOperation::SNHTTPOperation(NSURLRequest request) : request_(std::move(request))
{
}

// An operation destroyed while holding a background task ends it here; the expiration handler
// resets the identifier so the task is not ended twice.
SNHTTPOperation::~SNHTTPOperation()
{
    if (backgroundTaskIdentifier_ != UIBackgroundTaskInvalid) {
        UIApplication::sharedApplication()->endBackgroundTask(backgroundTaskIdentifier_);
    }
}

// shared_from_this only works when the operation is owned by a shared_ptr, hence the header's
// make_shared rule.
std::shared_ptr<SNHTTPOperation> SNHTTPOperation::self()
{
    return std::static_pointer_cast<SNHTTPOperation>(shared_from_this());
}

// Started once: the new thread publishes its own run loop through the promise, and the caller
// blocks on the future until it arrives. The pointer is allocated on the heap and never freed, so
// the loop outlives static destruction.
std::shared_ptr<NSRunLoop> SNHTTPOperation::networkRequestThread()
{
    static std::once_flag once;
    static std::shared_ptr<NSRunLoop>* loop = nullptr;
    std::call_once(once, [] {
        std::promise<std::shared_ptr<NSRunLoop>> started;
        auto ready = started.get_future();
        std::thread([&started] {
            NSThread::setName("SNSdkNetworking");
            auto own = NSRunLoop::currentRunLoop();
            started.set_value(own);
            // The loop waits for posted work when it has nothing else; it runs for the life of the process.
            for (;;) own->run();
        }).detach();
        loop = new std::shared_ptr<NSRunLoop>(ready.get());
    });
    return *loop;
}

// --- Running ---------------------------------------------------------------------------------------------

void SNHTTPOperation::start()
{
    std::lock_guard guard(lock());
    // Only a ready operation starts; a paused one must go through resume().
    if (!isReady()) return;
    setState(Executing);
    // The posted block holds only a weak reference, so an operation released before the networking
    // thread gets to it is simply skipped.
    std::weak_ptr<SNHTTPOperation> weak = self();
    networkRequestThread()->performBlock([weak] {
        if (auto operation = weak.lock()) operation->operationDidStart();
    });
}

void SNHTTPOperation::operationDidStart()
{
    bool cancelled = false;
    {
        std::lock_guard guard(lock());
        NSNotificationCenter::defaultCenter()->postNotificationName(SNNetworkingOperationDidStartNotification, this);
        cancelled = isCancelled();
        // A cancel that lands before the block runs finds no connection in cancelConnection(), so
        // this branch is what ends such an operation.
        if (!cancelled && state() == Executing) {
            auto client = SNHTTPClient::getClient();
            connection_ = client->session()->dataTaskWithRequest(request_);
            // Registration maps the task identifier to this operation; it must happen before
            // resume() so no callback arrives unrouted.
            client->registerConnection(connection_->taskIdentifier(), self());
            connection_->resume();
        }
    }
    // The error is set and finish() called outside the first lock scope, giving exactly one
    // outcome for a cancel before the connection existed.
    if (cancelled) {
        {
            std::lock_guard guard(lock());
            error_ = NSURLErrorMake(NSURLErrorCancelled, failingURL(request_));
        }
        finish();
    }
}

void SNHTTPOperation::cancel()
{
    std::lock_guard guard(lock());
    // Repeated cancels and cancels after finishing do nothing, so at most one cancelled outcome
    // follows.
    if (isFinished() || isCancelled()) return;
    SNOperation::cancel();
    std::weak_ptr<SNHTTPOperation> weak = self();
    networkRequestThread()->performBlock([weak] {
        if (auto operation = weak.lock()) operation->cancelConnection();
    });
}

void SNHTTPOperation::cancelConnection()
{
    std::shared_ptr<NSURLSessionDataTask> connection;
    {
        std::lock_guard guard(lock());
        // Moving the task out clears connection_, so any callback still arriving from it fails the
        // identity check in the connection callbacks.
        if (isFinished() || !connection_) return;
        connection = std::move(connection_);
        connection_.reset();
    }
    SNHTTPClient::getClient()->unregisterConnection(connection->taskIdentifier());
    connection->cancel();
    // Reports -999 through connectionFailed(), which finishes the operation.
    connectionFailed(NSURLErrorMake(NSURLErrorCancelled, failingURL(request_)));
}

void SNHTTPOperation::pause()
{
    std::lock_guard guard(lock());
    if (isPaused() || isFinished() || isCancelled()) return;
    // The resume point is the number of bytes kept, e.g. 4096 bytes received gives "Range:
    // bytes=4096-".
    const uint64_t offset = outputStream_.size();
    NSMutableURLRequest ranged(request_);
    ranged.setValue(NSString::format("bytes=%llu-", static_cast<unsigned long long>(offset)), "Range");
    if (response_) {
        // With an ETag the server may answer 206 only if the entity is unchanged, otherwise a
        // whole 200 reply that replaces the kept bytes.
        if (auto tag = response_->valueForHTTPHeaderField("ETag")) ranged.setValue(*tag, "If-Range");
    }
    // The ranged request replaces request_, so the next start, a copy() and an archive all carry
    // the Range header.
    request_ = ranged;
    resumeOffset_ = offset;
    // A running connection is detached and cancelled without calling connectionFailed(), so
    // pausing produces no outcome.
    if (isExecuting()) {
        std::weak_ptr<SNHTTPOperation> weak = self();
        networkRequestThread()->performBlock([weak] {
            auto operation = weak.lock();
            if (!operation) return;
            std::shared_ptr<NSURLSessionDataTask> connection;
            {
                std::lock_guard inner(operation->lock());
                connection = std::move(operation->connection_);
                operation->connection_.reset();
            }
            if (!connection) return;
            SNHTTPClient::getClient()->unregisterConnection(connection->taskIdentifier());
            connection->cancel();
        });
    }
    setState(Paused);
}

bool SNHTTPOperation::isPaused() const
{
    return state() == Paused;
}

// State goes back to Ready first because start() refuses any other state.
void SNHTTPOperation::resume()
{
    {
        std::lock_guard guard(lock());
        if (!isPaused()) return;
        setState(Ready);
    }
    start();
}

void SNHTTPOperation::finish()
{
    setState(Finished);
}

// --- The connection's callbacks (networking thread) ------------------------------------------------------

void SNHTTPOperation::connectionDidReceiveResponse(const NSURLSessionDataTask& task, const NSHTTPURLResponse& response)
{
    std::lock_guard guard(lock());
    // Callbacks from a task that was detached by pause or cancel are dropped here.
    if (connection_.get() != &task) return;
    response_ = response;
    // A resumed transfer continues the bytes kept when the server sends the rest; a whole reply replaces
    // them.
    if (response.statusCode() == 206 && resumeOffset_ && *resumeOffset_ <= outputStream_.size()) {
        outputStream_.resize(*resumeOffset_);
    } else {
        outputStream_.clear();
    }
}

void SNHTTPOperation::connectionDidReceiveData(const NSURLSessionDataTask& task, const Value::Data& data)
{
    int64_t expected = -1;
    {
        std::lock_guard guard(lock());
        if (connection_.get() != &task) return;
        outputStream_.insert(outputStream_.end(), data.begin(), data.end());
        // expectedContentLength is copied under the lock so the main-queue block needs no access
        // to response_.
        if (response_) expected = response_->expectedContentLength();
    }
    const uint64_t length = data.size();
    std::weak_ptr<SNHTTPOperation> weak = self();
    // The running total is added on the main queue in arrival order; it is not reset when a 200
    // reply replaces the kept bytes, so after a resume it counts every byte received.
    dispatch_async(dispatch_get_main_queue(), [weak, length, expected] {
        auto operation = weak.lock();
        if (!operation) return;
        ProgressBlock progress;
        int64_t total = 0;
        {
            std::lock_guard guard(operation->lock());
            operation->totalBytesRead_ += int64_t(length);
            total = operation->totalBytesRead_;
            progress = operation->downloadProgress_;
        }
        if (progress) progress(length, total, expected);
    });
}

void SNHTTPOperation::connectionDidSendBodyData(const NSURLSessionDataTask& task, int64_t bytesSent, int64_t totalBytesSent,
                                                int64_t totalBytesExpected)
{
    ProgressBlock progress;
    {
        std::lock_guard guard(lock());
        if (connection_.get() != &task) return;
        // The block is copied under the lock and called on the main queue without it.
        progress = uploadProgress_;
    }
    if (!progress) return;
    dispatch_async(dispatch_get_main_queue(), [progress, bytesSent, totalBytesSent, totalBytesExpected] {
        progress(uint64_t(bytesSent), totalBytesSent, totalBytesExpected);
    });
}

void SNHTTPOperation::connectionDidComplete(const NSURLSessionDataTask& task, const NSError* error)
{
    {
        std::lock_guard guard(lock());
        if (connection_.get() != &task) return;
        // The connection is released here; responseData_ is only filled when the transfer ended
        // without an error.
        connection_.reset();
        if (error) {
            error_ = *error;
        } else {
            responseData_ = outputStream_;
        }
    }
    finish();
}

void SNHTTPOperation::connectionFailed(const NSError& error)
{
    {
        std::lock_guard guard(lock());
        error_ = error;
        connection_.reset();
    }
    finish();
}

// --- Outcome ---------------------------------------------------------------------------------------------

void SNHTTPOperation::setCompletionBlockWithSuccess(SuccessBlock success, FailureBlock failure)
{
    // The block captures the operation weakly to avoid a cycle through the stored completion
    // block; the dispatched blocks then hold it strongly until the outcome runs.
    std::lock_guard guard(lock());
    std::weak_ptr<SNHTTPOperation> weak = self();
    setCompletionBlock([weak, success = std::move(success), failure = std::move(failure)] {
        auto operation = weak.lock();
        if (!operation) return;
        // error() puts the status error first, so a reply with an unacceptable status goes to the
        // failure block even when the transfer itself succeeded.
        if (auto error = operation->error()) {
            if (!failure) return;
            dispatch_async(operation->failureCallbackQueue(), [operation, failure, error = *error] { failure(operation, error); });
        } else {
            if (!success) return;
            // responseJson() is computed on the success queue, when the block runs.
            dispatch_async(operation->successCallbackQueue(),
                           [operation, success] { success(operation, operation->responseJson()); });
        }
    });
}

void SNHTTPOperation::setUploadProgressBlock(ProgressBlock block)
{
    std::lock_guard guard(lock());
    uploadProgress_ = std::move(block);
}

void SNHTTPOperation::setDownloadProgressBlock(ProgressBlock block)
{
    std::lock_guard guard(lock());
    downloadProgress_ = std::move(block);
}

void SNHTTPOperation::setShouldExecuteAsBackgroundTaskWithExpirationHandler(std::function<void()> handler)
{
    std::lock_guard guard(lock());
    // A background task is begun at most once per operation.
    if (backgroundTaskIdentifier_ != UIBackgroundTaskInvalid) return;
    std::weak_ptr<SNHTTPOperation> weak = self();
    auto application = UIApplication::sharedApplication();
    backgroundTaskIdentifier_ = application->beginBackgroundTaskWithExpirationHandler([weak, handler, application] {
        if (handler) handler();
        auto operation = weak.lock();
        if (!operation) return;
        // On expiration the handler runs first, then the operation is cancelled and the task
        // ended, and the identifier is reset so the destructor does not end it again.
        operation->cancel();
        std::lock_guard inner(operation->lock());
        application->endBackgroundTask(operation->backgroundTaskIdentifier_);
        operation->backgroundTaskIdentifier_ = UIBackgroundTaskInvalid;
    });
}

bool SNHTTPOperation::isResumedRequest() const
{
    // Only pause() adds a Range header here, so this is true after a pause.
    return request_.valueForHTTPHeaderField("Range").has_value();
}

bool SNHTTPOperation::hasAcceptableStatusCode() const
{
    std::lock_guard guard(lock());
    if (!response_) return false;
    const int64_t status = response_->statusCode();
    // A 206 counts as acceptable only for a ranged request; e.g. 206 for a plain request yields
    // the status error.
    return status == 200 || (status == 206 && isResumedRequest());
}

std::optional<NSError> SNHTTPOperation::HTTPError() const
{
    std::lock_guard guard(lock());
    // The status error is built once and cached; with no reply or an acceptable status the cached
    // value, still empty, is returned.
    if (HTTPError_ || !response_ || hasAcceptableStatusCode()) return HTTPError_;
    const int64_t status = response_->statusCode();
    // For a 404 reply the message reads "Expected status code 200, got 404".
    const std::string format = NSBundle::mainBundle()->localizedStringForKey("Expected status code 200, got %d", {}, "SNNetworking");
    Value::Dictionary info{
        {NSLocalizedDescriptionKey, Value(NSString::format(format, status))},
        {NSURLErrorFailingURLErrorKey, Value(failingURL(request_))},
        {SNNetworkingOperationFailingURLRequestErrorKey, request_.propertyListRepresentation()},
        {SNNetworkingOperationFailingURLResponseErrorKey, response_->propertyListRepresentation()},
    };
    // The body text, when it decodes, becomes the recovery suggestion.
    if (auto text = responseString()) info["NSLocalizedRecoverySuggestion"] = Value(*text);
    HTTPError_ = NSError::errorWithDomain(SNSdkErrorDomain, kBadStatusCode, std::move(info));
    return HTTPError_;
}

std::optional<NSError> SNHTTPOperation::error() const
{
    // The status error wins over the transfer's error, e.g. a cancel after a 500 reply still
    // reports the 500.
    if (auto status = HTTPError()) return status;
    std::lock_guard guard(lock());
    return error_;
}

std::optional<NSError> SNHTTPOperation::JSONError() const
{
    // JSONError_ is only set as a side effect of decoding, so decoding is forced first.
    responseJson();
    std::lock_guard guard(lock());
    return JSONError_;
}

std::optional<NSHTTPURLResponse> SNHTTPOperation::response() const
{
    std::lock_guard guard(lock());
    return response_;
}

Value::Data SNHTTPOperation::responseData() const
{
    std::lock_guard guard(lock());
    return responseData_;
}

int64_t SNHTTPOperation::totalBytesRead() const
{
    std::lock_guard guard(lock());
    return totalBytesRead_;
}

NSStringEncoding SNHTTPOperation::responseStringEncoding() const
{
    std::lock_guard guard(lock());
    if (response_ && response_->textEncodingName().empty() && !responseData_.empty()) {
        const std::string type = response_->MIMEType();
        if (NSString::trimWhitespace(type.substr(0, type.find('/'))) == "text") return NSISOLatin1StringEncoding;
    }
    // Otherwise the encoding is computed once: UTF-8 unless the reply names a charset the IANA
    // table knows.
    if (!responseStringEncoding_) {
        responseStringEncoding_ = NSUTF8StringEncoding;
        if (response_ && !response_->textEncodingName().empty()) {
            if (auto named = NSStringEncodings::encodingForIANACharsetName(response_->textEncodingName())) responseStringEncoding_ = *named;
        }
    }
    return *responseStringEncoding_;
}

std::optional<std::string> SNHTTPOperation::responseString() const
{
    std::lock_guard guard(lock());
    // Decoding happens at most once, and only when there is a reply and a body; an undecodable
    // body leaves the result empty for good.
    if (!responseStringMade_ && response_ && !responseData_.empty()) {
        responseStringMade_ = true;
        const std::string_view bytes(reinterpret_cast<const char*>(responseData_.data()), responseData_.size());
        responseString_ = NSStringEncodings::decode(bytes, responseStringEncoding());
    }
    return responseString_;
}

std::optional<Value> SNHTTPOperation::responseJson() const
{
    std::lock_guard guard(lock());
    // Nothing is decoded before the operation finishes or without a body; after the first attempt
    // the cached value is returned.
    if (responseJsonMade_ || responseData_.empty() || !isFinished() || JSONError_) return responseJson_;
    responseJsonMade_ = true;
    const std::optional<std::string> text = responseString();
    // A body that is not text in its encoding sets the -1016 error, only when there was a reply.
    if (!text) {
        if (response_) {
            JSONError_ = NSError::errorWithDomain(
                SNSdkErrorDomain, kCannotDecodeContent,
                {{NSLocalizedDescriptionKey, Value("Operation responseData failed decoding as a UTF-8 string")},
                 {"NSLocalizedFailureReason", Value(NSString::format("Could not decode string: %@", "(null)"))}});
        }
        return responseJson_;
    }
    // A body of one blank counts as no JSON and sets no error.
    if (*text == " ") return responseJson_;
    NSError decodingError;
    responseJson_ = NSJSONSerialization::JSONObjectWithData(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text->data()), text->size()), NSJSONReadingNone, &decodingError);
    // A parse failure leaves the JSON empty and keeps the parser's error.
    if (!responseJson_) JSONError_ = decodingError;
    return responseJson_;
}

dispatch_queue_t SNHTTPOperation::successCallbackQueue() const
{
    std::lock_guard guard(lock());
    // Unset queues fall back to the main queue.
    return successCallbackQueue_ ? successCallbackQueue_ : dispatch_get_main_queue();
}

void SNHTTPOperation::setSuccessCallbackQueue(dispatch_queue_t queue)
{
    std::lock_guard guard(lock());
    successCallbackQueue_ = std::move(queue);
}

dispatch_queue_t SNHTTPOperation::failureCallbackQueue() const
{
    std::lock_guard guard(lock());
    return failureCallbackQueue_ ? failureCallbackQueue_ : dispatch_get_main_queue();
}

void SNHTTPOperation::setFailureCallbackQueue(dispatch_queue_t queue)
{
    std::lock_guard guard(lock());
    failureCallbackQueue_ = std::move(queue);
}

std::shared_ptr<SNHTTPOperation> SNHTTPOperation::copy() const
{
    std::lock_guard guard(lock());
    // Only the request and progress blocks are copied; outcome blocks, callback queues, body and
    // state start fresh.
    auto copied = std::make_shared<SNHTTPOperation>(request_);
    copied->uploadProgress_ = uploadProgress_;
    copied->downloadProgress_ = downloadProgress_;
    return copied;
}

// --- Archiving -------------------------------------------------------------------------------------------

void SNHTTPOperation::encodeWithCoder(NSCoder& coder) const
{
    // Pausing first stops a running transfer and puts the Range header into the request written
    // below.
    const_cast<SNHTTPOperation*>(this)->pause();
    std::lock_guard guard(lock());
    coder.encodePropertyList(request_.propertyListRepresentation(), "request");
    const int32_t current = state();
    // A paused or executing operation is archived as ready so the decoded one can be started.
    coder.encodeInt32(current == Paused || current == Executing ? int32_t(Ready) : current, "state");
    coder.encodeBool(isCancelled(), "isCancelled");
    if (response_) coder.encodePropertyList(response_->propertyListRepresentation(), "response");
    if (error_) coder.encodePropertyList(error_->propertyListRepresentation(), "error");
    coder.encodeData(responseData_, "responseData");
    coder.encodeInt64(totalBytesRead_, "totalBytesRead");
}

std::shared_ptr<SNHTTPOperation> SNHTTPOperation::decodeWithCoder(NSCoder& coder)
{
    auto request = NSURLRequest::requestWithPropertyList(coder.decodePropertyListForKey("request"));
    // An archive whose request cannot be rebuilt decodes to null.
    if (!request) return nullptr;
    auto operation = std::make_shared<SNHTTPOperation>(*request);
    const int32_t state = coder.decodeInt32ForKey("state");
    // A finished operation is restored by going through Executing to Finished rather than setting
    // Finished from Ready.
    if (state == Finished) {
        operation->setState(Executing);
        operation->setState(Finished);
    }
    operation->wasCanceled_ = coder.decodeBoolForKey("isCancelled");
    // The base cancel only marks the state; it posts nothing to the networking thread.
    if (operation->wasCanceled_) operation->SNOperation::cancel();
    operation->response_ = NSHTTPURLResponse::fromPropertyList(coder.decodePropertyListForKey("response"));
    operation->error_ = NSError::fromPropertyList(coder.decodePropertyListForKey("error"));
    operation->responseData_ = coder.decodeDataForKey("responseData").value_or(Value::Data{});
    // The stream is seeded with the decoded body so a later resumed transfer has the kept bytes.
    operation->outputStream_ = operation->responseData_;
    operation->totalBytesRead_ = coder.decodeInt64ForKey("totalBytesRead");
    return operation;
}

namespace {
// Registration happens during static initialization under the name returned by classForCoder().
const bool registered = [] {
    NSCodingRegistry::registerDecoder("SNHTTPOperation", [](NSCoder& coder) { return std::shared_ptr<NSCoding>(SNHTTPOperation::decodeWithCoder(coder)); });
    return true;
}();
}
