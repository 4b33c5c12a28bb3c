#pragma once
// BBXAppIconController: finds the application icon in the main bundle, from the information property
// list and the usual icon names, and keeps it once found. Of the candidate PNG files, the one with the
// largest pixel surface not above BBXIcon::kMaxSurfaceArea wins (the first met among equals).
//
// Where it looks, first success wins: the icons dictionaries "CFBundleIcons~ipad", then "CFBundleIcons"
// (their primary icon's "CFBundleIconFiles", prerendered as its "UIPrerenderedIcon" says), the top-level
// "CFBundleIconFiles", the top-level "CFBundleIconFile", then the default names ("Icon.png", "Icon@2x.png",
// ...). A name without the "png" extension is also tried with "@2x", "~ipad" and "@2x~ipad" appended.
// A file named with "@2x" is an image of scale 2. Malformed entries and a missing icon are logged in
// debug mode only.
//
// Any thread (the kit's API clients ask from their queues).

#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "crashreporting/BBXIcon.h"
#include "platform/foundation/Value.h"

class UIImage;

class BBXAppIconController {
public:
    // The icon, looked for at the first call and kept once found (a failed search is repeated at the next
    // call); null when there is none.
    std::shared_ptr<BBXIcon> applicationIcon();
    // Looks for the icon afresh; null when there is none.
    std::shared_ptr<BBXIcon> fetchApplicationIcon() const;

    // The steps of the search; each null when it finds nothing.
    std::shared_ptr<BBXIcon> iconFromIOS7StyleCFBundleIconsInFieldWithKey(const std::string& key) const;
    std::shared_ptr<BBXIcon> iconFromCFBundleIconFiles() const;
    std::shared_ptr<BBXIcon> iconFromCFBundleIconFile() const;
    std::shared_ptr<BBXIcon> iconByFallingBackOnDefaultIconNamingConvention() const;
    // The largest readable icon of the names (and their alternates) within the maximum surface.
    std::shared_ptr<BBXIcon> largestIconInIconNames(const std::vector<std::string>& names, bool prerendered) const;

    // The main bundle's information dictionary and folder.
    Value::Dictionary appInfoDictionary() const;
    std::filesystem::path iconRootPath() const;

    // The image's size times its scale: pixels.
    static CGSize sizeForImage(const UIImage& image);
    // The name's extension is "png", in any case.
    static bool isIconImageFileNameExtensionPresentInName(std::string_view name);
    // The names, plus for each one without the extension the same with "@2x", "~ipad" and "@2x~ipad".
    static std::set<std::string> iconNameSetWithAlternateNamesAddedToIconNameSet(const std::set<std::string>& names);

private:
    std::mutex mutex_;
    std::shared_ptr<BBXIcon> icon_;
};
