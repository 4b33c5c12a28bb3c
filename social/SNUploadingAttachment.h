#pragma once
// SNUploadingAttachment: one attachment of the share dialog's post: a photo (with the upload that
// carries it) or a link, with the size of its cell in the strip and the text the post names it by.
// Main thread.

#include <memory>
#include <string>

#include "platform/graphics/CGGeometry.h"
#include "social/SNObject.h"

class SNRequest;
class SNUploadImage;
class UIImage;

class SNUploadingAttachment : public SNObject {
public:
    bool isUploaded = false;
    CGSize attachSize = CGSizeMake(0, 0);
    // "photo<owner>_<id>" once a photo is uploaded, or the link.
    std::string attachmentString;
    std::shared_ptr<UIImage> preview;
    // The photo to upload; null for a link.
    std::shared_ptr<SNUploadImage> targetUpload;
    // The running upload (not owned).
    std::weak_ptr<SNRequest> uploadingRequest;
};
