#pragma once
// DesktopServices: what the application object hands to the desktop it runs on. On the phone the system
// shows notifications, opens other applications' URLs and keeps alarms while the application sleeps;
// here the desktop does (platform/desktop), when a front end installs it. Without one installed, every
// call is answered as before: notifications are only kept in the delivered list, URLs without a
// registered handler open nothing, and mail stays with the composer.
//
// The application object (UIApplication) and the mail composer call it on the main thread; install()
// and current() may be called from any thread. Tests install their own to see what reaches the desktop.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSDate.h"
#include "platform/ui/UIUserNotificationCategory.h"

class UILocalNotification;

class DesktopServices {
public:
    // A mail handed to the desktop's mail program; attachments are files already written.
    struct Mail {
        std::vector<std::string> to, cc, bcc;
        std::string subject;
        std::string body;   // plain text
        std::vector<std::filesystem::path> attachments;
    };

    virtual ~DesktopServices() = default;

    // The process's desktop; null when none is installed (tests, scripts without desktop services).
    static std::shared_ptr<DesktopServices> current();
    // Installs `services` (null: none) and answers the one it replaced.
    static std::shared_ptr<DesktopServices> install(std::shared_ptr<DesktopServices> services);

    // A URL that no registered handler takes: whether the desktop can open it, and opening it (true
    // when the desktop took it).
    virtual bool canOpenExternalURL(const std::string& url) { return false; }
    virtual bool openExternalURL(const std::string& url) { return false; }

    // A notification fired while the application was not in front; `actions` are its category's
    // actions, in order. The desktop answers a choice through the application object
    // (openDeliveredLocalNotification, performActionForLocalNotification).
    virtual void showNotification(const std::shared_ptr<UILocalNotification>& notification,
                                  const UIUserNotificationCategory::Actions& actions) {}
    // The application's badge number changed.
    virtual void badgeChanged(int64_t badge) {}
    // The scheduled notifications changed, or the application quits (`quitting`): when each fires next,
    // earliest first (empty: nothing is scheduled).
    virtual void scheduleChanged(const std::vector<NSDate>& nextFireDates, bool quitting) {}

    // Whether mail can be handed to the desktop; empty: the desktop does not say (the composer answers).
    virtual std::optional<bool> canSendMail() { return std::nullopt; }
    // Hands the mail on; false when the desktop did not take it.
    virtual bool sendMail(const Mail& mail) { return false; }
};
