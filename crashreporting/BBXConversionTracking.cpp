#include "crashreporting/BBXConversionTracking.h"

#include <atomic>

#include "crashreporting/BBXContextFacts.h"
#include "crashreporting/BBXIdentity.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"

namespace {

// Whether this process made the install event's key already. The key is made once, on the first launch
// after installation; once a settings request has delivered the event and the key is gone, a later
// request of the same run must not make it again.
std::atomic<bool>& installKeyMade()
{
    static std::atomic<bool>* made = [] {
        auto* flag = new std::atomic<bool>(false);
        Environment::registerReset("BBXConversionTracking", [flag] { *flag = false; });
        return flag;
    }();
    return *made;
}

// The salt lives in the bundle's information property list, not in the program: the endpoint knows it
// too, and it is a setting like any other.
std::optional<std::string> conversionSalt()
{
    std::optional<Value> salt = NSBundle::mainBundle()->objectForInfoDictionaryKey("BlackboxConversionSalt");
    if (!salt || !salt->asString() || salt->asString()->empty()) return std::nullopt;
    return *salt->asString();
}

Value event(const std::string& key, const std::string& type, uint64_t itemIdentifier)
{
    return Value(Value::Dictionary{
        {"key", Value(key)},
        {"event_type", Value(type)},
        {"app_id", Value(static_cast<unsigned long long>(itemIdentifier))},
        {"happened_at", Value(Clock::now().timeIntervalSince1970())},
        {"bundle_identifier", Value(BBXApplicationBundleIdentifier())},
    });
}

}  // namespace

std::optional<std::string> BBXConversionHashedKey(const std::string& eventType)
{
    const BBXContextFacts facts = BBXContextFacts::current(BBXContextFacts::kItemIdentifier);
    if (!facts.initialized || !facts.conversionIdentifier || facts.conversionItemIdentifier == 0) return std::nullopt;
    std::optional<std::string> salt = conversionSalt();
    if (!salt) return std::nullopt;
    return Digest::sha1Hex(NSString::format("%@%@%llu%@", *facts.conversionIdentifier, *salt,
                                            static_cast<unsigned long long>(facts.conversionItemIdentifier), eventType));
}

std::optional<Value::Array> BBXConversionEvents()
{
    const BBXContextFacts facts = BBXContextFacts::current(BBXContextFacts::kItemIdentifier);
    if (!facts.conversionTrackingOn()) return std::nullopt;
    auto defaults = NSUserDefaults::standardUserDefaults();
    std::optional<std::string> installKey = defaults->stringForKey(kBBXInstallEventKeyDefaultsKey);
    if (!installKey && BBXInstallUUIDWasCreated() && !installKeyMade()) {
        installKey = BBXConversionHashedKey("Install");
        if (installKey) {
            installKeyMade() = true;
            defaults->setObject(Value(*installKey), kBBXInstallEventKeyDefaultsKey);
            (void)defaults->synchronize();
        }
    }
    Value::Array events;
    if (installKey) events.push_back(event(*installKey, "Install", facts.conversionItemIdentifier));
    if (std::optional<std::string> activationKey = BBXConversionHashedKey("Activation")) {
        events.push_back(event(*activationKey, "Activation", facts.conversionItemIdentifier));
    }
    return events;
}

void BBXRemoveInstallEventKey()
{
    if (!BBXContextFacts::current().conversionTrackingOn()) return;
    auto defaults = NSUserDefaults::standardUserDefaults();
    if (!defaults->objectForKey(kBBXInstallEventKeyDefaultsKey)) return;
    defaults->removeObjectForKey(kBBXInstallEventKeyDefaultsKey);
    (void)defaults->synchronize();
}
