#pragma once
// AppDelegate: the application's delegate. Its class initialisation configures the rating prompt; the
// launch starts the crash-reporting and analytics agents, clears stale notifications on the first
// launch and registers the notification settings with the postponement actions. It routes what reaches
// the application from outside: a reminder that fires while the application is in front, a
// postponement chosen on a notification, and the social network's login callback URL. It is also the
// rating prompt's delegate.
//
// Settings: the analytics API key is the environment variable TREVANOLIX_ANALYTICS_API_KEY when set,
// else the bundle information's "AnalyticsAPIKey".
//
// Main thread. Make it with std::make_shared (delayed work holds it weakly).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/UIApplicationDelegate.h"
#include "platform/ui/UIResponder.h"
#include "rating/RatePromptDelegate.h"

class UILocalNotification;
class UIWindow;

class AppDelegate : public UIResponder, public UIApplicationDelegate, public RatePromptDelegate {
public:
    // The user-defaults key whose presence marks that the application has launched before.
    static constexpr const char* FirstRunKey = "first_run";
    // The environment variable that overrides the bundle's analytics API key.
    static constexpr const char* AnalyticsAPIKeyVariable = "TREVANOLIX_ANALYTICS_API_KEY";
    static constexpr const char* AnalyticsAPIKeyInfoKey = "AnalyticsAPIKey";

    // Runs the class initialisation first (once per process).
    AppDelegate();

    // The class initialisation: the rating prompt asks after 5 events, with no waiting days and no
    // remind period. Runs once; again after Environment::resetAll().
    static void initialize();
    // The analytics API key (see above); empty when neither setting holds one.
    static std::string analyticsAPIKey();

    std::shared_ptr<UIWindow> window() const override { return window_; }
    void setWindow(std::shared_ptr<UIWindow> window) override { window_ = std::move(window); }

    // The launch steps in order: crash reporting, analytics, first-launch clean-up, notification
    // settings. Answers YES.
    bool applicationDidFinishLaunchingWithOptions(UIApplication& application, const Value::Dictionary& launchOptions) override;
    // Number of switched-on reminders of all exercises.
    int32_t countEnabledReminders();

    // A reminder fired while the application is active: it is restarted 1 s later and shown in an
    // alert. Nothing otherwise.
    void applicationDidReceiveLocalNotification(UIApplication& application,
                                                const std::shared_ptr<UILocalNotification>& notification) override;
    void restartNotificationDelay(const std::shared_ptr<UILocalNotification>& notification);
    // "30min" and "1hr" postpone the reminder; any other action does nothing. The completion handler
    // is called in every case.
    void applicationHandleActionWithIdentifierForLocalNotificationCompletionHandler(
        UIApplication& application, const std::string& identifier,
        const std::shared_ptr<UILocalNotification>& notification, std::function<void()> completionHandler) override;
    // Hands the URL to the social-network client; answers YES whatever it makes of it.
    bool applicationOpenURLSourceApplicationAnnotation(UIApplication& application, const std::string& url,
                                                       const std::string& sourceApplication,
                                                       const Value& annotation) override;

    // The user asked the rating prompt to remind later: its event count starts again from 0.
    void RatePromptUserDidRequestReminderToRateApp() override;

protected:
    // The launch steps, in the order the launch runs them.
    virtual void startCrashReporting();
    virtual void startAnalytics();
    virtual void clearNotificationsOnFirstLaunch(UIApplication& application);
    virtual void registerNotificationSettings(UIApplication& application);

private:
    void showReminderAlert(const std::shared_ptr<UILocalNotification>& notification);

    std::shared_ptr<UIWindow> window_;
};

// The process entry's work: runs the application loop with an AppDelegate as the application's
// delegate until the application terminates; answers the loop's result.
int AppDelegateMain(int argc, char* argv[]);
