/*
 * Fills the base upload's image, parameters, album and group, and supplies the album upload's two
 * steps.
 */
#include "social/SNUploadPhotoRequest.h"

#include "social/SNApiPhotos.h"

SNUploadPhotoRequest::SNUploadPhotoRequest(std::shared_ptr<UIImage> image, std::shared_ptr<SNImageParameters> parameters,
                                           int64_t albumId, int64_t groupId)
{
    image_ = std::move(image);
    imageParameters_ = std::move(parameters);
    albumId_ = albumId;
    groupId_ = groupId;
}

std::shared_ptr<SNRequest> SNUploadPhotoRequest::getServerRequest()
{
    // group_id is sent only when both ids are non-zero; with groupId 5 and albumId 0, only album
    // id 0 is passed.
    return albumId_ && groupId_ ? SNApiPhotos().getUploadServer(albumId_, groupId_) : SNApiPhotos().getUploadServer(albumId_);
}

std::shared_ptr<SNRequest> SNUploadPhotoRequest::getSaveRequest(const std::shared_ptr<SNResponse>& response)
{
    auto request = SNApiPhotos().save(membersOf(response));
    OrderedDictionary extra;
    // Zero ids are left out, e.g. albumId 7 with groupId 0 adds only album_id 7.
    if (albumId_) extra.setObject(Value(static_cast<long long>(albumId_)), "album_id");
    if (groupId_) extra.setObject(Value(static_cast<long long>(groupId_)), "group_id");
    request->addExtraParameters(extra);
    return request;
}
