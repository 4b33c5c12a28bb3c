#pragma once
// SNRequest: one call of the social network's API ("users.get", "wall.post"...). It adds the API
// version, the language, the access token, "https" and the MD5 signature to the caller's parameters,
// hands the URL request to an SNHTTPOperation, decodes and examines the reply on the processing queue
// (at most three replies at once), recovers from the API errors the client handles itself (too many
// requests, captcha, https required, validation), retries failed transfers, builds an SNResponse with
// the model the caller asked for, and calls the caller's blocks on the response queue (the main queue
// unless set).
//
// Every call that carries a token goes over https with "https" = "1", and is signed with the token's
// secret when it has one. Nothing of a call (URL, parameters, token, secret) is logged.
//
// Outcomes: exactly one per start, to completeBlock or errorBlock:
//   - an API error: SNSdkErrorDomain -101, the API's record (SNError::snError) with its code and message;
//   - a transfer that failed after the allowed attempts: the transfer's error with a record whose code is
//     the HTTP status (0 without a reply); a 200 reply that is empty, not JSON (-1016 when not UTF-8) or
//     cut off counts as failed too, with a record of 200;
//   - cancel: -102, once, whatever the transfer does afterwards;
//   - a validation the user did not pass (fail): the validation error, -101 with the API's code 17.
// Requests added with executeAfter start once this one has succeeded, and get its error otherwise.
//
// Ownership: made with the factories (std::make_shared); the transfer and the queues hold the request
// until its outcome has been delivered. Callers use a request from one thread at a time; waitUntilDone
// must not be used on the main thread for calls that may meet a captcha or a validation.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSOperation.h"
#include "platform/foundation/NSURLRequest.h"
#include "social/OrderedDictionary.h"
#include "social/SNClassInfo.h"
#include "social/SNError.h"
#include "social/SNObject.h"
#include "social/SNRequestTiming.h"
#include "social/SNResponse.h"

class SNAccessToken;
class SNHTTPOperation;
class SNUploadImage;

// What a progress report counts: the request's body going out, or the reply coming in.
enum SNProgressType : int32_t { SNProgressTypeUpload = 0, SNProgressTypeDownload = 1 };

class SNRequest : public SNObject {
public:
    using ProgressBlock = std::function<void(SNProgressType type, int64_t current, int64_t total)>;
    using CompleteBlock = std::function<void(const std::shared_ptr<SNResponse>& response)>;
    using ErrorBlock = std::function<void(const NSError& error)>;

    // The API version every call names.
    static constexpr const char* ApiVersion = "5.23";
    // Attempts of a photo POST, and how long apart failed transfers are tried again.
    static constexpr int32_t PhotoPostAttempts = 3;
    static constexpr double RetryDelay = 0.3;
    // How often the client repeats a call the API found too frequent, and after how long.
    static constexpr int32_t TooManyRequestsRepeats = 5;
    static constexpr double TooManyRequestsDelay = 1.0;

    SNRequest() = default;
    ~SNRequest() override;

    // A request of the method ("users.get") with the caller's parameters (in their order); it builds a
    // model (of modelClass, when given) and times out after 30 s.
    static std::shared_ptr<SNRequest> requestWithMethod(const std::string& methodName, OrderedDictionary parameters,
                                                        const std::string& httpMethod,
                                                        const SNClassInfo* modelClass = nullptr);
    // The multipart POST of photos to an upload server's full URL; three attempts.
    static std::shared_ptr<SNRequest> photoRequestWithPostUrl(const std::string& uploadUrl,
                                                              std::vector<std::shared_ptr<SNUploadImage>> photos);

    // Stores the blocks and starts.
    void executeWithResultBlock(CompleteBlock complete, ErrorBlock error);
    // Stores the blocks; this request starts when `request` has succeeded, and gets its error when it
    // fails.
    void executeAfter(const std::shared_ptr<SNRequest>& request, CompleteBlock complete, ErrorBlock error);
    void addPostRequest(const std::shared_ptr<SNRequest>& request);
    // Sends the call (see the top). Does nothing when no URL request can be prepared.
    virtual void start();
    // Starts afresh: attempts counted from 0, the parameters prepared again (new extra parameters, a new
    // signature with the current token).
    void repeat();
    // Stops the transfer and reports -102 at once; nothing else is reported for this start.
    virtual void cancel();
    // Ends a call that waits on the user after an API error it recovers from (a validation the user
    // did not pass) with that error, through the error path as a reply would; nothing after a cancel.
    void fail(NSError error);
    // Adds parameters (a captcha's answer) from the next preparation on.
    void addExtraParameters(const OrderedDictionary& parameters);

    // The URL request of the call (the parameters prepared once per series of attempts); empty when none
    // can be made.
    std::optional<NSURLRequest> getPreparedRequest();
    // A new transfer of this call, its callbacks set; null when there is no URL request.
    virtual std::shared_ptr<NSOperation> executionOperation();
    // MD5 of "/method/<name>?<pairs as sent, unescaped>" followed by the token's secret.
    std::string generateSig(const OrderedDictionary& parameters, const SNAccessToken& token) const;
    // Decides about an API error (on the processing queue): YES when the client recovers from it itself.
    bool processCommonError(const std::shared_ptr<SNError>& error);

    // YES while this start's transfer runs.
    bool isExecuting() const;
    // "<SNRequest: %p; Method: %@ (%@)>".
    std::string description() const;

