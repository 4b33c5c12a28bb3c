/*
 * Acts as the application delegate: it configures the rating prompt once per process, runs the
 * launch steps, and routes notifications, postponement actions and opened URLs to their handlers.
 * The once-only flag lives in a never-freed ClassState behind a mutex, and Environment's reset
 * clears it so initialize runs again afterwards. A reminder that fires while the application is
 * active is shown at once and restarted a second later through a weakly held self.
 */
#include "app/model/AppDelegate.h"

#include <cstdlib>
#include <mutex>

#include "analytics/Pulse.h"
#include "app/model/DataController.h"
#include "app/model/SaveTrouble.h"
#include "app/model/UILocalNotification+IncrementBadge.h"
#include "app/model/Utils.h"
#include "crashreporting/Blackbox.h"
#include "crashreporting/KitHost.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/NSURL.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "rating/RatePrompt.h"
#include "social/SNSdk.h"

namespace {

// The reminder count loops over exercise indices 0 to 4.
constexpr int32_t DelegateExerciseCount = 5;
// In seconds, as performAfterDelay takes it.
constexpr NSTimeInterval RestartDelay = 1.0;

// Guards the once-per-process flag of initialize.
struct ClassState {
    std::mutex mutex;
    bool initialized = false;
};

ClassState& classState()
{
    // Allocated once and never deleted, so the state stays valid however late it is used. The
    // registered reset clears the flag under the same mutex.
    static ClassState* state = [] {
        auto* made = new ClassState;
        Environment::registerReset("AppDelegate.initialize", [made] {
            std::lock_guard lock(made->mutex);
            made->initialized = false;
        });
        return made;
    }();
    return *state;
}

}  // namespace

AppDelegate::AppDelegate()
{
    initialize();
}

void AppDelegate::initialize()
{
    ClassState& state = classState();
    {
        std::lock_guard lock(state.mutex);
        // The flag is set before the prompt is configured and outside the lock. A concurrent
        // second caller returns at once, possibly before the first has finished configuring.
        if (state.initialized) return;
        state.initialized = true;
    }
    auto prompt = RatePrompt::sharedInstance();
    prompt->setEventsUntilPrompt(5);
    prompt->setDaysUntilPrompt(0.0f);
    prompt->setRemindPeriod(0.0f);
}

std::string AppDelegate::analyticsAPIKey()
{
    // Only a non-empty environment value wins. An empty one falls through to the bundle.
    if (const char* key = std::getenv(AnalyticsAPIKeyVariable); key && *key) return key;
    const std::optional<Value> key = NSBundle::mainBundle()->objectForInfoDictionaryKey(AnalyticsAPIKeyInfoKey);
    // A bundle entry that is not a string counts as absent.
    return key && key->isString() ? *key->asString() : std::string();
}

// ---------------------------------------------------------------------------------------------------
// Launch

bool AppDelegate::applicationDidFinishLaunchingWithOptions(UIApplication& application, const Value::Dictionary& launchOptions)
{
    // Every save of the user's data from here on, the launch's own among them, tells how it went: the user
    // hears of one that failed.
    SaveTrouble::start();
    startCrashReporting();
    startAnalytics();
    clearNotificationsOnFirstLaunch(application);
    registerNotificationSettings(application);
    return true;
}

void AppDelegate::startCrashReporting()
{
    KitHost::with({Blackbox::sharedInstance()});
}

void AppDelegate::startAnalytics()
{
    const std::string key = analyticsAPIKey();
    // With no key, the launch continues without an analytics session and logs where the key was
    // looked for.
    if (key.empty()) {
        NSLog("AppDelegate: no analytics API key (%@ or the bundle's %@); analytics not started",
              AnalyticsAPIKeyVariable, AnalyticsAPIKeyInfoKey);
        return;
    }
    Pulse::startSession(key);
}

void AppDelegate::clearNotificationsOnFirstLaunch(UIApplication& application)
{
    auto defaults = NSUserDefaults::standardUserDefaults();
    // Only the key's presence matters. The value stored is false, and it is synchronized at once
    // so a later launch sees it.
    if (defaults->objectForKey(FirstRunKey)) return;
    defaults->setBool(false, FirstRunKey);
    defaults->synchronize();
    // Notifications kept by the system from an earlier installation would fire for reminders that no
    // longer exist; restored data with reminders keeps them.
    if (countEnabledReminders() == 0) application.cancelAllLocalNotifications();
}

