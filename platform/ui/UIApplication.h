#pragma once
// UIApplication: the one application object of the process. It holds the application delegate, moves
// through the lifecycle (inactive while launching, active in front, background) posting the lifecycle
// notifications, keeps the badge and the scheduled local notifications, and opens URLs.
//
// The platform drives the lifecycle itself; here a front end or a test does, through launch(),
// enterBackground(), enterForeground(), resignActive(), becomeActive() and terminate().
//
// Local notifications are the system's, not the process's: they are kept in the data folder
// ("Library/LocalNotifications.plist", a binary property list) and survive a restart. They fire on the
// main run loop (a timed source in the common modes, on the stand-in's clock, so running the loop in a
// test fires them). A notification that fires while the application is active goes to the delegate's
// applicationDidReceiveLocalNotification; otherwise it is "delivered": shown by the system (the front
// end lists deliveredLocalNotifications()), its badge number applied, and the user may open the
// application from it or choose one of its category's actions. Notifications that came due while no
// process ran are delivered when the next application object starts.
//
// Main thread, except the read-only getters (applicationState, badge, scheduled list), which any thread
// may call.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/ui/UIApplicationDelegate.h"
#include "platform/ui/UIResponder.h"
#include "platform/ui/UILocalNotification.h"
#include "platform/ui/UIUserNotificationAction.h"
#include "platform/ui/UIUserNotificationCategory.h"
#include "platform/ui/UIUserNotificationSettings.h"

enum UIApplicationState : int64_t {
    UIApplicationStateActive = 0,
    UIApplicationStateInactive = 1,
    UIApplicationStateBackground = 2,
};

enum UIInterfaceOrientation : int64_t {
    UIInterfaceOrientationUnknown = 0,
    UIInterfaceOrientationPortrait = 1,
    UIInterfaceOrientationPortraitUpsideDown = 2,
    UIInterfaceOrientationLandscapeLeft = 4,
    UIInterfaceOrientationLandscapeRight = 3,
};

using UIBackgroundTaskIdentifier = uint64_t;
inline constexpr UIBackgroundTaskIdentifier UIBackgroundTaskInvalid = 0;

// Keys of the launch options.
inline constexpr const char* UIApplicationLaunchOptionsURLKey = "UIApplicationLaunchOptionsURLKey";
inline constexpr const char* UIApplicationLaunchOptionsSourceApplicationKey = "UIApplicationLaunchOptionsSourceApplicationKey";
inline constexpr const char* UIApplicationLaunchOptionsAnnotationKey = "UIApplicationLaunchOptionsAnnotationKey";
inline constexpr const char* UIApplicationLaunchOptionsLocalNotificationKey = "UIApplicationLaunchOptionsLocalNotificationKey";

class UIEvent;
class UIWindow;

class UIApplication : public UIResponder {
public:
    // The process's application object, made on first use; it reads the kept notifications then.
    static std::shared_ptr<UIApplication> sharedApplication();
    // Drops the application object, as if the process ended: the next sharedApplication() is a new one
    // that reads what the old one kept in the data folder. For tests; Environment::resetAll() does it too.
    static void resetSharedApplication();

    ~UIApplication() override;
    UIApplication(const UIApplication&) = delete;
    UIApplication& operator=(const UIApplication&) = delete;

    // The application object holds its delegate strongly (it made it, or was given it at launch).
    std::shared_ptr<UIApplicationDelegate> delegate() const;
    void setDelegate(std::shared_ptr<UIApplicationDelegate> delegate);

    UIApplicationState applicationState() const;

    // --- The lifecycle, driven by a front end or a test ---

    // Launches with `delegate`: when the bundle's information names a main storyboard
    // ("UIMainStoryboardFile", registered with UIStoryboard) and the delegate has no window yet, a
    // screen-sized window is made with the storyboard's initial controller as its root and given to the
    // delegate; then the delegate's applicationDidFinishLaunchingWithOptions,
    // UIApplicationDidFinishLaunchingNotification (user info: the options), the delegate's window made
    // key and visible with its root controller appearing, and becomeActive(). Answers the delegate's
    // answer. Raises NSInternalInconsistencyException when already launched.
    bool launch(std::shared_ptr<UIApplicationDelegate> delegate, const Value::Dictionary& launchOptions = {});
    // Active -> inactive: applicationWillResignActive, UIApplicationWillResignActiveNotification
    // (an incoming call or a system alert). Nothing in another state.
    void resignActive();
    // Inactive -> active: applicationDidBecomeActive, UIApplicationDidBecomeActiveNotification.
    void becomeActive();
    // To the background (resigning active first): applicationDidEnterBackground,
    // UIApplicationDidEnterBackgroundNotification.
    void enterBackground();
    // Background -> inactive (applicationWillEnterForeground, UIApplicationWillEnterForegroundNotification)
    // -> active (becomeActive()).
    void enterForeground();
    // Resigns active if need be, then applicationWillTerminate and UIApplicationWillTerminateNotification;
    // a running main run loop is stopped. Afterwards notifications only get delivered.
    void terminate();
    bool isTerminated() const;
    // The system is short of memory: applicationDidReceiveMemoryWarning and
    // UIApplicationDidReceiveMemoryWarningNotification.
    void didReceiveMemoryWarning();

