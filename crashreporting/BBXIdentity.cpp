#include "crashreporting/BBXIdentity.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "platform/foundation/Environment.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUUID.h"
#include "platform/foundation/NSUserDefaults.h"

namespace {

struct InstallState {
    std::mutex mutex;   // one maker of the identifier at a time
    std::atomic<bool> created{false};
};

InstallState& installState()
{
    static InstallState* made = [] {
        auto* s = new InstallState;
        Environment::registerReset("BBXInstallUUID", [s] { s->created = false; });
        return s;
    }();
    return *made;
}

}  // namespace

std::string BBXInstallUUID()
{
    InstallState& state = installState();
    std::lock_guard lock(state.mutex);
    auto defaults = NSUserDefaults::standardUserDefaults();
    if (std::optional<std::string> stored = defaults->stringForKey(kBBXInstallUUIDDefaultsKey)) return *stored;
    std::string made = NSUUID::UUID().UUIDString();
    defaults->setObject(Value(made), kBBXInstallUUIDDefaultsKey);
    (void)defaults->synchronize();
    state.created = true;
    return made;
}

bool BBXInstallUUIDWasCreated() { return installState().created.load(); }

std::string BBXApplicationBundleIdentifier()
{
    return NSString::replaceOccurrences(NSBundle::mainBundle()->bundleIdentifier(), "/", "_");
}

std::string BBXCompactIdentifier(std::string_view identifier)
{
    return NSString::lowercaseString(NSString::replaceOccurrences(identifier, "-", ""));
}

std::optional<std::string> BBXSettingsEndpointOverride(const Value::Dictionary& info)
{
    constexpr const char* kKey = "BlackboxAPIEndpoint";
    if (auto it = info.find(kKey); it != info.end() && it->second.asString()) return *it->second.asString();
    if (const char* value = std::getenv(kKey)) return std::string(value);
    return std::nullopt;
}
