/*
 * Carries one posted notification: the name that observers match on, the sender pointer and a user
 * info dictionary, all fixed at construction. The constants name the application and device
 * events.
 */
#pragma once
// NSNotification: a name, the object that sent it (an opaque pointer, compared by identity only) and
// a user info dictionary.

#include <string>

#include "platform/foundation/Value.h"

class NSNotification {
public:
    // The name and the user info are taken by value and moved into place; the sender pointer is
    // stored as given and may be null.
    NSNotification(std::string name, const void* object = nullptr, Value::Dictionary userInfo = {})
        : name_(std::move(name)), object_(object), userInfo_(std::move(userInfo))
    {
    }
    // Builds exactly what the constructor builds, in the platform's factory spelling.
    static NSNotification notificationWithName(std::string name, const void* object = nullptr,
                                               Value::Dictionary userInfo = {})
    {
        return NSNotification(std::move(name), object, std::move(userInfo));
    }

    const std::string& name() const { return name_; }
    const void* object() const { return object_; }
    const Value::Dictionary& userInfo() const { return userInfo_; }

private:
    std::string name_;
    // Null when no sender was given; an observer registered for one particular sender never
    // matches such a notification.
    const void* object_;
    Value::Dictionary userInfo_;
};

// The application's notifications, posted by the UI stand-in's application object.
inline constexpr const char* UIApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
// The text of each constant equals its own name. The centre compares names by string content, not
// by pointer, so a name built from the same text matches as well.
inline constexpr const char* UIApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* UIApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr const char* UIApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* UIApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* UIApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";
inline constexpr const char* UIApplicationDidReceiveMemoryWarningNotification =
    "UIApplicationDidReceiveMemoryWarningNotification";
inline constexpr const char* UIApplicationDidChangeStatusBarOrientationNotification =
    "UIApplicationDidChangeStatusBarOrientationNotification";
// The device's notifications, posted by the UI stand-in's device object.
inline constexpr const char* UIDeviceOrientationDidChangeNotification = "UIDeviceOrientationDidChangeNotification";
inline constexpr const char* UIDeviceBatteryLevelDidChangeNotification = "UIDeviceBatteryLevelDidChangeNotification";
inline constexpr const char* UIDeviceBatteryStateDidChangeNotification = "UIDeviceBatteryStateDidChangeNotification";
inline constexpr const char* UIDeviceProximityStateDidChangeNotification = "UIDeviceProximityStateDidChangeNotification";
