#include "rating/RatePromptPlatform.h"

#include "platform/foundation/Environment.h"

RatePromptPlatform RatePromptPlatform::defaults()
{
    RatePromptPlatform platform;
    platform.applicationDelegate = [] { return std::shared_ptr<RatePromptDelegate>(); };
    platform.applicationState = [] { return int64_t(0); };
    platform.statusBarOrientation = [] { return int32_t(1); };
    platform.systemVersion = [] { return 8.0; };
    platform.canOpenURL = [](const NSURL&) { return false; };
    platform.openURL = [](const NSURL&) { return false; };
    platform.showAlert = [](const RatePromptAlert&, std::function<void(int64_t)>) {};
    return platform;
}

RatePromptPlatform& RatePromptPlatform::current()
{
    // Used from the main thread only, as everything of the prompt that touches the framework.
    static RatePromptPlatform* platform = [] {
        auto* made = new RatePromptPlatform(defaults());
        Environment::registerReset("RatePromptPlatform", [made] { *made = defaults(); });
        return made;
    }();
    return *platform;
}
