#include "crashreporting/BBXSettingsClient.h"

#include "crashreporting/BBXClientError.h"
#include "crashreporting/BBXContextFacts.h"
#include "crashreporting/BBXDebugMode.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/NSString.h"

namespace {

std::string hex(const Value::Data& data) { return Digest::hexString(data.data(), data.size()); }

}  // namespace

BBXSettingsClient::BBXSettingsClient(NSURL baseURL) : BBXClientBase(std::move(baseURL))
{
    webClient()->addValueForHeader("application/x-plist", "Accept");
}

std::string BBXSettingsClient::settingsPath() const
{
    auto escape = BBXWebClient::escapeURLString;
    std::string path = "/spi/v2/platforms";
    path += NSString::format("/%s/apps", "ios");
    path += NSString::format("/%@/settings", escape(bundleId()));
    path += NSString::format("?build_version=%@", escape(bundleVersion()));
    if (std::string display = shortBundleVersion(); !display.empty()) path += NSString::format("&display_version=%@", escape(display));
    if (std::string instance = instanceIdentifier(); !instance.empty()) path += NSString::format("&instance=%@", escape(instance));
    path += NSString::format("&source=%@", sourceString());
    // The hash is hex digits; it goes as it is.
    if (std::optional<std::string> icon = ask(&BBXClientDelegate::iconDataHash)) path += NSString::format("&icon_hash=%@", *icon);
    return path;
}

void BBXSettingsClient::addIdentityHeaders(BBXWebRequest& request) const
{
    if (BBXContextFacts::current().initialized) {
        if (std::optional<Value::Data> events = eventData(); events && !events->empty()) {
            request.addValueForHTTPHeaderField(hex(*events), "X-BLACKBOX-E");
            BBXDebugLog("[%@] header data added.", BBXLogPrefixName());
        }
    }
    if (std::optional<Value::Data> identification = identificationData()) {
        request.addValueForHTTPHeaderField(hex(*identification), "X-BLACKBOX-D");
    }
    request.addValueForHTTPHeaderField(NSString::format("%u", deviceState()), "X-BLACKBOX-DEVICE-STATE");
    request.addValueForHTTPHeaderField(APIKey(), "X-BLACKBOX-API-KEY");
}

void BBXSettingsClient::loadSettingsWithCompletion(SettingsCompletion completion)
{
    const std::string path = settingsPath();
    auto request = BBXWebRequest::requestWithMethod("GET", path);
    addIdentityHeaders(*request);
    BBXDebugLog("[%@] Settings url string: '%@%@'", BBXLogPrefixName(), webClient()->URL().absoluteString(), path);
    auto d = delegate();
    std::weak_ptr<BBXClientDelegate> weakDelegate = d;
    webClient()->startRequest(request, [weakDelegate, completion](const std::shared_ptr<BBXWebResponse>& response) {
        BBXDebugLog("[%@] Settings response: {status: %ld, error: %@}", BBXLogPrefixName(), int64_t(response->statusCode()),
                    response->error() ? response->error()->description() : std::string("(null)"));
        if (response->error()) {
            completion(std::nullopt, response->error());
            return;
        }
        const Value::Dictionary* settings = response->body() ? response->body()->asDictionary() : nullptr;
        if (!response->wasSuccessful() || !settings) {
            completion(std::nullopt, NSError::errorWithDomain(
                                         BBXClientErrorDomain, BBXClientErrorSettingsUnusable,
                                         {{NSLocalizedDescriptionKey, Value("The settings reply is not usable.")}}));
            return;
        }
        if (BBXContextFacts::current().initialized) {
            if (auto delegate = weakDelegate.lock()) delegate->removeInstallEventKey();
        }
        BBXDebugLog("[%@] Settings body: %@", BBXLogPrefixName(), response->body()->description());
        completion(*settings, std::nullopt);
    });
}

std::optional<Value::Data> BBXSettingsClient::eventData() const
{
    std::optional<Value::Array> events = ask(&BBXClientDelegate::eventArray);
    if (!events || events->empty()) return std::nullopt;
    NSLog("[CT] events %li.", int64_t(events->size()));
    return headerDataForArray(*events);
}

void BBXSettingsClient::removeInstallEventKey() const
{
    if (auto d = delegate()) d->removeInstallEventKey();
}
