#include "platform/system/UIDevice.h"

#include <mutex>

#include "platform/foundation/Environment.h"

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
