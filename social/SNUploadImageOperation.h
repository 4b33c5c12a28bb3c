#pragma once
// SNUploadImageOperation: the three steps of a photo upload, one after the other: the upload request's
// server step, the multipart POST of the encoded image to the "upload_url" it answered, and the save
// step with what the upload server answered. Each step runs on the operation's response queue and
// becomes lastLoadingRequest while it runs. A failure at any step ends the upload: the caller's error
// block gets that step's error, once; an image of a type that encodes nothing, or an answer without an
// upload address, ends it before the POST with -103 (request not prepared).
//
// Made by the upload request (SNUploadPhotoBase::executionOperation) and queued on the client's queue.

#include <atomic>
#include <memory>

#include "social/SNOperation.h"
#include "social/SNRequest.h"

class SNUploadPhotoBase;

class SNUploadImageOperation : public SNOperation {
public:
    static std::shared_ptr<SNUploadImageOperation> operationWithUploadRequest(std::shared_ptr<SNUploadPhotoBase> request);

    // Runs the chain; an operation cancelled before it starts only finishes.
    void start() override;
    // Cancels, and cancels the step now running.
    void cancel() override;
    // Finished; lets go of the upload request and the last step.
    void finish();

    std::shared_ptr<SNUploadPhotoBase> uploadRequest() const;
    std::shared_ptr<SNRequest> lastLoadingRequest() const;

private:
    std::shared_ptr<SNUploadImageOperation> self();
    void runStep(const std::shared_ptr<SNRequest>& request, SNRequest::CompleteBlock next);
    void serverAnswered(const std::shared_ptr<SNResponse>& response);
    void imagePosted(const std::shared_ptr<SNResponse>& response);
    void saved(const std::shared_ptr<SNResponse>& response);
    void fail(const NSError& error);

    std::shared_ptr<SNUploadPhotoBase> uploadRequest_;
    std::shared_ptr<SNRequest> lastLoadingRequest_;
    SNRequest::ErrorBlock errorWrapper_;
};
