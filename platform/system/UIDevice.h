#pragma once
// UIDevice: the facts of the phone the application believes it runs on: a phone of the platform's era
// with system version "7.1", held upright. The battery is the machine's own (DeviceFacts.h) while
// monitoring is on; the vendor identifier is made once per data folder.
//
// Nothing moves a desktop machine or covers its sensor, so tests play the device (the change*
// operations): the device takes the new state and, as a phone does, posts the change notification
// (UIDevice*DidChangeNotification, the device as sender) on the calling thread when the state changed
// and the application listens: orientation while notifications are being generated, battery and
// proximity while their monitoring is on.

#include <atomic>
#include <cstdint>
#include <optional>
#include <memory>
#include <mutex>
#include <string>

enum UIUserInterfaceIdiom : int64_t {
    UIUserInterfaceIdiomUnspecified = -1,
    UIUserInterfaceIdiomPhone = 0,
    UIUserInterfaceIdiomPad = 1,
};

enum UIDeviceOrientation : int64_t {
    UIDeviceOrientationUnknown = 0,
    UIDeviceOrientationPortrait = 1,
    UIDeviceOrientationPortraitUpsideDown = 2,
    UIDeviceOrientationLandscapeLeft = 3,
    UIDeviceOrientationLandscapeRight = 4,
    UIDeviceOrientationFaceUp = 5,
    UIDeviceOrientationFaceDown = 6,
};

enum UIDeviceBatteryState : int64_t {
    UIDeviceBatteryStateUnknown = 0,
    UIDeviceBatteryStateUnplugged = 1,
    UIDeviceBatteryStateCharging = 2,
    UIDeviceBatteryStateFull = 3,
};

class UIDevice {
public:
    static std::shared_ptr<UIDevice> currentDevice();

    UIDevice() = default;
    UIDevice(const UIDevice&) = delete;
    UIDevice& operator=(const UIDevice&) = delete;

    std::string name() const { return "iPhone"; }
    std::string model() const { return "iPhone"; }
    std::string localizedModel() const { return "iPhone"; }
    std::string systemName() const { return "iPhone OS"; }
    std::string systemVersion() const { return "7.1"; }
    UIUserInterfaceIdiom userInterfaceIdiom() const { return UIUserInterfaceIdiomPhone; }
    // Every device of the supported versions runs applications in the background.
    bool isMultitaskingSupported() const { return true; }
    // The vendor identifier as a UUID text: made at the first request on a data folder and kept there
    // (<data>/Library/identifierForVendor), so every install has its own.
    std::string identifierForVendor() const;

    // Portrait until a test turns the device.
    UIDeviceOrientation orientation() const { return orientation_.load(); }
    bool isGeneratingDeviceOrientationNotifications() const { return orientationObservers_ > 0; }
    void beginGeneratingDeviceOrientationNotifications() { ++orientationObservers_; }
    void endGeneratingDeviceOrientationNotifications()
    {
        if (orientationObservers_ > 0) --orientationObservers_;
    }

    // With monitoring on, the machine's first battery (level 0 to 1, or -1 and unknown without one)
    // unless a test changed it; off, the level is -1 and the state unknown.
    bool isBatteryMonitoringEnabled() const { return batteryMonitoringEnabled_; }
    void setBatteryMonitoringEnabled(bool enabled) { batteryMonitoringEnabled_ = enabled; }
    float batteryLevel() const;
    UIDeviceBatteryState batteryState() const;

    // The phone has a proximity sensor; its state (something close to the screen) reads false while
    // monitoring is off.
    bool isProximityMonitoringEnabled() const { return proximityMonitoringEnabled_; }
    void setProximityMonitoringEnabled(bool enabled) { proximityMonitoringEnabled_ = enabled; }
    bool proximityState() const { return proximityMonitoringEnabled_ && proximityNear_; }

    // --- The device changing (tests) ---

    // Turns the device; posts UIDeviceOrientationDidChangeNotification when generating notifications
    // and the orientation changed.
    void changeOrientation(UIDeviceOrientation orientation);
    // The battery from now on (instead of the machine's); posts UIDeviceBatteryStateDidChangeNotification
    // and/or UIDeviceBatteryLevelDidChangeNotification for what changed while monitoring is on.
    void changeBattery(float level, UIDeviceBatteryState state);
    // Something comes close to the sensor (or goes); posts UIDeviceProximityStateDidChangeNotification
    // when monitoring is on and the state changed.
    void changeProximity(bool near);

private:
    struct ChangedBattery {
        float level = -1;
        UIDeviceBatteryState state = UIDeviceBatteryStateUnknown;
    };

    void post(const char* name);

    std::atomic<int64_t> orientationObservers_ = 0;
    std::atomic<bool> batteryMonitoringEnabled_ = false;
    std::atomic<bool> proximityMonitoringEnabled_ = false;
    std::atomic<UIDeviceOrientation> orientation_ = UIDeviceOrientationPortrait;
    std::atomic<bool> proximityNear_ = false;
    mutable std::mutex batteryMutex_;
    std::optional<ChangedBattery> changedBattery_;   // guarded by batteryMutex_
};

// The platform's shorthand for the current device's idiom.
inline UIUserInterfaceIdiom UI_USER_INTERFACE_IDIOM()
{
    return UIDevice::currentDevice()->userInterfaceIdiom();
}
