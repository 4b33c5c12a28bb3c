/*
 * Answers identity questions from the main bundle's information dictionary, the standard user
 * defaults and the process environment. The install identifier is made under a process-wide mutex,
 * and a flag records whether this process made it. A registered environment reset clears that flag
 * but leaves the stored identifier. The other functions are stateless lookups plus SHA-1 and hex
 * helpers over Digest.
 */
#include "crashreporting/BBXIdentity.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "platform/foundation/Digest.h"
#include "crashreporting/BBXDebugMode.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUUID.h"
#include "platform/foundation/NSUserDefaults.h"

namespace {

struct InstallState {
    std::mutex mutex;   // one maker of the identifier at a time
    // Set only when BBXInstallUUID stores a new identifier; BBXInstallUUIDWasCreated reads it
    // through the atomic without taking the mutex.
    std::atomic<bool> created{false};
};

InstallState& installState()
{
    // Created on first use and never deleted, so the pointer captured by the reset callback stays
    // valid for the life of the process; the function-local static runs this creation once even
    // when threads race.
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
    // Holding the lock across the read, the creation and the write keeps two concurrent callers
    // from each storing a different identifier.
    std::lock_guard lock(state.mutex);
    auto defaults = NSUserDefaults::standardUserDefaults();
    // A stored identifier is returned without touching the created flag.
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
    // A value under the key that is not text is passed over, and the environment variable is
    // consulted instead.
    if (auto it = info.find(kKey); it != info.end() && it->second.asString()) return *it->second.asString();
    if (const char* value = std::getenv(kKey)) return std::string(value);
    return std::nullopt;
}

namespace {

std::string infoString(const char* key)
{
    const std::optional<Value> value = NSBundle::mainBundle()->objectForInfoDictionaryKey(key);
    const std::string* text = value ? value->asString() : nullptr;
    // A missing key and a non-text value both come back as an empty string, which the callers
    // below replace with their defaults.
    return text ? *text : std::string();
}

}  // namespace

std::string BBXApplicationBundleVersion()
{
    const std::string version = infoString("CFBundleVersion");
    return version.empty() ? "0" : version;
}

std::string BBXApplicationShortBundleVersion()
{
    const std::string version = infoString("CFBundleShortVersionString");
    return version.empty() ? "0.0" : version;
}

std::string BBXApplicationName()
{
    if (std::string name = infoString("CFBundleDisplayName"); !name.empty()) return name;
    if (std::string name = infoString("CFBundleName"); !name.empty()) return name;
    // With neither name present the bundle version stands in, which is itself "0" when empty.
    return BBXApplicationBundleVersion();
}

bool BBXIsAppExtension()
{
    const std::optional<Value> extension = NSBundle::mainBundle()->objectForInfoDictionaryKey("NSExtension");
    if (!extension) return false;
    if (!extension->isDictionary()) {
        BBXDebugLog("[Blackbox] NSExtension Info.plist entry is mal-formed");
        return false;
    }
    // Only the type of the point identifier is checked; any text counts as well-formed.
    const Value* point = extension->get("NSExtensionPointIdentifier");
    if (point == nullptr || !point->isString()) {
        BBXDebugLog("[Blackbox] NSExtensionPointIdentifier Info.plist entry is mal-formed");
        return false;
    }
    return true;
}

bool BBXSignedForDistribution()
{
    const std::optional<Value> signedFlag = NSBundle::mainBundle()->objectForInfoDictionaryKey("BlackboxSignedForDistribution");
    return signedFlag && signedFlag->boolValue();
}

std::string BBXHexStringFromData(std::string_view bytes)
{
    return Digest::hexString(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string BBXSHA1HexString(std::string_view bytes) { return Digest::sha1Hex(bytes); }

std::string BBXSHA1HexStringFromString(std::string_view text) { return Digest::sha1Hex(text); }

std::string BBXSHA1HexStringFromConcatenation(std::string_view a, std::string_view b)
{
    // `b` goes first: a = "x" and b = "y" hash the text "yx".
    std::string joined(b);
    joined += a;
    return Digest::sha1Hex(joined);
}

std::string BBXGenerateUUIDString() { return NSUUID::UUID().UUIDString(); }
