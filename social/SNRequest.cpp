/*
 * Runs one API call or photo upload from start to a single outcome. The URL request gets the
 * method's parameters plus token, version, language and signature, and an HTTP operation for it
 * goes to the shared client. Replies are examined on a processing queue that runs three at a time,
 * where some API errors are answered by a repeat or a screen. Each run takes a new generation
 * number; callbacks of an older run, or any that come after cancel, are dropped. With
 * waitUntilDone, start blocks until the outcome and delivers it on its own thread. Requests added
 * with addPostRequest start after a success and get the error on a failure.
 */
#include "social/SNRequest.h"

#include <algorithm>

#include "platform/foundation/Digest.h"
#include "platform/foundation/NSLocale.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/NSString.h"
#include "social/SNAccessToken.h"
#include "social/SNAuthorizeController.h"
#include "social/SNHTTPClient.h"
#include "social/SNHTTPOperation.h"
#include "social/SNSdk.h"

namespace {

// In seconds, for requests made by requestWithMethod; a timeout of 0 or less leaves the platform's
// default.
constexpr int64_t kFactoryTimeout = 30;
// The error code used for a reply with no JSON when the operation gives no decoding error of its
// own.
constexpr int64_t kNoJSONCode = 3840;

// The queue on which replies are decoded and examined: three at a time.
std::shared_ptr<NSOperationQueue> processingQueue()
{
    static std::shared_ptr<NSOperationQueue>* queue = [] {
        // The queue is never freed, so it survives static destruction at exit.
        auto* made = new std::shared_ptr<NSOperationQueue>(std::make_shared<NSOperationQueue>());
        (*made)->setMaxConcurrentOperationCount(3);
        (*made)->setName("SNSdk processing");
        return made;
    }();
    return *queue;
}

std::string plainText(const Value& value)
{
    // Values are joined into the signature text in this form.
    return value.isString() ? *value.asString() : value.stringValue();
}

}  // namespace

SNRequest::~SNRequest()
{
    if (startObserver_) NSNotificationCenter::defaultCenter()->removeObserver(startObserver_.get());
}

std::shared_ptr<SNRequest> SNRequest::requestWithMethod(const std::string& methodName, OrderedDictionary parameters,
                                                        const std::string& httpMethod, const SNClassInfo* modelClass)
{
    auto request = std::make_shared<SNRequest>();
    // Only method requests map the reply to a model; upload requests keep the member's default.
    request->parseModel_ = true;
    request->requestTimeout_ = kFactoryTimeout;
    request->methodName_ = methodName;
    request->methodParameters_ = std::move(parameters);
    request->httpMethod_ = httpMethod;
    request->modelClass_ = modelClass;
    return request;
}

std::shared_ptr<SNRequest> SNRequest::photoRequestWithPostUrl(const std::string& uploadUrl,
                                                              std::vector<std::shared_ptr<SNUploadImage>> photos)
{
    auto request = std::make_shared<SNRequest>();
    // A photo POST is tried again, but not without end.
    request->attempts_ = PhotoPostAttempts;
    request->httpMethod_ = "POST";
    request->uploadUrl_ = uploadUrl;
    request->photoObjects_ = std::move(photos);
    return request;
}

// --- Parameters and the URL request ----------------------------------------------------------------------

std::string SNRequest::preferredLang() const
{
    // The stored language is used unless the system language is asked for. The device's first
    // language is used only when it is one of the seven listed, with "uk" sent as "ua": "uk" gives
    // "ua", while "fr" or a tagged "en-US" gives the stored language.
    std::string lang = preferredLang_;
    if (!useSystemLanguage_) return lang;
    const auto languages = NSLocale::preferredLanguages();
    if (languages.empty()) return lang;
    std::string device = languages.front();
    if (device == "uk") device = "ua";
    static const char* const known[] = {"ru", "en", "ua", "es", "fi", "de", "it"};
    return std::find(std::begin(known), std::end(known), device) != std::end(known) ? device : lang;
}

