/*
 * Keeps the application's shared object: its lifecycle states and delegate calls, its badge, its
 * notification settings, its local notifications and the process-wide URL handlers.
 * sharedApplication creates the one object and starts it. Starting loads the notifications file
 * from the library folder, delivers what came due while no process ran, and adds a timed source to
 * the main run loop. Each change to the schedule is made under mutex_ and written by saveLocked,
 * then updateSource, called outside the lock, tells the run loop and the desktop the new dates.
 * When a date comes, fireDue hands the due notifications to an active delegate or keeps them as
 * delivered. Each lifecycle step calls the delegate first and then posts its notification.
 */
#include "platform/ui/UIApplication.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSCalendar.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSLocale.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/WriteGathering.h"
#include "platform/foundation/WriteReport.h"
#include "platform/ui/DesktopServices.h"
#include "platform/ui/UIEvent.h"
#include "platform/ui/UIStoryboard.h"
#include "platform/ui/UITouch.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"

namespace {

// The file name and the keys of its dictionary and of each scheduled item; saveLocked writes them
// and load reads them.
constexpr const char* kNotificationsFile = "LocalNotifications.plist";
constexpr const char* kScheduledKey = "scheduled";
constexpr const char* kNextFireDateKey = "nextFireDate";
constexpr const char* kWallClockKey = "wallClock";
constexpr const char* kNextWallClockKey = "nextWallClock";
constexpr const char* kDeliveredKey = "delivered";
constexpr const char* kBadgeKey = "badge";
constexpr const char* kSettingsKey = "settings";

// Roughly how long a calendar unit lasts, to start the search for the next repeat near its answer.
std::optional<double> approximateUnitSeconds(NSCalendarUnit unit)
{
    constexpr double day = 86400;
    // Only an estimate: a month counts as 30.44 × 86400 = 2,630,016 s. advanceAfter starts two
    // units early, so a slightly wrong length still begins the search before the answer.
    switch (unit) {
    case NSCalendarUnitYear: return 365.2425 * day;
    case NSCalendarUnitQuarter: return 91.31 * day;
    case NSCalendarUnitMonth: return 30.44 * day;
    case NSCalendarUnitWeekOfYear:
    case NSCalendarUnitWeekOfMonth: return 7 * day;
    case NSCalendarUnitDay:
    case NSCalendarUnitWeekday: return day;
    case NSCalendarUnitHour: return 3600;
    case NSCalendarUnitMinute: return 60;
    case NSCalendarUnitSecond: return 1;
    default: return std::nullopt;   // not a unit a notification can repeat by
    }
}

// A wall-clock time is kept as the date whose fields, read in GMT, are what the clock shows.
NSCalendar& gmtCalendar()
{
    // thread_local gives each thread its own calendar. The zero offset reads a stored wall-clock
    // date back as exactly the fields it shows.
    thread_local NSCalendar calendar(NSLocale("en_US_POSIX"), NSTimeZone::timeZoneForSecondsFromGMT(0));
    return calendar;
}

// The moment at which a clock in `zone` shows `wall`. A time that a change of the clocks skips comes
// that much later, as the calendar moves it.
std::optional<NSDate> momentOfWallClock(NSDate wall, const std::shared_ptr<NSTimeZone>& zone)
{
    // Fractions of a second are not among the fields. They are split off at 439 and added back, so
    // 0.75 s past a whole second stays 0.75 s past it. Example: a wall clock of 09:00 in a zone
    // two hours ahead of GMT gives the moment that is 07:00 GMT.
    constexpr uint64_t kFields = NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay | NSCalendarUnitHour |
                                 NSCalendarUnitMinute | NSCalendarUnitSecond;
    const NSDateComponents fields = gmtCalendar().components(kFields, wall);
    const auto whole = NSCalendar(NSLocale("en_US_POSIX"), zone).dateFromComponents(fields);
    // When the zone's calendar cannot build the date, the caller falls back to the date it already
    // had.
    if (!whole) return std::nullopt;
    const double fraction = wall.secondsSinceReferenceDate - std::floor(wall.secondsSinceReferenceDate);
    return whole->dateByAddingTimeInterval(fraction);
}

std::string schemeOf(const std::string& url)
{
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return {};
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return scheme;
}

// The actions a notification's category offers in the default context, from `settings`.
UIUserNotificationCategory::Actions categoryActions(const std::shared_ptr<UIUserNotificationSettings>& settings,
                                                    const UILocalNotification& notification)
{
    if (!settings || notification.category().empty()) return {};
    auto category = settings->categoryWithIdentifier(notification.category());
    return category ? category->actionsForContext(UIUserNotificationActionContextDefault) : UIUserNotificationCategory::Actions{};
}

using ShownNotifications = std::vector<std::pair<std::shared_ptr<UILocalNotification>, UIUserNotificationCategory::Actions>>;

// What the system shows of delivered notifications goes to the desktop, when one is installed.
void showOnDesktop(const ShownNotifications& shown, int64_t badge)
{
    // When nothing is shown, the badge is not sent either.
    if (shown.empty()) return;
    auto desktop = DesktopServices::current();
    if (!desktop) return;
    for (const auto& [notification, actions] : shown) desktop->showNotification(notification, actions);
    desktop->badgeChanged(badge);
}

// What the platform raises for a notification it cannot keep.
void requirePropertyListUserInfo(const UILocalNotification& notification)
{
    // Trying a binary encoding of the user info checks it. The exception is raised before anything
    // is stored, so the schedule and the file stay as they were.
    NSError error;
    if (!PropertyList::toBinary(Value(notification.userInfo()), &error))
        NSException::raise(NSInvalidArgumentException, "The local notification's user info is not a property list");
}

// The desktop opens web and mail links, and the store's pages, that no application of ours takes.
bool desktopOpens(const std::string& scheme)
{
    return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "itms-apps" || scheme == "itms";
}

// One table for the whole process, keyed by lowercased scheme and shared by every application
// object.
struct URLHandlers {
    std::mutex mutex;
    std::map<std::string, UIApplication::URLHandler> handlers;
    std::string lastOpened;   // the last URL a handler took
};

URLHandlers& urlHandlers()
{
    static URLHandlers h;
    static std::once_flag once;
    std::call_once(once, [] {
        Environment::registerReset("UIApplication.urlHandlers", [] {
            // old is declared before the lock, so the handlers are destroyed after the mutex is
            // released and their destructors run without it.
            std::map<std::string, UIApplication::URLHandler> old;
            std::lock_guard lock(h.mutex);
            old.swap(h.handlers);
            h.lastOpened.clear();
        });
    });
    return h;
}

struct SharedHolder {
    std::mutex mutex;
    std::shared_ptr<UIApplication> application;
};

SharedHolder& sharedHolder()
{
    static SharedHolder h;
    return h;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------

// A notification with a time zone is an alarm clock: it fires whenever a clock in the zone the device is
// in then shows its wall-clock time (or, for a time a change of the clocks skips, as soon after as the
// clock allows), and its repeats count on the wall clock from that first time. The wall-clock time is
// the fire date's components when the application gave them, else the fire date read in its zone. One
// without a zone fires at an absolute moment, its repeats counted in GMT.
struct UIApplication::Scheduled {
    // nextFire is the absolute moment of the next firing. The wall-clock fields hold the first
    // time and the time of nextFire, stored as dates read in GMT.
    std::shared_ptr<UILocalNotification> notification;
    NSDate nextFire;
    std::optional<NSDate> firstWallClock {};   // zoned notifications only
    std::optional<NSDate> nextWallClock {};
};

// Fires the due notifications of the application on the main run loop.
class UIApplication::NotificationSource : public RunLoopTimedSource {
public:
    // The weak pointer keeps the run loop's hold on the source from keeping the application alive;
    // once the application is gone, fireDue does nothing.
    explicit NotificationSource(std::weak_ptr<UIApplication> application) : application_(std::move(application)) {}
    void reschedule(std::optional<NSDate> date) { setNextFireDate(date); }

protected:
    void fireDue(NSDate due) override
    {
        if (auto application = application_.lock()) application->fireDue(due);
    }

private:
    std::weak_ptr<UIApplication> application_;
};

// ---------------------------------------------------------------------------------------------------
// The shared object

std::shared_ptr<UIApplication> UIApplication::sharedApplication()
{
    SharedHolder& h = sharedHolder();
    std::unique_lock lock(h.mutex);
    // The reset hook is registered once, on the first creation.
    if (!h.application) {
        static std::once_flag registered;
        std::call_once(registered, [] {
            Environment::registerReset("UIApplication.shared", [] { UIApplication::resetSharedApplication(); });
        });
        // The application must be owned by a shared_ptr before start, because start calls self(),
        // which uses shared_from_this.
        std::shared_ptr<UIApplication> application(new UIApplication());
        h.application = application;
        // The holder's lock is released before start. A call back into sharedApplication during
        // start then finds the stored object instead of blocking.
        lock.unlock();
        application->start();
        return application;
    }
    return h.application;
}

void UIApplication::resetSharedApplication()
{
    std::shared_ptr<UIApplication> old;
    {
        SharedHolder& h = sharedHolder();
        std::lock_guard lock(h.mutex);
        // The old object leaves the holder under the lock. Its source is invalidated outside the
        // lock, so the run loop stops firing it before the last reference can go.
        old.swap(h.application);
    }
    if (old && old->source_) old->source_->invalidate();
}

UIApplication::UIApplication() = default;

UIApplication::~UIApplication()
{
    if (source_) source_->invalidate();
}

void UIApplication::start()
{
    // load fills scheduled_ first; updateSource then gives the new source the earliest of the
    // loaded dates.
    load();
    source_ = std::make_shared<NotificationSource>(self());
    NSRunLoop::mainRunLoop()->addTimedSource(source_, NSRunLoopCommonModes);
    updateSource();
}

std::shared_ptr<UIApplication> UIApplication::self()
{
    return std::static_pointer_cast<UIApplication>(shared_from_this());
}

std::shared_ptr<UIApplicationDelegate> UIApplication::delegate() const
{
    std::lock_guard lock(mutex_);
    return delegate_;
}

void UIApplication::setDelegate(std::shared_ptr<UIApplicationDelegate> delegate)
{
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

UIApplicationState UIApplication::applicationState() const
{
    std::lock_guard lock(mutex_);
    return state_;
}

void UIApplication::setState(UIApplicationState state)
{
    std::lock_guard lock(mutex_);
    state_ = state;
}

void UIApplication::post(const char* name, Value::Dictionary userInfo)
{
    // The notifications are posted with this object as their sender.
    NSNotificationCenter::defaultCenter()->postNotificationName(name, this, std::move(userInfo));
}

template <class F>
void UIApplication::callDelegate(F&& call)
{
    // The delegate is taken under the lock and called without it. The delegate may call back into
    // the application, and the copy keeps it alive even if setDelegate replaces it during the
    // call.
    std::shared_ptr<UIApplicationDelegate> d = delegate();
    if (d) call(*d);
}

// ---------------------------------------------------------------------------------------------------
// Lifecycle

bool UIApplication::launch(std::shared_ptr<UIApplicationDelegate> delegate, const Value::Dictionary& launchOptions)
{
    {
        std::lock_guard lock(mutex_);
        // A second launch raises; the first one sets the state to inactive before any delegate
        // call.
        if (launched_) NSException::raise(NSInternalInconsistencyException, "The application has already launched");
        launched_ = true;
        delegate_ = delegate;
        state_ = UIApplicationStateInactive;
    }
    // The storyboard window is made before didFinishLaunching, so the delegate finds it there. It
    // is shown only afterwards, and the application becomes active last. With no delegate the
    // answer is true.
    if (delegate) prepareMainWindow(*delegate);
    bool result = true;
    callDelegate([&](UIApplicationDelegate& d) { result = d.applicationDidFinishLaunchingWithOptions(*this, launchOptions); });
    post(UIApplicationDidFinishLaunchingNotification, launchOptions);
    if (delegate) showMainWindow(*delegate);
    becomeActive();
    return result;
}

void UIApplication::prepareMainWindow(UIApplicationDelegate& delegate)
{
    // A window the delegate already has is kept.
    if (delegate.window()) return;
    const auto name = NSBundle::mainBundle()->objectForInfoDictionaryKey("UIMainStoryboardFile");
    // The Info key must hold a string that names an existing storyboard; otherwise no window is
    // made.
    if (!name || !name->isString() || !UIStoryboard::hasStoryboardNamed(*name->asString())) return;
    auto window = std::make_shared<UIWindow>();
    window->setRootViewController(UIStoryboard::storyboardWithName(*name->asString())->instantiateInitialViewController());
    delegate.setWindow(window);
}

void UIApplication::showMainWindow(UIApplicationDelegate& delegate)
{
    auto window = delegate.window();
    if (!window) return;
    window->setApplicationResponder(self());
    // makeKeyAndVisible is called only when the window is not already key and shown.
    if (!window->isKeyWindow() || window->isHidden()) window->makeKeyAndVisible();
    // The first screen appears with its window, before the application becomes active.
    if (auto root = window->rootViewController()) {
        root->beginAppearanceTransition(true, false);
        root->endAppearanceTransition();
    }
}

UIWindow* UIApplication::keyWindow() const
{
    return UIWindow::keyWindow();
}

std::vector<UIWindow*> UIApplication::windows() const
{
    return UIWindow::windows();
}

void UIApplication::sendEvent(UIEvent& event)
{
    std::vector<std::shared_ptr<UIWindow>> windows;
    // Each distinct window among the touches is collected once, in the order of the first touch in
    // it, so a window receives the event once however many of its touches it carries.
    for (const auto& touch : event.allTouches()) {
        auto window = touch->window();
        if (window && std::find(windows.begin(), windows.end(), window) == windows.end()) windows.push_back(window);
    }
    for (const auto& window : windows) {
        window->setApplicationResponder(self());
        window->sendEvent(&event);
    }
}

std::shared_ptr<UIResponder> UIApplication::nextResponder() const
{
    // Answers the delegate when it is also a responder, else null.
    return std::dynamic_pointer_cast<UIResponder>(delegate());
}

void UIApplication::resignActive()
{
    // Acts only from the active state; from any other state nothing is called or posted.
    if (applicationState() != UIApplicationStateActive) return;
    callDelegate([&](UIApplicationDelegate& d) { d.applicationWillResignActive(*this); });
    post(UIApplicationWillResignActiveNotification);
    setState(UIApplicationStateInactive);
}

void UIApplication::becomeActive()
{
    {
        std::lock_guard lock(mutex_);
        // The check and the change share one lock, so two callers cannot both announce the
        // activation. A terminated application never becomes active again.
        if (state_ != UIApplicationStateInactive || terminated_) return;
        state_ = UIApplicationStateActive;
    }
    callDelegate([&](UIApplicationDelegate& d) { d.applicationDidBecomeActive(*this); });
    post(UIApplicationDidBecomeActiveNotification);
}

void UIApplication::enterBackground()
{
    // Going through resignActive first makes an active application pass through inactive. An
    // application already in the background returns without repeating the callbacks.
    resignActive();
    {
        std::lock_guard lock(mutex_);
        if (state_ != UIApplicationStateInactive) return;
        state_ = UIApplicationStateBackground;
    }
    callDelegate([&](UIApplicationDelegate& d) { d.applicationDidEnterBackground(*this); });
    post(UIApplicationDidEnterBackgroundNotification);
}

void UIApplication::enterForeground()
{
    {
        std::lock_guard lock(mutex_);
        // Only a background application that has not terminated comes forward. The state stays
        // background until the delegate and the observers have heard.
        if (state_ != UIApplicationStateBackground || terminated_) return;
    }
    // Observers see the background state while the application comes forward.
    callDelegate([&](UIApplicationDelegate& d) { d.applicationWillEnterForeground(*this); });
    post(UIApplicationWillEnterForegroundNotification);
    setState(UIApplicationStateInactive);
    becomeActive();
}

void UIApplication::terminate()
{
    // Runs once; enterBackground first means an active delegate hears resign, then background,
    // then terminate.
    if (isTerminated()) return;
    enterBackground();
    callDelegate([&](UIApplicationDelegate& d) { d.applicationWillTerminate(*this); });
    post(UIApplicationWillTerminateNotification);
    {
        std::lock_guard lock(mutex_);
        terminated_ = true;
        state_ = UIApplicationStateBackground;
    }
    // The alarms stay with the desktop while no process runs.
    if (auto desktop = DesktopServices::current()) {
        std::vector<NSDate> dates;
        for (const auto& n : scheduledLocalNotifications()) {
            if (auto date = nextFireDateForLocalNotification(n)) dates.push_back(*date);
        }
        std::sort(dates.begin(), dates.end());
        desktop->scheduleChanged(dates, true);
    }
    auto loop = NSRunLoop::mainRunLoop();
    // The main run loop is stopped only while it runs in some mode, so UIApplicationMain's loop
    // returns and sees the termination.
    if (!loop->currentMode().empty()) loop->stop();
}

bool UIApplication::isTerminated() const
{
    std::lock_guard lock(mutex_);
    return terminated_;
}

void UIApplication::didReceiveMemoryWarning()
{
    callDelegate([&](UIApplicationDelegate& d) { d.applicationDidReceiveMemoryWarning(*this); });
    post(UIApplicationDidReceiveMemoryWarningNotification);
}

// ---------------------------------------------------------------------------------------------------
// Badge, idle timer, background tasks

int64_t UIApplication::applicationIconBadgeNumber() const
{
    std::lock_guard lock(mutex_);
    return badge_;
}

void UIApplication::setApplicationIconBadgeNumber(int64_t number)
{
    int64_t badge = 0;
    {
        std::lock_guard lock(mutex_);
        // Negative numbers become 0, and a badge of 0 also empties the delivered list. So -3
        // stores 0 and clears what was delivered.
        badge = badge_ = std::max<int64_t>(number, 0);
        if (badge_ == 0) delivered_.clear();
        saveLocked();
    }
    // The desktop is told outside the lock.
    if (auto desktop = DesktopServices::current()) desktop->badgeChanged(badge);
}

bool UIApplication::isIdleTimerDisabled() const
{
    std::lock_guard lock(mutex_);
    return idleTimerDisabled_;
}

void UIApplication::setIdleTimerDisabled(bool disabled)
{
    std::lock_guard lock(mutex_);
    idleTimerDisabled_ = disabled;
}

UIInterfaceOrientation UIApplication::statusBarOrientation() const
{
    std::lock_guard lock(mutex_);
    return statusBarOrientation_;
}

void UIApplication::setStatusBarOrientation(UIInterfaceOrientation orientation)
{
    {
        std::lock_guard lock(mutex_);
        // Setting the same orientation posts nothing.
        if (statusBarOrientation_ == orientation) return;
        statusBarOrientation_ = orientation;
    }
    post(UIApplicationDidChangeStatusBarOrientationNotification);
}

UIBackgroundTaskIdentifier UIApplication::beginBackgroundTaskWithExpirationHandler(std::function<void()> handler)
{
    std::lock_guard lock(mutex_);
    // Identifiers come from a counter, one higher on each call.
    return nextBackgroundTask_++;
}

void UIApplication::endBackgroundTask(UIBackgroundTaskIdentifier identifier) {}

// ---------------------------------------------------------------------------------------------------
// Local notifications

UIApplication::Scheduled UIApplication::newlyScheduled(const UILocalNotification& notification)
{
    // Without a fire date the notification counts as due now, so the next pass fires it.
    const NSDate first = notification.fireDate().value_or(Clock::now());
    Scheduled s { notification.copy(), first };
    // Only a notification with both a zone and a fire date is zoned. Example: a fire date of 08:00
    // GMT in a zone two hours ahead gives the wall clock 10:00. In a device zone five hours ahead,
    // nextFire becomes 05:00 GMT. If no such moment can be built, the fire date is kept.
    if (notification.timeZone() && notification.fireDate()) {
        s.firstWallClock = notification.fireDateWallClock().value_or(
            first.dateByAddingTimeInterval(double(notification.timeZone()->secondsFromGMTForDate(first))));
        s.nextWallClock = s.firstWallClock;
        s.nextFire = momentOfWallClock(*s.firstWallClock, NSTimeZone::defaultTimeZone()).value_or(first);
    }
    return s;
}

void UIApplication::scheduleLocalNotification(const std::shared_ptr<UILocalNotification>& notification)
{
    if (!notification) return;
    // The check comes before the lock, so a rejected notification leaves the schedule untouched.
    requirePropertyListUserInfo(*notification);
    {
        std::lock_guard lock(mutex_);
        scheduled_.push_back(newlyScheduled(*notification));
        saveLocked();
    }
    updateSource();
}

void UIApplication::setScheduledLocalNotifications(const std::vector<std::shared_ptr<UILocalNotification>>& notifications)
{
    // Every entry is checked before anything changes, so one bad entry leaves the whole schedule
    // as it was.
    for (const auto& notification : notifications) {
        if (notification) requirePropertyListUserInfo(*notification);
    }
    {
        std::lock_guard lock(mutex_);
        std::vector<Scheduled> before = std::move(scheduled_);
        std::vector<bool> taken(before.size(), false);
        scheduled_.clear();
        for (const auto& notification : notifications) {
            if (!notification) continue;
            size_t i = 0;
            while (i < before.size() && (taken[i] || !(*before[i].notification == *notification))) ++i;
            if (i < before.size()) {
                taken[i] = true;
                scheduled_.push_back(std::move(before[i]));
            } else {
                scheduled_.push_back(newlyScheduled(*notification));
            }
        }
        saveLocked();
    }
    updateSource();
}

void UIApplication::cancelLocalNotification(const std::shared_ptr<UILocalNotification>& notification)
{
    if (!notification) return;
    {
        std::lock_guard lock(mutex_);
        // Every equal entry goes, both scheduled and delivered.
        std::erase_if(scheduled_, [&](const Scheduled& s) { return *s.notification == *notification; });
        std::erase_if(delivered_, [&](const auto& d) { return *d == *notification; });
        saveLocked();
    }
    updateSource();
}

void UIApplication::cancelAllLocalNotifications()
{
    {
        std::lock_guard lock(mutex_);
        scheduled_.clear();
        delivered_.clear();
        saveLocked();
    }
    updateSource();
}

std::vector<std::shared_ptr<UILocalNotification>> UIApplication::scheduledLocalNotifications() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<UILocalNotification>> list;
    // Each entry is given as copy(), in the order of the schedule.
    for (const Scheduled& s : scheduled_) list.push_back(s.notification->copy());
    return list;
}

std::optional<NSDate> UIApplication::nextFireDateForLocalNotification(const std::shared_ptr<UILocalNotification>& notification) const
{
    if (!notification) return std::nullopt;
    std::lock_guard lock(mutex_);
    for (const Scheduled& s : scheduled_) {
        // The first equal entry decides; an unscheduled notification gives nullopt.
        if (*s.notification == *notification) return s.nextFire;
    }
    return std::nullopt;
}

void UIApplication::registerUserNotificationSettings(const std::shared_ptr<UIUserNotificationSettings>& settings)
{
    if (!settings) return;
    {
        std::lock_guard lock(mutex_);
        // The settings are stored and written at once, so currentUserNotificationSettings returns
        // them before the delegate hears of them.
        settings_ = settings;
        saveLocked();
    }
    // The platform asks the user first and answers later: the delegate hears of it on the next pass.
    std::weak_ptr<UIApplication> weak = self();
    // The weak pointer lets a reset application go before the block runs; the block then does
    // nothing.
    NSRunLoop::mainRunLoop()->performBlock([weak, settings] {
        if (auto self = weak.lock())
            self->callDelegate([&](UIApplicationDelegate& d) { d.applicationDidRegisterUserNotificationSettings(*self, settings); });
    });
}

std::shared_ptr<UIUserNotificationSettings> UIApplication::currentUserNotificationSettings() const
{
    std::lock_guard lock(mutex_);
    // Never null: without registered settings it answers settings of no type and no categories.
    return settings_ ? settings_ : UIUserNotificationSettings::settingsForTypes(UIUserNotificationTypeNone, {});
}

std::vector<std::shared_ptr<UILocalNotification>> UIApplication::deliveredLocalNotifications() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<UILocalNotification>> list;
    for (const auto& d : delivered_) list.push_back(d->copy());
    return list;
}

UIUserNotificationCategory::Actions UIApplication::actionsForLocalNotification(
    const std::shared_ptr<UILocalNotification>& notification, UIUserNotificationActionContext context) const
{
    if (!notification || notification->category().empty()) return {};
    auto category = currentUserNotificationSettings()->categoryWithIdentifier(notification->category());
    return category ? category->actionsForContext(context) : UIUserNotificationCategory::Actions{};
}

void UIApplication::openDeliveredLocalNotification(const std::shared_ptr<UILocalNotification>& notification)
{
    if (!notification) return;
    UIApplicationState state;
    {
        std::lock_guard lock(mutex_);
        // The first equal delivered entry is removed, if there is one; opening one that is not
        // listed still reaches the delegate.
        takeDeliveredLocked(notification);
        saveLocked();
        state = state_;
    }
    // Only from the background does it pass through will-enter-foreground to inactive. From the
    // active state, becomeActive at the end does nothing.
    if (state == UIApplicationStateBackground) {
        callDelegate([&](UIApplicationDelegate& d) { d.applicationWillEnterForeground(*this); });
        post(UIApplicationWillEnterForegroundNotification);
        setState(UIApplicationStateInactive);
    }
    const auto copy = notification->copy();
    callDelegate([&](UIApplicationDelegate& d) { d.applicationDidReceiveLocalNotification(*this, copy); });
    becomeActive();
}

void UIApplication::performActionForLocalNotification(const std::string& identifier,
                                                      const std::shared_ptr<UILocalNotification>& notification,
                                                      std::function<void()> onCompleted)
{
    if (!notification) return;
    bool foreground = false;
    // The last action with a matching identifier decides. An unknown identifier counts as a
    // background action, so the delegate is called without the application coming forward.
    for (const auto& action : actionsForLocalNotification(notification)) {
        if (action->identifier() == identifier)
            foreground = action->activationMode() == UIUserNotificationActivationModeForeground;
    }
    UIApplicationState state;
    {
        std::lock_guard lock(mutex_);
        takeDeliveredLocked(notification);
        saveLocked();
        state = state_;
    }
    if (foreground && state == UIApplicationStateBackground) {
        callDelegate([&](UIApplicationDelegate& d) { d.applicationWillEnterForeground(*this); });
        post(UIApplicationWillEnterForegroundNotification);
        setState(UIApplicationStateInactive);
    }
    // The delegate may call the handler at once or later, but only its first call counts.
    auto done = std::make_shared<bool>(false);
    std::function<void()> completionHandler = [done, onCompleted = std::move(onCompleted)] {
        // The first call runs onCompleted; later calls return at once.
        if (*done) return;
        *done = true;
        if (onCompleted) onCompleted();
    };
    const auto copy = notification->copy();
    callDelegate([&](UIApplicationDelegate& d) {
        d.applicationHandleActionWithIdentifierForLocalNotificationCompletionHandler(*this, identifier, copy,
                                                                                      completionHandler);
    });
    if (foreground) becomeActive();
}

// Needs mutex_ held: keeps the notification among the delivered ones and applies its badge.
void UIApplication::deliverLocked(const std::shared_ptr<UILocalNotification>& notification)
{
    delivered_.push_back(notification);
    // Only a positive number replaces the badge, and it replaces rather than adds: a badge of 3
    // and a notification with 5 give 5, while 0 leaves 3.
    if (notification->applicationIconBadgeNumber() > 0) badge_ = notification->applicationIconBadgeNumber();
}

bool UIApplication::takeDeliveredLocked(const std::shared_ptr<UILocalNotification>& notification)
{
    // Removes only the first equal entry and reports whether one was found.
    auto it = std::find_if(delivered_.begin(), delivered_.end(), [&](const auto& d) { return *d == *notification; });
    if (it == delivered_.end()) return false;
    delivered_.erase(it);
    return true;
}

bool UIApplication::advanceAfter(Scheduled& s, NSDate after) const
{
    const UILocalNotification& notification = *s.notification;
    const NSCalendarUnit unit = notification.repeatInterval();
    const auto approximate = approximateUnitSeconds(unit);
    // false drops the notification: no repeat unit, no fire date, a calendar failure, or no later
    // time within 100000 tries.
    if (!approximate || !notification.fireDate()) return false;
    const NSDate first = s.firstWallClock.value_or(*notification.fireDate());
    const auto zone = NSTimeZone::defaultTimeZone();
    // Each repeat counts from the first time (the 31st stays the 31st where a month has one): on the wall
    // clock for a zoned notification, so that whole days and weeks keep their time of day.
    // How far the wall clock (without a zone, time itself) went from the first time to `after`, to start
    // the search a few units before the answer.
    const double elapsed = s.firstWallClock
        ? s.nextWallClock.value_or(first).timeIntervalSinceDate(first) + after.timeIntervalSinceDate(s.nextFire)
        : after.timeIntervalSinceDate(first);
    // Example: a daily repeat with about ten days elapsed starts at k = 10 - 2 = 8 and tries 8, 9,
    // 10… until the moment passes `after`. k is never below 1.
    int64_t k = std::max<int64_t>(1, int64_t(std::floor(elapsed / *approximate)) - 2);
    for (int steps = 0; steps < 100000; ++steps, ++k) {
        // Each try adds k units to the first time in GMT, so the wall clock keeps its time of day.
        // It never adds to the previous result.
        const auto date = gmtCalendar().dateByAddingUnit(unit, k, first);
        if (!date) return false;
        const auto moment = s.firstWallClock ? momentOfWallClock(*date, zone) : date;
        if (!moment) return false;
        // The moment must be strictly after `after`, so the repeat that just fired is never chosen
        // again.
        if (*moment > after) {
            s.nextFire = *moment;
            if (s.firstWallClock) s.nextWallClock = *date;
            return true;
        }
    }
    return false;
}

void UIApplication::fireDue(NSDate due)
{
    // Taking the later of the source's date and the clock means a source that wakes early still
    // fires everything due by its date.
    const NSDate now = std::max(due, Clock::now());
    std::vector<std::shared_ptr<UILocalNotification>> fired;
    bool toDelegate = false;
    ShownNotifications shown;
    int64_t badge = 0;
    {
        std::lock_guard lock(mutex_);
        std::vector<size_t> order;
        for (size_t i = 0; i < scheduled_.size(); ++i) {
            if (scheduled_[i].nextFire <= now) order.push_back(i);
        }
        // Due entries fire in order of their dates; the stable sort keeps scheduling order for
        // equal dates.
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return scheduled_[a].nextFire < scheduled_[b].nextFire; });
        std::vector<bool> gone(scheduled_.size(), false);
        for (size_t i : order) {
            Scheduled& s = scheduled_[i];
            fired.push_back(s.notification->copy());
            // advanceAfter skips every missed repeat. An hourly notification three hours late
            // fires once, and its next time is the first hour after now.
            if (!advanceAfter(s, now)) gone[i] = true;
        }
        if (!fired.empty()) {
            std::vector<Scheduled> kept;
            for (size_t i = 0; i < scheduled_.size(); ++i) {
                if (!gone[i]) kept.push_back(std::move(scheduled_[i]));
            }
            scheduled_ = std::move(kept);
            // The delegate hears only while the application is active, not terminated and has a
            // delegate. Otherwise each fired notification is kept as delivered, applies its badge
            // and is shown on the desktop.
            toDelegate = state_ == UIApplicationStateActive && !terminated_ && delegate_;
            if (!toDelegate) {
                for (const auto& n : fired) {
                    deliverLocked(n);
                    shown.emplace_back(n->copy(), categoryActions(settings_, *n));
                }
            }
            badge = badge_;
            saveLocked();
        }
    }
    // Desktop and delegate are reached outside the lock, so the delegate may reschedule from its
    // callback.
    showOnDesktop(shown, badge);
    if (toDelegate) {
        for (const auto& n : fired)
            callDelegate([&](UIApplicationDelegate& d) { d.applicationDidReceiveLocalNotification(*this, n); });
    }
    // Always: the run loop forgets a date that fireDue does not set again.
    updateSource();
}

