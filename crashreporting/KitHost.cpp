/*
 * Holds one loader per process behind a mutex. with() records kits in a map keyed by class name
 * and starts them, storing the map before the Blackbox kit starts so that it gets every kit's
 * version. The configuration is read lazily from the main bundle's information dictionary,
 * validated once and cached, and each kit's configuration is looked up in its "Kits" array. An
 * Environment reset drops the loader, and the next sharedSDK call builds a fresh one.
 */
#include "crashreporting/KitHost.h"

#include <mutex>

#include "crashreporting/Blackbox.h"
#include "crashreporting/KitObfuscator.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSString.h"

namespace {

constexpr const char* kClassName = "KitHost";

struct KitHostShared {
    std::mutex mutex;
    std::shared_ptr<KitHost> host;
};

KitHostShared& kitHostShared()
{
    static KitHostShared* s = [] {
        auto* made = new KitHostShared;
        Environment::registerReset("KitHost", [made] {
            // Declared before the lock, so it is destroyed after the lock is released: the old
            // loader's destructor runs outside the mutex.
            std::shared_ptr<KitHost> old;
            std::lock_guard lock(made->mutex);
            old.swap(made->host);
        });
        return made;
    }();
    return *s;
}

}  // namespace

std::shared_ptr<KitHost> KitHost::sharedSDK()
{
    KitHostShared& s = kitHostShared();
    std::lock_guard lock(s.mutex);
    if (!s.host) s.host = std::make_shared<KitHost>();
    return s.host;
}

std::shared_ptr<KitHost> KitHost::with(const std::vector<std::shared_ptr<Kit>>& kits)
{
    auto host = sharedSDK();
    // The crash-reporting kit starts last so that it sees every other kit already running.
    std::shared_ptr<Kit> crashKit;
    // Filled on a copy and stored only after the loop, so kits started inside the loop still see
    // the previous map, and a raise while starting leaves the stored map unchanged.
    auto map = host->kitMap_;
    for (const auto& kit : kits) {
        if (!kit) continue;
        // With several Blackbox kits only the last one is started; the earlier ones are replaced
        // here and never started.
        if (std::dynamic_pointer_cast<Blackbox>(kit)) crashKit = kit;
        else startInstance(kit);
        map[kit->kitClassName()] = kit;
    }
    host->kitMap_ = std::move(map);
    if (crashKit) startInstance(crashKit);
    startBlackboxWithoutCrashReportingIfNeeded();
    if (host->debug_) NSLog("[%@] Initialized with kit versions: %@", kClassName, Value(host->SDKKitVersions()).description());
    return host;
}

void KitHost::startInstance(const std::shared_ptr<Kit>& kit)
{
    if (auto blackbox = std::dynamic_pointer_cast<Blackbox>(kit)) {
        auto host = sharedSDK();
        blackbox->setSDKKitVersions(host->SDKKitVersions());
        blackbox->setKitHostPresent(true);
        Value::Dictionary info = blackbox->kitInfo().value_or(Value::Dictionary{});
        // Reading the key may raise on a bad configuration before the kit starts; the configured
        // key replaces any "APIKey" already in the kit's info.
        info["APIKey"] = Value(host->SDKAPIKey());
        blackbox->setKitInfo(std::move(info));
    }
    kit->start();
}

void KitHost::startBlackboxWithoutCrashReportingIfNeeded()
{
    if (sharedSDK()->kitForClass(Blackbox::kClassName)) return;
    auto blackbox = Blackbox::sharedInstance();
    blackbox->setDisableCrashReporting(true);
    startInstance(blackbox);
}

std::shared_ptr<KitHost::Kit> KitHost::kitForClass(const std::string& className) const
{
    auto it = kitMap_.find(className);
    return it == kitMap_.end() ? nullptr : it->second;
}

Value::Dictionary KitHost::SDKKitVersions() const
{
    Value::Dictionary versions;
    // Two kits with the same bundle identifier collide, and the map runs in class-name order: kits
    // "A" and "B" both naming "x" leave B's version under "x".
    for (const auto& [name, kit] : kitMap_) versions[kit->bundleIdentifier().value_or(name)] = Value(kit->version().value_or("???"));
    versions[kBundleIdentifier] = Value(kVersion);
    return versions;
}

Value::Dictionary KitHost::SDKConfig()
{
    // Cached only on success: a raise leaves SDKConfig_ empty, so the next call reads and checks
    // the information dictionary again.
    if (!SDKConfig_) SDKConfig_ = validSDKConfigFromInfoPlist(NSBundle::mainBundle()->infoDictionary());
    return *SDKConfig_;
}

std::string KitHost::SDKAPIKey()
{
    const Value::Dictionary config = SDKConfig();
    auto it = config.find("APIKey");
    return it != config.end() && it->second.isString() ? *it->second.asString() : std::string();
}

Value::Dictionary KitHost::validSDKConfigFromInfoPlist(const std::optional<Value::Dictionary>& info)
{
    if (!info) NSException::raise(kExceptionName, NSString::format("[%@] Cannot find Info.plist.", kClassName));
    auto entry = info->find(kClassName);
    if (entry == info->end() || !entry->second.isDictionary())
        NSException::raise(kExceptionName, NSString::format("[%@] Value of Info.plist key \"%@\" must be a NSDictionary.", kClassName, kClassName));
    const Value::Dictionary& config = *entry->second.asDictionary();
    auto kits = config.find("Kits");
    // A missing or mistyped "Kits" is only logged; configurationDictionaryForKit then answers
    // empty for every kit.
    if (kits == config.end() || !kits->second.isArray())
        NSLog("[%@] Value of Info.plist[%@][%@] should be a NSArray.", kClassName, kClassName, "Kits");
    auto key = config.find("APIKey");
    if (key == config.end() || !key->second.isString())
        NSException::raise(kExceptionName, NSString::format("[%@] Value of Info.plist[%@][%@] must contain your %@ API Key.", kClassName,
                                                            kClassName, "APIKey", kClassName));
    return config;
}

std::optional<Value::Dictionary> KitHost::configurationDictionaryForKit(const Kit& kit)
{
    const Value::Dictionary config = SDKConfig();
    auto kits = config.find("Kits");
    if (kits == config.end() || !kits->second.isArray()) return std::nullopt;
    for (const Value& entry : *kits->second.asArray()) {
        const Value::Dictionary* fields = entry.asDictionary();
        if (!fields) continue;
        auto name = fields->find("KitName");
        if (name == fields->end() || name->second != Value(kit.kitClassName())) continue;
        Value::Dictionary result;
        auto obfuscated = fields->find("ObfuscatedKitInfo");
        if (obfuscated != fields->end() && obfuscated->second.isData())
            result = KitObfuscator::dictionaryWithObfuscatedData(*obfuscated->second.asData());
        auto plain = fields->find("KitInfo");
        if (plain != fields->end() && plain->second.isDictionary()) {
            // Plain values win over decoded ones: decoded {a: 1, b: 2} with "KitInfo" {b: 3} gives
            // {a: 1, b: 3}.
            for (const auto& [key, value] : *plain->second.asDictionary()) result[key] = value;
        }
        // An entry with neither key answers an empty dictionary, unlike the empty optional of an
        // unlisted kit.
        return result;
    }
    return std::nullopt;
}
