/*
 * Reads and writes the cached settings as a property-list dictionary and answers typed questions
 * from its sections. A cache file is read back only when its top level is a dictionary with
 * numeric "settings_version" 2. Writing copies the endpoint's dictionary, stamps the "settings"
 * section with an expiry derived from its "cache_duration", and replaces the file whole. Every
 * getter goes through section and entry, so a missing or wrongly typed section or key falls back
 * to the getter's default instead of failing. The two user choices are read from standard user
 * defaults on each call, not from the cache.
 */
#include "crashreporting/BBXSettings.h"

#include <algorithm>

#include "crashreporting/BBXDebugMode.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PropertyList.h"

namespace {

constexpr const char* kAlwaysSendKey = "BlackboxAlwaysSendCrashReports";
constexpr const char* kShouldCollectKey = "BlackboxShouldCollectCrashReports";
constexpr double kDefaultCacheDuration = 3600;
// Dates of a property list end in 2069; a longer cache duration than this could not be written.
constexpr double kLongestCacheDuration = 10.0 * 365 * 86400;

// Seconds for which a written cache stays valid, read from the "settings" section. A missing key
// reads as 0, so 0 or negative gives one hour: absent → 3600, -5 → 3600, 7200 → 7200, 1000000000 →
// capped at 315360000.
double cacheDuration(const Value::Dictionary& settings)
{
    auto it = settings.find("cache_duration");
    const int64_t seconds = it == settings.end() ? 0 : it->second.longLongValue();
    if (seconds <= 0) return kDefaultCacheDuration;
    return std::min(double(seconds), kLongestCacheDuration);
}

}  // namespace

// Only a real number equal to 2 passes the version check; "2" as a string and true as a bool are
// rejected before asNumber is asked, as are a missing version and a top level that is not a
// dictionary.
std::shared_ptr<BBXSettings> BBXSettings::settingsWithCachePath(const std::filesystem::path& cachePath)
{
    std::optional<Value> cached = PropertyList::fromFile(cachePath);
    if (!cached || !cached->asDictionary()) return nullptr;
    const Value* version = cached->get("settings_version");
    if (!version || version->isString() || version->isBool() || version->asNumber() != 2.0) return nullptr;
    return std::make_shared<BBXSettings>(cachePath, *cached->asDictionary());
}

BBXSettings::BBXSettings(std::filesystem::path cachePath, Value::Dictionary dictionary)
    : cachePath_(std::move(cachePath)), dictionary_(std::move(dictionary))
{
}

bool BBXSettings::writeSettings(const Value::Dictionary& settings, const std::filesystem::path& path)
{
    if (path.empty()) {
        BBXDebugLog("[%@] Unable to construct settings", BBXLogPrefixName());
        return false;
    }
    // Every top-level entry of the endpoint's reply is kept; only "settings" is replaced by a copy
    // carrying "valid_until". When the reply has no "settings" dictionary, the cache still gets
    // one holding just "valid_until" one hour ahead.
    Value::Dictionary cached = settings;
    Value::Dictionary inner;
    if (const Value::Dictionary* given = section(settings, "settings")) inner = *given;
    inner["valid_until"] = Value(Clock::now().dateByAddingTimeInterval(cacheDuration(inner)));
    cached["settings"] = Value(std::move(inner));
    (void)NSFileManager::defaultManager()->removeItemAtPath(path);
    // A cache, fetched again when lost: replaced whole, without waiting for the disk.
    const std::optional<std::string> xml = PropertyList::toXML(Value(cached));
    if (!xml || !replaceFileAtomically(path, xml->data(), xml->size())) {
        // The log shows the reply as received, not the stamped copy.
        BBXDebugLog("[%@] Could not write settings out to %@: %@", BBXLogPrefixName(), path.string(), Value(settings));
        return false;
    }
    return true;
}

// Read from user defaults on every call, so a change made through the setter is seen at once by
// shouldRequestPermissionToSubmit.
bool BBXSettings::userDesiresReportsAlwaysBeSent()
{
    return NSUserDefaults::standardUserDefaults()->boolForKey(kAlwaysSendKey);
}

