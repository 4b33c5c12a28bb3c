/*
 * Searches the main bundle for the application icon through a chain of property-list sources, each
 * reducing to a list of names handed to largestIconInIconNames. That method widens the names with
 * alternates, reads each candidate file from the bundle folder, decodes it at a scale taken from
 * its name, and keeps the largest pixel area within BBXIcon's surface limit. applicationIcon
 * caches a found icon under mutex_, while fetchApplicationIcon and every step read the information
 * dictionary afresh on each call.
 */
#include "crashreporting/BBXAppIconController.h"

#include <algorithm>
#include <optional>

#include "crashreporting/BBXDebugMode.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIImage.h"

namespace {

void logMalformed(std::string_view field) { BBXDebugLog("[%@] Info.plist field %@ appears malformed", BBXLogPrefixName(), field); }

// The texts of an array (other elements are left out).
std::vector<std::string> textsOf(const Value::Array& array)
{
    std::vector<std::string> texts;
    for (const Value& entry : array) {
        // Non-text elements are dropped without the malformed log.
        if (const std::string* text = entry.asString()) texts.push_back(*text);
    }
    return texts;
}

// Files named "...@2x..." hold images drawn at scale 2.
CGFloat scaleForFileName(std::string_view fileName) { return fileName.find("@2x") != std::string_view::npos ? 2 : 1; }

std::shared_ptr<UIImage> imageAtPath(const std::filesystem::path& path)
{
    const std::optional<Value::Data> bytes = readFile(path);
    if (!bytes) return nullptr;
    return UIImage::imageWithData(*bytes, scaleForFileName(path.filename().string()));
}

}  // namespace

std::shared_ptr<BBXIcon> BBXAppIconController::applicationIcon()
{
    std::lock_guard lock(mutex_);
    // A null result is not cached, so after a failed search each call searches again while holding
    // the lock.
    if (!icon_) icon_ = fetchApplicationIcon();
    return icon_;
}

std::shared_ptr<BBXIcon> BBXAppIconController::fetchApplicationIcon() const
{
    // The chain stops at the first non-null icon; a malformed field only ends its own step and the
    // next source is tried.
    std::shared_ptr<BBXIcon> icon = iconFromIOS7StyleCFBundleIconsInFieldWithKey("CFBundleIcons~ipad");
    if (!icon) icon = iconFromIOS7StyleCFBundleIconsInFieldWithKey("CFBundleIcons");
    if (!icon) icon = iconFromCFBundleIconFiles();
    if (!icon) icon = iconFromCFBundleIconFile();
    if (!icon) icon = iconByFallingBackOnDefaultIconNamingConvention();
    if (!icon) BBXDebugLog("[%@] Unable to locate application icon", BBXLogPrefixName());
    return icon;
}

std::shared_ptr<BBXIcon> BBXAppIconController::iconFromIOS7StyleCFBundleIconsInFieldWithKey(const std::string& key) const
{
    const Value::Dictionary info = appInfoDictionary();
    auto found = info.find(key);
    if (found == info.end()) return nullptr;
    const Value::Dictionary* icons = found->second.asDictionary();
    if (!icons) {
        logMalformed(key);
        return nullptr;
    }
    auto primary = icons->find("CFBundlePrimaryIcon");
    const Value::Dictionary* primaryIcon = primary != icons->end() ? primary->second.asDictionary() : nullptr;
    if (!primaryIcon) {
        logMalformed("CFBundlePrimaryIcon");
        return nullptr;
    }
    auto files = primaryIcon->find("CFBundleIconFiles");
    const Value::Array* names = files != primaryIcon->end() ? files->second.asArray() : nullptr;
    if (!names) {
        logMalformed("CFBundleIconFiles");
        return nullptr;
    }
    bool prerendered = false;
    // Only a number or text flag is read, through boolValue; any other type or a missing key
    // leaves prerendered false.
    if (auto flag = primaryIcon->find("UIPrerenderedIcon"); flag != primaryIcon->end() && (flag->second.isNumber() || flag->second.isString())) {
        prerendered = flag->second.boolValue();
    }
    return largestIconInIconNames(textsOf(*names), prerendered);
}