void SNRequest::setPreferredLang(std::string lang)
{
    preferredLang_ = std::move(lang);
    // Setting a language turns the system language off for this request.
    useSystemLanguage_ = false;
}

void SNRequest::prepareParameters()
{
    OrderedDictionary prepared(methodParameters_.count() + 6);
    for (const auto& [key, value] : methodParameters_.pairs()) prepared.setObject(value, key);
    const auto token = SNSdk::getAccessToken();
    // A token whose text is empty adds no access_token but still makes the call secure.
    if (token) {
        const std::string text = token->accessToken();
        if (!text.empty()) prepared.setObject(Value(text), "access_token");
        // A call that carries a token goes over https, signed or not.
        secure_ = true;
    }
    prepared.setObject(Value(ApiVersion), "v");
    prepared.setObject(Value(preferredLang()), "lang");
    if (secure_) prepared.setObject(Value("1"), "https");
    // The signature covers every item set so far, https and access_token included, and is itself
    // added last, outside what it signs.
    if (token && token->secret()) prepared.setObject(Value(generateSig(prepared, *token)), "sig");
    preparedParameters_ = std::move(prepared);
}

std::string SNRequest::generateSig(const OrderedDictionary& parameters, const SNAccessToken& token) const
{
    std::vector<std::string> pairs;
    pairs.reserve(parameters.count());
    // Items are joined in the dictionary's order, unencoded: method "users.get" with a=1 and b=2
    // signs "/method/users.get?a=1&b=2" followed by the secret.
    for (const auto& [key, value] : parameters.pairs()) pairs.push_back(key + "=" + plainText(value));
    const std::string text = NSString::format("/method/%@?%@", methodName(), NSString::componentsJoinedByString(pairs, "&")) +
                             token.secret().value_or("");
    // The platform's digest of a text stops at its first NUL.
    return Digest::md5Hex(std::string_view(text.c_str()));
}

std::optional<NSURLRequest> SNRequest::getPreparedRequest()
{
    // The lock is held for the whole build, parameter preparation included.
    std::lock_guard lock(mutex_);
    auto client = SNHTTPClient::getClient();
    std::optional<NSMutableURLRequest> request;
    if (uploadUrl_) {
        // An upload is a multipart POST of the photos to the upload URL, without the API
        // parameters or a signature.
        request = client->multipartFormRequestWithMethod("POST", *uploadUrl_, photoObjects_);
        // No timeout of its own: the platform's.
        if (request) request->setTimeoutInterval(requestTimeout_ > 0 ? double(requestTimeout_) : NSURLRequest::defaultTimeoutInterval);
    } else {
        // Parameters are prepared once and reused; retries in processFailure send the same ones,
        // and only repeat clears them so that a new token and signature are taken.
        if (preparedParameters_.empty()) prepareParameters();
        request = client->requestWithMethod(httpMethod_, methodName(), preparedParameters_.pairs(), secure_);
        if (request) request->setTimeoutInterval(requestTimeout_ > 0 ? double(requestTimeout_) : NSURLRequest::defaultTimeoutInterval);
    }
    if (!request) return std::nullopt;
    // The request goes out without an Accept-Language header; the language travels as the lang
    // parameter.
    request->setValue(std::nullopt, "Accept-Language");
    return NSURLRequest(*request);
}

void SNRequest::addExtraParameters(const OrderedDictionary& parameters)
{
    std::lock_guard lock(mutex_);
    // Once parameters are prepared, these take effect only on the next repeat, since a prepared
    // set is not rebuilt before that.
    for (const auto& [key, value] : parameters.pairs()) methodParameters_.setObject(value, key);
}

// --- Starting --------------------------------------------------------------------------------------------

void SNRequest::executeWithResultBlock(CompleteBlock complete, ErrorBlock error)
{
    completeBlock_ = std::move(complete);
    errorBlock_ = std::move(error);
    start();
}

