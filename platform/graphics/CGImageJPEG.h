#pragma once
// JPEG for CGImage, over libjpeg-turbo: decoding into an opaque RGB image and encoding at a quality
// from 0 (smallest) to 1 (best). Any thread; each call works on its own.

#include <cstdint>
#include <vector>

#include "platform/graphics/CGImage.h"

// An image of the JPEG bytes (8 bits per component, RGB, no alpha); null when they are not a JPEG image
// this library reads.
CGImageRef CGImageCreateWithJPEGDataProvider(const CGDataProviderRef& source, const CGFloat* decode, bool shouldInterpolate,
                                             CGColorRenderingIntent intent);
// The image as baseline JPEG (transparent pixels over black); empty on failure.
std::vector<uint8_t> CGImageJPEGRepresentation(const CGImageRef& image, CGFloat quality);
