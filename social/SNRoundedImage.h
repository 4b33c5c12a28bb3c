#pragma once
// Rounded previews of the share dialog's photos: an image scaled to fill a size (cropped to it,
// centred) with rounded corners, drawn at the main screen's scale. Main thread (it reads the screen).

#include <cstdint>
#include <memory>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGGeometry.h"

class UIImage;

namespace SNRoundedImage {

// Corner bits of addRoundedRectToPath.
enum Corner : uint32_t { BottomLeft = 1, BottomRight = 2, TopLeft = 4, TopRight = 8, AllCorners = 15 };

// The image filling `resultSize` points (the main screen's scale gives the pixels) with corners of
// `radius` points, as an image of scale 1; null when there is no image or no bitmap can be made.
std::shared_ptr<UIImage> snRoundCornersImage(const std::shared_ptr<UIImage>& image, CGFloat radius, CGSize resultSize);

// Adds the rectangle to the context's path with the corners of the mask rounded by ovals of that width
// and height; a plain rectangle when either is 0.
void addRoundedRectToPath(const CGContextRef& context, CGRect rect, CGFloat ovalWidth, CGFloat ovalHeight, uint32_t corners);

}  // namespace SNRoundedImage
