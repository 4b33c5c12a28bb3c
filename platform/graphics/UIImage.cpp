/*
 * Loads PNG images from the bundle or from files, decodes PNG or JPEG bytes, and draws images into
 * the current graphics context. Bundle look-ups share one mutex-guarded cache that holds decoded
 * images by the requested name and a file-name index of the bundle folder; a registered
 * Environment reset clears both. The index is rebuilt whenever the bundle folder path changes.
 * Decoding happens outside the lock, and whichever result is stored last stays cached.
 */
#include "platform/graphics/UIImage.h"

#include <map>
#include <mutex>
#include <optional>

#include "platform/foundation/Environment.h"
#include "platform/graphics/CGImageJPEG.h"
#include "platform/graphics/MainScreen.h"
#include "platform/graphics/UIGraphics.h"

namespace fs = std::filesystem;

namespace {

// Every file of the bundle by its name: the one in the bundle folder itself, else the first path in
// order among those in its sub-folders. Made once per bundle folder, on the first look-up.
struct BundleIndex {
    // atRoot means the file sits directly in the bundle folder (depth 0), which beats any copy in
    // a sub-folder.
    struct File {
        fs::path path;
        bool atRoot = false;
    };
    fs::path root;
    std::map<std::string, File> files;
};

struct Cache {
    std::mutex mutex;   // guards both
    std::map<std::string, std::shared_ptr<UIImage>> images;
    std::optional<BundleIndex> index;
};

Cache& cache()
{
    static Cache c;
    // The reset hook is registered once, on the first call, through a static initialised by a
    // lambda; later calls only return the cache.
    static const bool registered = [] {
        Environment::registerReset("UIImage.imageNamed", [] {
            std::lock_guard lock(c.mutex);
            c.images.clear();
            c.index.reset();
        });
        return true;
    }();
    (void)registered;
    return c;
}

bool endsWith(const std::string& s, const std::string& suffix)
{
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::shared_ptr<UIImage> load(const fs::path& path, CGFloat scale)
{
    // Only PNG decoding is tried; a null provider or a failed decode gives null.
    CGDataProviderRef provider = CGDataProviderCreateWithFilename(path.string());
    if (!provider) return nullptr;
    CGImageRef image = CGImageCreateWithPNGDataProvider(provider, nullptr, true, kCGRenderingIntentDefault);
    if (!image) return nullptr;
    return std::make_shared<UIImage>(image, scale);
}

BundleIndex indexBundle(const fs::path& root)
{
    BundleIndex index{root, {}};
    std::error_code ec;
    // An iterator error ends the walk and keeps what was indexed so far; entries whose type cannot
    // be read are skipped.
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        BundleIndex::File file{it->path(), it.depth() == 0};
        auto [entry, added] = index.files.try_emplace(file.path.filename().string(), file);
        // A root file always replaces what is stored; otherwise a sub-folder path that compares
        // lower takes over. For example, a/x.png then b/x.png keeps a/x.png, and x.png at the root
        // replaces both.
        if (!added && (file.atRoot || (!entry->second.atRoot && file.path < entry->second.path))) entry->second = file;
    }
    return index;
}

// The bundle's file of that name; empty when there is none. Called with the cache's mutex held.
fs::path findInBundle(Cache& c, const std::string& fileName)
{
    const fs::path root = Environment::bundleFolder();
    // The bundle is re-indexed when no index exists yet or Environment::bundleFolder() now names
    // another folder.
    if (!c.index || c.index->root != root) c.index = indexBundle(root);
    const auto it = c.index->files.find(fileName);
    return it == c.index->files.end() ? fs::path() : it->second.path;
}

}  // namespace

