#pragma once
// BBXSDKController: the report controller. It owns the agent's files under the caches folder and loads
// the settings the rest of the agent follows: from the cache while it is fresh, from the settings
// endpoint when it is missing or stale, with one retry every 600 s while loading fails.
//
// Threads: loading, caching and replacing the settings happen on the controller's serial queue; the
// build instance default is written on the main queue. The other operations may be called on any thread.
// Made with std::make_shared; lives for the process (tests make one per case).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "crashreporting/BBXSDKControllerDelegate.h"
#include "crashreporting/BBXSettings.h"
#include "crashreporting/BBXSettingsClient.h"
#include "platform/foundation/Dispatch.h"

class BBXSDKController : public std::enable_shared_from_this<BBXSDKController> {
public:
    // The settings endpoint when neither the information property list nor the environment names one
    // ("BlackboxAPIEndpoint").
    static constexpr const char* kDefaultSettingsEndpoint = "https://settings.blackbox.example";
    // The standard defaults key of the build instance for which settings were last loaded.
    static constexpr const char* kBuildInstanceDefaultsKey = "blackbox_build_instance_identifier";
    // Seconds between attempts while loading the settings fails.
    static constexpr int64_t kSettingsRetryDelay = 600;

    BBXSDKController();
    BBXSDKController(const BBXSDKController&) = delete;
    BBXSDKController& operator=(const BBXSDKController&) = delete;

    // Not retained.
    void setDelegate(std::weak_ptr<BBXSDKControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    // Not retained: the kit owns the client.
    void setSettingsClient(std::weak_ptr<BBXSettingsClient> client) { settingsClient_ = std::move(client); }
    std::shared_ptr<BBXSettingsClient> settingsClient() const { return settingsClient_.lock(); }

    // The settings in force; null before any were read or loaded.
    std::shared_ptr<BBXSettings> settings() const;
    void setSettings(std::shared_ptr<BBXSettings> settings);

    const dispatch_queue_t& queue() const { return queue_; }
    uint64_t retryInterval() const { return retryInterval_; }
    // Whether a settings retry is pending. Waits for the controller's queue.
    bool retrying() const;

    // <caches>/<the agent's data folder>
    std::filesystem::path rootPath() const;
    // rootPath/<bundle identifier, "/" as "_">; computed once.
    const std::filesystem::path& cachePath();
    std::string settingsEndpoint() const;
    // cachePath/<SHA-1 hex of the endpoint>/settings.plist
    std::filesystem::path settingsCachePath();
    bool hostCanCacheSettings() const { return true; }
    // Whether settings were last loaded for another build than this one.
    bool isFirstLaunchForThisBuild() const;
    // No settings, debug mode, stale settings, or a new build.
    bool shouldLoadSettings();

    // Loads the settings on the controller's queue (nothing when a retry is pending). On success they are
    // cached, put in force and `completion` (may be null) runs on the controller's queue; on failure the
    // settings in force stay, and the load runs again after 600 s with the same completion.
    void loadSettings(std::function<void()> completion = nullptr);
    // Tells the delegate that these settings are in force.
    void didLoadSettings(const std::shared_ptr<BBXSettings>& settings);

private:
    void settingsLoaded(const Value::Dictionary& settings, const std::string& instance, std::function<void()> completion);
    void settingsFailed(std::function<void()> completion);

    std::weak_ptr<BBXSDKControllerDelegate> delegate_;
    std::weak_ptr<BBXSettingsClient> settingsClient_;
    mutable std::mutex mutex_;   // guards settings_ and cachePath_
    std::shared_ptr<BBXSettings> settings_;
    std::optional<std::filesystem::path> cachePath_;
    uint64_t retryInterval_ { 10 };
    bool retrying_ { false };   // on the queue
    dispatch_queue_t queue_;
};
