/*
 * Builds the event log's metadata dictionary from the crash context's metadata facts and the
 * application's information dictionary, then encodes it once as JSON text.
 * controllerWithAppInfoDictionary makes each controller through the private constructor and keeps
 * the dictionary, its JSON and the information dictionary together. The two helpers in the
 * anonymous namespace decide which keys may be absent: texts and information values are set only
 * when present, while numbers and booleans are set unconditionally.
 */
#include "crashreporting/BBXAnalyticsMetadataController.h"

#include "crashreporting/BBXDebugMode.h"
#include "platform/foundation/NSJSONSerialization.h"

namespace {

// Sets only a present text.
void setText(Value::Dictionary& dictionary, const char* key, const std::optional<std::string>& text)
{
    // An absent optional leaves the key unset, but an empty string is still written.
    if (text) dictionary[key] = Value(*text);
}

// Sets only a present value of the information dictionary, as it is found.
void setInfoValue(Value::Dictionary& dictionary, const char* key, const Value::Dictionary& info, const char* infoKey)
{
    // The value is copied whatever its type, so a number where a text is expected passes into the
    // metadata unchanged.
    if (auto found = info.find(infoKey); found != info.end()) dictionary[key] = found->second;
}

}  // namespace

BBXAnalyticsMetadataController::BBXAnalyticsMetadataController(Value::Dictionary appInfoDictionary, Value::Dictionary metadata,
                                                               Value::Data JSONData)
    : appInfoDictionary_(std::move(appInfoDictionary)), metadata_(std::move(metadata)), metadataJSONData_(std::move(JSONData))
{
}

std::shared_ptr<BBXAnalyticsMetadataController> BBXAnalyticsMetadataController::controllerWithAppInfoDictionary(Value::Dictionary appInfoDictionary)
{
    // Only the metadata part of the facts is asked for; initialized is false when the crash
    // context has not been set up, and then no controller is made.
    const BBXContextFacts facts = BBXContextFacts::current(BBXContextFacts::kMetadata);
    if (!facts.initialized) {
        BBXDebugLog("[Blackbox] BBXContext is unavailable");
        return nullptr;
    }
    // The dictionary is built before encoding, so metadata() and metadataJSONData() hold the same
    // keys.
    Value::Dictionary metadata = metadataDictionaryFromContext(facts.metadata, appInfoDictionary);
    NSError error;
    // The JSON comes back as text and is copied byte by byte into Value::Data below; error is used
    // only for the debug log.
    std::optional<std::string> JSON = NSJSONSerialization::dataWithJSONObject(Value(metadata), &error);
    if (!JSON) {
        BBXDebugLog("[Blackbox] Unable to JSON-encode metadata {error: %@}", error.description());
        return nullptr;
    }
    // Plain new inside shared_ptr, because make_shared cannot reach the private constructor.
    return std::shared_ptr<BBXAnalyticsMetadataController>(new BBXAnalyticsMetadataController(
        std::move(appInfoDictionary), std::move(metadata), Value::Data(JSON->begin(), JSON->end())));
}

Value::Dictionary BBXAnalyticsMetadataController::metadataDictionaryFromContext(const BBXContextFacts::Metadata& context,
                                                                                const Value::Dictionary& appInfoDictionary)
{
    Value::Dictionary metadata;
    setText(metadata, "generator", context.generator);
    setText(metadata, "api_key", context.apiKey);
    setText(metadata, "session_id", context.sessionIdentifier);
    // started_at is always written, even when the context lacks every text field.
    metadata["started_at"] = Value(static_cast<long long>(context.startedAt));
    setText(metadata, "device_id", context.deviceIdentifier);
    setText(metadata, "vendor_id", context.vendorIdentifier);
    setText(metadata, "advertising_id", context.advertisingIdentifier);
    setText(metadata, "install_id", context.installIdentifier);
    setText(metadata, "model", context.model);
    setText(metadata, "machine", context.machine);
    setText(metadata, "locale", context.locale);
    setText(metadata, "os_build", context.osBuild);
    setText(metadata, "os_version", context.osVersion);
    setText(metadata, "platform", context.platform);
    metadata["platform_code"] = Value(context.platformCode);
    metadata["cores"] = Value(context.processorCount);
    metadata["jailbroken"] = Value(context.jailbroken);
    setText(metadata, "config", context.buildConfig);
    setText(metadata, "compiler", context.buildCompiler);
    metadata["debug"] = Value(context.buildDebug);
    metadata["arc"] = Value(context.buildArc);
    metadata["os_max"] = Value(context.buildOSMax);
    metadata["os_min"] = Value(context.buildOSMin);
    // The bundle keys come from the information dictionary, not the context, so a key missing from
    // the property list simply leaves its entry out.
    setInfoValue(metadata, "bundle_id", appInfoDictionary, "CFBundleIdentifier");
    setInfoValue(metadata, "bundle_version", appInfoDictionary, "CFBundleVersion");
    setInfoValue(metadata, "bundle_short_version", appInfoDictionary, "CFBundleShortVersionString");
    return metadata;
}
