#include "platform/system/UIDevice.h"

#include <mutex>

#include "platform/foundation/Environment.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSUUID.h"
#include "platform/system/DeviceFacts.h"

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
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    const auto file = Environment::libraryFolder() / "identifierForVendor";
    if (auto kept = readFile(file)) {
        if (auto uuid = NSUUID::fromString(std::string(kept->begin(), kept->end()))) return uuid->UUIDString();
    }
    const std::string made = NSUUID::UUID().UUIDString();
    // A data folder that cannot keep it gets a new identifier at every request.
    (void)writeFileAtomically(file, made.data(), made.size());
    return made;
}

float UIDevice::batteryLevel() const
{
    return batteryMonitoringEnabled_ ? DeviceFacts::battery().level : -1.0f;
}

UIDeviceBatteryState UIDevice::batteryState() const
{
    return batteryMonitoringEnabled_ ? DeviceFacts::battery().state : UIDeviceBatteryStateUnknown;
}
