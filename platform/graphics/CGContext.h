#pragma once
// Drawing contexts over cairo: the platform's C drawing functions on a CGContextRef.
//
// Ownership: CGContextRef is a std::shared_ptr<CGContext>. Creating functions return a new context;
// there is no Release: the context (and its surface) goes when the last reference goes. Functions
// given a null context do nothing and return zero values.
//
// Spaces. User space is what the current transform (CTM) maps to device space. Device space is the
// surface's pixels with the origin at the top-left and y growing downwards (cairo's). Each kind of
// context starts with the transform of its platform counterpart:
//   - bitmap contexts (CGBitmapContextCreate), PDF contexts and layer contexts (CGLayer) are
//     unflipped: the origin is at the bottom-left and y grows upwards, one unit per pixel/point;
//   - image contexts (UIGraphicsBeginImageContextWithOptions) and a layer's backing are flipped:
//     the origin is at the top-left, y grows downwards, and one unit is `scale` pixels.
// That starting transform is the context's base space: shadow offsets and blur are measured in it
// and are not affected by later CTM changes, as on the platform.
//
// Paths. The current path is kept in device space: points are transformed by the CTM when they are
// added, so later CTM changes do not move them. Painting or clipping consumes the path.
//
// Images. CGContextDrawImage maps the image's top row to the rectangle's maximum y, so an image lands
// upright in an unflipped space and upside down in a flipped one, as on the platform; flipped code
// draws images with UIImage (UIImage.h), which flips for it.
//
// Threads: a context is used by one thread at a time.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "platform/graphics/CGColor.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/CGPath.h"
#include "platform/graphics/CGShading.h"

class CGContext;
using CGContextRef = std::shared_ptr<CGContext>;

enum CGBlendMode : int32_t {
    kCGBlendModeNormal = 0,
    kCGBlendModeMultiply,
    kCGBlendModeScreen,
    kCGBlendModeOverlay,
    kCGBlendModeDarken,
    kCGBlendModeLighten,
    kCGBlendModeColorDodge,
    kCGBlendModeColorBurn,
    kCGBlendModeSoftLight,
    kCGBlendModeHardLight,
    kCGBlendModeDifference,
    kCGBlendModeExclusion,
    kCGBlendModeHue,
    kCGBlendModeSaturation,
    kCGBlendModeColor,
    kCGBlendModeLuminosity,
    kCGBlendModeClear,
    kCGBlendModeCopy,
    kCGBlendModeSourceIn,
    kCGBlendModeSourceOut,
    kCGBlendModeSourceAtop,
    kCGBlendModeDestinationOver,
    kCGBlendModeDestinationIn,
    kCGBlendModeDestinationOut,
    kCGBlendModeDestinationAtop,
    kCGBlendModeXOR,
    kCGBlendModePlusDarker,
    kCGBlendModePlusLighter,
};

enum CGInterpolationQuality : int32_t {
    kCGInterpolationDefault = 0,
    kCGInterpolationNone = 1,
    kCGInterpolationLow = 2,
    kCGInterpolationMedium = 4,
    kCGInterpolationHigh = 3,
};

// --- Graphics state ---------------------------------------------------------------------------
void CGContextSaveGState(const CGContextRef& c);
void CGContextRestoreGState(const CGContextRef& c);   // an unbalanced restore is ignored

void CGContextTranslateCTM(const CGContextRef& c, CGFloat tx, CGFloat ty);
void CGContextScaleCTM(const CGContextRef& c, CGFloat sx, CGFloat sy);
void CGContextRotateCTM(const CGContextRef& c, CGFloat angle);
void CGContextConcatCTM(const CGContextRef& c, CGAffineTransform transform);
CGAffineTransform CGContextGetCTM(const CGContextRef& c);
CGAffineTransform CGContextGetUserSpaceToDeviceSpaceTransform(const CGContextRef& c);

CGPoint CGContextConvertPointToDeviceSpace(const CGContextRef& c, CGPoint point);
CGPoint CGContextConvertPointToUserSpace(const CGContextRef& c, CGPoint point);
CGSize CGContextConvertSizeToDeviceSpace(const CGContextRef& c, CGSize size);
CGSize CGContextConvertSizeToUserSpace(const CGContextRef& c, CGSize size);
CGRect CGContextConvertRectToDeviceSpace(const CGContextRef& c, CGRect rect);   // bounding box
CGRect CGContextConvertRectToUserSpace(const CGContextRef& c, CGRect rect);     // bounding box

void CGContextSetLineWidth(const CGContextRef& c, CGFloat width);
void CGContextSetLineCap(const CGContextRef& c, CGLineCap cap);
void CGContextSetLineJoin(const CGContextRef& c, CGLineJoin join);
void CGContextSetMiterLimit(const CGContextRef& c, CGFloat limit);
// count 0 (or null lengths) turns dashing off.
void CGContextSetLineDash(const CGContextRef& c, CGFloat phase, const CGFloat* lengths, size_t count);
void CGContextSetFlatness(const CGContextRef& c, CGFloat flatness);