std::optional<NSDate> UIApplication::nextFireDate() const
{
    std::lock_guard lock(mutex_);
    std::optional<NSDate> next;
    for (const Scheduled& s : scheduled_) {
        // Answers the earliest date, or nullopt when nothing is scheduled, which is what the
        // source is given.
        if (!next || s.nextFire < *next) next = s.nextFire;
    }
    return next;
}

// Called without mutex_: telling the run loop wakes it, which takes its own lock.
void UIApplication::updateSource()
{
    if (source_) source_->reschedule(nextFireDate());
    if (auto desktop = DesktopServices::current()) {
        std::vector<NSDate> dates;
        {
            std::lock_guard lock(mutex_);
            // The lock is taken again here, after nextFireDate released it, because the desktop
            // gets every date, sorted.
            for (const Scheduled& s : scheduled_) dates.push_back(s.nextFire);
        }
        std::sort(dates.begin(), dates.end());
        desktop->scheduleChanged(dates, false);
    }
}

void UIApplication::load()
{
    const auto file = localNotificationsFile();
    NSError error;
    std::optional<Value> stored = PropertyList::fromFile(file, &error);
    if (!stored) {
        // A missing file is the normal first start and stays silent. A file that exists but cannot
        // be read is logged, and everything starts empty.
        if (std::filesystem::exists(file)) NSLog("UIApplication: cannot read %@: %@", file.string(), error);
        return;
    }
    ShownNotifications shown;
    int64_t shownBadge = 0;
    {
        std::lock_guard lock(mutex_);
        if (const Value* list = stored->get(kScheduledKey); list && list->isArray()) {
            for (const Value& item : *list->asArray()) {
                auto n = UILocalNotification::fromDictionaryRepresentation(item);
                // Items that cannot be read back as notifications are skipped.
                if (!n) continue;
                const Value* next = item.get(kNextFireDateKey);
                const NSDate first = n->fireDate().value_or(Clock::now());
                // A stored next date wins; without one the fire date is used, or now when there is
                // none.
                Scheduled s { n, next && next->isNumber() ? NSDate { next->doubleValue() } : first };
                if (n->timeZone() && n->fireDate()) {
                    // The wall clock was kept; a file from before that reads it in the notification's zone.
                    const Value* wall = item.get(kWallClockKey);
                    const Value* nextWall = item.get(kNextWallClockKey);
                    s.firstWallClock = wall && wall->isNumber() ? NSDate { wall->doubleValue() }
                        : n->fireDateWallClock().value_or(
                              first.dateByAddingTimeInterval(double(n->timeZone()->secondsFromGMTForDate(first))));
                    s.nextWallClock = nextWall && nextWall->isNumber() ? NSDate { nextWall->doubleValue() }
                        : s.nextFire.dateByAddingTimeInterval(double(n->timeZone()->secondsFromGMTForDate(s.nextFire)));
                    // The device may be in another zone now: the alarm rings at the same wall-clock time there.
                    s.nextFire = momentOfWallClock(*s.nextWallClock, NSTimeZone::defaultTimeZone()).value_or(s.nextFire);
                }
                scheduled_.push_back(std::move(s));
            }
        }
        if (const Value* list = stored->get(kDeliveredKey); list && list->isArray()) {
            for (const Value& item : *list->asArray()) {
                if (auto n = UILocalNotification::fromDictionaryRepresentation(item)) delivered_.push_back(n);
            }
        }
        // A stored negative badge becomes 0.
        if (const Value* badge = stored->get(kBadgeKey)) badge_ = std::max<int64_t>(badge->longLongValue(), 0);
        if (const Value* settings = stored->get(kSettingsKey))
            settings_ = UIUserNotificationSettings::fromDictionaryRepresentation(*settings);

        // What came due while no process ran is delivered now (and shown on the desktop, when there is one).
        const NSDate now = Clock::now();
        bool changed = false;
        std::vector<Scheduled> kept;
        // Sorting first delivers what came due in the order of its dates.
        std::stable_sort(scheduled_.begin(), scheduled_.end(),
                         [](const Scheduled& a, const Scheduled& b) { return a.nextFire < b.nextFire; });
        for (Scheduled& s : scheduled_) {
            if (s.nextFire <= now) {
                changed = true;
                deliverLocked(s.notification->copy());
                shown.emplace_back(s.notification->copy(), categoryActions(settings_, *s.notification));
                // A due entry is delivered and shown once. It stays only if it has a later repeat.
                if (!advanceAfter(s, now)) continue;
            }
            kept.push_back(std::move(s));
        }
        scheduled_ = std::move(kept);
        // The file is written again only when something came due.
        if (changed) saveLocked();
        shownBadge = badge_;
    }
    showOnDesktop(shown, shownBadge);
}

