/*
 * Starts the social-network client with the bundle information's "SocialNetworkAppID" and gives a
 * controller a plain back item titled with the localized "back"; the one-argument form passes an
 * empty action.
 */
#include "app/model/UtilsOS.h"

#include <optional>
#include <string>

#include "platform/foundation/NSBundle.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIViewController.h"
#include "social/SNSdk.h"

void UtilsOS::initSNWithDelegate(const std::shared_ptr<SNSdkDelegate>& delegate)
{
    const std::optional<Value> appId = NSBundle::mainBundle()->objectForInfoDictionaryKey("SocialNetworkAppID");
    // A missing key starts the client with an empty identifier.
    SNSdk::initializeWithDelegate(delegate, appId ? appId->stringValue() : std::string());
}

void UtilsOS::setBackButton(UIViewController& controller)
{
    setBackButton(controller, {});
}

void UtilsOS::setBackButton(UIViewController& controller, UIBarButtonItem::Action action)
{
    auto item = std::make_shared<UIBarButtonItem>(NSLocalizedString("back"), UIBarButtonItemStylePlain, std::move(action));
    controller.navigationItem()->setBackBarButtonItem(item);
}
