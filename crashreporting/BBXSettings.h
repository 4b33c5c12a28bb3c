#pragma once
// BBXSettings: the agent's settings as the settings endpoint last sent them, cached as a property list
// file, with typed questions and their fixed defaults.
//
// The cache file is the endpoint's dictionary written as an XML property list, its "settings" entry
// carrying "valid_until" (now + "cache_duration" seconds, one hour for 0 or none). Only version 2
// ("settings_version") is read back.
//
// Immutable once made; any thread. The user's choices are standard user defaults:
// "BlackboxAlwaysSendCrashReports" (the user chose to have reports always sent) and
// "BlackboxShouldCollectCrashReports" (written by the application; absent means no opinion).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSURL.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/CGGeometry.h"

class BBXSettings {
public:
    // The settings cached at `cachePath`; null when the file is missing, unreadable, no dictionary, or not
    // of version 2.
    static std::shared_ptr<BBXSettings> settingsWithCachePath(const std::filesystem::path& cachePath);
    BBXSettings(std::filesystem::path cachePath, Value::Dictionary dictionary);

    // Writes the endpoint's dictionary to `path` (replacing any file there) as the cache, its "settings"
    // entry given "valid_until". False (and logged) when the path is empty or the file cannot be written.
    [[nodiscard]] static bool writeSettings(const Value::Dictionary& settings, const std::filesystem::path& path);

    static bool userDesiresReportsAlwaysBeSent();
    static void setUserDesiresReportsAlwaysBeSent(bool always);

    const std::filesystem::path& cachePath() const { return cachePath_; }
    const Value::Dictionary& dictionary() const { return dictionary_; }

    // The sections of the dictionary; null when absent or not a dictionary.
    const Value::Dictionary* settingsDictionary() const { return section(dictionary_, "settings"); }
    const Value::Dictionary* appDictionary() const { return section(dictionary_, "app"); }
    const Value::Dictionary* sessionDictionary() const { return section(dictionary_, "session"); }
    const Value::Dictionary* featuresDictionary() const { return section(dictionary_, "features"); }
    const Value::Dictionary* promptDictionary() const { return section(dictionary_, "prompt"); }
    const Value::Dictionary* analyticsDictionary() const { return section(dictionary_, "analytics"); }
    const Value::Dictionary* betaDictionary() const { return section(dictionary_, "beta"); }
    const Value::Dictionary* iconDictionary() const;

    // True unless "valid_until" is a date later than now.
    bool isOutdated() const;
    int64_t logBufferSize() const;
    uint32_t maxCustomKeyValuePairs() const;
    bool shouldSubmitSynchronously() const { return false; }
    // False when the application said no ("BlackboxShouldCollectCrashReports"); else "collect_reports",
    // true when absent.
    bool shouldCollectCrashReports() const;
    bool shouldCollectOnPlatform() const { return true; }
    std::optional<NSURL> reportsURL() const;
    std::optional<NSURL> appURL() const;
    std::optional<NSURL> settingsURL() const;
    bool appNeedsOnboarding() const;
    bool requiresUpdate() const;
    // "prompt_enabled", unless the user chose to have reports always sent.
    bool shouldRequestPermissionToSubmit() const;
    bool shouldIncludeInteractiveCancelOption() const;
    bool shouldIncludeInteractiveAlwaysSendOption() const;
    bool shouldCollectProcesess() const;
    // The prompt's texts from the main bundle's "Blackbox" strings table; the endpoint's text, or the
    // fixed English one, when the table has none.
    std::string interactivePromptTitle() const;
    std::string interactivePromptMessage() const;
    std::string interactivePromptSendTitle() const;
    std::string interactivePromptAlwaysSendTitle() const;
    std::string interactivePromptCancelTitle() const;
    std::optional<std::string> iconHash() const;
    // Zero unless both "width" and "height" are there.
    CGSize iconSize() const;
    bool iconPrerendered() const;
    bool shouldCollectAnalytics() const;
    std::optional<NSURL> analyticsURL() const;
    bool shouldTrackViewControllers() const;
    bool shouldFlushAnalyticsOnBackground() const;
    uint32_t flushIntervalSecs() const;
    uint32_t maxFileCountPerSend() const;
    int64_t maxByteSizePerFile() const;
    uint32_t maxPendingSendFileCount() const;
    std::optional<NSURL> betaUpdateEndpoint() const;
    uint32_t betaUpdateSuspendDurationSecs() const;

    // A URL of the text; empty for none or for a text that is no URL.
    static std::optional<NSURL> safeURLWithString(const std::string* text);

private:
    static const Value::Dictionary* section(const Value::Dictionary& in, const char* key);
    static const Value* entry(const Value::Dictionary* section, const char* key);
    static bool flag(const Value::Dictionary* section, const char* key, bool absent = false);
    static std::optional<NSURL> urlEntry(const Value::Dictionary* section, const char* key);
    static uint32_t unsigned32(const Value::Dictionary* section, const char* key, uint32_t absent = 0);
    std::string promptText(const char* key, const char* tableKey, const char* fixed) const;

    std::filesystem::path cachePath_;
    Value::Dictionary dictionary_;
};
