/*
 * Gathers the device figures a session records and tracks whether slow-changing properties
 * changed. measure reads memory once, then writes the total, the phase-suffixed figures and the
 * disk and battery texts into the caller's map. The tracked-key check hashes key and value with a
 * fixed salt, compares them against the persistent globals and stores the new digest when it
 * differs.
 */
#include "analytics/PulseDeviceMeasurements.h"

#include <array>
#include <string_view>

#include "analytics/PulseGlobalVariableStorage.h"
#include "analytics/PulseUtil.h"
#include "platform/system/DeviceFacts.h"

namespace {

// Only these keys take part in change tracking; any other key answers 0.
constexpr std::array<std::string_view, 7> kTrackedKeys = {
    "device.locale", "default.timezone", "device.os.version", "device.model.1", "boot.time", "scr.height", "scr.width",
};

DeviceFacts::MemoryFigures memoryFigures()
{
    auto figures = DeviceFacts::memory();
    if (!figures) {
        PulseUtil::log(2, "Failed to fetch vm statistics");
        // A failed read yields all-zero figures, so memory.total and the used figures become 0
        // rather than missing.
        return {};
    }
    return *figures;
}

float processorLoad()
{
    auto load = DeviceFacts::processorLoad();
    return load ? float(*load) : -1.0f;
}

void set(std::map<std::string, std::string>& params, const std::string& key, std::string value) { params[key] = std::move(value); }

}  // namespace

void PulseDeviceMeasurements::measure(int32_t phase, std::map<std::string, std::string>& params)
{
    const DeviceFacts::MemoryFigures memory = memoryFigures();
    set(params, "memory.total",
        NSString::format("%llu", memory.wiredBytes + memory.activeBytes + memory.inactiveBytes + memory.freeBytes));
    // Phases other than 0 and 1 get no suffix, so only memory.total, boot.time and the disk
    // figures are written.
    const char* suffix = phase == 0 ? ".start" : phase == 1 ? ".end" : nullptr;
    if (suffix) {
        set(params, std::string("memory.used.wired") + suffix, NSString::format("%llu", memory.wiredBytes));
        set(params, std::string("memory.used.active") + suffix, NSString::format("%llu", memory.activeBytes));
        set(params, std::string("memory.used.inactive") + suffix, NSString::format("%llu", memory.inactiveBytes));
        set(params, std::string("cpu.load") + suffix, NSString::format("%f", processorLoad()));
    }
    set(params, "boot.time", NSString::format("%ld", PulseUtil::lastBootTime()));
    const uint64_t size = PulseUtil::getDiskSize();
    const uint64_t free = PulseUtil::getFreeDiskspace();
    set(params, "disk.size.total", NSString::format("%llu", size));
    set(params, "disk.size.used", NSString::format("%llu", size >= free ? size - free : 0));
    if (suffix) {
        set(params, std::string("battery.remaining") + suffix, NSString::format("%f", PulseUtil::getBatteryLevel()));
        set(params, std::string("battery.charging") + suffix,
            NSString::format("%d", PulseUtil::getBatteryState() == UIDeviceBatteryStateCharging ? 1 : 0));
    }
}

int8_t PulseDeviceMeasurements::updateIfTrackedAndChangedPropertyValue(const std::string& value, const std::string& key)
{
    bool tracked = false;
    for (std::string_view candidate : kTrackedKeys) tracked = tracked || candidate == key;
    if (!tracked) return 0;
    const std::string salt = PulseUtil::fixedSaltText();
    const std::string hashedKey = PulseUtil::md5String(key + salt);
    const std::string hashedValue = PulseUtil::md5String(value + salt);
    auto settings = PulseGlobalVariableStorage::sharedInstance();
    // Equal digests mean the value is unchanged, and nothing is written.
    if (settings->persistentGlobal(hashedKey) == hashedValue) return 2;
    settings->setPersistentGlobal(hashedKey, hashedValue);
    return 1;
}
