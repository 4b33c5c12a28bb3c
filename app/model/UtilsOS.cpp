#include "app/model/UtilsOS.h"

#include <optional>
#include <string>

#include "platform/foundation/NSBundle.h"
#include "social/SNSdk.h"

void UtilsOS::initSNWithDelegate(const std::shared_ptr<SNSdkDelegate>& delegate)
{
    const std::optional<Value> appId = NSBundle::mainBundle()->objectForInfoDictionaryKey("SocialNetworkAppID");
    SNSdk::initializeWithDelegate(delegate, appId ? appId->stringValue() : std::string());
}
