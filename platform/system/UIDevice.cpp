/*
 * Serves the process's one UIDevice and its facts. The vendor identifier is kept in the data
 * folder, and the battery is read from the machine unless a test has set one. The change*
 * operations store a new state and post the matching notification. Orientation, proximity and the
 * monitoring flags are atomics; the test-set battery is guarded by batteryMutex_.
 */
#include "platform/system/UIDevice.h"

#include <mutex>

#include "platform/foundation/Environment.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSNotification.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUUID.h"
#include "platform/system/DeviceFacts.h"

// Made lazily; after an environment reset, the next call makes a fresh device.
std::shared_ptr<UIDevice> UIDevice::currentDevice()
{
    static std::mutex mutex;
    static std::shared_ptr<UIDevice> device;
    std::lock_guard lock(mutex);
    if (!device) {
        device = std::make_shared<UIDevice>();
        static std::once_flag registered;
        std::call_once(registered, [] {
            Environment::registerReset("UIDevice.currentDevice", [] {
                std::lock_guard l(mutex);
                device.reset();
            });
        });
    }
    return device;
}

std::string UIDevice::identifierForVendor() const
{
    // Serializes reading and creating, so a second call reads what the first wrote when that write
    // succeeded.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    const auto file = Environment::libraryFolder() / "identifierForVendor";
    // A file whose text does not parse as a UUID is treated as absent and replaced.
    if (auto kept = readFile(file)) {
        if (auto uuid = NSUUID::fromString(std::string(kept->begin(), kept->end()))) return uuid->UUIDString();
    }
    const std::string made = NSUUID::UUID().UUIDString();
    // A data folder that cannot keep it gets a new identifier at every request; one lost in a power cut
    // is made anew, so the disk is not waited for.
    (void)replaceFileAtomically(file, made.data(), made.size());
    return made;
}

float UIDevice::batteryLevel() const
{
    if (!batteryMonitoringEnabled_) return -1.0f;
    std::lock_guard lock(batteryMutex_);
    return changedBattery_ ? changedBattery_->level : DeviceFacts::battery().level;
}

UIDeviceBatteryState UIDevice::batteryState() const
{
    if (!batteryMonitoringEnabled_) return UIDeviceBatteryStateUnknown;
    std::lock_guard lock(batteryMutex_);
    return changedBattery_ ? changedBattery_->state : DeviceFacts::battery().state;
}

void UIDevice::post(const char* name) { NSNotificationCenter::defaultCenter()->postNotificationName(name, this); }

void UIDevice::changeOrientation(UIDeviceOrientation orientation)
{
    // exchange reads and stores in one step, so of two racing calls with the same value only one
    // posts.
    const UIDeviceOrientation before = orientation_.exchange(orientation);
    if (before != orientation && isGeneratingDeviceOrientationNotifications()) post(UIDeviceOrientationDidChangeNotification);
}

void UIDevice::changeBattery(float level, UIDeviceBatteryState state)
{
    // Read before taking batteryMutex_, since batteryLevel and batteryState lock it themselves.
    const float levelBefore = batteryLevel();
    const UIDeviceBatteryState stateBefore = batteryState();
    {
        std::lock_guard lock(batteryMutex_);
        changedBattery_ = ChangedBattery{level, state};
    }
    // The new battery is stored even with monitoring off. It then shows once monitoring is turned
    // on, without a notification.
    if (!batteryMonitoringEnabled_) return;
    // The observers read the device again: the lock is not held while they run.
    if (stateBefore != state) post(UIDeviceBatteryStateDidChangeNotification);
    if (levelBefore != level) post(UIDeviceBatteryLevelDidChangeNotification);
}

void UIDevice::changeProximity(bool near)
{
    const bool before = proximityNear_.exchange(near);
    if (before != near && proximityMonitoringEnabled_) post(UIDeviceProximityStateDidChangeNotification);
}
