#pragma once
// SNUploadImage: one image to upload: the image before encoding, or its encoded bytes ready to send,
// with how it is (or was) encoded. A value; any thread.

#include <memory>
#include <optional>

#include "platform/foundation/Value.h"
#include "social/SNImageParameters.h"
#include "social/SNObject.h"

class UIImage;

class SNUploadImage : public SNObject {
public:
    static std::shared_ptr<SNUploadImage> uploadImageWithImage(std::shared_ptr<UIImage> image,
                                                               std::shared_ptr<SNImageParameters> parameters);
    static std::shared_ptr<SNUploadImage> uploadImageWithData(std::optional<Value::Data> data,
                                                              std::shared_ptr<SNImageParameters> parameters);

    // The encoded bytes; empty when the item carries the image instead (or its type encodes nothing).
    const std::optional<Value::Data>& imageData() const { return imageData_; }
    const std::shared_ptr<UIImage>& sourceImage() const { return sourceImage_; }
    const std::shared_ptr<SNImageParameters>& parameters() const { return parameters_; }

private:
    std::optional<Value::Data> imageData_;
    std::shared_ptr<UIImage> sourceImage_;
    std::shared_ptr<SNImageParameters> parameters_;
};
