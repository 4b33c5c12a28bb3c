/*
 * Talks to the service over the shared web client: fetches settings, uploads crash records and
 * event logs, and registers or updates the application. A settings fetch is a GET built from the
 * bundle id, the base query and an optional icon hash, carrying identity headers; a usable reply
 * is the body read as a dictionary and is handed to the completion. Every upload goes through
 * startUpload, which sets the target URL and API key and maps the reply back to the caller's
 * completion. Failures reach callers as NSError values in BBXClientErrorDomain, or as the
 * transport's own error, and each early-exit path completes once and returns before any request is
 * made.
 */
#include "crashreporting/BBXSettingsClient.h"

#include <fstream>
#include <iterator>

#include "crashreporting/BBXClientError.h"
#include "crashreporting/BBXContextFacts.h"
#include "crashreporting/BBXDebugMode.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/NSString.h"

namespace {

// Headers carry binary payloads as hex text made from the raw bytes.
std::string hex(const Value::Data& data) { return Digest::hexString(data.data(), data.size()); }

}  // namespace

BBXSettingsClient::BBXSettingsClient(NSURL baseURL) : BBXClientBase(std::move(baseURL))
{
    // Asks for a property-list reply, which loadSettingsWithCompletion expects to read as a
    // dictionary.
    webClient()->addValueForHeader("application/x-plist", "Accept");
}

// Built in order as platform, then bundle id, then query; for bundle id "a.b" the path starts
// "/spi/v2/platforms/ios/apps/a.b/settings?". The bundle id is escaped while the icon hash is
// appended unescaped.
std::string BBXSettingsClient::settingsPath() const
{
    auto escape = BBXWebClient::escapeURLString;
    std::string path = "/spi/v2/platforms";
    path += NSString::format("/%s/apps", "ios");
    path += NSString::format("/%@/settings", escape(bundleId()));
    path += "?" + buildQuery();
    // The hash is hex digits; it goes as it is.
    if (std::optional<std::string> icon = ask(&BBXClientDelegate::iconDataHash)) path += NSString::format("&icon_hash=%@", *icon);
    return path;
}

// The events header is sent only when the context facts are initialized and there is at least one
// event byte; the identity header only when that data exists; the device state (as unsigned
// decimal) and API key are always added.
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

// The delegate is held weakly so a pending request does not keep it alive; when it is gone by
// reply time, the install event key is simply not removed.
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
        // A transport error is forwarded unchanged; a completed reply with a failing status or a
        // body that is not a dictionary becomes BBXClientErrorSettingsUnusable.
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
        // The install event key is removed only under the same initialized condition under which
        // addIdentityHeaders sends the events header, and only after a usable reply.
        if (BBXContextFacts::current().initialized) {
            if (auto delegate = weakDelegate.lock()) delegate->removeInstallEventKey();
        }
        BBXDebugLog("[%@] Settings body: %@", BBXLogPrefixName(), response->body()->description());
        completion(*settings, std::nullopt);
    });
}

// An absent or empty event array yields no data, which leaves the events header out.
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

namespace {

NSError clientError(int64_t code, const char* description)
{
    return NSError::errorWithDomain(BBXClientErrorDomain, code, {{NSLocalizedDescriptionKey, Value(description)}});
}

// An empty file reads as empty data, not as a failure. Reaching the end sets eof, which is
// expected; only bad(), a stream I/O error, turns the result into none.
std::optional<Value::Data> readWholeFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    Value::Data bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return std::nullopt;
    return bytes;
}

}  // namespace

// Checked in order: a transport error wins, then any 4xx status becomes BBXClientErrorRejected,
// then any other reply wasSuccessful refuses becomes BBXClientErrorUnsuccessful. A 404 therefore
// reports Rejected, while a failing 5xx reports Unsuccessful.
std::optional<NSError> BBXSettingsClient::uploadError(const BBXWebResponse& response)
{
    if (response.error()) return response.error();
    if (response.statusCode() >= 400 && response.statusCode() <= 499) return clientError(BBXClientErrorRejected, "The service rejected the upload.");
    if (!response.wasSuccessful()) return clientError(BBXClientErrorUnsuccessful, "The upload was not successful.");
    return std::nullopt;
}

// Each upload gets its URL and API key here; the identity headers used by the settings fetch are
// not added.
void BBXSettingsClient::startUpload(const std::shared_ptr<BBXWebRequest>& request, const NSURL& url,
                                    std::function<void(const BBXWebResponse&)> completion)
{
    request->setURL(url);
    request->addValueForHTTPHeaderField(APIKey(), "X-BLACKBOX-API-KEY");
    webClient()->startRequest(request, [completion](const std::shared_ptr<BBXWebResponse>& response) { completion(*response); });
}

void BBXSettingsClient::submitBBXFileAtPath(const std::filesystem::path& path, const std::optional<NSURL>& url, Completion completion)
{
    submitBBXFileAtPathAsInvalid(path, url, false, std::move(completion));
}

void BBXSettingsClient::submitInvalidRecordAtPath(const std::filesystem::path& path, const std::optional<NSURL>& url, Completion completion)
{
    submitBBXFileAtPathAsInvalid(path, url, true, std::move(completion));
}