// Inside a gathering (the launch, a scripted stretch of time that delivers many) the list is written
// once at its end, as it then stands.
void UIApplication::saveLocked() const
{
    std::weak_ptr<const UIResponder> weak = weak_from_this();
    // Inside a gathering the block is registered to take the lock and call saveLocked again later,
    // and nothing is written now. The weak pointer lets the application go before that.
    const bool gathered = WriteGathering::gather(this, [weak] {
        if (auto app = std::static_pointer_cast<const UIApplication>(weak.lock())) {
            std::lock_guard lock(app->mutex_);
            app->saveLocked();
        }
    });
    if (gathered) return;
    Value root = Value::dictionary();
    Value scheduled = Value::array();
    for (const Scheduled& s : scheduled_) {
        Value item = s.notification->dictionaryRepresentation();
        item.set(kNextFireDateKey, s.nextFire.secondsSinceReferenceDate);
        if (s.firstWallClock) item.set(kWallClockKey, s.firstWallClock->secondsSinceReferenceDate);
        if (s.nextWallClock) item.set(kNextWallClockKey, s.nextWallClock->secondsSinceReferenceDate);
        scheduled.push_back(std::move(item));
    }
    root.set(kScheduledKey, std::move(scheduled));
    Value delivered = Value::array();
    for (const auto& d : delivered_) delivered.push_back(d->dictionaryRepresentation());
    root.set(kDeliveredKey, std::move(delivered));
    root.set(kBadgeKey, badge_);
    if (settings_) root.set(kSettingsKey, settings_->dictionaryRepresentation());
    NSError error;
    const std::filesystem::path file = localNotificationsFile();
    // unsaved_ remembers a failed write, so saveLocalNotifications can try again.
    unsaved_ = !PropertyList::write(root, file, PropertyList::Format::Binary, &error);
    if (unsaved_) NSLog("UIApplication: cannot keep the local notifications: %@", error);
    WriteReport::report(file, unsaved_ ? &error : nullptr);
}