    // --- Settings (before start) ---
    bool secure() const { return secure_; }
    void setSecure(bool secure) { secure_ = secure; }
    bool useSystemLanguage() const { return useSystemLanguage_; }
    void setUseSystemLanguage(bool use) { useSystemLanguage_ = use; }
    bool parseModel() const { return parseModel_; }
    void setParseModel(bool parse) { parseModel_ = parse; }
    bool debugTiming() const { return debugTiming_; }
    void setDebugTiming(bool timing) { debugTiming_ = timing; }
    bool waitUntilDone() const { return waitUntilDone_; }
    void setWaitUntilDone(bool wait) { waitUntilDone_ = wait; }
    // Transfer attempts allowed; 0: no limit.
    int32_t attempts() const { return attempts_; }
    void setAttempts(int32_t attempts) { attempts_ = attempts; }
    int32_t attemptsUsed() const { return attemptsUsed_; }
    // The device's language when it is one of "ru", "en", "ua" ("uk" counts as "ua"), "es", "fi", "de",
    // "it" and useSystemLanguage is set; else the stored one ("en"). Setting it stops using the device's.
    std::string preferredLang() const;
    void setPreferredLang(std::string lang);
    // Seconds a transfer may take; 0: the platform's default (60 s).
    int64_t requestTimeout() const { return requestTimeout_; }
    void setRequestTimeout(int64_t seconds) { requestTimeout_ = seconds; }
    dispatch_queue_t responseQueue() const;
    void setResponseQueue(dispatch_queue_t queue);
    const ProgressBlock& progressBlock() const { return progressBlock_; }
    void setProgressBlock(ProgressBlock block) { progressBlock_ = std::move(block); }
    const CompleteBlock& completeBlock() const { return completeBlock_; }
    void setCompleteBlock(CompleteBlock block) { completeBlock_ = std::move(block); }
    const ErrorBlock& errorBlock() const { return errorBlock_; }
    void setErrorBlock(ErrorBlock block) { errorBlock_ = std::move(block); }

    virtual std::string methodName() const { return methodName_; }
    const std::string& httpMethod() const { return httpMethod_; }
    const OrderedDictionary& methodParameters() const { return methodParameters_; }
    const OrderedDictionary& preparedParameters() const { return preparedParameters_; }
    const SNClassInfo* modelClass() const { return modelClass_; }
    void setModelClass(const SNClassInfo* modelClass) { modelClass_ = modelClass; }
    const std::shared_ptr<SNRequestTiming>& requestTiming() const { return requestTiming_; }
    const std::optional<std::string>& uploadUrl() const { return uploadUrl_; }
    const std::vector<std::shared_ptr<SNUploadImage>>& photoObjects() const { return photoObjects_; }

protected:
    std::shared_ptr<SNRequest> self() { return sharedAs<SNRequest>(); }
    // The operation that carries this start (cancel() cancels it).
    void setExecutionOperation(std::shared_ptr<NSOperation> operation);

    std::string methodName_;
    std::string httpMethod_;
    OrderedDictionary methodParameters_;

private:
    void prepareParameters();
    void transferSucceeded(const std::shared_ptr<SNHTTPOperation>& operation, uint64_t generation);
    void transferFailed(const std::shared_ptr<SNHTTPOperation>& operation, uint64_t generation);
    void process(std::function<void()> work);
    // The steps of one transfer's outcome; `generation` tells a stale outcome (after a cancel or a new
    // start) from the current one.
    void processReply(const std::shared_ptr<SNHTTPOperation>& operation, uint64_t generation);
    void processFailure(const std::shared_ptr<SNHTTPOperation>& operation, NSError error, uint64_t generation);
    void buildResponse(const Value& reply, uint64_t generation);
    // Reports an error through the error path (the record gets this request).
    void report(NSError error, uint64_t generation);
    // Hands the held outcome on (called with the lock held).
    void complete();
    void deliver(const std::shared_ptr<SNResponse>& response, const std::optional<NSError>& error);
    void observeStart(const std::shared_ptr<SNHTTPOperation>& operation);
    bool isCurrent(uint64_t generation) const;

    std::shared_ptr<NSOperation> executionOperation_;
    dispatch_semaphore_t waitUntilDoneSemaphore_;
    bool secure_ { true };
    bool useSystemLanguage_ { true };
    bool parseModel_ { false };
    bool debugTiming_ { false };
    bool waitUntilDone_ { false };
    int32_t attempts_ { 1 };
    int32_t attemptsUsed_ { 0 };
    std::string preferredLang_ { "en" };
    ProgressBlock progressBlock_;
    CompleteBlock completeBlock_;
    ErrorBlock errorBlock_;
    int64_t requestTimeout_ { 0 };
    dispatch_queue_t responseQueue_;
    std::shared_ptr<SNRequestTiming> requestTiming_;
    OrderedDictionary preparedParameters_;
    std::optional<std::string> uploadUrl_;
    std::vector<std::shared_ptr<SNRequest>> postRequestsQueue_;
    const SNClassInfo* modelClass_ { nullptr };
    std::vector<std::shared_ptr<SNUploadImage>> photoObjects_;
    std::shared_ptr<SNResponse> response_;
    std::optional<NSError> error_;

    // Guards the state the transfer, processing and caller threads share.
    mutable std::recursive_mutex mutex_;
    // Counts starts and cancels: a transfer's outcome counts only for the start that made it.
    uint64_t generation_ { 0 };
    bool cancelled_ { false };
    int32_t tooManyRequestsRepeats_ { 0 };
    bool repeatedOverHttps_ { false };
    std::shared_ptr<void> startObserver_;
};