std::shared_ptr<UIImage> UIImage::imageNamed(const std::string& name)
{
    // An empty name gives null without touching the cache.
    if (name.empty()) return nullptr;
    Cache& c = cache();
    {
        std::lock_guard lock(c.mutex);
        auto it = c.images.find(name);
        if (it != c.images.end()) return it->second;
    }
    // Stripping ".png" makes "icon" and "icon.png" look up the same files, while each stays cached
    // under its own name.
    std::string stem = endsWith(name, ".png") ? name.substr(0, name.size() - 4) : name;
    fs::path retina, plain;
    {
        std::lock_guard lock(c.mutex);
        // The @2x look-up is made only on screens of scale 2 or more; on other screens retina
        // stays empty.
        if (MainScreen::scale() >= 2) retina = findInBundle(c, stem + "@2x.png");
        plain = findInBundle(c, stem + ".png");
    }
    std::shared_ptr<UIImage> image;
    if (!retina.empty()) image = load(retina, 2);
    // The plain file is used when no @2x file was found or it failed to decode. A stem that itself
    // ends in "@2x" (the name "icon@2x") keeps scale 2.
    if (!image && !plain.empty()) image = load(plain, endsWith(stem, "@2x") ? 2 : 1);
    // Only successes are cached, so a name that is not found is searched for again on every call.
    if (image) {
        std::lock_guard lock(c.mutex);
        c.images[name] = image;
    }
    return image;
}

std::shared_ptr<UIImage> UIImage::imageWithContentsOfFile(const fs::path& path)
{
    std::string p = path.string();
    if (MainScreen::scale() >= 2 && endsWith(p, ".png") && !endsWith(p, "@2x.png")) {
        fs::path retina = p.substr(0, p.size() - 4) + "@2x.png";
        std::error_code ec;
        // Once the @2x file exists, its result is returned as it is, null included, without trying
        // the plain file.
        if (fs::is_regular_file(retina, ec)) return load(retina, 2);
    }
    return load(path, endsWith(p, "@2x.png") ? 2 : 1);
}

std::shared_ptr<UIImage> UIImage::imageWithData(const std::vector<uint8_t>& data, CGFloat scale)
{
    const CGDataProviderRef provider = CGDataProviderCreateWithData(data);
    // PNG is tried first, then the same provider is handed to the JPEG decoder.
    CGImageRef image = CGImageCreateWithPNGDataProvider(provider, nullptr, true, kCGRenderingIntentDefault);
    if (!image) image = CGImageCreateWithJPEGDataProvider(provider, nullptr, true, kCGRenderingIntentDefault);
    if (!image) return nullptr;
    return std::make_shared<UIImage>(image, scale);
}

std::shared_ptr<UIImage> UIImage::imageWithCGImage(const CGImageRef& image, CGFloat scale)
{
    if (!image) return nullptr;
    return std::make_shared<UIImage>(image, scale);
}

CGSize UIImage::size() const
{
    // For example, a 200x100 pixel image at scale 2 measures 100x50 points.
    return {CGFloat(CGImageGetWidth(image_)) / scale_, CGFloat(CGImageGetHeight(image_)) / scale_};
}

void UIImage::drawInRect(CGRect rect) const { drawInRect(rect, kCGBlendModeNormal, 1); }

void UIImage::drawInRect(CGRect rect, CGBlendMode mode, CGFloat alpha) const
{
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (!c || !image_) return;
    // Standardising first makes a rect with a negative width or height cover the same area as its
    // positive form.
    rect = CGRectStandardize(rect);
    // Saving the state keeps the blend mode, alpha and flip from carrying over into later drawing.
    CGContextSaveGState(c);
    CGContextSetBlendMode(c, mode);
    CGContextSetAlpha(c, alpha);
    // Images land with their top row at the maximum y; flip so that it is at the top in y-down space.
    CGContextTranslateCTM(c, rect.origin.x, rect.origin.y + rect.size.height);
    CGContextScaleCTM(c, 1, -1);
    CGContextDrawImage(c, CGRectMake(0, 0, rect.size.width, rect.size.height), image_);
    CGContextRestoreGState(c);
}

void UIImage::drawAtPoint(CGPoint point) const
{
    CGSize s = size();
    // The image is drawn at its point size, so its scale decides how large it appears.
    drawInRect(CGRectMake(point.x, point.y, s.width, s.height));
}

std::vector<uint8_t> UIImagePNGRepresentation(const std::shared_ptr<UIImage>& image)
{
    return image ? CGImagePNGRepresentation(image->CGImage()) : std::vector<uint8_t>{};
}

std::vector<uint8_t> UIImageJPEGRepresentation(const std::shared_ptr<UIImage>& image, CGFloat quality)
{
    return image ? CGImageJPEGRepresentation(image->CGImage(), quality) : std::vector<uint8_t>{};
}
