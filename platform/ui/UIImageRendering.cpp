/*
 * Keeps each image's rendering mode in a static map keyed by address, with a weak pointer so a
 * later image at a reused address is not taken for a dead one. Templates are shown by filling the
 * tint colour through the image's alpha as a clip mask.
 */
#include "platform/ui/UIImageRendering.h"

#include <map>

#include "platform/foundation/Environment.h"
#include "platform/graphics/UIGraphics.h"

namespace {

struct Entry {
    std::weak_ptr<UIImage> image;
    UIImageRenderingMode mode;
};

// Images given a mode, by address; an entry counts only while its image lives.
std::map<const UIImage*, Entry>& modes()
{
    static std::map<const UIImage*, Entry> table;
    // Registers once, so an environment reset empties the table.
    static const bool registered = [] {
        Environment::registerReset("UIImageRendering", [] { table.clear(); });
        return true;
    }();
    (void)registered;
    return table;
}

}  // namespace

namespace UIImageRendering {

std::shared_ptr<UIImage> imageWithRenderingMode(const std::shared_ptr<UIImage>& image, UIImageRenderingMode mode)
{
    if (!image) return nullptr;
    // Always a new image with its own entry, so the caller's image keeps whatever mode it had.
    auto copy = std::make_shared<UIImage>(image->CGImage(), image->scale());
    auto& table = modes();
    // Dead entries are pruned on each add, so the map does not grow with freed addresses.
    for (auto it = table.begin(); it != table.end();) {
        if (it->second.image.expired()) it = table.erase(it);
        else ++it;
    }
    table[copy.get()] = Entry{copy, mode};
    return copy;
}

UIImageRenderingMode renderingMode(const std::shared_ptr<UIImage>& image)
{
    if (!image) return UIImageRenderingModeAutomatic;
    auto& table = modes();
    auto it = table.find(image.get());
    if (it == table.end()) return UIImageRenderingModeAutomatic;
    auto live = it->second.image.lock();
    // A dead entry whose address now belongs to another image answers automatic.
    if (live != image) return UIImageRenderingModeAutomatic;
    return it->second.mode;
}

std::shared_ptr<UIImage> imageFilledWithColor(const std::shared_ptr<UIImage>& image, const std::shared_ptr<UIColor>& color)
{
    if (!image || !color) return image;
    const CGSize size = image->size();
    UIGraphicsBeginImageContextWithOptions(size, false, image->scale());
    CGContextRef ctx = UIGraphicsGetCurrentContext();
    // The mask lands upright in an unflipped space.
    CGContextTranslateCTM(ctx, 0, size.height);
    CGContextScaleCTM(ctx, 1, -1);
    CGContextClipToMask(ctx, CGRectMake(0, 0, size.width, size.height), image->CGImage());
    CGContextSetFillColorWithColor(ctx, color->CGColor());
    CGContextFillRect(ctx, CGRectMake(0, 0, size.width, size.height));
    auto tinted = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return tinted;
}

std::shared_ptr<UIImage> imageForDisplay(const std::shared_ptr<UIImage>& image, const std::shared_ptr<UIColor>& tint)
{
    // With a null tint a template shows as drawn, since imageFilledWithColor returns the image
    // unchanged.
    if (renderingMode(image) == UIImageRenderingModeAlwaysTemplate) return imageFilledWithColor(image, tint);
    return image;
}

}  // namespace UIImageRendering
