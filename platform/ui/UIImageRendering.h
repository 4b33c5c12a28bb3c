#pragma once
// How an image is shown by image views and buttons: as drawn, or as a template whose shape (its alpha)
// is filled with the view's tint colour. The platform keeps this mode in the image itself
// (imageWithRenderingMode:); the graphics stand-in's UIImage has no room for it, so the mode of an
// image lives here, as a category on UIImage would keep it.
//
// Main thread only.

#include <cstdint>
#include <memory>

#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"

enum UIImageRenderingMode : int64_t {
    UIImageRenderingModeAutomatic = 0,
    UIImageRenderingModeAlwaysOriginal = 1,
    UIImageRenderingModeAlwaysTemplate = 2,
};

namespace UIImageRendering {

// A new image of the same pixels shown in the mode (null for a null image).
std::shared_ptr<UIImage> imageWithRenderingMode(const std::shared_ptr<UIImage>& image, UIImageRenderingMode mode);
// The mode given to the image (automatic for images that were given none).
UIImageRenderingMode renderingMode(const std::shared_ptr<UIImage>& image);
// The image's shape filled with the colour, at the image's size and scale.
std::shared_ptr<UIImage> imageFilledWithColor(const std::shared_ptr<UIImage>& image, const std::shared_ptr<UIColor>& color);
// What a view with `tint` shows for the image: the tinted shape for a template, else the image.
std::shared_ptr<UIImage> imageForDisplay(const std::shared_ptr<UIImage>& image, const std::shared_ptr<UIColor>& tint);

}  // namespace UIImageRendering
