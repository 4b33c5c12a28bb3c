/*
 * Runs a photo upload as a chain of three requests, each started through runStep from the previous
 * step's completion: the server request, a POST of the encoded image to the returned upload_url,
 * and then the save request. start installs one error wrapper in the upload request and in every
 * step; it reports only the first error and finishes the operation. The upload request, the step
 * in flight and the wrapper are shared between steps under the operation's lock, and step
 * callbacks hold the operation weakly. finish drops the upload request, so any later step callback
 * returns early.
 */
#include "social/SNUploadImageOperation.h"

#include "platform/graphics/UIImage.h"
#include "social/SNUploadImage.h"
#include "social/SNUploadPhotoBase.h"

std::shared_ptr<SNUploadImageOperation> SNUploadImageOperation::operationWithUploadRequest(std::shared_ptr<SNUploadPhotoBase> request)
{
    auto operation = std::make_shared<SNUploadImageOperation>();
    operation->uploadRequest_ = std::move(request);
    return operation;
}

// Needs the operation to be owned by a shared_ptr, as operationWithUploadRequest makes it;
// otherwise shared_from_this throws.
std::shared_ptr<SNUploadImageOperation> SNUploadImageOperation::self()
{
    return std::static_pointer_cast<SNUploadImageOperation>(shared_from_this());
}

std::shared_ptr<SNUploadPhotoBase> SNUploadImageOperation::uploadRequest() const
{
    std::lock_guard guard(lock());
    return uploadRequest_;
}

std::shared_ptr<SNRequest> SNUploadImageOperation::lastLoadingRequest() const
{
    std::lock_guard guard(lock());
    return lastLoadingRequest_;
}

void SNUploadImageOperation::start()
{
    std::shared_ptr<SNUploadPhotoBase> request;
    {
        std::lock_guard guard(lock());
        request = uploadRequest_;
        // A null upload request is handled like a cancel: the operation finishes without calling
        // any block.
        if (isCancelled() || !request) {
            // The cancel was reported by the upload request itself.
            setState(Finished);
            uploadRequest_.reset();
            return;
        }
        // One error wrapper serves every step: the first failure ends the upload and reaches the
        // caller, once.
        std::weak_ptr<SNUploadImageOperation> weak = self();
        auto callerError = request->errorBlock();
        // Every copy of the wrapper shares this flag, so exchange returns true from the second
        // error on, and that error is dropped whichever step reports it.
        auto reported = std::make_shared<std::atomic<bool>>(false);
        errorWrapper_ = [weak, callerError, reported](const NSError& error) {
            if (reported->exchange(true)) return;
            if (auto operation = weak.lock()) operation->finish();
            if (callerError) callerError(error);
        };
        // The wrapper replaces the caller's block on the upload request itself, so errors reported
        // through that request also pass through it.
        request->setErrorBlock(errorWrapper_);
        setState(Executing);
    }
    auto weak = std::weak_ptr<SNUploadImageOperation>(self());
    // The first step is started after the lock is released.
    runStep(request->getServerRequest(), [weak](const std::shared_ptr<SNResponse>& response) {
        if (auto operation = weak.lock()) operation->serverAnswered(response);
    });
}

void SNUploadImageOperation::runStep(const std::shared_ptr<SNRequest>& request, SNRequest::CompleteBlock next)
{
    SNRequest::ErrorBlock error;
    {
        std::lock_guard guard(lock());
        // A step that comes after cancel or finish is not started, and the chain stops there.
        if (isCancelled() || isFinished()) return;
        request->setResponseQueue(responseQueue());
        // Recorded so that cancel can stop the step in flight.
        lastLoadingRequest_ = request;
        error = errorWrapper_;
    }
    // Executed after the lock is released.
    request->executeWithResultBlock(std::move(next), std::move(error));
}

void SNUploadImageOperation::serverAnswered(const std::shared_ptr<SNResponse>& response)
{
    auto request = uploadRequest();
    if (!request) return;
    const auto& parameters = request->imageParameters();
    std::optional<Value::Data> data;
    // Only PNG and JPEG are encoded; with no parameters or another type, data stays empty and the
    // upload fails below with SN_REQUEST_NOT_PREPARED.
    if (parameters && parameters->imageType() == SNImageParameters::PNG) data = UIImagePNGRepresentation(request->image());
    else if (parameters && parameters->imageType() == SNImageParameters::JPEG)
        data = UIImageJPEGRepresentation(request->image(), parameters->jpegQuality());
    // The image is dropped whether or not it was encoded, so it is not held for the rest of the
    // upload.
    request->setImage(nullptr);
    // upload_url is looked up only when the server step answered with JSON.
    const Value* address = response && response->json() ? response->json()->get("upload_url") : nullptr;
    if (!data || data->empty() || !address || !address->isString()) {
        // Nothing to send, or nowhere to send it: the POST cannot be made.
        fail(SNError::errorWithSnError(SNError::errorWithCode(SN_REQUEST_NOT_PREPARED)));
        return;
    }
    // The POST carries one item, the encoded bytes with the same parameters, and reports progress
    // through the upload request's progress block.
    auto post = SNRequest::photoRequestWithPostUrl(*address->asString(), {SNUploadImage::uploadImageWithData(std::move(data), parameters)});
    post->setProgressBlock(request->progressBlock());
    auto weak = std::weak_ptr<SNUploadImageOperation>(self());
    runStep(post, [weak](const std::shared_ptr<SNResponse>& posted) {
        if (auto operation = weak.lock()) operation->imagePosted(posted);
    });
}

void SNUploadImageOperation::imagePosted(const std::shared_ptr<SNResponse>& response)
{
    auto request = uploadRequest();
    if (!request) return;
    auto weak = std::weak_ptr<SNUploadImageOperation>(self());
    // The subclass builds the save step from the upload server's answer.
    runStep(request->getSaveRequest(response), [weak](const std::shared_ptr<SNResponse>& saved) {
        if (auto operation = weak.lock()) operation->saved(saved);
    });
}

void SNUploadImageOperation::saved(const std::shared_ptr<SNResponse>& response)
{
    auto request = uploadRequest();
    if (!request) return;
    // The caller's complete block sees the save step's response tied to the upload request, not to
    // the save request.
    response->setRequest(request);
    if (auto complete = request->completeBlock()) complete(response);
    // The operation finishes only after the caller's complete block has run.
    finish();
}

void SNUploadImageOperation::fail(const NSError& error)
{
    SNRequest::ErrorBlock wrapper;
    {
        std::lock_guard guard(lock());
        wrapper = errorWrapper_;
    }
    // When the error carries a record, that record names the upload request as the failing one.
    if (auto record = SNError::snError(error)) record->request = uploadRequest();
    // Going through the wrapper makes this failure count once and finish the operation, like an
    // error from a step.
    if (wrapper) wrapper(error);
}

void SNUploadImageOperation::cancel()
{
    // Marks the operation cancelled first, so runStep refuses further steps, and then cancels the
    // step now running.
    SNOperation::cancel();
    if (auto step = lastLoadingRequest()) step->cancel();
}

void SNUploadImageOperation::finish()
{
    std::lock_guard guard(lock());
    // Both references are released under the lock; uploadRequest then returns null, which stops
    // any late step callback.
    setState(Finished);
    uploadRequest_.reset();
    lastLoadingRequest_.reset();
}
