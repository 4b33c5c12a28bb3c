#pragma once
// SNBundle: the social-network client's resources: the bundle "SNSdkResources.bundle" inside the main
// bundle, with the client's pictures (PNG) and its texts in the application's languages. Class
// operations only; any thread.

#include <memory>
#include <string>

class NSBundle;
class UIImage;

class SNBundle {
public:
    SNBundle() = delete;

    // The resource bundle; null when the main bundle has none. Made once per main bundle.
    static std::shared_ptr<NSBundle> snLibraryResourcesBundle();
    // The image of the main bundle by that name, else the resource bundle's PNG of that name; null when
    // neither has it.
    static std::shared_ptr<UIImage> snLibraryImageNamed(const std::string& name);
    // The resource bundle's text for the key in the user's language; the key itself when it has none.
    static std::string localizedString(const std::string& key);
};
