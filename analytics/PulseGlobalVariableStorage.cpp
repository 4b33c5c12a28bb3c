/*
 * Implements the process-wide agent settings: a lazily made shared instance with its own mutex,
 * getter/setter pairs stamped out by a macro, the origin-set list and the two persistent maps.
 * Each accessor locks mutex_ only to copy a value in or out. File work (finding paths, reading,
 * writing) runs with the lock released: it works on snapshots, and what it loads is swapped in
 * under the lock. setApiKey must run before the maps are loaded or saved, because their file names
 * carry a hash of the key. Cookie keys are bytes in memory and lowercase hex text on disk.
 */
#include "analytics/PulseGlobalVariableStorage.h"

#include <algorithm>
#include <cstring>

#include "analytics/PulseLimits.h"
#include "analytics/PulseUtil.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSBundle.h"

namespace {

constexpr const char* kGlobalsName = "pulsePropertiesData";
constexpr const char* kCookiesName = "pulseCkData";
constexpr const char* kOriginVersionKey = "pulseOriginVersion";

struct GlobalStorageSingleton {
    std::mutex mutex;
    std::shared_ptr<PulseGlobalVariableStorage> instance;
};

GlobalStorageSingleton& globalStorageSingleton()
{
    // Made once, thread-safely, by the static initializer and never deleted, so the reset hook can
    // reach it for the whole process life. The hook is registered in the same step, before any
    // instance can exist.
    static GlobalStorageSingleton* made = [] {
        auto* s = new GlobalStorageSingleton;
        Environment::registerReset("PulseGlobalVariableStorage", [] { PulseGlobalVariableStorage::cleanup(); });
        return s;
    }();
    return *made;
}

// Cookies are kept on disk as a dictionary: the key's bytes in hexadecimal to the value's bytes.
std::optional<Value::Data> bytesOfHex(const std::string& hex)
{
    // An odd length cannot be whole bytes, so the entry is rejected. An empty string gives an
    // empty key.
    if (hex.size() % 2 != 0) return std::nullopt;
    Value::Data bytes;
    bytes.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        // Each pair makes one byte, high digit first: "0a" gives (0 << 4) | 10 = 0x0a. Only 0-9
        // and lowercase a-f are accepted; any other character rejects the whole key.
        for (size_t j = 0; j < 2; ++j) {
            const char c = hex[i + j];
            value <<= 4;
            if (c >= '0' && c <= '9') value |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f') value |= unsigned(c - 'a' + 10);
            else return std::nullopt;
        }
        bytes.push_back(uint8_t(value));
    }
    return bytes;
}

}  // namespace

bool PulseBytesLess::operator()(const Value::Data& a, const Value::Data& b) const
{
    const size_t common = std::min(a.size(), b.size());
    // memcmp is skipped when the common length is zero, because an empty vector's data() may be
    // null. {1,2} sorts before {1,2,3} on length after an equal prefix. {1,3} sorts after {1,2,3}
    // because 3 > 2.
    const int order = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
    return order < 0 || (order == 0 && a.size() < b.size());
}

std::shared_ptr<PulseGlobalVariableStorage> PulseGlobalVariableStorage::sharedInstance()
{
    GlobalStorageSingleton& s = globalStorageSingleton();
    std::lock_guard lock(s.mutex);
    // After cleanup(), the next call makes a fresh instance with the field defaults and no API
    // key. Its maps stay unloaded until setApiKey or initPersistentMap runs.
    if (!s.instance) s.instance = std::make_shared<PulseGlobalVariableStorage>();
    return s.instance;
}

void PulseGlobalVariableStorage::cleanup()
{
    // dropped is declared before the lock, so it is destroyed after the lock is released; a last
    // reference therefore dies outside the singleton mutex. Callers that still hold the old
    // shared_ptr keep using the old instance.
    std::shared_ptr<PulseGlobalVariableStorage> dropped;
    GlobalStorageSingleton& s = globalStorageSingleton();
    std::lock_guard lock(s.mutex);
    dropped = std::move(s.instance);
}

PulseGlobalVariableStorage::PulseGlobalVariableStorage() = default;