void SNRequest::executeAfter(const std::shared_ptr<SNRequest>& request, CompleteBlock complete, ErrorBlock error)
{
    completeBlock_ = std::move(complete);
    errorBlock_ = std::move(error);
    // This request then starts only when the other one succeeds, and gets the other one's error
    // through its own errorBlock when that one fails.
    request->addPostRequest(self());
}

void SNRequest::addPostRequest(const std::shared_ptr<SNRequest>& request)
{
    std::lock_guard lock(mutex_);
    postRequestsQueue_.push_back(request);
}

void SNRequest::start()
{
    {
        std::lock_guard lock(mutex_);
        cancelled_ = false;
        // The semaphore exists before the operation is queued, so complete always finds it to
        // signal.
        if (waitUntilDone_) waitUntilDoneSemaphore_ = dispatch_semaphore_create(0);
    }
    auto operation = executionOperation();
    // When no URL request can be built, start returns without any callback and without waiting.
    if (!operation) return;
    SNHTTPClient::getClient()->enqueueOperation(operation);
    if (!waitUntilDone_) return;
    // Blocks the calling thread until complete signals; the outcome stays in response_ and error_
    // until it is taken here.
    dispatch_semaphore_wait(waitUntilDoneSemaphore_, DISPATCH_TIME_FOREVER);
    std::shared_ptr<SNResponse> response;
    std::optional<NSError> error;
    {
        std::lock_guard lock(mutex_);
        response = std::move(response_);
        error = std::move(error_);
        response_.reset();
        error_.reset();
    }
    // With waitUntilDone the blocks run on the thread that called start.
    deliver(response, error);
}

void SNRequest::repeat()
{
    std::shared_ptr<NSOperation> operation;
    {
        std::lock_guard lock(mutex_);
        // A repeat gets a fresh count of attempts and newly prepared parameters; it does not clear
        // the cancelled flag.
        attemptsUsed_ = 0;
        preparedParameters_ = OrderedDictionary();
    }
    operation = executionOperation();
    if (operation) SNHTTPClient::getClient()->enqueueOperation(operation);
}

std::shared_ptr<NSOperation> SNRequest::executionOperation()
{
    auto request = getPreparedRequest();
    if (!request) return nullptr;
    auto operation = std::make_shared<SNHTTPOperation>(*request);
    operation->setSnRequest(self());
    uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        // The new generation makes every callback still on its way from the previous operation
        // fail isCurrent.
        generation = ++generation_;
        executionOperation_ = operation;
        // The timing record is made once and kept across retries and repeats.
        if (debugTiming_ && !requestTiming_) requestTiming_ = std::make_shared<SNRequestTiming>();
    }
    if (debugTiming_) observeStart(operation);
    auto self = this->self();
    operation->setCompletionBlockWithSuccess(
        [self, generation](const std::shared_ptr<SNHTTPOperation>& op, const std::optional<Value>&) { self->transferSucceeded(op, generation); },
        [self, generation](const std::shared_ptr<SNHTTPOperation>& op, const NSError&) { self->transferFailed(op, generation); });
    // While start is blocked the callbacks run on a background queue, not on the response queue,
    // which may be the blocked thread itself.
    const dispatch_queue_t queue = waitUntilDone_ ? dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_BACKGROUND, 0) : responseQueue();
    operation->setSuccessCallbackQueue(queue);
    operation->setFailureCallbackQueue(queue);
    if (progressBlock_) {
        auto progress = progressBlock_;
        // The first progress value is dropped; the blocks get the totals sent and expected.
        operation->setUploadProgressBlock([progress](uint64_t, int64_t total, int64_t expected) { progress(SNProgressTypeUpload, total, expected); });
        operation->setDownloadProgressBlock([progress](uint64_t, int64_t total, int64_t expected) { progress(SNProgressTypeDownload, total, expected); });
    }
    return operation;
}