    // --- Windows and events ---

    // The key window (null when none) and the windows that exist, oldest first.
    UIWindow* keyWindow() const;
    std::vector<UIWindow*> windows() const;
    // Hands the touches of the event to their windows (the front ends' input arrives here).
    void sendEvent(UIEvent& event);
    // The application delegate, when it is a responder.
    std::shared_ptr<UIResponder> nextResponder() const override;

    // --- Badge, idle timer, orientation, background tasks ---

    // Kept with the notifications in the data folder. Setting 0 also clears the delivered notifications,
    // as the system's notification list does.
    int64_t applicationIconBadgeNumber() const;
    void setApplicationIconBadgeNumber(int64_t number);
    // While set, the device does not lock itself; a front end may keep the screen saver off.
    bool isIdleTimerDisabled() const;
    void setIdleTimerDisabled(bool disabled);
    // Portrait until set. Setting another orientation posts
    // UIApplicationDidChangeStatusBarOrientationNotification on the calling thread (the device turned).
    UIInterfaceOrientation statusBarOrientation() const;
    void setStatusBarOrientation(UIInterfaceOrientation orientation);
    // Background tasks are counted but never run out of time here.
    UIBackgroundTaskIdentifier beginBackgroundTaskWithExpirationHandler(std::function<void()> handler);
    void endBackgroundTask(UIBackgroundTaskIdentifier identifier);

    // --- Local notifications ---

    // Keeps a copy; it first fires at its fire date (at once when it has none or the date is past).
    // Raises NSInvalidArgumentException when its user info is not a property list.
    void scheduleLocalNotification(const std::shared_ptr<UILocalNotification>& notification);
    // Cancels every scheduled (and delivered) notification equal to the given one.
    void cancelLocalNotification(const std::shared_ptr<UILocalNotification>& notification);
    // The scheduled notifications become `notifications`, in that order, in one change: each equal to a
    // scheduled one takes that one's place in time (a repeating one that has fired stays fired and does
    // not fire again), any other is scheduled as scheduleLocalNotification does; scheduled ones not
    // named go. Of two equal scheduled ones, one named once stays once. The delivered notifications and
    // the badge are left as they are. Raises NSInvalidArgumentException, changing nothing, when a user
    // info is not a property list.
    void setScheduledLocalNotifications(const std::vector<std::shared_ptr<UILocalNotification>>& notifications);
    void cancelAllLocalNotifications();
    // The list is written at each change (WriteReport hears how it went); one that could not be written
    // stays in memory. This writes it again when its last write failed; whether the file holds the list
    // (a write gathered for later counts as not yet).
    bool saveLocalNotifications();
    // The file the list is kept in.
    static std::filesystem::path localNotificationsFile();
    // Copies, in the order scheduled. A repeating notification that has fired stays, with its first fire
    // date; a one-time notification leaves the list when it fires.
    std::vector<std::shared_ptr<UILocalNotification>> scheduledLocalNotifications() const;
    // When the scheduled notification equal to `notification` fires next; empty when none is scheduled.
    std::optional<NSDate> nextFireDateForLocalNotification(const std::shared_ptr<UILocalNotification>& notification) const;

    void registerUserNotificationSettings(const std::shared_ptr<UIUserNotificationSettings>& settings);
    // The registered settings (kept in the data folder); no types and no categories before any.
    std::shared_ptr<UIUserNotificationSettings> currentUserNotificationSettings() const;

    // --- What the system shows of notifications (front ends and tests) ---

