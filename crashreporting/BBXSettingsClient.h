#pragma once
// BBXSettingsClient: the API client of the settings endpoint: it fetches the agent's settings (a property
// list) with the identity and conversion-event headers. Every request of it asks for property lists.
//
// Any thread; completions run on a global queue. Made with std::make_shared.

#include <functional>
#include <memory>
#include <optional>

#include "crashreporting/BBXClientBase.h"
#include "platform/foundation/NSError.h"

class BBXSettingsClient : public BBXClientBase {
public:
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

    // The encrypted conversion events of the delegate; empty when it has none.
    std::optional<Value::Data> eventData() const;
    // Forwarded to the delegate.
    void removeInstallEventKey() const;

    // The settings path with its query (build, display version, instance, source, icon hash).
    std::string settingsPath() const;

private:
    void addIdentityHeaders(BBXWebRequest& request) const;

    Value::Dictionary SDKKitVersions_;
};