void BBXSettings::setUserDesiresReportsAlwaysBeSent(bool always)
{
    BBXDebugLog("[Blackbox] [Settings] User has requested that reports %@ be sent. Recording.", always ? "always" : "not always");
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setBool(always, kAlwaysSendKey);
    (void)defaults->synchronize();
}

const Value::Dictionary* BBXSettings::section(const Value::Dictionary& in, const char* key)
{
    auto it = in.find(key);
    return it == in.end() ? nullptr : it->second.asDictionary();
}

const Value* BBXSettings::entry(const Value::Dictionary* section, const char* key)
{
    if (!section) return nullptr;
    auto it = section->find(key);
    return it == section->end() ? nullptr : &it->second;
}

// `absent` is returned only when the key is missing; a present value of any type goes through
// boolValue.
bool BBXSettings::flag(const Value::Dictionary* section, const char* key, bool absent)
{
    const Value* value = entry(section, key);
    return value ? value->boolValue() : absent;
}

// The 64-bit value is narrowed modulo 2^32, so -1 reads as 4294967295 and 4294967296 reads as 0.
uint32_t BBXSettings::unsigned32(const Value::Dictionary* section, const char* key, uint32_t absent)
{
    const Value* value = entry(section, key);
    return value ? uint32_t(value->longLongValue()) : absent;
}

// The icon section sits inside the "app" section, not at the top level.
const Value::Dictionary* BBXSettings::iconDictionary() const
{
    const Value::Dictionary* app = appDictionary();
    return app ? section(*app, "icon") : nullptr;
}

// A missing "valid_until", one that is not a date, or one equal to now all count as outdated; only
// a strictly later date keeps the cache fresh.
bool BBXSettings::isOutdated() const
{
    const Value* until = entry(settingsDictionary(), "valid_until");
    const NSDate* date = until ? until->asDate() : nullptr;
    return !(date && date->timeIntervalSinceDate(Clock::now()) > 0);
}

int64_t BBXSettings::logBufferSize() const
{
    // intValue is used here rather than unsigned32; 0 when absent.
    const Value* value = entry(sessionDictionary(), "log_buffer_size");
    return value ? value->intValue() : 0;
}

uint32_t BBXSettings::maxCustomKeyValuePairs() const { return unsigned32(sessionDictionary(), "max_custom_key_value_pairs"); }

// The order matters: an explicit false from the application stops collection first; an absent or
// true default falls through to the platform check and then to the endpoint's "collect_reports",
// which counts as true when missing.
bool BBXSettings::shouldCollectCrashReports() const
{
    std::optional<Value> application = NSUserDefaults::standardUserDefaults()->objectForKey(kShouldCollectKey);
    if (application && !application->boolValue()) return false;
    if (!shouldCollectOnPlatform()) return false;
    return flag(settingsDictionary(), "collect_reports", true);
}

std::optional<NSURL> BBXSettings::safeURLWithString(const std::string* text)
{
    return text ? NSURL::URLWithString(*text) : std::nullopt;
}

std::optional<NSURL> BBXSettings::urlEntry(const Value::Dictionary* section, const char* key)
{
    const Value* value = entry(section, key);
    return safeURLWithString(value ? value->asString() : nullptr);
}

std::optional<NSURL> BBXSettings::reportsURL() const { return urlEntry(appDictionary(), "reports_url"); }

std::optional<NSURL> BBXSettings::appURL() const { return urlEntry(appDictionary(), "url"); }

std::optional<NSURL> BBXSettings::settingsURL() const { return urlEntry(appDictionary(), "settings_url"); }

// Only the exact string "new" means onboarding; a non-string status reads as false.
bool BBXSettings::appNeedsOnboarding() const
{
    const Value* status = entry(appDictionary(), "status");
    return status && status->asString() && *status->asString() == "new";
}

bool BBXSettings::requiresUpdate() const { return flag(appDictionary(), "update_required"); }

bool BBXSettings::shouldRequestPermissionToSubmit() const
{
    return flag(featuresDictionary(), "prompt_enabled") && !userDesiresReportsAlwaysBeSent();
}

