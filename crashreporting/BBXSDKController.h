#pragma once
// BBXSDKController: the report controller. It owns the agent's files under the caches folder and loads
// the settings the rest of the agent follows: from the cache while it is fresh, from the settings
// endpoint when it is missing or stale, with one retry every 600 s while loading fails.
//
// The report pipeline: at start it registers the application when the service asks for it, turns the
// crash records of earlier runs into session files, asks the user when the settings want permission, and
// sends the outbox one file at a time with back-off. Files move between folders by renaming; the next start
// resumes from whatever folder a file is in:
//
//   <cache>                top level: records ("bbxrecord") and logs ("bbxlog") the crash context wrote;
//                          "session.bbxlog" is the running session's and never moves; "crash_marker"
//   <cache>/processing     records and logs being converted
//   <cache>/prepared       session files ("bbx") waiting for permission
//   <cache>/sendable       the outbox
//   <cache>/invalid        records that could not be converted, leftovers of an interrupted run, rejected
//                          and unreadable files; sent as invalid records (names beginning "." never)
//
// Threads: loading, caching and replacing the settings and every pipeline step happen on the controller's
// serial queue; the build instance default is written and the permission alert shown on the main queue.
// The other operations may be called on any thread. Made with std::make_shared; lives for the process
// (tests make one per case).

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <set>
#include <vector>

#include "crashreporting/BBXSDKControllerDelegate.h"
#include "crashreporting/BBXSettings.h"
#include "crashreporting/BBXSettingsClient.h"
#include "platform/foundation/Dispatch.h"
#include "platform/ui/UIAlertView.h"

class BBXSDKController : public std::enable_shared_from_this<BBXSDKController>, public UIAlertViewDelegate {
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

    // --- Folders ---
    std::filesystem::path crashFileDirectory() { return cachePath(); }
    std::filesystem::path processingDirectory() { return crashFileDirectory() / "processing"; }
    std::filesystem::path preparedDirectory() { return crashFileDirectory() / "prepared"; }
    std::filesystem::path sendableDirectory() { return crashFileDirectory() / "sendable"; }
    std::filesystem::path invalidDirectory() { return crashFileDirectory() / "invalid"; }
    std::filesystem::path crashMarkerFilePath() { return crashFileDirectory() / "crash_marker"; }
    std::filesystem::path analyticsDirectory() { return cachePath() / "analytics"; }

    // Creates the processing, prepared, invalid and sendable folders (0755); false at the first failure.
    [[nodiscard]] bool setup();

    // --- The start-up flow ---
    // Called once at start: puts the cached settings in force, loads settings when needed and then
    // registers the application or starts report collection; without a load, processing starts after
    // `delay` seconds (truncated to whole seconds). Answers true.
    bool beginStartupFlowAfterDelay(double delay);
    void onboardOrStartReportColletion();
    // Registers the application (POST when new, PUT for an update); a failure tries again after 60 s, a
    // success reloads the settings.
    void configure(bool newApp);
    void startReportCollection();
    void startReportingAfterDelay(double delay);
    // Runs on the controller's queue: moves leftovers to invalid and the top-level records and logs to
    // processing, converts each record, sends the invalid folder, and then asks the user or sends the
    // outbox (also when nothing new was converted but the outbox holds files). `skipPrompt` sends without
    // asking.
    void processExistingRecords(bool skipPrompt);
    // The session file made of `recordPath`; empty (and the record left) when it could not be made.
    std::optional<std::filesystem::path> processRecordFile(const std::filesystem::path& recordPath);

    // --- The permission alert ---
    void displayPermissionAlert();
    void submitReportsSettingAlwaysFlag(bool always);
    void ignoreReports();
    void alertViewClickedButtonAtIndex(UIAlertView* alertView, int64_t buttonIndex) override;
    void alertViewCancel(UIAlertView*) {}

    // --- Submission (on the controller's queue) ---
    // Sends the outbox's first file; the next goes when it was accepted or rejected. Failures wait
    // retryInterval (10, 20, 40 ... 300 s), reload the settings and run the collection again. A file the
    // size check refuses, or that cannot be read, moves to invalid and the next one goes.
    void submitFiles();
    // Sends the invalid folder's files as invalid records, one at a time; failures wait 300 s. A file
    // that cannot be sent as it is stays for the next start.
    void submitInvalidFiles();
    static bool isARejectedError(const std::optional<NSError>& error);

    // --- File helpers ---
    [[nodiscard]] bool createDirectoryAtPath(const std::filesystem::path& path);
    [[nodiscard]] bool moveItemAtPathToDirectory(const std::filesystem::path& path, const std::filesystem::path& directory);
    [[nodiscard]] bool removeItemAtPath(const std::filesystem::path& path);
    // Moves every entry while every move so far succeeded; false when one failed.
    [[nodiscard]] bool moveItemsFromDirectoryToDirectory(const std::filesystem::path& from, const std::filesystem::path& to);
    // Every direct entry (hidden ones too), with its extension (without the dot), sorted by name.
    void enumerateFilesInDirectory(const std::filesystem::path& directory,
                                   const std::function<void(const std::filesystem::path& path, const std::string& extension)>& block);
    // True for a file of at most 1 MiB. A larger one is replaced by the text "Original file size: <n>\n";
    // true when that was written.
    [[nodiscard]] bool ensureReasonableFileAtPath(const std::filesystem::path& path);

    // The largest file the pipeline sends as it is.
    static constexpr uint64_t kMaximumFileSize = 1048576;

private:
    std::optional<std::vector<std::filesystem::path>> sortedEntries(const std::filesystem::path& directory, bool hidden);
    void submitFile(const std::filesystem::path& path);
    void scheduleSubmissionRetry();
    void submitInvalidFile(const std::filesystem::path& path);
    void scheduleInvalidRetry();
    void moveRecordsToProcessing();
    void convertProcessedRecords();
    void showAlert(const std::string& title, const std::string& message, const std::string& cancel, const std::string& send,
                   const std::optional<std::string>& alwaysSend);
    void settingsLoaded(const Value::Dictionary& settings, const std::string& instance, std::function<void()> completion);
    void settingsFailed(std::function<void()> completion);

    std::weak_ptr<BBXSDKControllerDelegate> delegate_;
    std::weak_ptr<BBXSettingsClient> settingsClient_;
    mutable std::mutex mutex_;   // guards settings_ and cachePath_
    std::shared_ptr<BBXSettings> settings_;
    std::optional<std::filesystem::path> cachePath_;
    uint64_t retryInterval_ { 10 };
    bool retrying_ { false };   // on the queue
    std::atomic<double> delay_ { 0 };   // read on the queue and by the flow's steps, which may run on it
    int64_t sendButtonIndex_ { kNoButton };
    int64_t alwaysSendButtonIndex_ { kNoButton };
    std::shared_ptr<UIAlertView> crashReportSubmissionAlert_;   // on the main queue
    // Invalid files that could not be sent as they are: left alone until the next start.
    std::set<std::string> skippedInvalidFiles_;   // on the queue
    static constexpr int64_t kNoButton = -1337;
    dispatch_queue_t queue_;
};