    // Notifications fired while the application was not active, oldest first, until the user opens or
    // acts on them, the badge is set to 0 or they are cancelled.
    std::vector<std::shared_ptr<UILocalNotification>> deliveredLocalNotifications() const;
    // The actions the notification's category offers in `context`; empty without a category.
    UIUserNotificationCategory::Actions actionsForLocalNotification(const std::shared_ptr<UILocalNotification>& notification,
                                                                     UIUserNotificationActionContext context =
                                                                         UIUserNotificationActionContextDefault) const;
    // The user taps a delivered notification: it leaves the delivered list, the application comes to the
    // front (inactive), the delegate's applicationDidReceiveLocalNotification is called, and it becomes
    // active.
    void openDeliveredLocalNotification(const std::shared_ptr<UILocalNotification>& notification);
    // The user chooses the action `identifier` of a delivered notification: it leaves the delivered
    // list; an action registered with the foreground activation mode brings the application to the
    // front first; then the delegate's
    // applicationHandleActionWithIdentifierForLocalNotificationCompletionHandler is called with a
    // completion handler that runs `onCompleted` (if given) when the delegate calls it.
    void performActionForLocalNotification(const std::string& identifier,
                                           const std::shared_ptr<UILocalNotification>& notification,
                                           std::function<void()> onCompleted = {});

    // --- URLs ---

    // Handlers of URL schemes, the system's registry of other applications (a browser for "http", the
    // store, a social network's own client...). The scheme is compared without case. Kept across
    // application objects; emptied by Environment::resetAll().
    using URLHandler = std::function<bool(const std::string& url)>;
    static void registerURLHandler(const std::string& scheme, URLHandler handler);
    static void unregisterURLHandler(const std::string& scheme);

    // YES when a handler is registered for the URL's scheme.
    bool canOpenURL(const std::string& url) const;
    // Hands the URL to its scheme's handler and answers the handler's answer; NO without a handler.
    bool openURL(const std::string& url);
    // The last URL that openURL handed to another application (whose handler took it); empty when none
    // since the process started (or Environment::resetAll()).
    static std::string lastOpenedURL();
    // Another application opens a URL of this one (a login callback): the delegate's
    // applicationOpenURLSourceApplicationAnnotation, whose answer is returned.
    bool openURLFromSourceApplication(const std::string& url, const std::string& sourceApplication,
                                      const Value& annotation = {});

private:
    struct Scheduled;
    class NotificationSource;

    UIApplication();
    void start();
    std::shared_ptr<UIApplication> self();
    void prepareMainWindow(UIApplicationDelegate& delegate);
    void showMainWindow(UIApplicationDelegate& delegate);
    void setState(UIApplicationState state);
    void post(const char* name, Value::Dictionary userInfo = {});
    template <class F> void callDelegate(F&& call);

    // Notifications. The *Locked functions need mutex_ held.
    void load();
    void saveLocked() const;
    void fireDue(NSDate now);
    std::optional<NSDate> nextFireDate() const;
    void updateSource();
    void deliverLocked(const std::shared_ptr<UILocalNotification>& notification);
    bool takeDeliveredLocked(const std::shared_ptr<UILocalNotification>& notification);
    // Moves a repeating notification to its first firing after `after`; NO when it does not repeat.
    bool advanceAfter(Scheduled& s, NSDate after) const;
    // A notification newly scheduled now: its first firing, and its wall-clock time when it has a zone.
    static Scheduled newlyScheduled(const UILocalNotification& notification);

    mutable std::mutex mutex_;
    std::shared_ptr<UIApplicationDelegate> delegate_;
    UIApplicationState state_ = UIApplicationStateInactive;
    bool launched_ = false;
    bool terminated_ = false;
    bool idleTimerDisabled_ = false;
    UIInterfaceOrientation statusBarOrientation_ = UIInterfaceOrientationPortrait;
    int64_t badge_ = 0;
    UIBackgroundTaskIdentifier nextBackgroundTask_ = 1;
    std::vector<Scheduled> scheduled_;
    std::vector<std::shared_ptr<UILocalNotification>> delivered_;
    std::shared_ptr<UIUserNotificationSettings> settings_;
    std::shared_ptr<NotificationSource> source_;
    mutable bool unsaved_ = false;   // the last write of the list failed
};

// The platform's application main for a front end: launches the shared application with the delegate
// `makeDelegate` makes, runs the main run loop until terminate(), and answers 0.
int UIApplicationMain(int argc, char* argv[], const std::function<std::shared_ptr<UIApplicationDelegate>()>& makeDelegate);
