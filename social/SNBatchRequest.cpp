/*
 * Runs several SNRequests as one batch. executeWithResultBlock wraps each request's own blocks so
 * that results also reach the batch, then hands their HTTP operations to the shared client
 * together. record collects responses by index and calls the batch's complete block once every
 * slot is filled, while fail passes on only the first error. mutex_ guards this state, and every
 * block runs after the lock is released.
 */
#include "social/SNBatchRequest.h"

#include "social/SNHTTPClient.h"
#include "social/SNHTTPOperation.h"

SNBatchRequest::SNBatchRequest(std::vector<std::shared_ptr<SNRequest>> requests) : requests_(std::move(requests))
{
}

void SNBatchRequest::executeWithResultBlock(CompleteBlock complete, SNRequest::ErrorBlock error)
{
    {
        std::lock_guard lock(mutex_);
        completeBlock_ = std::move(complete);
        errorBlock_ = std::move(error);
        // One empty slot per request; a filled slot marks that request as answered.
        responses_.assign(requests_.size(), nullptr);
        received_ = 0;
    }
    // The calls hold the batch's blocks, so these hold the batch weakly.
    std::weak_ptr<SNBatchRequest> self = sharedAs<SNBatchRequest>();
    std::vector<std::shared_ptr<SNHTTPOperation>> operations;
    for (size_t i = 0; i < requests_.size(); ++i) {
        const auto& request = requests_[i];
        auto ownComplete = request->completeBlock();
        auto ownError = request->errorBlock();
        request->setCompleteBlock([self, i, ownComplete](const std::shared_ptr<SNResponse>& response) {
            if (auto batch = self.lock()) batch->record(i, response);
            if (ownComplete) ownComplete(response);
        });
        request->setErrorBlock([self, ownError](const NSError& error) {
            if (auto batch = self.lock()) batch->fail(error);
            if (ownError) ownError(error);
        });
        if (auto operation = std::dynamic_pointer_cast<SNHTTPOperation>(request->executionOperation())) operations.push_back(operation);
    }
    SNHTTPClient::getClient()->enqueueBatchOfHTTPRequestOperations(operations, nullptr, nullptr);
}

void SNBatchRequest::record(size_t index, const std::shared_ptr<SNResponse>& response)
{
    CompleteBlock complete;
    std::vector<std::shared_ptr<SNResponse>> responses;
    {
        std::lock_guard lock(mutex_);
        // Out-of-range indices and a second response for the same index are dropped, so received_
        // counts distinct requests; with 3 requests the block fires on the third distinct
        // response.
        if (index >= responses_.size() || responses_[index]) return;
        responses_[index] = response;
        if (++received_ < responses_.size()) return;
        complete = completeBlock_;
        responses = responses_;
    }
    // Called outside the lock, so a complete block may call back into the batch.
    if (complete) complete(responses);
}

void SNBatchRequest::fail(const NSError& error)
{
    SNRequest::ErrorBlock block;
    {
        std::lock_guard lock(mutex_);
        // Only the first error from any request, or from cancel, reaches the error block.
        if (errorReported_) return;
        errorReported_ = true;
        block = errorBlock_;
    }
    if (block) block(error);
}

void SNBatchRequest::cancel()
{
    {
        std::lock_guard lock(mutex_);
        if (canceled_) return;
        canceled_ = true;
    }
    for (const auto& request : requests_) request->cancel();
    // Every call reports -102 to the batch, which passes the first on; this one only when none did.
    fail(SNError::errorWithSnError(SNError::errorWithCode(SN_CANCELED)));
}

bool SNBatchRequest::canceled() const
{
    std::lock_guard lock(mutex_);
    return canceled_;
}
