#pragma once
// BBXAnalyticsController: the kit's analytics event log for one run of the application (one session).
//
// Events go into per-priority log files (0.log, 1.log, 2.log) of the current session fragment under the
// analytics root R (BBXEventLogSessionRepository). A file is made by the first event of its priority in
// a fragment and begins with a "metadata" line. Priorities 0 and 1 are written before logEvent returns,
// 2 later. Maintenance closes the current fragment and opens a new one, gzips closed fragments into
// PACKAGED, uploads them one at a time through the settings client, prunes the oldest lowest-priority
// files above the settings' limit and cleans the tree. It runs by the timer (flush interval), when a file
// grows above the maximum size, after a priority-0 event once settings are there, and at a settings
// delivery when a priority-0 event came before any settings.
//
// Settings ("features"/"collect_analytics" false) switch the log off: events are dropped and R is
// deleted. The facts of the previous run are kept in the standard user defaults, so that its crash can be
// logged into its own session directory.
//
// Threads: four serial queues of its own (maintenance and one per priority); logEvent, setSettings and
// the notification handlers may be called on any thread. Made with controllerWithSettingsClient. Every
// failure is only logged (debug mode).

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "crashreporting/BBXAnalyticsViewControllerTrackingDelegate.h"
#include "crashreporting/BBXEventLog/BBXEventLogEventFile.h"
#include "crashreporting/BBXEventLog/BBXEventLogSessionRepository.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSNotification.h"
#include "platform/foundation/NSURL.h"

class BBXAnalyticsIdentifierGenerator;
class BBXAnalyticsMetadataController;
class BBXAnalyticsTimestampGenerator;
class BBXEventLogEvent;
class BBXSettings;
class BBXSettingsClient;

inline constexpr const char* BBXAnalyticsControllerErrorDomain = "BBXAnalyticsControllerErrorDomain";
enum : int64_t {
    // A transmission is already running.
    BBXAnalyticsControllerErrorTransmissionRunning = -1,
    // The settings give no analytics URL.
    BBXAnalyticsControllerErrorNoAnalyticsURL = -2,
    // Pruning ran out of files it may delete before reaching the limit.
    BBXAnalyticsControllerErrorPruningIncomplete = -3,
};

// The standard user-defaults keys of the controller.
inline constexpr const char* kBBXAnalyticsEnableViewControllerTrackingKey = "com.blackbox.sdk.analytics.track-view-controllers";
inline constexpr const char* kBBXAnalyticsLastSessionIdentifierKey = "com.blackbox.sdk.analytics.last-session-identifier";
inline constexpr const char* kBBXAnalyticsLastSessionTimestampKey = "com.blackbox.sdk.analytics.last-session-timestamp";
inline constexpr const char* kBBXAnalyticsLastSessionMetadataKey = "com.blackbox.sdk.analytics.last-session-metadata";
inline constexpr const char* kBBXAnalyticsLastMaintenanceDateKey = "com.blackbox.sdk.analytics.last-maintenance-date";

