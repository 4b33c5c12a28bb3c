/*
 * Thin factories: the generic request goes to SNRequest's factory, and each upload call makes a
 * new upload request object from its arguments. Nothing is kept between calls.
 */
#include "social/SNApi.h"

std::shared_ptr<SNRequest> SNApi::requestWithMethod(const std::string& methodName, OrderedDictionary parameters,
                                                    const std::string& httpMethod)
{
    // methodName reaches SNRequest as given, with no method group prefixed and no model class
    // passed.
    return SNRequest::requestWithMethod(methodName, std::move(parameters), httpMethod);
}

std::shared_ptr<SNUploadWallPhotoRequest> SNApi::uploadWallPhotoRequest(std::shared_ptr<UIImage> image,
                                                                        std::shared_ptr<SNImageParameters> parameters,
                                                                        int64_t userId, int64_t groupId)
{
    // The request shares ownership of the image and parameters with the caller; the ids go in
    // unchanged.
    return std::make_shared<SNUploadWallPhotoRequest>(std::move(image), std::move(parameters), userId, groupId);
}

std::shared_ptr<SNUploadPhotoRequest> SNApi::uploadAlbumPhotoRequest(std::shared_ptr<UIImage> image,
                                                                     std::shared_ptr<SNImageParameters> parameters,
                                                                     int64_t albumId, int64_t groupId)
{
    // As for the wall upload, the ids are passed through as given.
    return std::make_shared<SNUploadPhotoRequest>(std::move(image), std::move(parameters), albumId, groupId);
}
