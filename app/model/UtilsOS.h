#pragma once
// UtilsOS: class operations that reach the platform's services for the screens: the social-network
// client's start and the navigation bar's back button.
//
// Main thread.

#include <memory>

#include "platform/ui/UIBarButtonItem.h"

class SNSdkDelegate;
class UIViewController;

class UtilsOS {
public:
    UtilsOS() = delete;

    // Starts (or takes over) the social-network client with the delegate and the application's
    // identifier on the network, the bundle information's "SocialNetworkAppID".
    static void initSNWithDelegate(const std::shared_ptr<SNSdkDelegate>& delegate);
    // The controller's back button: a plain item titled with the localized "back", running `action`
    // (none: the bar's own going back).
    static void setBackButton(UIViewController& controller);
    static void setBackButton(UIViewController& controller, UIBarButtonItem::Action action);
};