void CGContextSetFillColorWithColor(const CGContextRef& c, const CGColorRef& color);     // null: transparent
void CGContextSetStrokeColorWithColor(const CGContextRef& c, const CGColorRef& color);
void CGContextSetRGBFillColor(const CGContextRef& c, CGFloat r, CGFloat g, CGFloat b, CGFloat a);
void CGContextSetRGBStrokeColor(const CGContextRef& c, CGFloat r, CGFloat g, CGFloat b, CGFloat a);
void CGContextSetGrayFillColor(const CGContextRef& c, CGFloat gray, CGFloat a);
void CGContextSetGrayStrokeColor(const CGContextRef& c, CGFloat gray, CGFloat a);
void CGContextSetAlpha(const CGContextRef& c, CGFloat alpha);
void CGContextSetBlendMode(const CGContextRef& c, CGBlendMode mode);
void CGContextSetShouldAntialias(const CGContextRef& c, bool shouldAntialias);
void CGContextSetAllowsAntialiasing(const CGContextRef& c, bool allows);
void CGContextSetInterpolationQuality(const CGContextRef& c, CGInterpolationQuality quality);

// Shadows: offset and blur in base space (the blur drawn at most 512 device pixels); a null colour (or
// alpha 0) turns shadows off. The colourless form uses black at 1/3 alpha, as the platform does.
void CGContextSetShadow(const CGContextRef& c, CGSize offset, CGFloat blur);
void CGContextSetShadowWithColor(const CGContextRef& c, CGSize offset, CGFloat blur, const CGColorRef& color);

// --- Path ---------------------------------------------------------------------------------------
void CGContextBeginPath(const CGContextRef& c);
void CGContextMoveToPoint(const CGContextRef& c, CGFloat x, CGFloat y);
void CGContextAddLineToPoint(const CGContextRef& c, CGFloat x, CGFloat y);
void CGContextAddCurveToPoint(const CGContextRef& c, CGFloat cp1x, CGFloat cp1y, CGFloat cp2x, CGFloat cp2y, CGFloat x,
                              CGFloat y);
void CGContextAddQuadCurveToPoint(const CGContextRef& c, CGFloat cpx, CGFloat cpy, CGFloat x, CGFloat y);
void CGContextClosePath(const CGContextRef& c);
void CGContextAddRect(const CGContextRef& c, CGRect rect);
void CGContextAddRects(const CGContextRef& c, const CGRect* rects, size_t count);
void CGContextAddLines(const CGContextRef& c, const CGPoint* points, size_t count);
void CGContextAddEllipseInRect(const CGContextRef& c, CGRect rect);
void CGContextAddArc(const CGContextRef& c, CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle, CGFloat endAngle,
                     int clockwise);
void CGContextAddArcToPoint(const CGContextRef& c, CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2, CGFloat radius);
void CGContextAddPath(const CGContextRef& c, const CGPathRef& path);   // path in user space
void CGContextReplacePathWithStrokedPath(const CGContextRef& c);    // with the current line settings

bool CGContextIsPathEmpty(const CGContextRef& c);
CGPoint CGContextGetPathCurrentPoint(const CGContextRef& c);   // user space
CGRect CGContextGetPathBoundingBox(const CGContextRef& c);     // user space; CGRectNull when empty
CGPathRef CGContextCopyPath(const CGContextRef& c);            // user space
bool CGContextPathContainsPoint(const CGContextRef& c, CGPoint point, CGPathDrawingMode mode);

// --- Painting -----------------------------------------------------------------------------------
void CGContextDrawPath(const CGContextRef& c, CGPathDrawingMode mode);
void CGContextFillPath(const CGContextRef& c);
void CGContextEOFillPath(const CGContextRef& c);
void CGContextStrokePath(const CGContextRef& c);
void CGContextFillRect(const CGContextRef& c, CGRect rect);
void CGContextFillRects(const CGContextRef& c, const CGRect* rects, size_t count);
void CGContextStrokeRect(const CGContextRef& c, CGRect rect);
void CGContextStrokeRectWithWidth(const CGContextRef& c, CGRect rect, CGFloat width);
void CGContextClearRect(const CGContextRef& c, CGRect rect);   // paints transparent
void CGContextFillEllipseInRect(const CGContextRef& c, CGRect rect);
void CGContextStrokeEllipseInRect(const CGContextRef& c, CGRect rect);
// Pairs of points: segment 0 is points[0]→points[1], segment 1 points[2]→points[3] ...
void CGContextStrokeLineSegments(const CGContextRef& c, const CGPoint* points, size_t count);

