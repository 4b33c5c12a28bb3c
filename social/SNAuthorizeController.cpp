#include "social/SNAuthorizeController.h"

#include "platform/foundation/NSString.h"
#include "social/SNRequest.h"
#include "social/SNSdk.h"
#include "social/SNSdkConfiguration.h"

namespace {

constexpr const char* kApiVersion = "5.23";

}  // namespace

std::string SNAuthorizeController::buildAuthorizationUrl(const std::string& redirectUri, const std::string& clientId,
                                                         const std::string& scope, bool revoke, const std::string& display)
{
    return "https://" + SNSdkConfiguration::current().oauthHost +
           NSString::format("/authorize?client_id=%@&scope=%@&redirect_uri=%@&display=%@&v=%@&response_type=token&revoke=%d&sdk_version=%@",
                            clientId, scope, redirectUri, display, kApiVersion, revoke ? 1 : 0, SNSdk::SdkVersion);
}

SNAuthorizeController::SNAuthorizeController(const std::string& appId, const std::vector<std::string>& permissions,
                                             bool revokeAccess, const std::string& displayType)
    : appId_(appId), scope_(NSString::componentsJoinedByString(permissions, ","))
{
    const std::string blank = "https://" + SNSdkConfiguration::current().oauthHost + "/blank.html";
    redirectUri_ = buildAuthorizationUrl(blank, appId_, scope_, revokeAccess, displayType);
}

void SNAuthorizeController::presentForAuthorizeWithAppId(const std::string& appId, const std::vector<std::string>& permissions,
                                                         bool revokeAccess, const std::string& displayType)
{
    presentThisController(std::make_shared<SNAuthorizeController>(appId, permissions, revokeAccess, displayType));
}

void SNAuthorizeController::presentThisController(const std::shared_ptr<SNAuthorizeController>& controller)
{
    auto navigation = std::make_shared<UINavigationController>(controller);
    controller->navigationController_ = navigation;
    auto sdk = SNSdk::instance();
    if (auto delegate = sdk ? sdk->delegate() : nullptr) delegate->snSdkShouldPresentViewController(navigation);
}

void SNAuthorizeController::presentForValidation(const std::shared_ptr<SNError>& validationError)
{
    if (validationError && validationError->request) validationError->request->cancel();
}
