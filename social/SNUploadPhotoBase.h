#pragma once
// SNUploadPhotoBase: an upload of one photo, which to its caller is a request like any other (progress,
// complete and error blocks, start, cancel): started, it runs an SNUploadImageOperation that asks for an
// upload server, POSTs the encoded image there and saves it; the complete block gets the save step's
// response (its model an SNPhotoArray). Subclasses name the server and save steps of a wall or an album.
//
// As SNRequest: made with std::make_shared (through SNApi), one thread at a time.

#include <cstdint>
#include <memory>

#include "social/SNImageParameters.h"
#include "social/SNRequest.h"

class UIImage;

class SNUploadPhotoBase : public SNRequest {
public:
    SNUploadPhotoBase() = default;

    // The request that asks for the upload server. Raises "Abstract function" here.
    virtual std::shared_ptr<SNRequest> getServerRequest();
    // The request that saves what the upload server answered. Raises "Abstract function" here.
    virtual std::shared_ptr<SNRequest> getSaveRequest(const std::shared_ptr<SNResponse>& response);
    // The upload operation of this request, with its response queue; kept as the request's operation.
    std::shared_ptr<NSOperation> executionOperation() override;

    int64_t albumId() const { return albumId_; }
    int64_t groupId() const { return groupId_; }
    int64_t userId() const { return userId_; }
    const std::shared_ptr<SNImageParameters>& imageParameters() const { return imageParameters_; }
    // The image until it is encoded.
    const std::shared_ptr<UIImage>& image() const { return image_; }
    void setImage(std::shared_ptr<UIImage> image) { image_ = std::move(image); }

protected:
    // Every member of the upload server's answer, passed on to the save step.
    static OrderedDictionary membersOf(const std::shared_ptr<SNResponse>& response);

    int64_t albumId_ { 0 };
    int64_t groupId_ { 0 };
    int64_t userId_ { 0 };
    std::shared_ptr<SNImageParameters> imageParameters_;
    std::shared_ptr<UIImage> image_;
};