bool BBXSettings::shouldIncludeInteractiveCancelOption() const { return flag(promptDictionary(), "show_cancel_button"); }

bool BBXSettings::shouldIncludeInteractiveAlwaysSendOption() const
{
    return flag(promptDictionary(), "show_always_send_button");
}

bool BBXSettings::shouldCollectProcesess() const { return flag(settingsDictionary(), "collect_procesess"); }

// The endpoint's text, when it is a string, replaces the fixed English text only as the fallback;
// a "Blackbox" table entry for `tableKey` in the main bundle still wins over both.
std::string BBXSettings::promptText(const char* key, const char* tableKey, const char* fixed) const
{
    const Value* given = entry(promptDictionary(), key);
    const std::string fallback = given && given->asString() ? *given->asString() : std::string(fixed);
    return NSBundle::mainBundle()->localizedStringForKey(tableKey, fallback, "Blackbox");
}

std::string BBXSettings::interactivePromptTitle() const
{
    return promptText("title", "BlackboxCrashSubmissionPromptTitle", "Send Crash Report?");
}

std::string BBXSettings::interactivePromptMessage() const
{
    return promptText("message", "BlackboxCrashSubmissionPromptMessage",
                      "Looks like we crashed! Please help us fix the problem by sending a crash report.");
}

std::string BBXSettings::interactivePromptSendTitle() const
{
    return promptText("send_button_title", "BlackboxCrashSubmissionSendTitle", "Send");
}

std::string BBXSettings::interactivePromptAlwaysSendTitle() const
{
    return promptText("always_send_button_title", "BlackboxCrashSubmissionAlwaysSendTitle", "Always Send");
}

std::string BBXSettings::interactivePromptCancelTitle() const
{
    return promptText("cancel_button_title", "BlackboxCrashSubmissionCancelTitle", "Don't Send");
}

std::optional<std::string> BBXSettings::iconHash() const
{
    const Value* hash = entry(iconDictionary(), "hash");
    // A hash that is present but not a string reads as none.
    return hash && hash->asString() ? std::optional<std::string>(*hash->asString()) : std::nullopt;
}

CGSize BBXSettings::iconSize() const
{
    const Value* width = entry(iconDictionary(), "width");
    const Value* height = entry(iconDictionary(), "height");
    if (!width || !height) return {};
    // Each side goes through float, so its value carries float precision in the returned double.
    return {double(float(width->doubleValue())), double(float(height->doubleValue()))};
}

bool BBXSettings::iconPrerendered() const { return flag(iconDictionary(), "prerendered"); }

bool BBXSettings::shouldCollectAnalytics() const { return flag(featuresDictionary(), "collect_analytics"); }

std::optional<NSURL> BBXSettings::analyticsURL() const { return urlEntry(analyticsDictionary(), "url"); }

bool BBXSettings::shouldTrackViewControllers() const { return flag(analyticsDictionary(), "track_view_controllers"); }

bool BBXSettings::shouldFlushAnalyticsOnBackground() const { return flag(analyticsDictionary(), "flush_on_background"); }

uint32_t BBXSettings::flushIntervalSecs() const { return unsigned32(analyticsDictionary(), "flush_interval_secs"); }

uint32_t BBXSettings::maxFileCountPerSend() const { return unsigned32(analyticsDictionary(), "max_file_count_per_send"); }

int64_t BBXSettings::maxByteSizePerFile() const
{
    const Value* value = entry(analyticsDictionary(), "max_byte_size_per_file");
    return value ? value->intValue() : 0;
}

uint32_t BBXSettings::maxPendingSendFileCount() const
{
    return unsigned32(analyticsDictionary(), "max_pending_send_file_count");
}

std::optional<NSURL> BBXSettings::betaUpdateEndpoint() const { return urlEntry(betaDictionary(), "update_endpoint"); }

uint32_t BBXSettings::betaUpdateSuspendDurationSecs() const
{
    // Unlike the other unsigned settings, this one defaults to 3600 rather than 0 when the key is
    // missing.
    return unsigned32(betaDictionary(), "update_suspend_duration", 3600);
}
