#pragma once
// SNUploadPhotoRequest: an upload of a photo to an album (albumId), of a community when groupId is
// given. Server step: photos.getUploadServer with "album_id" (and "group_id" when both are given); save
// step: photos.save with the upload server's answer and "album_id" / "group_id" when given.

#include "social/SNUploadPhotoBase.h"

class SNUploadPhotoRequest : public SNUploadPhotoBase {
public:
    SNUploadPhotoRequest(std::shared_ptr<UIImage> image, std::shared_ptr<SNImageParameters> parameters, int64_t albumId,
                         int64_t groupId);

    std::string methodName() const override { return "SNUploadPhotoRequest"; }
    std::shared_ptr<SNRequest> getServerRequest() override;
    std::shared_ptr<SNRequest> getSaveRequest(const std::shared_ptr<SNResponse>& response) override;
};