// Every system the application runs on here offers notification settings with actions.
void AppDelegate::registerNotificationSettings(UIApplication& application)
{
    // Both actions run in the background without unlocking the device. Their identifiers are the
    // ones the action handler checks.
    auto makeAction = [](const char* identifier, const char* titleKey) {
        auto action = std::make_shared<UIMutableUserNotificationAction>();
        action->setIdentifier(identifier);
        action->setTitle(NSLocalizedString(titleKey));
        action->setActivationMode(UIUserNotificationActivationModeBackground);
        action->setDestructive(false);
        action->setAuthenticationRequired(false);
        return action;
    };
    auto category = std::make_shared<UIMutableUserNotificationCategory>();
    category->setIdentifier(IncrementBadge::ReminderCategory);
    category->setActions({makeAction("1hr", "add1h"), makeAction("30min", "add30min")}, UIUserNotificationActionContextDefault);
    application.registerUserNotificationSettings(UIUserNotificationSettings::settingsForTypes(
        UIUserNotificationTypeAlert | UIUserNotificationTypeBadge | UIUserNotificationTypeSound, {category}));
}

int32_t AppDelegate::countEnabledReminders()
{
    int32_t count = 0;
    // Sums DataController's per-exercise counts over every exercise.
    for (int32_t training = 0; training < DelegateExerciseCount; ++training)
        count += DataController::instance().countEnabledRemindersByTraining(training);
    return count;
}

// ---------------------------------------------------------------------------------------------------
// Notifications

void AppDelegate::applicationDidReceiveLocalNotification(UIApplication& application,
                                                         const std::shared_ptr<UILocalNotification>& notification)
{
    // A notification that arrives while the application is inactive or in the background gets
    // neither the restart nor the alert.
    if (!notification || application.applicationState() != UIApplicationStateActive) return;
    // The delayed block holds the delegate weakly. If the delegate has gone by then, the restart
    // is skipped.
    std::weak_ptr<UIResponder> weak = weak_from_this();
    NSRunLoop::mainRunLoop()->performAfterDelay(RestartDelay, [weak, notification] {
        if (auto self = weak.lock()) std::static_pointer_cast<AppDelegate>(self)->restartNotificationDelay(notification);
    });
    // The alert appears immediately, and the restart follows RestartDelay later.
    showReminderAlert(notification);
}

void AppDelegate::restartNotificationDelay(const std::shared_ptr<UILocalNotification>& notification)
{
    // Zero extra minutes, unlike the 30 and 60 that the postponement actions pass.
    IncrementBadge::restartNotification(notification, 0);
}

void AppDelegate::applicationHandleActionWithIdentifierForLocalNotificationCompletionHandler(
    UIApplication& application, const std::string& identifier, const std::shared_ptr<UILocalNotification>& notification,
    std::function<void()> completionHandler)
{
    // Any other identifier leaves the notification as it is.
    if (identifier == "30min") IncrementBadge::restartNotification(notification, 30);
    else if (identifier == "1hr") IncrementBadge::restartNotification(notification, 60);
    if (completionHandler) completionHandler();
}

void AppDelegate::showReminderAlert(const std::shared_ptr<UILocalNotification>& notification)
{
    // The exercise is the first user-info key without "onetime"; a key that names no exercise has no
    // title to show.
    const Value::Dictionary& info = notification->userInfo();
    if (info.empty()) return;
    // Only the dictionary's first key is read. For example, "3onetime" becomes "3", and "3" stays
    // "3".
    const std::string key = NSString::replaceOccurrences(info.begin()->first, "onetime", "");
    // The remaining text must be one to nine digits, so "12a" and "" are rejected and the number
    // stays below 10^9.
    if (key.empty() || key.find_first_not_of("0123456789") != std::string::npos || key.size() > 9) return;
    const std::optional<std::string> title = Utils::localizedEntry("TrainingTitle", NSString::longLongValue(key));
    // An index with no localized TrainingTitle entry shows nothing.
    if (!title) return;
    auto alert = std::make_shared<UIAlertView>(*title, NSLocalizedString("new_training_message"),
                                               std::weak_ptr<UIAlertViewDelegate>(), "OK");
    alert->show();
}

// ---------------------------------------------------------------------------------------------------
// URLs and the rating prompt

bool AppDelegate::applicationOpenURLSourceApplicationAnnotation(UIApplication& application, const std::string& url,
                                                                const std::string& sourceApplication,
                                                                const Value& annotation)
{
    // An unparsable URL is dropped silently. An empty source application is passed as no value
    // rather than as "".
    if (const std::optional<NSURL> parsed = NSURL::URLWithString(url)) {
        (void)SNSdk::processOpenURL(*parsed, sourceApplication.empty() ? std::nullopt : std::optional<std::string>(sourceApplication));
    }
    return true;
}

void AppDelegate::RatePromptUserDidRequestReminderToRateApp()
{
    // The prompt counts its events again from 0.
    RatePrompt::sharedInstance()->setEventCount(0);
}

// ---------------------------------------------------------------------------------------------------

int AppDelegateMain(int argc, char* argv[])
{
    // Each run builds a fresh delegate through the factory.
    return UIApplicationMain(argc, argv, [] { return std::make_shared<AppDelegate>(); });
}
