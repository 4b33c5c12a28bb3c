/*
 * Builds the photos requests by passing a method name and parameters to
 * prepareRequestWithMethodName. The upload-server getters send their ids as long long Values. The
 * two save calls POST the caller's dictionary and name SNPhotoArray as the class the reply is
 * mapped to.
 */
#include "social/SNApiPhotos.h"

#include "social/SNPhotoArray.h"

std::shared_ptr<SNRequest> SNApiPhotos::getUploadServer(int64_t albumId) const
{
    // The id is cast to long long so that the Value constructor for that type is chosen, whatever
    // type int64_t is on the platform.
    return prepareRequestWithMethodName("getUploadServer", {{"album_id", Value(static_cast<long long>(albumId))}});
}

std::shared_ptr<SNRequest> SNApiPhotos::getUploadServer(int64_t albumId, int64_t groupId) const
{
    return prepareRequestWithMethodName(
        "getUploadServer", {{"album_id", Value(static_cast<long long>(albumId))}, {"group_id", Value(static_cast<long long>(groupId))}});
}

std::shared_ptr<SNRequest> SNApiPhotos::getWallUploadServer() const
{
    return prepareRequestWithMethodName("getWallUploadServer", {});
}

std::shared_ptr<SNRequest> SNApiPhotos::getWallUploadServer(int64_t groupId) const
{
    return prepareRequestWithMethodName("getWallUploadServer", {{"group_id", Value(static_cast<long long>(groupId))}});
}

std::shared_ptr<SNRequest> SNApiPhotos::saveWallPhoto(OrderedDictionary parameters) const
{
    return prepareRequestWithMethodName("saveWallPhoto", std::move(parameters), "POST", &SNPhotoArray::classInfo());
}

std::shared_ptr<SNRequest> SNApiPhotos::save(OrderedDictionary parameters) const
{
    return prepareRequestWithMethodName("save", std::move(parameters), "POST", &SNPhotoArray::classInfo());
}