void PulseGlobalVariableStorage::setApiKey(std::string_view apiKey)
{
    std::string trimmed;
    // Only the space character is removed, wherever it appears: " ab c " becomes "abc". Tabs and
    // newlines stay.
    for (char c : apiKey) {
        if (c != ' ') trimmed.push_back(c);
    }
    PulseUtil::log(2, "Pulse: Trim white space and use apiKey[%@]", PulseUtil::maskedApiKey(trimmed));
    {
        std::lock_guard lock(mutex_);
        apiKey_ = std::move(trimmed);
    }
    // This runs after the lock is released because initPersistentMap reaches apiKey(), which takes
    // mutex_, and std::mutex is not recursive. The key must already be stored, since the file
    // names hash it.
    initPersistentMap();
}

std::string PulseGlobalVariableStorage::apiKey() const
{
    std::lock_guard lock(mutex_);
    return apiKey_;
}

std::string PulseGlobalVariableStorage::appVersion() const
{
    {
        std::lock_guard lock(mutex_);
        // A set version wins. Otherwise the bundle is read after the lock is dropped and the
        // result is not cached, so each call reads it again. A missing or non-text CFBundleVersion
        // gives an empty string.
        if (appVersion_) return *appVersion_;
    }
    auto version = NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleVersion");
    return version && version->asString() ? *version->asString() : std::string();
}

void PulseGlobalVariableStorage::setAppVersion(std::string version)
{
    std::lock_guard lock(mutex_);
    appVersion_ = std::move(version);
}

// Each use makes a getter that returns a copy of the field and a setter that moves the argument
// in, both under mutex_. The defaults come from the field initializers.
#define PULSE_SETTING(Type, getter, setter, field)   \
    Type PulseGlobalVariableStorage::getter() const   \
    {                                                 \
        std::lock_guard lock(mutex_);                 \
        return field;                                 \
    }                                                 \
    void PulseGlobalVariableStorage::setter(Type value) \
    {                                                 \
        std::lock_guard lock(mutex_);                 \
        field = std::move(value);                     \
    }

PULSE_SETTING(int32_t, pauseSecondsBeforeStartingNewSession, setPauseSecondsBeforeStartingNewSession, pauseSeconds_)
PULSE_SETTING(bool, sessionReportsOnCloseEnabled, setSessionReportsOnCloseEnabled, reportsOnClose_)
PULSE_SETTING(bool, sessionReportsOnPauseEnabled, setSessionReportsOnPauseEnabled, reportsOnPause_)
PULSE_SETTING(bool, backgroundSessionEnabled, setBackgroundSessionEnabled, backgroundSession_)
PULSE_SETTING(bool, crashReportingEnabled, setCrashReportingEnabled, crashReporting_)
PULSE_SETTING(bool, eventLoggingEnabled, setEventLoggingEnabled, eventLogging_)
PULSE_SETTING(int32_t, age, setAge, age_)
PULSE_SETTING(std::optional<std::string>, gender, setGender, gender_)
PULSE_SETTING(std::optional<std::string>, userID, setUserID, userID_)
PULSE_SETTING(bool, udidEnabled, setUdidEnabled, udid_)
PULSE_SETTING(bool, macAddressEnabled, setMacAddressEnabled, macAddress_)
PULSE_SETTING(bool, optOutSessionPending, setOptOutSessionPending, optOutSessionPending_)
PULSE_SETTING(bool, startSessionCalled, setStartSessionCalled, startSessionCalled_)
PULSE_SETTING(std::optional<NSDate>, pauseTime, setPauseTime, pauseTime_)
PULSE_SETTING(std::optional<NSDate>, lastPageViewDate, setLastPageViewDate, lastPageViewDate_)
PULSE_SETTING(std::shared_ptr<PulseCrashReporterInterface>, pulseCrashReporter, setPulseCrashReporter, crashReporter_)

#undef PULSE_SETTING

Value::Dictionary PulseGlobalVariableStorage::launchOptions() const
{
    std::lock_guard lock(mutex_);
    return launchOptions_;
}

