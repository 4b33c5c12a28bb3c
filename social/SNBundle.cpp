/*
 * Finds the resource bundle "SNSdkResources.bundle" inside the current main bundle and serves its
 * images and localized texts. A process-wide cache, guarded by its mutex and emptied by the
 * environment reset, holds the last main bundle seen and the bundle found in it. The folder is
 * therefore looked up again only when the main bundle changes.
 */
#include "social/SNBundle.h"

#include <filesystem>
#include <mutex>

#include "platform/foundation/Environment.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/UIImage.h"

namespace {

struct Resources {
    std::mutex mutex;
    std::shared_ptr<NSBundle> mainBundle;   // the main bundle the resource bundle was found in
    std::shared_ptr<NSBundle> bundle;
};

Resources& resources()
{
    // Made on first use and never destroyed, so the raw pointer captured by the reset callback
    // stays valid for the life of the process.
    static Resources* r = [] {
        auto* made = new Resources;
        Environment::registerReset("SNBundle", [made] {
            std::lock_guard lock(made->mutex);
            made->mainBundle.reset();
            made->bundle.reset();
        });
        return made;
    }();
    return *r;
}

}  // namespace

std::shared_ptr<NSBundle> SNBundle::snLibraryResourcesBundle()
{
    Resources& r = resources();
    auto main = NSBundle::mainBundle();
    std::lock_guard lock(r.mutex);
    // Comparing pointers means a different main bundle, or the null left by a reset, starts a
    // fresh lookup. A missing folder caches null, so a main bundle without one is not probed
    // again.
    if (r.mainBundle != main) {
        r.mainBundle = main;
        // A bundle is a folder: look for it beside the main bundle's other resources.
        std::error_code ec;
        const std::filesystem::path path = main->bundlePath() / "SNSdkResources.bundle";
        r.bundle = std::filesystem::is_directory(path, ec) ? std::make_shared<NSBundle>(path) : nullptr;
    }
    return r.bundle;
}

std::shared_ptr<UIImage> SNBundle::snLibraryImageNamed(const std::string& name)
{
    if (auto image = UIImage::imageNamed(name)) return image;
    auto bundle = snLibraryResourcesBundle();
    if (!bundle) return nullptr;
    std::string path = bundle->pathForResource(name + "@2x", "png");
    if (path.empty()) path = bundle->pathForResource(name, "png");
    return path.empty() ? nullptr : UIImage::imageWithContentsOfFile(path);
}

std::string SNBundle::localizedString(const std::string& key)
{
    auto bundle = snLibraryResourcesBundle();
    return bundle ? bundle->localizedStringForKey(key, key) : key;
}
