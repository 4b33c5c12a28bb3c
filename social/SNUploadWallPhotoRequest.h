#pragma once
// SNUploadWallPhotoRequest: an upload of a photo to a wall: the user's (userId) or a community's
// (groupId). Server step: photos.getWallUploadServer (with "group_id" for a community); save step:
// photos.saveWallPhoto with the upload server's answer and "user_id" / "group_id" when given.

#include "social/SNUploadPhotoBase.h"

class SNUploadWallPhotoRequest : public SNUploadPhotoBase {
public:
    SNUploadWallPhotoRequest(std::shared_ptr<UIImage> image, std::shared_ptr<SNImageParameters> parameters, int64_t userId,
                             int64_t groupId);

    std::string methodName() const override { return "SNUploadWallPhotoRequest"; }
    std::shared_ptr<SNRequest> getServerRequest() override;
    std::shared_ptr<SNRequest> getSaveRequest(const std::shared_ptr<SNResponse>& response) override;
};