void SNRequest::observeStart(const std::shared_ptr<SNHTTPOperation>& operation)
{
    std::weak_ptr<SNRequest> weak = self();
    std::weak_ptr<SNHTTPOperation> watched = operation;
    // Only the latest operation is watched; an earlier observer is removed first.
    if (startObserver_) NSNotificationCenter::defaultCenter()->removeObserver(startObserver_.get());
    startObserver_ = NSNotificationCenter::defaultCenter()->addObserverForName(
        SNNetworkingOperationDidStartNotification, operation.get(), nullptr, [weak, watched](const NSNotification&) {
            auto request = weak.lock();
            if (!request || !watched.lock()) return;
            std::lock_guard lock(request->mutex_);
            if (request->requestTiming_) request->requestTiming_->startTime = NSDate::date();
        });
}

void SNRequest::setExecutionOperation(std::shared_ptr<NSOperation> operation)
{
    std::lock_guard lock(mutex_);
    executionOperation_ = std::move(operation);
}

bool SNRequest::isCurrent(uint64_t generation) const
{
    std::lock_guard lock(mutex_);
    // Both a newer run and a cancel make a generation stale.
    return generation == generation_ && !cancelled_;
}

void SNRequest::cancel()
{
    std::shared_ptr<NSOperation> operation;
    {
        std::lock_guard lock(mutex_);
        // A second cancel does nothing until start clears the flag again.
        if (cancelled_) return;
        cancelled_ = true;
        // Raising the generation drops the outcome of the operation still in flight, so the cancel
        // error below is the only outcome.
        ++generation_;
        operation = executionOperation_;
    }
    if (operation) operation->cancel();
    NSError error = SNError::errorWithSnError(SNError::errorWithCode(SN_CANCELED));
    if (auto record = SNError::snError(error)) record->request = self();
    std::lock_guard lock(mutex_);
    error_ = std::move(error);
    response_.reset();
    // complete runs under the lock: it signals a waiting start, or else hands the cancel error to
    // the response queue.
    complete();
}

void SNRequest::fail(NSError error)
{
    uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        // The error counts for the current run; it is dropped if a cancel or a newer run comes
        // first.
        generation = generation_;
    }
    report(std::move(error), generation);
}

bool SNRequest::isExecuting() const
{
    std::lock_guard lock(mutex_);
    return executionOperation_ && executionOperation_->isExecuting();
}

dispatch_queue_t SNRequest::responseQueue() const
{
    std::lock_guard lock(mutex_);
    return responseQueue_ ? responseQueue_ : dispatch_get_main_queue();
}

void SNRequest::setResponseQueue(dispatch_queue_t queue)
{
    std::lock_guard lock(mutex_);
    responseQueue_ = std::move(queue);
}

std::string SNRequest::description() const
{
    const void* self = this;
    return NSString::format("<SNRequest: %p; Method: %@ (%@)>", self, methodName(), httpMethod_);
}

// --- Processing ------------------------------------------------------------------------------------------

void SNRequest::process(std::function<void()> work)
{
    processingQueue()->addOperationWithBlock(std::move(work));
}

void SNRequest::transferSucceeded(const std::shared_ptr<SNHTTPOperation>& operation, uint64_t generation)
{
    // Checked before queuing and again on the processing queue, since a cancel or a new run can
    // come in between.
    if (!isCurrent(generation)) return;
    auto self = this->self();
    process([self, operation, generation] {
        if (self->isCurrent(generation)) self->processReply(operation, generation);
    });
}

void SNRequest::transferFailed(const std::shared_ptr<SNHTTPOperation>& operation, uint64_t generation)
{
    if (!isCurrent(generation)) return;
    auto self = this->self();
    process([self, operation, generation] {
        if (self->isCurrent(generation))
            self->processFailure(operation, operation->error().value_or(NSURLErrorMake(NSURLErrorUnknown, "")), generation);
    });
}

