#pragma once
// What the rating prompt needs of the application framework: the application's delegate and state, the
// status bar orientation, the system version, the alert it shows and the opening of the rating page.
// The prompt reaches them only through here. The defaults are the framework's: the shared application
// (its delegate when that adopts RatePromptDelegate, its state and orientation, its open-URL registry),
// the device's system version, and a UIAlertView whose dismissal answers. Tests may replace any hook.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSURL.h"
#include "rating/RatePromptDelegate.h"

// The alert the prompt asks to show: a title, a message, an optional cancel button (index 0 when present)
// and the other buttons in order after it.
struct RatePromptAlert {
    std::string title;
    std::string message;
    std::optional<std::string> cancelButtonTitle;
    std::vector<std::string> otherButtonTitles;

    friend bool operator==(const RatePromptAlert&, const RatePromptAlert&) = default;
};

struct RatePromptPlatform {
    // The application's delegate when it adopts RatePromptDelegate, else null.
    std::function<std::shared_ptr<RatePromptDelegate>()> applicationDelegate;
    // 0 active, 1 inactive, 2 background.
    std::function<int64_t()> applicationState;
    // The interface orientation of the status bar (1 portrait).
    std::function<int32_t()> statusBarOrientation;
    // The system version as a number (8.1 for "8.1").
    std::function<double()> systemVersion;
    std::function<bool(const NSURL&)> canOpenURL;
    std::function<bool(const NSURL&)> openURL;
    // Shows the alert; `dismissed` is to be called on the main thread with the index of the chosen button.
    std::function<void(const RatePromptAlert&, std::function<void(int64_t)> dismissed)> showAlert;

    // The hooks in force; Environment::resetAll() restores the defaults.
    static RatePromptPlatform& current();
    static RatePromptPlatform defaults();
};
