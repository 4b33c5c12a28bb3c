#pragma once
// The current graphics context of the interface framework: a per-thread stack that text and image
// drawing (UIImage, NSStringDrawing, UIColor::set) draw into, and image contexts that collect a
// drawing into a UIImage.

#include <memory>

#include "platform/graphics/CGContext.h"

class UIImage;

// Null when nothing was pushed.
CGContextRef UIGraphicsGetCurrentContext();
void UIGraphicsPushContext(const CGContextRef& context);
void UIGraphicsPopContext();   // an unbalanced pop is ignored

// Pushes a new flipped context (origin top-left, y down) of `size` points at `scale` pixels per point
// (0: the main screen's scale). Opaque contexts start black and have no alpha.
void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, CGFloat scale);
void UIGraphicsBeginImageContext(CGSize size);   // not opaque, scale 1
// An image of what the current image context holds (null when the current context is no image
// context), with the context's scale.
std::shared_ptr<UIImage> UIGraphicsGetImageFromCurrentImageContext();
// Pops the current image context (ignored when the current context is none).
void UIGraphicsEndImageContext();

void UIRectFill(CGRect rect);    // fills with the current context's fill colour
void UIRectFrame(CGRect rect);   // a 1-point frame inside rect
