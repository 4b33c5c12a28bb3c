/*
 * Fills the base upload's image, parameters, user and group, and supplies the wall upload's two
 * steps.
 */
#include "social/SNUploadWallPhotoRequest.h"

#include "social/SNApiPhotos.h"

SNUploadWallPhotoRequest::SNUploadWallPhotoRequest(std::shared_ptr<UIImage> image, std::shared_ptr<SNImageParameters> parameters,
                                                   int64_t userId, int64_t groupId)
{
    image_ = std::move(image);
    imageParameters_ = std::move(parameters);
    userId_ = userId;
    groupId_ = groupId;
}

std::shared_ptr<SNRequest> SNUploadWallPhotoRequest::getServerRequest()
{
    // A non-zero groupId asks for that community's wall upload server; otherwise the call is made
    // without a group.
    return groupId_ ? SNApiPhotos().getWallUploadServer(groupId_) : SNApiPhotos().getWallUploadServer();
}

std::shared_ptr<SNRequest> SNUploadWallPhotoRequest::getSaveRequest(const std::shared_ptr<SNResponse>& response)
{
    auto request = SNApiPhotos().saveWallPhoto(membersOf(response));
    OrderedDictionary extra;
    // Zero ids are left out, e.g. userId 3 with groupId 0 adds only user_id 3; both are added when
    // both are non-zero.
    if (userId_) extra.setObject(Value(static_cast<long long>(userId_)), "user_id");
    if (groupId_) extra.setObject(Value(static_cast<long long>(groupId_)), "group_id");
    request->addExtraParameters(extra);
    return request;
}