class BBXAnalyticsController : public BBXAnalyticsViewControllerTrackingDelegate,
                               public std::enable_shared_from_this<BBXAnalyticsController> {
    struct PrivateTag {};

public:
    using Path = std::filesystem::path;
    // Called once, with the error or nothing.
    using Completion = std::function<void(std::optional<NSError> error)>;

    // The controller, its first fragment prepared; null (logged) when that fragment cannot be prepared.
    // The facts of the last session are read and this one's saved either way. Call on the main thread.
    static std::shared_ptr<BBXAnalyticsController> controllerWithSettingsClient(
        std::shared_ptr<BBXSettingsClient> settingsClient, std::string sessionIdentifier, Path analyticsRootDirectoryURL,
        std::shared_ptr<BBXAnalyticsIdentifierGenerator> identifierGenerator,
        std::shared_ptr<BBXAnalyticsTimestampGenerator> timestampGenerator);
    // JSON is always at hand, and this is no application extension.
    static bool supported();
    static bool deviceMeetsMinimumRequirements() { return true; }

    BBXAnalyticsController(PrivateTag, std::shared_ptr<BBXSettingsClient> settingsClient, std::string sessionIdentifier,
                           Path analyticsRootDirectoryURL, std::shared_ptr<BBXAnalyticsIdentifierGenerator> identifierGenerator,
                           std::shared_ptr<BBXAnalyticsTimestampGenerator> timestampGenerator);
    ~BBXAnalyticsController() override;
    BBXAnalyticsController(const BBXAnalyticsController&) = delete;
    BBXAnalyticsController& operator=(const BBXAnalyticsController&) = delete;

    const Path& analyticsRootDirectoryURL() const { return analyticsRootDirectoryURL_; }
    const std::string& sessionIdentifier() const { return sessionIdentifier_; }
    uint64_t sessionTimestamp() const { return sessionTimestamp_; }
    const std::shared_ptr<BBXSettingsClient>& settingsClient() const { return settingsClient_; }
    std::shared_ptr<BBXSettings> settings() const;
    // The directory of the fragment being written.
    std::optional<Path> currentSessionFragmentDirectoryURL() const;
    const dispatch_queue_t& maintenanceQueue() const { return maintenanceQueue_; }

    // Takes the settings of a (re)load, null for none: keeps the view-controller tracking choice for the
    // next launch, reschedules maintenance, purges R when the log is switched off, and runs maintenance
    // when a priority-0 event waited for settings.
    void setSettings(std::shared_ptr<BBXSettings> settings);

    // Logs any event of priority 0 to 2 while the log is switched on; others are dropped.
    void logEvent(std::shared_ptr<const BBXEventLogEvent> event);
    // "app_installed", only when this launch made the install identifier.
    void logAppInstalled();
    void logAppLaunched();
    // The previous run ended in a crash at `date`: an "app_crashed" event, after that run's metadata, in
    // a new fragment of that run's session directory. Nothing without a date or without the previous
    // run's facts.
    void logPreviousSessionCrashedOnDate(std::optional<NSDate> date);
    // The event of one of the application's six lifecycle notifications.
    void applicationLifecycleEvent(const NSNotification& notification);

    void viewControllerTrackingControllerDidDetectAppearanceOfViewController(BBXAnalyticsViewControllerTrackingController& tracker,
                                                                             UIViewController& controller) override;
    void viewControllerTrackingControllerDidDetectDisappearanceOfViewController(BBXAnalyticsViewControllerTrackingController& tracker,
                                                                                UIViewController& controller) override;

    // --- Maintenance: each step runs on the maintenance queue and completes once ---

    void openNewSessionFragment(Completion completion);
    // Gzips every closed ACTIVE fragment into PACKAGED (prep directories of an interrupted run purged
    // first); the first failure ends the step.
    void packageClosedSessionFragments(Completion completion);
    // Uploads the PACKAGED fragments one after the other and removes each one the service took; a failed
    // upload leaves its fragment for later and still completes without error. -2 without analytics URL,
    // -1 while a transmission runs.
    void transmitPackagedSessionFragments(Completion completion);
    // Deletes the oldest files of the lowest priority until no more than the settings' maximum pending
    // file count of closed files is left; nothing before settings arrived. -3 when only files of no
    // priority are left above the limit.
    void pruneSessionFragmentLogFiles(Completion completion);
    void cleanUpRepository(Completion completion);
    // The whole chain: open, package, transmit, prune, clean up (errors only logged), then the date of
    // this maintenance stored (on the main queue, which must be running). Completes without error.
    void maintainSessionFragments(Completion completion);
    void maintainSessionFragmentsIgnoringError();

    // On the maintenance queue: (re)starts the maintenance timer from the settings' flush interval.
    void scheduleSessionMaintenance();
    void cancelSessionMaintenance();
    // On the maintenance queue: when the log is switched off, drops the open files and deletes R.
    void handleDisabledFeatureSwitch();
    // On while the crash context is set up and no settings arrived yet or they say collect analytics.
    bool analyticsFeatureSwitchEnabled() const;

private:
    // The values of the settings the controller works by.
    struct SettingsSnapshot {
        bool haveSettings = false;
        bool shouldCollectAnalytics = false;
        std::optional<NSURL> analyticsURL;
        bool shouldTrackViewControllers = false;
        bool shouldFlushOnBackground = false;
        uint64_t maxByteSizePerFile = 0;
        uint32_t flushIntervalSecs = 0;
        uint32_t maxPendingSendFileCount = 0;
    };
    // What one priority's queue owns.
    struct PriorityLog {
        dispatch_queue_t queue;
        std::optional<Path> fileURL;
        std::unique_ptr<BBXEventLogEventFile> file;
    };
    struct LastSession {
        std::string identifier;
        uint64_t timestamp = 0;
        Value::Data metadata;
    };
    using MaintenanceStep = void (BBXAnalyticsController::*)(Completion);

    bool setUp();
    SettingsSnapshot snapshot() const;
    void dispatchToQueue(const dispatch_queue_t& queue, bool asynchronous, std::function<void(BBXAnalyticsController&)> block);

    // Fragments and files.
    [[nodiscard]] bool prepareNewSessionFragmentWithIdentifier(const std::string& identifier, uint64_t timestamp, NSError* error);
    void runOpenNewSessionFragment(const Completion& completion);
    std::optional<Path> createEventFileURLForPriority(uint64_t priority, NSError* error) const;
    [[nodiscard]] bool ensureLogFileExistsForPriority(uint64_t priority, NSError* error);
    void writeEvent(const BBXEventLogEvent& event);
    std::optional<Value::Data> metadataJSONData() const;
    bool isOpenSessionFragmentDirectoryURL(const Path& directory) const;
    std::optional<BBXEventLogSessionRepository::Paths> sessionFragmentDirectoryURLsForStateName(const std::string& state,
                                                                                                 NSError* error) const;
    void logCrashEvent(NSDate date);

    // Triggers.
    void handleSizeTriggeredMaintainSessionFragmentForLogFile(const BBXEventLogEventFile& file);
    void handlePriorityTriggeredMaintainSessionFragmentForEvent(const BBXEventLogEvent& event);

    // Maintenance steps on the maintenance queue.
    void runMaintenanceStep(size_t index, const Completion& completion);
    void finishMaintenance(const Completion& completion);
    void beginMaintenanceBackgroundTask();
    void runPackageClosedSessionFragments(const Completion& completion);
    [[nodiscard]] bool packageLogsFromActiveSessionFragmentDirectoryURL(const Path& active, const Path& packaged, NSError* error) const;
    void purgePackagedPrepSessionFragmentDirectories() const;
    void transmitNextPackagedSessionFragment(const Completion& completion);
    void transmitLogsForSessionFragmentDirectory(const Path& fragment, Completion completion);
    void runPruneSessionFragmentLogFiles(const Completion& completion);
    std::optional<BBXEventLogSessionRepository::Paths> nonCurrentLogFileURLsForAllStates(NSError* error) const;
    static std::vector<BBXEventLogSessionRepository::Paths> mutableSortedFileURLsGroupedByPrioritiesFromLogFileURLs(
        const BBXEventLogSessionRepository::Paths& logFiles);

    // User defaults.
    static bool readShouldStartTrackingViewControllers();
    static void saveShouldStartTrackingViewControllers(bool track);
    void readLastSessionInformation();
    void saveCurrentSessionInformation() const;
    static NSDate lastMaintenanceDate();
    static void saveLastMaintenanceDate(NSDate date);
    static NSTimeInterval initialMaintenanceTimeWithFlushInterval(uint32_t interval);

    void observeApplicationNotifications();

    const Path analyticsRootDirectoryURL_;
    const std::shared_ptr<BBXSettingsClient> settingsClient_;
    const std::string sessionIdentifier_;
    const std::shared_ptr<BBXAnalyticsIdentifierGenerator> identifierGenerator_;
    const std::shared_ptr<BBXAnalyticsTimestampGenerator> timestampGenerator_;
    const uint64_t sessionTimestamp_;
    const BBXEventLogSessionRepository repository_;
    const std::shared_ptr<BBXAnalyticsMetadataController> metadataController_;
    const NSFileManager fileManager_{};

    // Guards the settings, their snapshot (written on the maintenance queue) and the current fragment.
    mutable std::mutex mutex_;
    std::shared_ptr<BBXSettings> settings_;
    SettingsSnapshot snapshot_;
    std::string currentFragmentIdentifier_;
    uint64_t currentFragmentTimestamp_ = 0;
    std::optional<Path> currentFragmentDirectoryURL_;

    std::atomic<bool> performMaintenanceAfterSettingsArrive_{false};
    std::atomic<bool> loggedAnalyticsEnabled_{false};
    std::optional<LastSession> lastSession_;

    dispatch_queue_t maintenanceQueue_;
    // On the maintenance queue only.
    dispatch_source_t maintenanceTimer_;
    std::optional<BBXEventLogSessionRepository::Paths> fragmentsToTransmit_;
    uint64_t backgroundTask_ = 0;
    // Index = priority; each entry touched only on its own queue.
    std::array<PriorityLog, 3> logs_;
    bool observing_ = false;
};
