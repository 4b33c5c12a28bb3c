/*
 * Factories that set the image type, and for JPEG the quality; the extension and MIME type follow
 * from the type alone.
 */
#include "social/SNImageParameters.h"

std::shared_ptr<SNImageParameters> SNImageParameters::pngImage()
{
    auto parameters = std::make_shared<SNImageParameters>();
    parameters->imageType_ = PNG;
    return parameters;
}

std::shared_ptr<SNImageParameters> SNImageParameters::jpegImageWithQuality(float quality)
{
    auto parameters = std::make_shared<SNImageParameters>();
    parameters->imageType_ = JPEG;
    parameters->jpegQuality_ = quality;
    return parameters;
}

std::optional<std::string> SNImageParameters::fileExtension() const
{
    if (imageType_ == JPEG) return "jpg";
    if (imageType_ == PNG) return "png";
    // Any type other than JPEG or PNG describes no format, so both lookups return empty.
    return std::nullopt;
}

std::optional<std::string> SNImageParameters::mimeType() const
{
    if (imageType_ == JPEG) return "image/jpeg";
    if (imageType_ == PNG) return "image/png";
    return std::nullopt;
}
