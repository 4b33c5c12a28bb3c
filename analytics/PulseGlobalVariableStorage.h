#pragma once
// PulseGlobalVariableStorage: the analytics agent's process-wide settings. Every switch the host sets
// through Pulse lands here first and is applied again to each new session; it also holds what the
// report envelope needs (API key, application version, launch options, origin sets), the two maps that
// persist across launches (tracked-property digests and the collector's cookies) and the crash reporter.
//
// A singleton: made on first use, dropped by cleanup() (the next use makes a fresh one with the
// defaults) and by Environment::resetAll(). Every accessor takes the object's lock, so any thread may
// read and write; the maps reach their files only through savePersistentGlobalsToDisk().

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analytics/crashcapture/PulseCrashReporterInterface.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/Value.h"

// One origin set: the origin's name and its parameters, "pulseOriginVersion" among them.
struct PulseOriginSet {
    std::string originName;
    std::map<std::string, std::string> parameters;

    friend bool operator==(const PulseOriginSet&, const PulseOriginSet&) = default;
};

// Orders byte blocks as memcmp does, shorter first on a common prefix.
struct PulseBytesLess {
    bool operator()(const Value::Data& a, const Value::Data& b) const;
};

// The collector's cookies: key bytes to value bytes.
using PulseCookieMap = std::map<Value::Data, Value::Data, PulseBytesLess>;

class PulseGlobalVariableStorage {
public:
    // The agent version in file names.
    static constexpr const char* kAgentVersion = "140";
    static constexpr size_t kMaxCookies = 1000;

    static std::shared_ptr<PulseGlobalVariableStorage> sharedInstance();
    static void cleanup();

    PulseGlobalVariableStorage();
    PulseGlobalVariableStorage(const PulseGlobalVariableStorage&) = delete;
    PulseGlobalVariableStorage& operator=(const PulseGlobalVariableStorage&) = delete;

    // Removes every blank (U+0020, no other white space) from the key, keeps it and loads the two
    // persistent maps of that key (initPersistentMap).
    void setApiKey(std::string_view apiKey);
    std::string apiKey() const;

    // The main bundle's "CFBundleVersion" unless set.
    std::string appVersion() const;
    void setAppVersion(std::string version);

    int32_t pauseSecondsBeforeStartingNewSession() const;   // 10
    void setPauseSecondsBeforeStartingNewSession(int32_t seconds);
    bool sessionReportsOnCloseEnabled() const;   // YES
    void setSessionReportsOnCloseEnabled(bool enabled);
    bool sessionReportsOnPauseEnabled() const;   // YES
    void setSessionReportsOnPauseEnabled(bool enabled);
    bool backgroundSessionEnabled() const;   // NO
    void setBackgroundSessionEnabled(bool enabled);
    bool crashReportingEnabled() const;   // NO
    void setCrashReportingEnabled(bool enabled);
    bool eventLoggingEnabled() const;   // YES
    void setEventLoggingEnabled(bool enabled);
    int32_t age() const;   // -1
    void setAge(int32_t age);
    std::optional<std::string> gender() const;
    void setGender(std::optional<std::string> gender);
    std::optional<std::string> userID() const;
    void setUserID(std::optional<std::string> userID);
    bool udidEnabled() const;   // YES; nothing reads it
    void setUdidEnabled(bool enabled);
    bool macAddressEnabled() const;   // YES
    void setMacAddressEnabled(bool enabled);
    bool optOutSessionPending() const;   // NO
    void setOptOutSessionPending(bool pending);
    bool startSessionCalled() const;   // NO
    void setStartSessionCalled(bool called);
    std::optional<NSDate> pauseTime() const;
    void setPauseTime(std::optional<NSDate> time);
    std::optional<NSDate> lastPageViewDate() const;
    void setLastPageViewDate(std::optional<NSDate> date);
    std::shared_ptr<PulseCrashReporterInterface> pulseCrashReporter() const;
    void setPulseCrashReporter(std::shared_ptr<PulseCrashReporterInterface> reporter);

    // Launch options: key to an array of values (texts), for the report envelope.
    Value::Dictionary launchOptions() const;
    void setLaunchOption(const std::string& key, Value::Array values);

    // The origin sets in the order of their latest recording, at most one per name.
    std::vector<PulseOriginSet> originSets() const;
    // Records an origin set (see the log messages for the refusals): at most entriesPerOriginSet - 1
    // parameters; a set of the same name is replaced and moves to the end.
    void recordOrigin(const std::string& name, const std::string& version,
                      const std::map<std::string, std::string>& parameters);

    // --- Persistent maps ---
    // Loads both maps from their files (a missing or unreadable file gives an empty map).
    void initPersistentMap();
    // ".pulsePropertiesData<h>_140.archive" and ".pulseCkData<h>_140.archive" in the files folder, h the
    // API key's hash; made (holding an empty dictionary) when missing.
    std::optional<std::string> persistentGlobalsFilePath();
    std::optional<std::string> persistentCookiesFilePath();
    std::optional<std::string> getPersistentFilePath(const std::string& name);
    // Writes both maps to their files; a map that cannot be written is logged and stays in memory.
    void savePersistentGlobalsToDisk();

    // The tracked-property digests (text to text).
    std::map<std::string, std::string> persistentGlobalsMap() const;
    std::optional<std::string> persistentGlobal(const std::string& key) const;
    void setPersistentGlobal(const std::string& key, const std::string& value);

    PulseCookieMap persistentCookiesMap() const;
    void removeAllCookies();
    // The one writer of the cookie map: an empty value removes the key (YES); an unchanged value answers
    // NO; a new key is refused (NO) once 1000 cookies are kept; otherwise stored (YES). Memory only.
    [[nodiscard]] bool updateIfChangedCookieValue(const Value::Data& value, const Value::Data& key);

private:
    bool writeDictionary(const Value& dictionary, const std::string& path);
    Value cookiesAsDictionary() const;

    mutable std::mutex mutex_;
    std::string apiKey_;
    std::optional<std::string> appVersion_;
    int32_t pauseSeconds_ = 10;
    bool reportsOnClose_ = true;
    bool reportsOnPause_ = true;
    bool backgroundSession_ = false;
    bool crashReporting_ = false;
    bool eventLogging_ = true;
    int32_t age_ = -1;
    std::optional<std::string> gender_;
    std::optional<std::string> userID_;
    bool udid_ = true;
    bool macAddress_ = true;
    bool optOutSessionPending_ = false;
    bool startSessionCalled_ = false;
    std::optional<NSDate> pauseTime_;
    std::optional<NSDate> lastPageViewDate_;
    std::shared_ptr<PulseCrashReporterInterface> crashReporter_;
    Value::Dictionary launchOptions_;
    std::vector<PulseOriginSet> originSets_;
    std::map<std::string, std::string> globals_;
    PulseCookieMap cookies_;
};
