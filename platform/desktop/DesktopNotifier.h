#pragma once
// DesktopNotifier: the desktop's notification service (org.freedesktop.Notifications on the session
// bus), through GDBus. It shows a notification with buttons and tells which button the user chose, or
// that the notification went away.
//
// The connection is the notifier's own (not the process's shared one), so a test's private bus is
// used as soon as DBUS_SESSION_BUS_ADDRESS names it. The service's signals arrive on a thread of the
// notifier and are handed to the Events functions there; the owner moves them to its own thread. Other
// operations: any one thread at a time.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class DesktopNotifier {
public:
    struct Events {
        // The user chose the button `key` ("default": clicked the notification itself).
        std::function<void(uint32_t id, const std::string& key)> actionInvoked;
        // The notification left the screen (expired, dismissed or closed by us).
        std::function<void(uint32_t id)> closed;
    };
    struct Notification {
        std::string appName;
        std::string icon;        // an absolute path or an icon name; empty: none
        std::string summary;
        std::string body;
        std::vector<std::pair<std::string, std::string>> actions;   // (key, title); "default": clicking it
        bool silent = true;      // the program plays the sound itself
    };

    explicit DesktopNotifier(Events events);
    ~DesktopNotifier();
    DesktopNotifier(const DesktopNotifier&) = delete;
    DesktopNotifier& operator=(const DesktopNotifier&) = delete;

    // Connects to the session bus and asks the notification service who it is. False, with the reason
    // in `why`, when there is no session bus or no service answers; the notifier then shows nothing.
    [[nodiscard]] bool connect(std::string& why);
    bool isConnected() const;

    // Shows the notification; its id, or empty with the reason in `why`.
    std::optional<uint32_t> show(const Notification& notification, std::string& why);
    // Takes a shown notification off the screen.
    void close(uint32_t id);

private:
    struct Bus;
    // Declared first so that it is destroyed last: the bus's thread may be handing a signal to these
    // functions until the bus has stopped it.
    Events events_;
    std::unique_ptr<Bus> bus_;
};
