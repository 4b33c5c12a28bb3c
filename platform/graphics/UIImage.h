#pragma once
// UIImage: a CGImage with the scale it was made for (pixels per point). Immutable; shared by
// reference (std::shared_ptr<UIImage>).

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/CGContext.h"

class UIImage {
public:
    UIImage(CGImageRef image, CGFloat scale) : image_(std::move(image)), scale_(scale > 0 ? scale : 1) {}

    // A PNG image of the bundle by name ("icon" or "icon.png"), anywhere under the bundle folder.
    // On a screen of scale 2 or more "icon@2x.png" is preferred, with scale 2. Of several files of
    // that name, the one in the bundle folder itself wins, else the first path in order. The bundle's
    // files are indexed once, at the first look-up (a file added to the bundle folder afterwards is not
    // seen); images are cached per name; both until Environment::resetAll(). Null when there is no
    // such image.
    static std::shared_ptr<UIImage> imageNamed(const std::string& name);
    // A PNG file. When the main screen's scale is 2 or more and "<name>@2x.png" exists beside a path
    // ending in ".png", that file is loaded with scale 2; a path naming an "@2x" file itself gets
    // scale 2. Null when the file cannot be read or decoded.
    static std::shared_ptr<UIImage> imageWithContentsOfFile(const std::filesystem::path& path);
    // A PNG or JPEG image; null when the bytes are neither.
    static std::shared_ptr<UIImage> imageWithData(const std::vector<uint8_t>& data, CGFloat scale = 1);
    static std::shared_ptr<UIImage> imageWithCGImage(const CGImageRef& image, CGFloat scale = 1);

    const CGImageRef& CGImage() const { return image_; }
    CGFloat scale() const { return scale_; }
    CGSize size() const;   // points: pixels ÷ scale

    // Drawing into the current graphics context, upright in its (flipped, y-down) user space.
    void drawInRect(CGRect rect) const;
    void drawInRect(CGRect rect, CGBlendMode mode, CGFloat alpha) const;
    void drawAtPoint(CGPoint point) const;

private:
    CGImageRef image_;
    CGFloat scale_;
};

// The image as PNG data (empty on failure).
std::vector<uint8_t> UIImagePNGRepresentation(const std::shared_ptr<UIImage>& image);
// The image as JPEG data at a quality from 0 to 1 (empty on failure).
std::vector<uint8_t> UIImageJPEGRepresentation(const std::shared_ptr<UIImage>& image, CGFloat quality);
