#pragma once
// SNBatchRequest: several API calls sent together. The result block gets every call's response in the
// order of the calls, once all have succeeded; the error block gets the first error, once (the other
// calls go on, and each call's own blocks still run). cancel() cancels every call and reports -102, once.
//
// Made with std::make_shared; the main thread (or any one thread) uses it.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "social/SNRequest.h"

class SNBatchRequest : public SNObject {
public:
    using CompleteBlock = std::function<void(const std::vector<std::shared_ptr<SNResponse>>& responses)>;

    explicit SNBatchRequest(std::vector<std::shared_ptr<SNRequest>> requests);

    void executeWithResultBlock(CompleteBlock complete, SNRequest::ErrorBlock error);
    void cancel();

    const std::vector<std::shared_ptr<SNRequest>>& requests() const { return requests_; }
    bool canceled() const;

private:
    void record(size_t index, const std::shared_ptr<SNResponse>& response);
    void fail(const NSError& error);

    std::vector<std::shared_ptr<SNRequest>> requests_;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<SNResponse>> responses_;
    size_t received_ { 0 };
    bool canceled_ { false };
    bool errorReported_ { false };
    CompleteBlock completeBlock_;
    SNRequest::ErrorBlock errorBlock_;
};