std::filesystem::path UIApplication::localNotificationsFile()
{
    return Environment::libraryFolder() / kNotificationsFile;
}

bool UIApplication::saveLocalNotifications()
{
    std::lock_guard lock(mutex_);
    // Writes again only after a failed write. Inside a gathering nothing is written, and the
    // answer reflects the last write.
    if (unsaved_) saveLocked();
    return !unsaved_;
}

// ---------------------------------------------------------------------------------------------------
// URLs

void UIApplication::registerURLHandler(const std::string& scheme, URLHandler handler)
{
    // Appending a colon lets schemeOf check and lowercase a bare name: "MyApp" becomes "myapp",
    // while "my app" gives "" and is ignored, as is an empty handler. A new handler replaces an
    // earlier one for the same scheme.
    const std::string key = schemeOf(scheme + ":");
    if (key.empty() || !handler) return;
    URLHandlers& h = urlHandlers();
    std::lock_guard lock(h.mutex);
    h.handlers[key] = std::move(handler);
}

void UIApplication::unregisterURLHandler(const std::string& scheme)
{
    URLHandlers& h = urlHandlers();
    std::lock_guard lock(h.mutex);
    h.handlers.erase(schemeOf(scheme + ":"));
}

bool UIApplication::canOpenURL(const std::string& url) const
{
    const std::string scheme = schemeOf(url);
    if (scheme.empty()) return false;
    {
        URLHandlers& h = urlHandlers();
        std::lock_guard lock(h.mutex);
        // A registered handler answers first. Otherwise only the desktop's own schemes count, and
        // only if the desktop says it can open the URL.
        if (h.handlers.count(scheme) > 0) return true;
    }
    auto desktop = DesktopServices::current();
    return desktop && desktopOpens(scheme) && desktop->canOpenExternalURL(url);
}