void SNRequest::processReply(const std::shared_ptr<SNHTTPOperation>& operation, uint64_t generation)
{
    {
        std::lock_guard lock(mutex_);
        // A load time is recorded only when the operation's start was observed, which needs
        // debugTiming_.
        if (requestTiming_ && requestTiming_->startTime) requestTiming_->loadTime = NSDate::date().timeIntervalSinceDate(*requestTiming_->startTime);
    }
    const std::optional<Value> reply = operation->responseJson();
    if (!reply) {
        // A 200 reply without JSON is no answer of the API: the decoding error, or "no JSON" for an
        // empty body, with the status.
        NSError error = operation->JSONError().value_or(
            NSError::errorWithDomain(NSCocoaErrorDomain, kNoJSONCode, {{NSLocalizedDescriptionKey, Value("The reply holds no JSON.")}}));
        // The error is reported with the status 200 attached.
        report(SNError::copyWithSnError(error, SNError::errorWithCode(200)), generation);
        return;
    }
    if (const Value* member = reply->get("error")) {
        auto record = SNError::errorWithJson(*member);
        // A handled error reports nothing here; its repeat or screen takes over, and the request
        // stays without an outcome meanwhile.
        if (processCommonError(record)) return;
        report(SNError::errorWithSnError(record), generation);
        return;
    }
    buildResponse(*reply, generation);
}

void SNRequest::processFailure(const std::shared_ptr<SNHTTPOperation>& operation, NSError error, uint64_t generation)
{
    const auto response = operation->response();
    const int64_t status = response ? response->statusCode() : 0;
    {
        std::lock_guard lock(mutex_);
        if (requestTiming_ && requestTiming_->startTime) requestTiming_->loadTime = NSDate::date().timeIntervalSinceDate(*requestTiming_->startTime);
        // attempts_ of 0 retries without end. With 3, the first and second failures are retried
        // and the third is reported.
        if (attempts_ != 0 && ++attemptsUsed_ >= attempts_) {
            if (requestTiming_) requestTiming_->finishTime = NSDate::date();
        } else {
            auto self = this->self();
            // The retry keeps its generation for the check; the new operation then raises it, so
            // callbacks of the failed one are dropped.
            dispatch_after(dispatch_time(DISPATCH_TIME_NOW, int64_t(RetryDelay * NSEC_PER_SEC)), responseQueue(), [self, generation] {
                if (!self->isCurrent(generation)) return;
                // The same prepared parameters and signature go out again.
                if (auto next = self->executionOperation()) SNHTTPClient::getClient()->enqueueOperation(next);
            });
            return;
        }
    }
    // Without an HTTP response the status attached is 0.
    report(SNError::copyWithSnError(error, SNError::errorWithCode(status)), generation);
}

bool SNRequest::processCommonError(const std::shared_ptr<SNError>& error)
{
    // Only an API error that carries its record is examined here; every other error is reported as
    // it is.
    if (!error || error->errorCode != SN_API_ERROR || !error->apiError) return false;
    const auto& apiError = error->apiError;
    apiError->request = self();
    auto self = this->self();
    switch (apiError->errorCode) {
    // Code 6 repeats the whole request after TooManyRequestsDelay, at most TooManyRequestsRepeats
    // times over the request's life; beyond that it is reported.
    case 6: {
        uint64_t generation = 0;
        {
            std::lock_guard lock(mutex_);
            if (tooManyRequestsRepeats_ >= TooManyRequestsRepeats) return false;
            ++tooManyRequestsRepeats_;
            generation = generation_;
        }
        dispatch_after(dispatch_time(DISPATCH_TIME_NOW, int64_t(TooManyRequestsDelay * NSEC_PER_SEC)), responseQueue(), [self, generation] {
            if (self->isCurrent(generation)) self->repeat();
        });
        return true;
    }
    case 14:
        // Code 14 holds the processing thread until the delegate has been asked on the main queue;
        // with no SDK or no delegate nobody is asked.
        dispatch_sync(dispatch_get_main_queue(), [apiError] {
            auto sdk = SNSdk::instance();
            if (auto delegate = sdk ? sdk->delegate() : nullptr) delegate->snSdkNeedCaptchaEnter(apiError);
        });
        return true;
    // Code 16 is answered once: the token is marked as needing https and the request is repeated;
    // a second code 16 is reported.
    case 16: {
        {
            std::lock_guard lock(mutex_);
            if (repeatedOverHttps_) return false;
            repeatedOverHttps_ = true;
        }
        if (auto token = SNSdk::getAccessToken()) token->setHttpsRequired(true);
        repeat();
        return true;
    }
    case 17:
        // Code 17 holds the processing thread until the validation screen has been asked for on
        // the main queue.
        dispatch_sync(dispatch_get_main_queue(), [apiError] { SNAuthorizeController::presentForValidation(apiError); });
        return true;
    default: return false;
    }
}

