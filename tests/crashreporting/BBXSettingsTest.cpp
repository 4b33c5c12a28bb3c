/*
 * Unit tests for the settings object: its accessors on a full dictionary and on a version-only
 * one, user-default overrides, localized prompt texts, the cache writer's expiry and XML format,
 * and the version check when a cache is read back. everything() fills every section with values
 * that differ from the defaults, so each accessor has something to find. The text() overloads turn
 * results of different types into strings, so one table of expected strings covers every accessor.
 */
#include "crashreporting/BBXSettings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PropertyList.h"
#include "tests/support/TestSupport.h"

namespace {

class BBXSettingsTest : public TrxTest {
protected:
    // Values are chosen away from the defaults: collect_reports is false while its default is
    // true, and the suspend duration is 60 while its default is 3600. valid_until is 60 seconds
    // ahead, so the settings are not outdated.
    static Value::Dictionary everything()
    {
        // A fractional height shows iconSize keeps fractions: "57x57.5".
        Value::Dictionary icon{{"hash", Value("abc123")}, {"width", Value(57)}, {"height", Value(57.5)}, {"prerendered", Value(true)}};
        return {
            {"settings_version", Value(2)},
            {"settings", Value(Value::Dictionary{{"valid_until", Value(NSDate::dateWithTimeIntervalSinceNow(60))},
                                                 {"collect_reports", Value(false)},
                                                 {"collect_procesess", Value(true)}})},
            {"app", Value(Value::Dictionary{{"reports_url", Value("https://reports.test/r")},
                                            {"url", Value("https://apps.test/a")},
                                            {"settings_url", Value("https://settings.test/s")},
                                            {"status", Value("new")},
                                            {"update_required", Value(true)},
                                            {"icon", Value(icon)}})},
            {"session", Value(Value::Dictionary{{"log_buffer_size", Value(64000)}, {"max_custom_key_value_pairs", Value(32)}})},
            {"features", Value(Value::Dictionary{{"prompt_enabled", Value(true)}, {"collect_analytics", Value(true)}})},
            {"prompt", Value(Value::Dictionary{{"title", Value("T")},
                                               {"message", Value("M")},
                                               {"send_button_title", Value("S")},
                                               {"always_send_button_title", Value("A")},
                                               {"cancel_button_title", Value("C")},
                                               {"show_cancel_button", Value(true)},
                                               {"show_always_send_button", Value(1)}})},
            {"analytics", Value(Value::Dictionary{{"url", Value("https://events.test/e")},
                                                  {"track_view_controllers", Value(true)},
                                                  {"flush_on_background", Value(true)},
                                                  {"flush_interval_secs", Value(600)},
                                                  {"max_file_count_per_send", Value(4)},
                                                  {"max_byte_size_per_file", Value(8000)},
                                                  {"max_pending_send_file_count", Value(100)}})},
            {"beta", Value(Value::Dictionary{{"update_endpoint", Value("https://beta.test/u")}, {"update_suspend_duration", Value(60)}})},
        };
    }
};

std::string text(bool b) { return b ? "true" : "false"; }
std::string text(const std::optional<NSURL>& url) { return url ? url->absoluteString() : "nil"; }
std::string text(const std::optional<std::string>& s) { return s ? *s : "nil"; }
// %g prints whole numbers without a fraction, so 57 stays "57" and an empty size reads "0x0".
std::string text(CGSize size) { return NSString::format("%gx%g", size.width, size.height); }
// Takes the integer results. For bool, the non-template overload above is preferred over this
// template, so booleans still read "true" or "false".
template <class N>
    requires std::is_integral_v<N>
std::string text(N n) { return std::to_string(n); }
std::string text(const std::string& s) { return s; }

TEST_F(BBXSettingsTest, AccessorsReadTheirEntriesOrGiveTheirDefaults)
{
    struct Case {
        const char* name;
        std::function<std::string(const BBXSettings&)> read;
        const char* given;
        const char* absent;
    };
// Expands to the accessor's name as a string and a lambda calling that accessor, filling the first
// two fields of a Case.
#define ACCESSOR(name) #name, [](const BBXSettings& s) { return text(s.name()); }
    const Case cases[] = {
        {ACCESSOR(isOutdated), "false", "true"},
        {ACCESSOR(logBufferSize), "64000", "0"},
        {ACCESSOR(maxCustomKeyValuePairs), "32", "0"},
        {ACCESSOR(shouldSubmitSynchronously), "false", "false"},
        {ACCESSOR(shouldCollectCrashReports), "false", "true"},
        {ACCESSOR(shouldCollectOnPlatform), "true", "true"},
        {ACCESSOR(reportsURL), "https://reports.test/r", "nil"},
        {ACCESSOR(appURL), "https://apps.test/a", "nil"},
        {ACCESSOR(settingsURL), "https://settings.test/s", "nil"},
        {ACCESSOR(appNeedsOnboarding), "true", "false"},
        {ACCESSOR(requiresUpdate), "true", "false"},
        {ACCESSOR(shouldRequestPermissionToSubmit), "true", "false"},
        {ACCESSOR(shouldIncludeInteractiveCancelOption), "true", "false"},
        {ACCESSOR(shouldIncludeInteractiveAlwaysSendOption), "true", "false"},
        {ACCESSOR(shouldCollectProcesess), "true", "false"},
        {ACCESSOR(interactivePromptTitle), "T", "Send Crash Report?"},
        {ACCESSOR(interactivePromptMessage), "M",
         "Looks like we crashed! Please help us fix the problem by sending a crash report."},
        {ACCESSOR(interactivePromptSendTitle), "S", "Send"},
        {ACCESSOR(interactivePromptAlwaysSendTitle), "A", "Always Send"},
        {ACCESSOR(interactivePromptCancelTitle), "C", "Don't Send"},
        {ACCESSOR(iconHash), "abc123", "nil"},
        {ACCESSOR(iconSize), "57x57.5", "0x0"},
        {ACCESSOR(iconPrerendered), "true", "false"},
        {ACCESSOR(shouldCollectAnalytics), "true", "false"},
        {ACCESSOR(analyticsURL), "https://events.test/e", "nil"},
        {ACCESSOR(shouldTrackViewControllers), "true", "false"},
        {ACCESSOR(shouldFlushAnalyticsOnBackground), "true", "false"},
        {ACCESSOR(flushIntervalSecs), "600", "0"},
        {ACCESSOR(maxFileCountPerSend), "4", "0"},
        {ACCESSOR(maxByteSizePerFile), "8000", "0"},
        {ACCESSOR(maxPendingSendFileCount), "100", "0"},
        {ACCESSOR(betaUpdateEndpoint), "https://beta.test/u", "nil"},
        {ACCESSOR(betaUpdateSuspendDurationSecs), "60", "3600"},
    };
#undef ACCESSOR
    const BBXSettings full("/unused", everything());
    // Holds only the version, so every other accessor falls back to its default.
    const BBXSettings empty("/unused", {{"settings_version", Value(2)}});
    for (const auto& c : cases) {
        EXPECT_EQ(c.read(full), c.given) << "case " << c.name;
        EXPECT_EQ(c.read(empty), c.absent) << "case " << c.name;
    }
}

// The user's choices stored in defaults take precedence over the server settings.
TEST_F(BBXSettingsTest, TheUsersChoicesOverruleTheSettings)
{
    auto defaults = NSUserDefaults::standardUserDefaults();
    Value::Dictionary collecting = everything();
    // The settings say to collect. A stored true keeps collection on, and a stored false turns it
    // off even so.
    collecting["settings"]["collect_reports"] = Value(true);
    const BBXSettings settings("/unused", collecting);
    EXPECT_TRUE(settings.shouldCollectCrashReports());
    defaults->setBool(true, "BlackboxShouldCollectCrashReports");
    EXPECT_TRUE(settings.shouldCollectCrashReports());
    defaults->setBool(false, "BlackboxShouldCollectCrashReports");
    EXPECT_FALSE(settings.shouldCollectCrashReports());

    // With prompts enabled, permission is asked until the user chooses always-send. The setter
    // stores that choice under the defaults key checked below.
    EXPECT_TRUE(settings.shouldRequestPermissionToSubmit());
    EXPECT_FALSE(BBXSettings::userDesiresReportsAlwaysBeSent());
    BBXSettings::setUserDesiresReportsAlwaysBeSent(true);
    EXPECT_TRUE(BBXSettings::userDesiresReportsAlwaysBeSent());
    EXPECT_TRUE(defaults->boolForKey("BlackboxAlwaysSendCrashReports"));
    EXPECT_FALSE(settings.shouldRequestPermissionToSubmit());
}

// A key present in the bundle's strings table wins over both the server's text and the built-in
// default. A key absent from the table still comes from the settings or the default.
TEST_F(BBXSettingsTest, PromptTextsComeFromTheBlackboxStringsTableFirst)
{
    auto bundle = dataFolder() / "bundle";
    std::filesystem::create_directories(bundle / "en.lproj");
    // The Info.plist is copied into the new bundle folder along with the strings table.
    std::filesystem::copy_file(Environment::bundleFolder() / "Info.plist", bundle / "Info.plist");
    std::ofstream(bundle / "en.lproj" / "Blackbox.strings") << "\"BlackboxCrashSubmissionPromptTitle\" = \"Report the crash?\";\n";
    Environment::setBundleFolder(bundle);

    const BBXSettings full("/unused", everything());
    const BBXSettings empty("/unused", {});
    EXPECT_EQ(full.interactivePromptTitle(), "Report the crash?");
    EXPECT_EQ(empty.interactivePromptTitle(), "Report the crash?");
    EXPECT_EQ(full.interactivePromptSendTitle(), "S");
    EXPECT_EQ(empty.interactivePromptSendTitle(), "Send");
}

// The writer turns cache_duration into valid_until. No duration, zero or a negative value gives
// 3600 seconds. 2^40 seconds, about 34,800 years, is cut to ten years.
TEST_F(BBXSettingsTest, TheCacheIsAnXMLPropertyListValidForItsDuration)
{
    struct Case {
        const char* name;
        std::optional<int64_t> duration;
        double validFor;
    };
    const Case cases[] = {
        {"no duration", std::nullopt, 3600},
        {"zero", 0, 3600},
        {"a day", 86400, 86400},
        {"negative", -5, 3600},
        {"beyond what the file can hold", int64_t(1) << 40, 10.0 * 365 * 86400},
    };
    const auto path = dataFolder() / "settings.plist";
    for (const auto& c : cases) {
        Value::Dictionary settings = everything();
        // valid_until is removed so the writer has to compute it from the duration.
        settings["settings"].remove("valid_until");
        // The cast picks the Value constructor for long long.
        if (c.duration) settings["settings"]["cache_duration"] = Value(static_cast<long long>(*c.duration));
        ASSERT_TRUE(BBXSettings::writeSettings(settings, path)) << "case " << c.name;

        std::ifstream file(path);
        std::string head(5, '\0');
        file.read(head.data(), 5);
        EXPECT_EQ(head, "<?xml") << "case " << c.name;
        auto cached = BBXSettings::settingsWithCachePath(path);
        ASSERT_TRUE(cached) << "case " << c.name;
        const NSDate* until = cached->settingsDictionary()->at("valid_until").asDate();
        ASSERT_TRUE(until) << "case " << c.name;
        // Allows one second for the time spent between writing and checking.
        EXPECT_NEAR(until->timeIntervalSinceDate(Clock::now()), c.validFor, 1.0) << "case " << c.name;
        EXPECT_FALSE(cached->isOutdated()) << "case " << c.name;
        // Everything else is kept as the endpoint sent it.
        Value::Dictionary rest = cached->dictionary();
        // With valid_until removed again, everything else, cache_duration included, must equal
        // what was written.
        rest["settings"].remove("valid_until");
        EXPECT_EQ(Value(rest), Value(settings)) << "case " << c.name;
    }
    // Past the expiry the cache is outdated.
    Clock::advanceTo(Clock::now().dateByAddingTimeInterval(10.0 * 365 * 86400 + 1));
    EXPECT_TRUE(BBXSettings::settingsWithCachePath(path)->isOutdated());
    // An empty path makes writeSettings report failure.
    EXPECT_FALSE(BBXSettings::writeSettings(everything(), ""));
}

// Only the number 2 is accepted, so 2.0 passes while 1, a missing version and the text "2" are all
// refused.
TEST_F(BBXSettingsTest, OnlyVersionTwoIsReadBack)
{
    struct Case {
        const char* name;
        std::optional<Value> version;
        bool read;
    };
    const Case cases[] = {
        {"2", Value(2), true},
        {"2.0", Value(2.0), true},
        {"1", Value(1), false},
        {"missing", std::nullopt, false},
        {"the text 2", Value("2"), false},
    };
    const auto path = dataFolder() / "cached.plist";
    for (const auto& c : cases) {
        Value::Dictionary settings = everything();
        settings.erase("settings_version");
        if (c.version) settings["settings_version"] = *c.version;
        ASSERT_TRUE(PropertyList::write(Value(settings), path, PropertyList::Format::XML));
        EXPECT_EQ(BBXSettings::settingsWithCachePath(path) != nullptr, c.read) << "case " << c.name;
    }
    // A top-level array instead of a dictionary reads back as nothing, and so does a file that
    // does not exist.
    ASSERT_TRUE(PropertyList::write(Value(Value::Array{Value(2)}), path, PropertyList::Format::XML));
    EXPECT_FALSE(BBXSettings::settingsWithCachePath(path));
    EXPECT_FALSE(BBXSettings::settingsWithCachePath(dataFolder() / "missing.plist"));
}

}  // namespace
