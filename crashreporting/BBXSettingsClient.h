#pragma once
// BBXSettingsClient: the API client of the settings endpoint: it fetches the agent's settings (a property
// list) with the identity and conversion-event headers. Every request of it asks for property lists.
//
// Any thread; completions run on a global queue. Made with std::make_shared.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "crashreporting/BBXClientBase.h"
#include "platform/foundation/NSError.h"

class BBXSettingsClient : public BBXClientBase {
public:
    // Empty on success, else the error (BBXClientError.h, or a transport error).
    using Completion = std::function<void(std::optional<NSError> error)>;
    // The settings dictionary, or empty with the error.
    using SettingsCompletion = std::function<void(std::optional<Value::Dictionary> settings, std::optional<NSError> error)>;

    explicit BBXSettingsClient(NSURL baseURL);

    // The versions of the kits the loader started, kit -> version.
    const Value::Dictionary& SDKKitVersions() const { return SDKKitVersions_; }
    void setSDKKitVersions(Value::Dictionary versions) { SDKKitVersions_ = std::move(versions); }

    // GET of this application's settings. A transport failure completes with its error; a reply that is
    // unsuccessful or no dictionary with BBXClientErrorSettingsUnusable. A dictionary completes the call
    // and, with a crash context, tells the delegate that the install event has been delivered.
    void loadSettingsWithCompletion(SettingsCompletion completion);

    // Uploads a session file (or, as invalid, any file of the invalid folder) to `url` as the multipart
    // fields "report[identifier]" (the file name without extension) and "report[file]". Errors: -3 without
    // URL, -4 for a file that cannot be read (nothing is sent), -5 for a 4xx answer, -6 for another
    // unsuccessful answer; a transport error as it is. The completion runs on a global queue.
    void submitBBXFileAtPath(const std::filesystem::path& path, const std::optional<NSURL>& url, Completion completion);
    void submitInvalidRecordAtPath(const std::filesystem::path& path, const std::optional<NSURL>& url, Completion completion);
    void submitBBXFileAtPathAsInvalid(const std::filesystem::path& path, const std::optional<NSURL>& url, bool asInvalid, Completion completion);

    // Registers the application with the service: POST for a new one, PUT for an update, its fields in
    // the service's order, the kit versions, the executable's slices and, when known, the icon. Errors: -3
    // without URL, -2 for an unsuccessful answer; a transport error as it is.
    void configureApplicationUsingURL(const std::optional<NSURL>& url, bool asNewApp, Completion completion);
    // The configure request without its URL and API key: method and form fields in the service's order.
    std::shared_ptr<BBXWebRequest> configureRequest(bool asNewApp) const;

    // Uploads event-log files, one part each, named by the file's name. An empty list completes at once
    // with no error and sends nothing; a file that cannot be read ends it with -4 and nothing is sent.
    // Other errors as for a session file.
    void submitEventLogFilesAtPaths(const std::vector<std::filesystem::path>& paths, const std::optional<NSURL>& url, Completion completion);

    // The encrypted conversion events of the delegate; empty when it has none.
    std::optional<Value::Data> eventData() const;
    // Forwarded to the delegate.
    void removeInstallEventKey() const;

    // The settings path with its query (build, display version, instance, source, icon hash).
    std::string settingsPath() const;

private:
    void addIdentityHeaders(BBXWebRequest& request) const;
    // The upload's result: -5 for a 4xx answer, -6 for another unsuccessful one, else the transport error.
    static std::optional<NSError> uploadError(const BBXWebResponse& response);
    // Starts a POST of `request` to `url` with the API key header; `completion` gets the upload's result.
    void startUpload(const std::shared_ptr<BBXWebRequest>& request, const NSURL& url, std::function<void(const BBXWebResponse&)> completion);

    Value::Dictionary SDKKitVersions_;
};