void SNRequest::buildResponse(const Value& reply, uint64_t generation)
{
    auto response = std::make_shared<SNResponse>();
    response->setRequest(self());
    const Value* member = reply.get("response");
    // The response's JSON is the "response" member, or the whole reply when there is none.
    response->setJson(member ? *member : reply);
    // A model is built only when the reply has a "response" member, and it is built from the whole
    // reply, not from that member.
    if (member && parseModel_ && modelClass_) {
        const NSDate parseStart = NSDate::date();
        auto model = modelClass_->make();
        model->initWithDictionary(reply);
        response->setParsedModel(std::move(model));
        std::lock_guard lock(mutex_);
        if (requestTiming_) {
            requestTiming_->parseStartTime = parseStart;
            requestTiming_->parseTime = NSDate::date().timeIntervalSinceDate(parseStart);
        }
    }
    std::vector<std::shared_ptr<SNRequest>> dependents;
    {
        std::lock_guard lock(mutex_);
        // Dependents are copied first, so none of them is started while another thread is adding
        // to the list.
        dependents = postRequestsQueue_;
    }
    std::lock_guard lock(mutex_);
    // A cancel that came meanwhile has given the one outcome already.
    if (generation != generation_ || cancelled_) return;
    // Dependents are started under this request's lock and before its own blocks run.
    for (const auto& dependent : dependents) dependent->start();
    if (requestTiming_) requestTiming_->finishTime = NSDate::date();
    response_ = std::move(response);
    error_.reset();
    complete();
}

void SNRequest::report(NSError error, uint64_t generation)
{
    // The request is attached to the error's record even when the outcome is then dropped.
    if (auto record = SNError::snError(error)) record->request = self();
    std::lock_guard lock(mutex_);
    if (generation != generation_ || cancelled_) return;
    error_ = std::move(error);
    response_.reset();
    complete();
}

void SNRequest::complete()
{
    // While start waits, the outcome is only signalled and stays in response_ and error_ for start
    // to take.
    if (waitUntilDone_ && waitUntilDoneSemaphore_) {
        dispatch_semaphore_signal(waitUntilDoneSemaphore_);
        return;
    }
    auto self = this->self();
    // Moving the outcome out leaves the members empty for the next run.
    auto response = std::move(response_);
    auto error = std::move(error_);
    response_.reset();
    error_.reset();
    dispatch_async(responseQueue(), [self, response, error] { self->deliver(response, error); });
}

void SNRequest::deliver(const std::shared_ptr<SNResponse>& response, const std::optional<NSError>& error)
{
    // On an error, this request's errorBlock and then each dependent's errorBlock get it; the
    // dependents are never started.
    if (error) {
        std::vector<std::shared_ptr<SNRequest>> dependents;
        {
            std::lock_guard lock(mutex_);
            dependents = postRequestsQueue_;
        }
        if (errorBlock_) errorBlock_(*error);
        for (const auto& dependent : dependents) {
            if (dependent->errorBlock_) dependent->errorBlock_(*error);
        }
    } else if (response && completeBlock_) {
        completeBlock_(response);
    }
}
