#pragma once
// SNApiPhotos: the API's "photos" methods, as requests ready to execute (SNRequest). A value; any thread.

#include <cstdint>
#include <memory>

#include "social/SNApiBase.h"

class SNApiPhotos : public SNApiBase {
public:
    SNApiPhotos() : SNApiBase("photos") {}

    // photos.getUploadServer of an album ("album_id"), and of a community ("group_id") too.
    std::shared_ptr<SNRequest> getUploadServer(int64_t albumId) const;
    std::shared_ptr<SNRequest> getUploadServer(int64_t albumId, int64_t groupId) const;
    // photos.getWallUploadServer of the signed-in user, or of a community ("group_id").
    std::shared_ptr<SNRequest> getWallUploadServer() const;
    std::shared_ptr<SNRequest> getWallUploadServer(int64_t groupId) const;
    // photos.saveWallPhoto and photos.save, POSTs parsed as SNPhotoArray.
    std::shared_ptr<SNRequest> saveWallPhoto(OrderedDictionary parameters) const;
    std::shared_ptr<SNRequest> save(OrderedDictionary parameters) const;
};
