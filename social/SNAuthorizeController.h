#pragma once
// SNAuthorizeController: the network's login page inside the application, and the page on which the
// network validates a login (API error 17). It is handed to the application, inside a navigation
// controller, through the client's delegate (snSdkShouldPresentViewController), which presents it
// modally.
//
// This first form is a plain page in its navigation controller: it carries what the page loads (the
// authorization URL) and is dismissed by its presenter.
//
// Main thread. Made by the class operations below.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIViewController.h"
#include "social/SNError.h"

class SNAuthorizeController : public UIViewController {
public:
    // "https://" + the login host + "/authorize?client_id=...&scope=...&redirect_uri=...&display=...
    // &v=5.23&response_type=token&revoke=0|1&sdk_version=1.0.8". Nothing is escaped: every value is the
    // program's own.
    static std::string buildAuthorizationUrl(const std::string& redirectUri, const std::string& clientId,
                                             const std::string& scope, bool revoke, const std::string& display);
    // A login page for the application (the permissions joined by "," as scope; the login host's
    // "/blank.html" as redirect), handed to the delegate.
    static void presentForAuthorizeWithAppId(const std::string& appId, const std::vector<std::string>& permissions,
                                             bool revokeAccess, const std::string& displayType);
    // The validation page for the record of API error 17 (its redirectUri). No validation page can be
    // shown yet: the record's request ends at once with -102 (canceled), so that it never waits for
    // ever.
    static void presentForValidation(const std::shared_ptr<SNError>& validationError);
    // Wraps the page in a new navigation controller and hands that to the client's delegate; the page
    // keeps it (weakly) as its navigation controller.
    static void presentThisController(const std::shared_ptr<SNAuthorizeController>& controller);

    SNAuthorizeController() = default;
    SNAuthorizeController(const std::string& appId, const std::vector<std::string>& permissions, bool revokeAccess,
                          const std::string& displayType);

    const std::string& appId() const { return appId_; }
    const std::string& scope() const { return scope_; }
    // The URL the page loads.
    const std::string& redirectUri() const { return redirectUri_; }
    // The record of API error 17 when this is a validation page.
    const std::shared_ptr<SNError>& validationError() const { return validationError_; }
    std::shared_ptr<UINavigationController> containerController() const { return navigationController_.lock(); }

protected:
    std::string appId_;
    std::string scope_;
    std::string redirectUri_;
    std::shared_ptr<SNError> validationError_;
    std::weak_ptr<UINavigationController> navigationController_;
};