// --- Clipping -----------------------------------------------------------------------------------
void CGContextClip(const CGContextRef& c);
void CGContextEOClip(const CGContextRef& c);
void CGContextClipToRect(const CGContextRef& c, CGRect rect);
void CGContextClipToRects(const CGContextRef& c, const CGRect* rects, size_t count);
// Clips to the image's alpha (to its gray level when it has no alpha), placed as CGContextDrawImage
// would place it.
void CGContextClipToMask(const CGContextRef& c, CGRect rect, const CGImageRef& mask);
CGRect CGContextGetClipBoundingBox(const CGContextRef& c);   // user space

// --- Images, shadings, layers -------------------------------------------------------------------
void CGContextDrawImage(const CGContextRef& c, CGRect rect, const CGImageRef& image);
// Repeats the image, each copy the size of `rect`, with one copy at rect's origin, over the clip.
void CGContextDrawTiledImage(const CGContextRef& c, CGRect rect, const CGImageRef& image);
// Fills the clip with the shading (only inside its extent for unextended ends).
void CGContextDrawShading(const CGContextRef& c, const CGShadingRef& shading);
void CGContextDrawLinearGradient(const CGContextRef& c, const CGGradientRef& gradient, CGPoint start, CGPoint end,
                                 uint32_t options);
void CGContextDrawRadialGradient(const CGContextRef& c, const CGGradientRef& gradient, CGPoint startCenter,
                                 CGFloat startRadius, CGPoint endCenter, CGFloat endRadius, uint32_t options);

// Everything drawn between begin and end is composited as one image, with the alpha, blend mode,
// shadow and clip in force at begin; inside, alpha is 1, no shadow and the normal blend mode apply.
void CGContextBeginTransparencyLayer(const CGContextRef& c, const void* auxiliaryInfo);
void CGContextBeginTransparencyLayerWithRect(const CGContextRef& c, CGRect rect, const void* auxiliaryInfo);
void CGContextEndTransparencyLayer(const CGContextRef& c);

// Pages of PDF contexts (no effect on other contexts). mediaBox null: the box given at creation.
void CGContextBeginPage(const CGContextRef& c, const CGRect* mediaBox);
void CGContextEndPage(const CGContextRef& c);
void CGContextFlush(const CGContextRef& c);

// --- Bitmap contexts ------------------------------------------------------------------------------
// Supported layouts: 8 bits per component, 32 bits per pixel, device RGB, premultiplied alpha first
// (or none-skip-first), 32-bit little-endian byte order (cairo's ARGB32 / RGB24); and 8-bit alpha-only
// (kCGImageAlphaOnly, null space). Other layouts give null. `data` may be null (the context owns its
// pixels, zeroed); otherwise it must stay valid while the context lives. bytesPerRow 0 picks one.
CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent,
                                   size_t bytesPerRow, const CGColorSpaceRef& space, CGBitmapInfo bitmapInfo);
void* CGBitmapContextGetData(const CGContextRef& c);
size_t CGBitmapContextGetWidth(const CGContextRef& c);
size_t CGBitmapContextGetHeight(const CGContextRef& c);
size_t CGBitmapContextGetBytesPerRow(const CGContextRef& c);
size_t CGBitmapContextGetBitsPerPixel(const CGContextRef& c);
CGBitmapInfo CGBitmapContextGetBitmapInfo(const CGContextRef& c);
// A copy of the pixels drawn so far (null for a context that is not a bitmap).
CGImageRef CGBitmapContextCreateImage(const CGContextRef& c);

// --- PDF contexts -----------------------------------------------------------------------------------
// The document goes to a consumer: a byte buffer that grows as pages are finished and is complete
// after CGPDFContextClose (or when the context goes).
using CGDataConsumerRef = std::shared_ptr<std::vector<uint8_t>>;
CGDataConsumerRef CGDataConsumerCreateWithData();
CGContextRef CGPDFContextCreate(const CGDataConsumerRef& consumer, const CGRect* mediaBox, const void* auxiliaryInfo);
CGContextRef CGPDFContextCreateWithURL(const std::filesystem::path& path, const CGRect* mediaBox, const void* auxiliaryInfo);
void CGPDFContextBeginPage(const CGContextRef& c, const void* pageInfo);
void CGPDFContextEndPage(const CGContextRef& c);
void CGPDFContextClose(const CGContextRef& c);

// --- Layers (off-screen drawing for repeated stamping) -------------------------------------------
// A CGLayer is a transparent bitmap of `size` pixels with its own unflipped context; drawing it
// places its content like an image of that size.
class CGLayer;
using CGLayerRef = std::shared_ptr<CGLayer>;
CGLayerRef CGLayerCreateWithContext(const CGContextRef& context, CGSize size, const void* auxiliaryInfo);
CGContextRef CGLayerGetContext(const CGLayerRef& layer);
CGSize CGLayerGetSize(const CGLayerRef& layer);
void CGContextDrawLayerInRect(const CGContextRef& c, CGRect rect, const CGLayerRef& layer);
void CGContextDrawLayerAtPoint(const CGContextRef& c, CGPoint point, const CGLayerRef& layer);
