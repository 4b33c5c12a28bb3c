#pragma once
// DesktopSession: the desktop behind the application object (DesktopServices) for the front ends.
// Each service is on only when the front end turns it on (Settings):
//   links          URLs no registered handler takes (web, mail, the store's pages) go to xdg-open;
//   recordLinks    (headless) the same URLs are taken as the window's desktop takes them, but nothing
//                  opens: the application object records them as opened (a script's expect-opened);
//   notifications  notifications delivered while the application is not in front are shown by the
//                  desktop's notification service with their category's actions as buttons, their sound
//                  played by the program's own sound output; a chosen button reaches the application as
//                  a notification action, a click opens the notification as the platform does;
//   timers         the next firing of the scheduled notifications is handed to the user's service
//                  manager (systemd-run --user), which starts "PROGRAM --deliver-notifications" then;
//   mail           the mail composer's Send hands the mail to xdg-email.
// A missing tool or service is said once in the log, and the application goes on as without it.
//
// Made with std::make_shared and installed with DesktopServices::install by the front end, which keeps
// it for the process. Main thread, except that the bus's answers arrive on the notifier's thread and are
// posted to the main run loop.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/DesktopServices.h"

class DesktopNotifier;
class UILocalNotification;

class DesktopSession : public DesktopServices, public std::enable_shared_from_this<DesktopSession> {
public:
    struct Settings {
        bool links = false;
        bool recordLinks = false;
        bool notifications = false;
        bool timers = false;
        bool mail = false;
        // The program the service manager starts (an absolute path; default: this process's program).
        std::string program;
        // The desktop's answers to notifications wait until the front end hands them to the application
        // (handleArrivedAnswers) instead of reaching the main run loop as they come: a script on the
        // manual clock takes them between its commands, never in the middle of a wait.
        bool answersBetweenSteps = false;
    };

    explicit DesktopSession(Settings settings);
    ~DesktopSession() override;
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // Front-end hooks, main thread. A click on a notification brings the window to the front; the
    // badge shows in the window's title.
    std::function<void()> onBringToFront;
    std::function<void(int64_t badge)> onBadgeChanged;
    // Called with the chosen button ("default": the notification was clicked) before it is handed to
    // the application; a front end without a launched application launches it here. False: the front
    // end took it, the application is not told.
    std::function<bool(const std::string& key)> beforeResponse;

    // Notifications on the screen whose answer (a button, a click, a dismissal) the application has not
    // yet been handed.
    size_t notificationsShown() const { return shown_.size(); }
    // With answersBetweenSteps: hands the answers that came since the last call to the application, in
    // the order they came; the number handed. Main thread.
    size_t handleArrivedAnswers();
    // The name of the service manager's units of this data folder ("trevanolix-reminders-<hash>").
    static std::string timerUnitPrefix();

    bool canOpenExternalURL(const std::string& url) override;
    bool openExternalURL(const std::string& url) override;
    void showNotification(const std::shared_ptr<UILocalNotification>& notification,
                          const UIUserNotificationCategory::Actions& actions) override;
    void badgeChanged(int64_t badge) override;
    void scheduleChanged(const std::vector<NSDate>& nextFireDates, bool quitting) override;
    std::optional<bool> canSendMail() override;
    bool sendMail(const Mail& mail) override;

    // The service manager's calendar form of a moment: "YYYY-MM-DD HH:MM:SS UTC".
    static std::string calendarTime(NSDate date);

private:
    struct Shown {
        std::shared_ptr<UILocalNotification> notification;
        std::set<std::string> keys;   // the buttons offered
    };

    bool connectNotifier();
    void respond(uint32_t id, const std::string& key);
    void playSound(const std::string& soundName);
    void applyTimers();

    Settings settings_;
    std::unique_ptr<DesktopNotifier> notifier_;
    bool notifierTried_ = false;
    std::mutex arrivedMutex_;
    std::vector<std::pair<uint32_t, std::string>> arrived_;   // answers held for handleArrivedAnswers
    std::map<uint32_t, Shown> shown_;
    std::map<std::string, uint32_t> sounds_;   // sound file -> system sound
    std::optional<std::vector<NSDate>> pendingTimers_;
    std::optional<std::vector<NSDate>> appliedTimers_;
    bool timerWarningGiven_ = false;
};
