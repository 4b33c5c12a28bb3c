#include "platform/ui/UISystemText.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "platform/foundation/Environment.h"
#include "platform/foundation/NSBundle.h"

std::string UISystemText(std::string_view english)
{
    // One bundle per bundle folder: the tables are read once, and a test's other folder gets its own.
    static std::mutex mutex;
    static std::map<std::filesystem::path, std::shared_ptr<NSBundle>> bundles;
    std::shared_ptr<NSBundle> bundle;
    {
        const std::filesystem::path folder = Environment::bundleFolder() / "SystemTexts.bundle";
        std::lock_guard lock(mutex);
        auto& slot = bundles[folder];
        if (!slot) slot = std::make_shared<NSBundle>(folder);
        bundle = slot;
    }
    return bundle->localizedStringForKey(english, english);
}