std::shared_ptr<BBXIcon> BBXAppIconController::iconFromCFBundleIconFiles() const
{
    const Value::Dictionary info = appInfoDictionary();
    auto found = info.find("CFBundleIconFiles");
    if (found == info.end()) return nullptr;
    const Value::Array* names = found->second.asArray();
    if (!names) {
        logMalformed("CFBundleIconFiles");
        return nullptr;
    }
    return largestIconInIconNames(textsOf(*names), false);
}

std::shared_ptr<BBXIcon> BBXAppIconController::iconFromCFBundleIconFile() const
{
    const Value::Dictionary info = appInfoDictionary();
    auto found = info.find("CFBundleIconFile");
    if (found == info.end()) return nullptr;
    const std::string* name = found->second.asString();
    if (!name) {
        logMalformed("CFBundleIconFile");
        return nullptr;
    }
    return largestIconInIconNames({*name}, false);
}

std::shared_ptr<BBXIcon> BBXAppIconController::iconByFallingBackOnDefaultIconNamingConvention() const
{
    // Each of these names carries the png extension, so no alternates are added.
    return largestIconInIconNames({"Icon.png", "Icon@2x.png", "Icon-72.png", "Icon-72@2x.png", "Icon-Small.png", "Icon-Small@2x.png",
                                   "Icon-Small-50.png", "Icon-Small-50@2x.png"},
                                  false);
}

std::shared_ptr<BBXIcon> BBXAppIconController::largestIconInIconNames(const std::vector<std::string>& names, bool prerendered) const
{
    // The set removes duplicate names and fixes the loop order as sorted rather than property-list
    // order, so among equal areas the name that sorts first wins.
    const std::set<std::string> candidates = iconNameSetWithAlternateNamesAddedToIconNameSet({names.begin(), names.end()});
    const std::filesystem::path root = iconRootPath();
    std::optional<std::filesystem::path> bestPath;
    CGSize bestSize;
    CGFloat bestArea = 0;
    for (const std::string& candidate : candidates) {
        // Names lacking a png extension get ".png" appended, so "icon.jpg" is looked up as
        // "icon.jpg.png".
        const std::string fileName = isIconImageFileNameExtensionPresentInName(candidate) ? candidate : candidate + ".png";
        const std::filesystem::path path = root / fileName;
        const std::shared_ptr<UIImage> image = imageAtPath(path);
        if (!image) continue;
        const CGSize size = sizeForImage(*image);
        // Strict greater-than keeps the earlier of equal areas, and starting from 0 means an image
        // of zero area is never chosen.
        if (size.width * size.height > bestArea && BBXIcon::isWithinMaxSurfaceAreaWithImage(*image)) {
            bestArea = size.width * size.height;
            bestPath = path;
            bestSize = size;
        }
    }
    if (!bestPath) return nullptr;
    // The icon is made from the file path and the measured pixel size, not from the decoded image.
    return BBXIcon::iconWithPNGImageAtPath(*bestPath, bestSize, prerendered);
}

Value::Dictionary BBXAppIconController::appInfoDictionary() const { return NSBundle::mainBundle()->infoDictionary(); }

std::filesystem::path BBXAppIconController::iconRootPath() const { return NSBundle::mainBundle()->bundlePath(); }

CGSize BBXAppIconController::sizeForImage(const UIImage& image)
{
    const CGSize points = image.size();
    return {points.width * image.scale(), points.height * image.scale()};
}

bool BBXAppIconController::isIconImageFileNameExtensionPresentInName(std::string_view name)
{
    const std::string extension = std::filesystem::path(name).extension().string();
    // The extension includes its dot, so size 4 means three letters: ".PNG" passes, while ".png2"
    // and a bare name "png" (which has no extension) do not.
    return extension.size() == 4 && NSString::lowercaseString(extension.substr(1)) == "png";
}

std::set<std::string> BBXAppIconController::iconNameSetWithAlternateNamesAddedToIconNameSet(const std::set<std::string>& names)
{
    std::set<std::string> all = names;
    for (const std::string& name : names) {
        if (isIconImageFileNameExtensionPresentInName(name)) continue;
        // For example {"Icon", "Icon.png"} becomes {"Icon", "Icon.png", "Icon@2x", "Icon@2x~ipad",
        // "Icon~ipad"}.
        for (const char* modifier : {"@2x", "~ipad", "@2x~ipad"}) all.insert(name + modifier);
    }
    return all;
}