// The whole file is read into memory before the request is built. For "abc.bbx" the identifier
// field is the stem "abc" and the file part is named "abc.bbx". The invalid-session header is set
// to "1" only for records sent as invalid.
void BBXSettingsClient::submitBBXFileAtPathAsInvalid(const std::filesystem::path& path, const std::optional<NSURL>& url, bool asInvalid,
                                                     Completion completion)
{
    if (!url) {
        BBXDebugLog("[Blackbox] [Client] submission URL invalid");
        completion(clientError(BBXClientErrorNoURL, "No submission URL."));
        return;
    }
    std::optional<Value::Data> bytes = readWholeFile(path);
    if (!bytes) {
        BBXDebugLog("[Blackbox] [Client] Could not read data from %@", path.string());
        completion(clientError(BBXClientErrorUnreadableFile, "The file could not be read."));
        return;
    }
    auto request = std::make_shared<BBXWebRequest>("POST");
    if (asInvalid) request->addValueForHTTPHeaderField("1", "X-BLACKBOX-INVALID-SESSION");
    request->addValueForFormField(path.stem().string(), "report[identifier]");
    const std::string fileName = path.filename().string();
    request->addData(std::move(*bytes), std::string("application/octet-stream"), fileName, "report[file]");
    startUpload(request, *url, [fileName, completion](const BBXWebResponse& response) {
        BBXDebugLog("[Blackbox] Submission response: {status: %ld, error: %@}", int64_t(response.statusCode()),
                    response.error() ? response.error()->description() : std::string("(null)"));
        // The request id is logged only, to match a submission with the service side; it does not
        // affect the result.
        const auto requestId = response.responseHeaders().find("X-Request-Id");
        BBXDebugLog("[Blackbox] Submitted crash report with file name: \"%@\", request-id: %@", fileName,
                    requestId != response.responseHeaders().end() ? requestId->second : std::string("<none received>"));
        completion(uploadError(response));
    });
}

void BBXSettingsClient::configureApplicationUsingURL(const std::optional<NSURL>& url, bool asNewApp, Completion completion)
{
    if (!url) {
        BBXDebugLog("[%@] [Client] configure URL invalid", BBXLogPrefixName());
        completion(clientError(BBXClientErrorNoURL, "No configure URL."));
        return;
    }
    // Unlike uploadError, every failing status here, 4xx included, becomes
    // BBXClientErrorConfigureFailed.
    startUpload(configureRequest(asNewApp), *url, [completion](const BBXWebResponse& response) {
        if (response.error()) completion(response.error());
        else if (!response.wasSuccessful()) completion(clientError(BBXClientErrorConfigureFailed, "Configuring the application failed."));
        else completion(std::nullopt);
    });
}

// A new app is created with POST; an existing one is updated with PUT with the same fields.
std::shared_ptr<BBXWebRequest> BBXSettingsClient::configureRequest(bool asNewApp) const
{
    auto request = std::make_shared<BBXWebRequest>(asNewApp ? "POST" : "PUT");
    request->addValueForFormField(bundleId(), "app[identifier]");
    request->addValueForFormField(instanceIdentifier(), "app[instance_identifier]");
    request->addValueForFormField(applicationName(), "app[name]");
    request->addValueForFormField(bundleVersion(), "app[build_version]");
    request->addValueForFormField(shortBundleVersion(), "app[display_version]");
    request->addValueForFormField(sourceString(), "app[source]");
    request->addValueForFormField(minimumSDKVersion(), "app[minimum_sdk_version]");
    request->addValueForFormField(builtSDKVersion(), "app[built_sdk_version]");
    request->addValueForFormFromDict(SDKKitVersions(), "app[build][libraries]");
    // Each slice adds an "arch" and a "uuid" field under the repeated "app[slices][]" name, in
    // that order, so the service can pair them by position; no slices adds none.
    for (const auto& [architecture, uuid] : executableSlices().value_or(BBXClientDelegate::Slices{})) {
        request->addValueForFormField(architecture, "app[slices][][arch]");
        request->addValueForFormField(uuid, "app[slices][][uuid]");
    }
    // The icon fields and its PNG part are added only when the delegate supplies an icon.
    if (std::optional<BBXAppIconDescription> icon = ask(&BBXClientDelegate::appIcon)) {
        request->addValueForFormField(icon->hash, "app[icon][hash]");
        request->addValueForFormField(icon->prerendered ? "true" : "false", "app[icon][prerendered]");
        request->addValueForFormField(NSString::format("%lu", static_cast<uint64_t>(icon->width)), "app[icon][width]");
        request->addValueForFormField(NSString::format("%lu", static_cast<uint64_t>(icon->height)), "app[icon][height]");
        request->addData(icon->png, std::string("image/png"), "icon.png", "app[icon][data]");
    }
    return request;
}

void BBXSettingsClient::submitEventLogFilesAtPaths(const std::vector<std::filesystem::path>& paths, const std::optional<NSURL>& url,
                                                   Completion completion)
{
    if (!url) {
        BBXDebugLog("[Blackbox] [Client] submision URL invalid");
        completion(clientError(BBXClientErrorNoURL, "No submission URL."));
        return;
    }
    // An empty list completes with no error and sends nothing.
    if (paths.empty()) {
        completion(std::nullopt);
        return;
    }
    auto request = std::make_shared<BBXWebRequest>("POST");
    // Any unreadable file fails the whole batch before anything is sent, so files are never
    // uploaded partially.
    for (const std::filesystem::path& path : paths) {
        std::optional<Value::Data> bytes = readWholeFile(path);
        if (!bytes) {
            BBXDebugLog("[Blackbox] [Client] Could not read data from %@", path.string());
            completion(clientError(BBXClientErrorUnreadableFile, "An event-log file could not be read."));
            return;
        }
        const std::string name = path.filename().string();
        // Each file is one part whose field name and file name are both the file's name.
        request->addData(std::move(*bytes), std::string("application/vnd.blackbox.ios.events"), name, name);
    }
    startUpload(request, *url, [completion](const BBXWebResponse& response) { completion(uploadError(response)); });
}
