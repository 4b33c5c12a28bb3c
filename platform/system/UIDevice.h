#pragma once
// UIDevice: the facts of the phone the application believes it runs on: a phone of the platform's era
// with system version "7.1", held upright. The battery is the machine's own (DeviceFacts.h) while
// monitoring is on; the vendor identifier is made once per data folder.

#include <cstdint>
#include <memory>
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
    // The vendor identifier as a UUID text: made at the first request on a data folder and kept there
    // (<data>/Library/identifierForVendor), so every install has its own.
    std::string identifierForVendor() const;

    UIDeviceOrientation orientation() const { return UIDeviceOrientationPortrait; }
    bool isGeneratingDeviceOrientationNotifications() const { return orientationObservers_ > 0; }
    void beginGeneratingDeviceOrientationNotifications() { ++orientationObservers_; }
    void endGeneratingDeviceOrientationNotifications()
    {
        if (orientationObservers_ > 0) --orientationObservers_;
    }

    // With monitoring on, the machine's first battery (level 0 to 1, or -1 and unknown without one);
    // off, the level is -1 and the state unknown.
    bool isBatteryMonitoringEnabled() const { return batteryMonitoringEnabled_; }
    void setBatteryMonitoringEnabled(bool enabled) { batteryMonitoringEnabled_ = enabled; }
    float batteryLevel() const;
    UIDeviceBatteryState batteryState() const;

    bool isProximityMonitoringEnabled() const { return false; }
    bool proximityState() const { return false; }

private:
    int64_t orientationObservers_ = 0;
    bool batteryMonitoringEnabled_ = false;
};

// The platform's shorthand for the current device's idiom.
inline UIUserInterfaceIdiom UI_USER_INTERFACE_IDIOM()
{
    return UIDevice::currentDevice()->userInterfaceIdiom();
}