bool UIApplication::openURL(const std::string& url)
{
    URLHandler handler;
    {
        URLHandlers& h = urlHandlers();
        std::lock_guard lock(h.mutex);
        auto it = h.handlers.find(schemeOf(url));
        // The handler is copied out and run without the mutex, so it may register or open URLs
        // itself.
        if (it != h.handlers.end()) handler = it->second;
    }
    if (!handler) {
        auto desktop = DesktopServices::current();
        if (!desktop || !desktopOpens(schemeOf(url))) return false;
        handler = [desktop](const std::string& u) { return desktop->openExternalURL(u); };
    }
    // A refused URL leaves lastOpened as it was.
    if (!handler(url)) return false;
    URLHandlers& h = urlHandlers();
    std::lock_guard lock(h.mutex);
    h.lastOpened = url;
    return true;
}

std::string UIApplication::lastOpenedURL()
{
    URLHandlers& h = urlHandlers();
    std::lock_guard lock(h.mutex);
    return h.lastOpened;
}

bool UIApplication::openURLFromSourceApplication(const std::string& url, const std::string& sourceApplication,
                                                 const Value& annotation)
{
    bool handled = false;
    // Without a delegate the answer is false.
    callDelegate([&](UIApplicationDelegate& d) {
        handled = d.applicationOpenURLSourceApplicationAnnotation(*this, url, sourceApplication, annotation);
    });
    return handled;
}

// ---------------------------------------------------------------------------------------------------

int UIApplicationMain(int argc, char* argv[], const std::function<std::shared_ptr<UIApplicationDelegate>()>& makeDelegate)
{
    auto application = UIApplication::sharedApplication();
    // An empty makeDelegate launches with no delegate.
    application->launch(makeDelegate ? makeDelegate() : nullptr);
    auto loop = NSRunLoop::mainRunLoop();
    while (!application->isTerminated()) loop->run();
    return 0;
}
