#pragma once
// SNApi: the entry to the API's method groups and to the photo uploads. Class operations only; any
// thread. Each call makes a new object.

#include <cstdint>
#include <memory>
#include <string>

#include "social/OrderedDictionary.h"
#include "social/SNApiFriends.h"
#include "social/SNApiGroups.h"
#include "social/SNApiPhotos.h"
#include "social/SNApiUsers.h"
#include "social/SNApiWall.h"
#include "social/SNImageParameters.h"
#include "social/SNRequest.h"
#include "social/SNUploadPhotoRequest.h"
#include "social/SNUploadWallPhotoRequest.h"

class UIImage;

class SNApi {
public:
    SNApi() = delete;

    static std::shared_ptr<SNApiUsers> users() { return std::make_shared<SNApiUsers>(); }
    static std::shared_ptr<SNApiWall> wall() { return std::make_shared<SNApiWall>(); }
    static std::shared_ptr<SNApiPhotos> photos() { return std::make_shared<SNApiPhotos>(); }
    static std::shared_ptr<SNApiFriends> friends() { return std::make_shared<SNApiFriends>(); }
    static std::shared_ptr<SNApiGroups> groups() { return std::make_shared<SNApiGroups>(); }

    // A request of any method, without model class.
    static std::shared_ptr<SNRequest> requestWithMethod(const std::string& methodName, OrderedDictionary parameters,
                                                        const std::string& httpMethod);
    // An upload of the image to the user's wall (userId) or a community's (groupId; 0 = none).
    static std::shared_ptr<SNUploadWallPhotoRequest> uploadWallPhotoRequest(std::shared_ptr<UIImage> image,
                                                                            std::shared_ptr<SNImageParameters> parameters,
                                                                            int64_t userId, int64_t groupId);
    // An upload of the image to an album (of a community when groupId is not 0).
    static std::shared_ptr<SNUploadPhotoRequest> uploadAlbumPhotoRequest(std::shared_ptr<UIImage> image,
                                                                         std::shared_ptr<SNImageParameters> parameters,
                                                                         int64_t albumId, int64_t groupId);
};
