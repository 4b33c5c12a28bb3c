/*
 * Builds the framework-backed hooks for the rating prompt and keeps one process-wide set of them.
 * Each default forwards to the shared application or the current device. showAlert builds a
 * UIAlertView whose delegate is an AlertAnswer; it holds itself alive until the alert is
 * dismissed, then hands the button index to the prompt's callback. current() makes the set on
 * first use and registers a reset with Environment that overwrites it with fresh defaults.
 */
#include "rating/RatePromptPlatform.h"

#include "platform/foundation/Environment.h"
#include "platform/foundation/NSString.h"
#include "platform/system/UIDevice.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"

namespace {

// The alert's delegate: hands the chosen button on once the alert is gone. The alert does not own its
// delegate, so the answer keeps itself alive until then.
class AlertAnswer : public UIAlertViewDelegate, public std::enable_shared_from_this<AlertAnswer> {
public:
    explicit AlertAnswer(std::function<void(int64_t)> dismissed) : dismissed_(std::move(dismissed)) {}

    void keepUntilDismissed() { self_ = shared_from_this(); }

    void alertViewDidDismissWithButtonIndex(UIAlertView*, int64_t buttonIndex) override
    {
        // Moving self_ into a local breaks the self-reference yet keeps the object alive until
        // this call returns; moving the callback out means a second dismissal calls nothing.
        auto keep = std::move(self_);
        auto dismissed = std::move(dismissed_);
        if (dismissed) dismissed(buttonIndex);
    }

private:
    std::function<void(int64_t)> dismissed_;
    std::shared_ptr<AlertAnswer> self_;
};

}  // namespace

RatePromptPlatform RatePromptPlatform::defaults()
{
    RatePromptPlatform platform;
    platform.applicationDelegate = [] {
        // dynamic_pointer_cast yields null when the application's delegate does not derive from
        // RatePromptDelegate.
        return std::dynamic_pointer_cast<RatePromptDelegate>(UIApplication::sharedApplication()->delegate());
    };
    platform.applicationState = [] { return int64_t(UIApplication::sharedApplication()->applicationState()); };
    platform.statusBarOrientation = [] { return int32_t(UIApplication::sharedApplication()->statusBarOrientation()); };
    platform.systemVersion = [] { return NSString::doubleValue(UIDevice::currentDevice()->systemVersion()); };
    platform.canOpenURL = [](const NSURL& url) { return UIApplication::sharedApplication()->canOpenURL(url.absoluteString()); };
    platform.openURL = [](const NSURL& url) { return UIApplication::sharedApplication()->openURL(url.absoluteString()); };
    platform.showAlert = [](const RatePromptAlert& alert, std::function<void(int64_t)> dismissed) {
        auto answer = std::make_shared<AlertAnswer>(std::move(dismissed));
        // Must follow make_shared, since shared_from_this needs an owning shared pointer to exist
        // already.
        answer->keepUntilDismissed();
        // An absent cancel button is passed as an empty title; the other buttons are added
        // afterwards in order, so their indices follow the cancel button's.
        auto view = std::make_shared<UIAlertView>(alert.title, alert.message, answer, alert.cancelButtonTitle.value_or(""),
                                                  std::vector<std::string>{});
        for (const auto& title : alert.otherButtonTitles) view->addButtonWithTitle(title);
        view->show();
    };
    return platform;
}

RatePromptPlatform& RatePromptPlatform::current()
{
    // Used from the main thread only, as everything of the prompt that touches the framework.
    static RatePromptPlatform* platform = [] {
        // The object is allocated once and never freed, and the reset assigns into it, so
        // references returned by current() stay valid across resets.
        auto* made = new RatePromptPlatform(defaults());
        Environment::registerReset("RatePromptPlatform", [made] { *made = defaults(); });
        return made;
    }();
    return *platform;
}