void PulseGlobalVariableStorage::setLaunchOption(const std::string& key, Value::Array values)
{
    std::lock_guard lock(mutex_);
    // Replaces any earlier values under the same key.
    launchOptions_[key] = Value(std::move(values));
}

std::vector<PulseOriginSet> PulseGlobalVariableStorage::originSets() const
{
    std::lock_guard lock(mutex_);
    return originSets_;
}

void PulseGlobalVariableStorage::recordOrigin(const std::string& name, const std::string& version,
                                              const std::map<std::string, std::string>& parameters)
{
    const std::string described = Value([&] {
        Value::Dictionary d;
        for (const auto& [key, value] : parameters) d[key] = Value(value);
        return d;
    }()).description();
    PulseUtil::log(2, "PulseGlobalVariableStorage: Attempting to record orgin new set with name: %@ and parameters: %@", name,
                   described);
    // The +1 counts the version entry added below: with a limit of 10, nine parameters pass and
    // ten are refused. This runs before the name check, so an empty name with too many parameters
    // gets the size message.
    if (int64_t(parameters.size()) + 1 > PulseLimits::entriesPerOriginSet()) {
        PulseUtil::log(2,
                       "PulseGlobalVariableStorage: Attempting to record more than 10 parameters for orgin set with name: %@ "
                       "and parameters: %@",
                       name, described);
        return;
    }
    if (name.empty()) {
        PulseUtil::log(1, "PulseGlobalVariableStorage: Not logging Event eventName[%@] due to invalid eventName", name);
        return;
    }
    // The version goes in first, so a caller parameter named pulseOriginVersion overwrites it in
    // the loop below.
    PulseOriginSet set{name, {{kOriginVersionKey, version}}};
    for (const auto& [key, value] : parameters) set.parameters[key] = value;

    std::lock_guard lock(mutex_);
    // The older set of this name is erased and the new one appended, which keeps one set per name
    // in order of latest recording. Recording A, B, then A leaves B, A.
    for (auto it = originSets_.begin(); it != originSets_.end(); ++it) {
        if (it->originName == name) {
            originSets_.erase(it);
            break;
        }
    }
    originSets_.push_back(std::move(set));
}

// --- Persistent maps ---

void PulseGlobalVariableStorage::initPersistentMap()
{
    // Both files are read without mutex_. Globals whose value is not text are skipped. Cookies
    // whose key is not even-length lowercase hex, or whose value is not data, are skipped.
    std::map<std::string, std::string> globals;
    if (auto path = persistentGlobalsFilePath()) {
        if (auto stored = PulseUtil::safeUnarchivePropertyListWithFile(*path); stored && stored->asDictionary()) {
            for (const auto& [key, value] : *stored->asDictionary()) {
                if (value.asString()) globals[key] = *value.asString();
            }
        }
    }
    PulseCookieMap cookies;
    if (auto path = persistentCookiesFilePath()) {
        if (auto stored = PulseUtil::safeUnarchivePropertyListWithFile(*path); stored && stored->asDictionary()) {
            for (const auto& [hexKey, value] : *stored->asDictionary()) {
                auto key = bytesOfHex(hexKey);
                if (key && value.asData()) cookies[*key] = *value.asData();
            }
        }
    }
    // The loaded maps replace the in-memory ones wholesale, so entries set but not saved before
    // this call are lost.
    std::lock_guard lock(mutex_);
    globals_ = std::move(globals);
    cookies_ = std::move(cookies);
}

std::optional<std::string> PulseGlobalVariableStorage::persistentGlobalsFilePath() { return getPersistentFilePath(kGlobalsName); }

std::optional<std::string> PulseGlobalVariableStorage::persistentCookiesFilePath() { return getPersistentFilePath(kCookiesName); }

