#pragma once
// ChartImage: a bitmap with the scale it was made at (pixels per point: 1 for ordinary images, the
// screen scale for high-resolution ones), drawn into a rectangle stretched or tiled. Image fills are
// its users.

#include <memory>
#include <string>

#include "platform/foundation/NSCoding.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGImage.h"

class ChartImage : public NSCoding {
public:
    // init: no image, scale 1.
    ChartImage() = default;
    explicit ChartImage(CGImageRef image) : ChartImage(std::move(image), 1.0) {}
    // The scale must be above 0 (a parameter assertion otherwise).
    ChartImage(CGImageRef image, CGFloat newScale);
    // initWithCoder: -- a stored scale that is not above 0 fails the decoding, as it could not draw.
    explicit ChartImage(NSCoder& coder);
    virtual ~ChartImage() = default;

    static std::shared_ptr<ChartImage> imageWithCGImage(CGImageRef image, CGFloat scale);
    static std::shared_ptr<ChartImage> imageWithCGImage(CGImageRef image);
    // A PNG file. On a screen of scale above 1 a path ending in ".png" (any case) is first tried as the
    // same path ending in "@2x.png", which gets the screen's scale; otherwise the path itself, scale 1.
    // Null when no file can be opened or the file opened is no PNG image (a high-resolution file that
    // does not decode is not retried at normal resolution).
    static std::shared_ptr<ChartImage> imageForPNGFile(const std::string& path);

    const CGImageRef& image() const { return image_; }
    void setImage(CGImageRef image);
    CGFloat scale() const { return scale_; }
    // The same assertion as the initialiser.
    void setScale(CGFloat newScale);
    bool isTiled() const { return tiled_; }
    void setTiled(bool tiled) { tiled_ = tiled; }
    // Tiles start at the context's origin (true) or at the rectangle's origin (false).
    bool tileAnchoredToContext() const { return tileAnchoredToContext_; }
    void setTileAnchoredToContext(bool anchored) { tileAnchoredToContext_ = anchored; }

    // The image has no alpha channel (alpha info none, none-skip-last or none-skip-first).
    bool isOpaque() const;

    // Stretched: the image fills the rectangle. Tiled: the rectangle is covered with copies of the image
    // at its own size in points (pixels / scale), so an image made at the context's scale puts one
    // image pixel on each device pixel. Does nothing without an image.
    void drawInRect(CGRect rect, const CGContextRef& context) const;

    // This very object; otherwise an image of this class (or a subclass) with the same scale, flags,
    // bitmap fields, decode array, colour space kind and pixel bytes.
    bool isEqual(const NSCoding* object) const;
    size_t hash() const;
    // A new image of this class on a copy of the bitmap, with the same scale and flags.
    virtual std::shared_ptr<ChartImage> copy() const;

    std::string classForCoder() const override { return "ChartImage"; }
    void encodeWithCoder(NSCoder& coder) const override;

private:
    CGImageRef image_;
    CGFloat scale_ = 1.0;
    bool tiled_ = false;
    bool tileAnchoredToContext_ = true;
};
