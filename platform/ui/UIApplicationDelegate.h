#pragma once
// UIApplicationDelegate: what the application object tells the application's own delegate. Every
// operation is optional; the defaults do nothing (and launching answers YES).

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Value.h"

class UIApplication;
class UILocalNotification;
class UIUserNotificationSettings;
class UIWindow;

class UIApplicationDelegate {
public:
    virtual ~UIApplicationDelegate() = default;

    // The main window. The application sets it at launch when the main storyboard makes one; a delegate
    // that keeps a window answers it here (held strongly by the delegate).
    virtual std::shared_ptr<UIWindow> window() const { return nullptr; }
    virtual void setWindow(std::shared_ptr<UIWindow> window) {}

    virtual bool applicationDidFinishLaunchingWithOptions(UIApplication& application, const Value::Dictionary& launchOptions)
    {
        return true;
    }

    // A local notification fired while the application runs in front (state active), or the user opened
    // the application from one (state inactive at the call).
    virtual void applicationDidReceiveLocalNotification(UIApplication& application,
                                                        const std::shared_ptr<UILocalNotification>& notification)
    {
    }
    // The user chose an action of a notification. The delegate calls `completionHandler` once it is done.
    // The default calls it at once.
    virtual void applicationHandleActionWithIdentifierForLocalNotificationCompletionHandler(
        UIApplication& application, const std::string& identifier,
        const std::shared_ptr<UILocalNotification>& notification, std::function<void()> completionHandler)
    {
        if (completionHandler) completionHandler();
    }
    virtual void applicationDidRegisterUserNotificationSettings(UIApplication& application,
                                                                const std::shared_ptr<UIUserNotificationSettings>& settings)
    {
    }

    // Another application opened a URL of this application. Answers whether it was handled.
    virtual bool applicationOpenURLSourceApplicationAnnotation(UIApplication& application, const std::string& url,
                                                               const std::string& sourceApplication,
                                                               const Value& annotation)
    {
        return false;
    }

    virtual void applicationWillResignActive(UIApplication& application) {}
    virtual void applicationDidEnterBackground(UIApplication& application) {}
    virtual void applicationWillEnterForeground(UIApplication& application) {}
    virtual void applicationDidBecomeActive(UIApplication& application) {}
    virtual void applicationWillTerminate(UIApplication& application) {}
    virtual void applicationDidReceiveMemoryWarning(UIApplication& application) {}
};
