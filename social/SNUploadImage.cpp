/*
 * Two factories, each filling one form of the image. Made from an image, imageData stays empty;
 * made from data, sourceImage stays null. Both keep the given encoding parameters, which may be
 * null.
 */
#include "social/SNUploadImage.h"

std::shared_ptr<SNUploadImage> SNUploadImage::uploadImageWithImage(std::shared_ptr<UIImage> image,
                                                                   std::shared_ptr<SNImageParameters> parameters)
{
    auto item = std::make_shared<SNUploadImage>();
    item->sourceImage_ = std::move(image);
    item->parameters_ = std::move(parameters);
    return item;
}

std::shared_ptr<SNUploadImage> SNUploadImage::uploadImageWithData(std::optional<Value::Data> data,
                                                                  std::shared_ptr<SNImageParameters> parameters)
{
    auto item = std::make_shared<SNUploadImage>();
    // The data is stored as given, including nullopt.
    item->imageData_ = std::move(data);
    item->parameters_ = std::move(parameters);
    return item;
}
