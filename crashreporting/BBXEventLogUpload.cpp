/*
 * Builds one multipart POST from a list of log files, sends it through the settings client's web
 * client with the client's API key, and turns the response into a single optional error for the
 * caller. Every file is read before anything is sent, so an unreadable file ends the call with no
 * request started. On each early path the completion is called right away; otherwise it is called
 * from the web client's response callback.
 */
#include "crashreporting/BBXEventLogUpload.h"

#include <memory>

#include "crashreporting/BBXClientError.h"
#include "crashreporting/BBXDebugMode.h"
#include "crashreporting/BBXSettingsClient.h"
#include "crashreporting/BBXWebClient/BBXWebClient.h"
#include "crashreporting/BBXWebClient/BBXWebRequest.h"
#include "crashreporting/BBXWebClient/BBXWebResponse.h"
#include "platform/foundation/NSFileManager.h"

namespace {

// Wraps a code and a description in an error of BBXClientErrorDomain, with the description under
// the localized-description key.
NSError uploadError(int64_t code, const char* description)
{
    return NSError::errorWithDomain(BBXClientErrorDomain, code, {{NSLocalizedDescriptionKey, Value(description)}});
}

// The order of checks matters: a transport error wins over any status code, and any 4xx (400 to
// 499) counts as a rejection before the general success test, so 404 gives Rejected and 503 gives
// Unsuccessful.
std::optional<NSError> errorOfResponse(const BBXWebResponse& response)
{
    if (response.error()) return response.error();
    if (response.statusCode() >= 400 && response.statusCode() <= 499) {
        return uploadError(kBBXEventLogUploadErrorRejected, "The service rejected the event log.");
    }
    if (!response.wasSuccessful()) return uploadError(kBBXEventLogUploadErrorUnsuccessful, "The event-log upload was not successful.");
    return std::nullopt;
}

}  // namespace

void BBXSubmitEventLogFilesAtPaths(BBXSettingsClient& client, const std::vector<std::filesystem::path>& paths,
                                   const std::optional<NSURL>& url, std::function<void(std::optional<NSError> error)> completion)
{
    // The URL is checked before the list, so even an empty list fails when there is no URL.
    if (!url) {
        BBXDebugLog("[Blackbox] [Client] submission URL invalid");
        completion(uploadError(kBBXEventLogUploadErrorNoURL, "No submission URL."));
        return;
    }
    if (paths.empty()) {
        completion(std::nullopt);
        return;
    }
    auto request = std::make_shared<BBXWebRequest>("POST");
    NSFileManager fileManager;
    for (const std::filesystem::path& path : paths) {
        std::optional<Value::Data> bytes = fileManager.contentsAtPath(path);
        if (!bytes) {
            BBXDebugLog("[Blackbox] [Client] Could not read data from %@", path.string());
            completion(uploadError(kBBXEventLogUploadErrorUnreadableFile, "An event-log file could not be read."));
            return;
        }
        // The file's own name serves as both the part name and its file name, so two paths with
        // the same last component give two parts with equal names.
        const std::string name = path.filename().string();
        request->addData(std::move(*bytes), std::string(kBBXEventLogFileMIMEType), name, name);
    }
    request->setURL(*url);
    request->addValueForHTTPHeaderField(client.APIKey(), "X-BLACKBOX-API-KEY");
    // Only the completion is captured; the response's status and error are logged before they are
    // mapped to the caller's error.
    client.webClient()->startRequest(request, [completion](const std::shared_ptr<BBXWebResponse>& response) {
        BBXDebugLog("[Blackbox] Event log submission response: {status: %ld, error: %@}", int64_t(response->statusCode()),
                    response->error() ? response->error()->description() : std::string("(null)"));
        completion(errorOfResponse(*response));
    });
}
