#pragma once
// SNImageParameters: how an image is encoded for upload: JPEG (type 0) at a quality from 0 to 1, or
// PNG (type 1); other types describe no format. A value; any thread.

#include <memory>
#include <optional>
#include <string>

#include "social/SNObject.h"

class SNImageParameters : public SNObject {
public:
    enum ImageType : int32_t { JPEG = 0, PNG = 1 };

    static std::shared_ptr<SNImageParameters> pngImage();
    static std::shared_ptr<SNImageParameters> jpegImageWithQuality(float quality);

    int32_t imageType() const { return imageType_; }
    void setImageType(int32_t type) { imageType_ = type; }
    double jpegQuality() const { return jpegQuality_; }
    void setJpegQuality(double quality) { jpegQuality_ = quality; }

    // "jpg" or "png"; empty for another type.
    std::optional<std::string> fileExtension() const;
    // "image/jpeg" or "image/png"; empty for another type.
    std::optional<std::string> mimeType() const;

private:
    int32_t imageType_ { JPEG };
    double jpegQuality_ { 0 };
};
