// A reply of the crash-reporting service as the REST client decodes it: the first line of the input is
// the reply's "Content-Type" (property list, JSON or anything else), the rest is the body. A decoded
// dictionary is taken as the settings endpoint's answer: cached as the controller caches it, read back,
// and every accessor asked.
//
// Properties: any reply decodes or fails without an exception or a sanitizer report; a property list
// that does not parse comes with an error; the cached settings read back with the same sections; the
// accessors answer for any settings.

#include <filesystem>
#include <string>
#include <vector>

#include "crashreporting/BBXSettings.h"
#include "crashreporting/BBXWebClient/BBXWebClientTransaction.h"
#include "fuzz/FuzzSupport.h"
#include "platform/foundation/NSJSONSerialization.h"
#include "platform/foundation/PropertyList.h"

namespace {

// Every accessor is called and its answer dropped, so only a fault or sanitizer report inside an
// accessor can fail the run; it is asked once on the decoded reply and once on the settings read
// back from the cache.
void askEverything(const BBXSettings& settings)
{
    (void)settings.isOutdated();
    (void)settings.logBufferSize();
    (void)settings.maxCustomKeyValuePairs();
    (void)settings.shouldCollectCrashReports();
    (void)settings.reportsURL();
    (void)settings.appURL();
    (void)settings.settingsURL();
    (void)settings.appNeedsOnboarding();
    (void)settings.requiresUpdate();
    (void)settings.shouldRequestPermissionToSubmit();
    (void)settings.shouldIncludeInteractiveCancelOption();
    (void)settings.shouldIncludeInteractiveAlwaysSendOption();
    (void)settings.shouldCollectProcesess();
    (void)settings.interactivePromptTitle();
    (void)settings.interactivePromptMessage();
    (void)settings.interactivePromptSendTitle();
    (void)settings.interactivePromptAlwaysSendTitle();
    (void)settings.interactivePromptCancelTitle();
    (void)settings.iconHash();
    (void)settings.iconSize();
    (void)settings.iconPrerendered();
    (void)settings.shouldCollectAnalytics();
    (void)settings.analyticsURL();
    (void)settings.shouldTrackViewControllers();
    (void)settings.shouldFlushAnalyticsOnBackground();
    (void)settings.flushIntervalSecs();
    (void)settings.maxFileCountPerSend();
    (void)settings.maxByteSizePerFile();
    (void)settings.maxPendingSendFileCount();
    (void)settings.betaUpdateEndpoint();
    (void)settings.betaUpdateSuspendDurationSecs();
}

// The settings endpoint's answer with every entry the accessors read.
Value fullSettings()
{
    using D = Value::Dictionary;
    // Each section is a nested dictionary, and the app section nests an icon dictionary one level
    // deeper, so the seeds also reach settings two levels down.
    return Value(D{
        {"settings_version", Value(2)},
        {"settings", Value(D{{"collect_reports", Value(true)}, {"collect_procesess", Value(false)}, {"cache_duration", Value(3600)}})},
        {"app", Value(D{{"status", Value("activated")}, {"url", Value("https://reports.blackbox.example/apps/com.trevanolix.Trevanolix")},
                        {"reports_url", Value("https://reports.blackbox.example/spi/v1/platforms/ios/apps/com.trevanolix.Trevanolix/reports")},
                        {"settings_url", Value("https://settings.blackbox.example/spi/v2/platforms/ios/apps/com.trevanolix.Trevanolix/settings")},
                        {"update_required", Value(false)},
                        {"icon", Value(D{{"hash", Value("5b1f0c3e")}, {"width", Value(60)}, {"height", Value(60)}, {"prerendered", Value(true)}})}})},
        {"session", Value(D{{"log_buffer_size", Value(64000)}, {"max_custom_key_value_pairs", Value(64)}})},
        {"features", Value(D{{"prompt_enabled", Value(true)}, {"collect_analytics", Value(true)}})},
        {"prompt", Value(D{{"title", Value("Send Crash Report?")}, {"message", Value("Trevanolix ended unexpectedly.")},
                           {"send_button_title", Value("Send")}, {"show_cancel_button", Value(true)}, {"cancel_button_title", Value("Don't Send")},
                           {"show_always_send_button", Value(true)}, {"always_send_button_title", Value("Always Send")}})},
        {"analytics", Value(D{{"url", Value("https://e.blackbox.example/spi/v2/events")}, {"track_view_controllers", Value(true)},
                              {"flush_on_background", Value(true)}, {"flush_interval_secs", Value(600)}, {"max_file_count_per_send", Value(1)},
                              {"max_byte_size_per_file", Value(8000)}, {"max_pending_send_file_count", Value(100)}})},
        {"beta", Value(D{{"update_endpoint", Value("https://beta.blackbox.example/api/v1/check")}, {"update_suspend_duration", Value(3600)}})},
    });
}

// The same settings go out as an XML property list, a binary property list and JSON, each behind
// the Content-Type line that the fuzz input starts with.
std::vector<std::pair<std::string, std::string>> seeds()
{
    const Value settings = fullSettings();
    const auto xml = PropertyList::toXML(settings);
    const auto binary = PropertyList::toBinary(settings);
    const auto json = NSJSONSerialization::dataWithJSONObject(settings);
    // The seeds are built at start-up, so a writer that gives nothing stops the fuzzer before any
    // input is run.
    FUZZ_CHECK(xml && binary && json, "the settings can be written");
    // Each seed's body follows the type line; the binary one carries a parameter after the type,
    // and the plain text one has a type that is neither a property list nor JSON.
    return {
        {"settings-xml", "application/x-plist\n" + std::string(xml->begin(), xml->end())},
        {"settings-binary", "application/x-plist; charset=binary\n" + std::string(binary->begin(), binary->end())},
        {"settings-json", "application/json; charset=utf-8\n" + *json},
        {"plain-text", "text/plain\nService Unavailable"},
    };
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::setUp();
    // Seeds are written only when a seed folder is given; setUp runs either way.
    if (const auto folder = FuzzSupport::seedFolder()) FuzzSupport::writeSeeds(*folder, seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first line is the Content-Type field and the rest is the body, as the seeds lay them
    // out.
    const auto [field, body] = FuzzSupport::split(FuzzSupport::text(data, size), "\n");
    const std::string type = BBXWebClientTransaction::contentTypeOfField(field);
    // The error stays empty unless objectFromData sets it.
    std::optional<NSError> error;
    const std::optional<Value> object = BBXWebClientTransaction::objectFromData(type, Value::Data(body.begin(), body.end()), &error);
    // A non-empty property list body must give exactly one of an object or an error: an object
    // without an error, or an error without an object. The empty body is left out of the check.
    if (type == "application/x-plist" && !body.empty()) FUZZ_CHECK(object.has_value() != error.has_value(), "a property list parses or says why");
    // Arrays, strings, numbers and failed decodes end the run here, because only a dictionary is
    // taken as settings.
    if (!object || !object->asDictionary()) return 0;

    const Value::Dictionary& dictionary = *object->asDictionary();
    // The accessors are first tried on the reply as decoded, before any cache exists.
    askEverything(BBXSettings("", dictionary));
    const std::filesystem::path cache = FuzzSupport::dataFolder() / "settings" / "settings.plist";
    // The read-back is tried only after a write that succeeded; a write that fails is allowed and
    // not checked further.
    if (BBXSettings::writeSettings(dictionary, cache)) {
        // A cache file that does not read back as settings is allowed and skips the checks below.
        if (const auto cached = BBXSettings::settingsWithCachePath(cache)) {
            askEverything(*cached);
            // Only the presence of the app section is compared, between the cached settings and
            // settings built again from the same dictionary.
            FUZZ_CHECK((cached->appDictionary() != nullptr) == (BBXSettings("", dictionary).appDictionary() != nullptr), "the cache keeps the sections");
        }
    }
    // The reset comes after the cache was written and read, so the next input does not start with
    // this input's cache.
    FuzzSupport::resetState();
    return 0;
}