std::optional<std::string> PulseGlobalVariableStorage::getPersistentFilePath(const std::string& name)
{
    constexpr const char* kMethod = "-[PulseGlobalVariableStorage getPersistentFilePath:]";
    std::optional<std::string> path;
    try {
        // Gives the hidden file "<dir>/.<name><hash>_<agent version>.archive", where the key's
        // hash keeps apart the maps of different API keys. Because it calls apiKey(), it must not
        // run while mutex_ is held.
        path = NSString::format("%@/.%@%d_%@.archive", PulseUtil::filePathDirectory(), name, PulseUtil::stringHash(apiKey()),
                                kAgentVersion);
        // A missing file is created holding an empty dictionary, so a first load finds an empty
        // map. A failure to create it is only logged, and the path is still returned.
        if (!PulseFileStep::exists(*path) &&
            !PulseUtil::archivePropertyListToFile(Value::dictionary(), *path, PulseUtil::FileWrite::perStep)) {
            PulseUtil::log(2, "%s: map not saved to disk at path[%@]", kMethod, *path);
        }
        (void)PulseUtil::addSkipBackupAttributeToItemAtURL(*path);
        PulseUtil::log(2, "%s: %@", kMethod, *path);
    } catch (const std::exception& exception) {
        // The path is returned whenever the format step succeeded, even if a later step threw. It
        // is empty only when the format itself threw.
        PulseUtil::log(2, "%s: exception %@", kMethod, exception.what());
    }
    return path;
}

bool PulseGlobalVariableStorage::writeDictionary(const Value& dictionary, const std::string& path)
{
    if (PulseUtil::archivePropertyListToFile(dictionary, path, PulseUtil::FileWrite::perStep)) return true;
    PulseUtil::log(2, "%s: map not saved to disk at path[%@]", "-[PulseGlobalVariableStorage writeDictionary:toFile:]", path);
    return false;
}

Value PulseGlobalVariableStorage::cookiesAsDictionary() const
{
    Value::Dictionary dictionary;
    // Works on a copy taken under the lock and writes each key as hex text, the form bytesOfHex
    // reads back.
    for (const auto& [key, value] : persistentCookiesMap()) dictionary[Digest::hexString(key.data(), key.size())] = Value(value);
    return Value(std::move(dictionary));
}

void PulseGlobalVariableStorage::savePersistentGlobalsToDisk()
{
    Value::Dictionary globals;
    // Each map is copied under a separate lock hold, so the two files need not match one instant.
    // A map whose path cannot be made is skipped, and write failures are ignored here.
    for (const auto& [key, value] : persistentGlobalsMap()) globals[key] = Value(value);
    if (auto path = persistentGlobalsFilePath()) (void)writeDictionary(Value(std::move(globals)), *path);
    if (auto path = persistentCookiesFilePath()) (void)writeDictionary(cookiesAsDictionary(), *path);
}

std::map<std::string, std::string> PulseGlobalVariableStorage::persistentGlobalsMap() const
{
    std::lock_guard lock(mutex_);
    return globals_;
}

std::optional<std::string> PulseGlobalVariableStorage::persistentGlobal(const std::string& key) const
{
    std::lock_guard lock(mutex_);
    auto it = globals_.find(key);
    if (it == globals_.end()) return std::nullopt;
    return it->second;
}

void PulseGlobalVariableStorage::setPersistentGlobal(const std::string& key, const std::string& value)
{
    std::lock_guard lock(mutex_);
    globals_[key] = value;
}

PulseCookieMap PulseGlobalVariableStorage::persistentCookiesMap() const
{
    std::lock_guard lock(mutex_);
    return cookies_;
}

void PulseGlobalVariableStorage::removeAllCookies()
{
    std::lock_guard lock(mutex_);
    cookies_.clear();
}

bool PulseGlobalVariableStorage::updateIfChangedCookieValue(const Value::Data& value, const Value::Data& key)
{
    std::lock_guard lock(mutex_);
    // An empty value erases the key and answers true even when the key was absent.
    if (value.empty()) {
        cookies_.erase(key);
        return true;
    }
    auto it = cookies_.find(key);
    if (it != cookies_.end() && it->second == value) return false;
    // The cap applies only to new keys. With 1000 cookies kept, an existing key can still change
    // (true), while a new key is refused (false).
    if (it == cookies_.end() && cookies_.size() >= kMaxCookies) return false;
    cookies_[key] = value;
    return true;
}
