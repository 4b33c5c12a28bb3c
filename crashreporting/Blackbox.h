#pragma once
// Blackbox: the crash-reporting kit, one per process. The loader (KitHost) or the application starts it
// once at launch; its start-up prepares the report folders, the crash context with its handlers, the
// settings client, the update check of test builds (with beta distribution), the analytics event log
// and the report pipeline, and checks the crash marker of the previous run. A second start is ignored (logged).
//
// Afterwards the kit is the agent's face: the application attaches user fields, custom keys and
// recorded exceptions to the next crash report; observers keep the device state in the crash context;
// the kit answers the API clients' identity questions and the report controller's callbacks.
//
// The process environment may hold the switches "CrashReporting" and "CrashSubmission": "0" skips
// the crash handling, respectively the report submission, of the start-up.
//
// Start-up and public operations: main thread (the setters may be called on any thread). Tests start
// afresh through Environment::resetAll().

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "crashreporting/BBXClientDelegate.h"
#include "crashreporting/BBXContextSetup.h"
#include "crashreporting/BBXSDKControllerDelegate.h"
#include "crashreporting/BlackboxDelegate.h"
#include "crashreporting/KitHost.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/Value.h"

class BBXAnalyticsController;
class BBXAppIconController;
class BBXBetaClient;
class BBXBetaController;
class BBXSDKController;
class BBXSettingsClient;
class BBXStackFrame;
class NSNotificationObserverToken;
class NSTimer;

class Blackbox : public KitHost::Kit,
                 public BBXSDKControllerDelegate,
                 public BBXClientDelegate,
                 public std::enable_shared_from_this<Blackbox> {
public:
    static constexpr const char* kClassName = "Blackbox";
    static constexpr const char* kExceptionName = "BlackboxException";
    // The switches of the process environment.
    static constexpr const char* kCrashReportingSwitch = "CrashReporting";
    static constexpr const char* kCrashSubmissionSwitch = "CrashSubmission";
    // The seconds between refreshes of the running-process list while collection is on.
    static constexpr double kProcessListInterval = 30.0;

    Blackbox() = default;
    ~Blackbox() override;
    Blackbox(const Blackbox&) = delete;
    Blackbox& operator=(const Blackbox&) = delete;

    // The kit, made on first use.
    static std::shared_ptr<Blackbox> sharedInstance();

    // --- Kit ---
    std::string kitClassName() const override { return kClassName; }
    std::optional<std::string> version() const override;
    // Starts with the "APIKey" of kitInfo; raises NSInternalInconsistencyException without kitInfo.
    void start() override;

    // --- Start ---
    // Each sets the delegate when one is given (not retained) and starts the shared instance; the
    // defaults are no delegate, 1.0 s of delay and the unknown build environment. An empty key raises
    // "KitHostException" when the loader started the kit, else "BlackboxException".
    static std::shared_ptr<Blackbox> startWithAPIKey(const std::string& apiKey);
    static std::shared_ptr<Blackbox> startWithAPIKey(const std::string& apiKey, double delay);
    static std::shared_ptr<Blackbox> startWithAPIKey(const std::string& apiKey, const std::shared_ptr<BlackboxDelegate>& delegate);
    static std::shared_ptr<Blackbox> startWithAPIKey(const std::string& apiKey, const std::shared_ptr<BlackboxDelegate>& delegate,
                                                     double delay);
    static std::shared_ptr<Blackbox> startWithAPIKey(const std::string& apiKey, const std::shared_ptr<BlackboxDelegate>& delegate,
                                                     double delay, BBXBuildEnvironment environment);
    // Runs the start-up once per process (while no crash context exists); later calls log and do nothing.
    std::shared_ptr<Blackbox> initializeWithAPIKey(const std::string& apiKey, double delay, const BBXBuildEnvironment& environment);

    // --- What the loader hands over ---
    void setKitHostPresent(bool present);
    const std::optional<Value::Dictionary>& kitInfo() const { return kitInfo_; }
    void setKitInfo(std::optional<Value::Dictionary> info) { kitInfo_ = std::move(info); }
    const Value::Dictionary& SDKKitVersions() const { return SDKKitVersions_; }
    void setSDKKitVersions(Value::Dictionary versions) { SDKKitVersions_ = std::move(versions); }
    bool disableCrashReporting() const { return disableCrashReporting_; }
    void setDisableCrashReporting(bool disable) { disableCrashReporting_ = disable; }

    // --- Start-up steps ---
    // Fills the crash context's configuration and sets the context up.
    void setupCrashHandling(const std::string& apiKey, const std::string& sessionIdentifier, const BBXBuildEnvironment& environment);
    // The Mach exceptions of the signals the delegate wants delivered as Unix signals; 0 when it does not
    // answer.
    uint32_t machExceptionMask();
    // The delegate's identifier for conversion tracking; empty when it does not answer.
    std::optional<std::string> conversionTrackingIdentifier();
    // Notes whether the previous run left the crash marker, removes it and tells the delegate (main queue).
    void checkForCrashMarker();
    std::filesystem::path crashMarkerFilePath() const;

    // --- Public interface ---
    static void setUserIdentifier(const std::optional<std::string>& identifier);
    static void setUserName(const std::optional<std::string>& name);
    static void setUserEmail(const std::optional<std::string>& email);
    static void setDevelopmentPlatformName(const std::optional<std::string>& name);
    static void setDevelopmentPlatformVersion(const std::optional<std::string>& version);
    // Custom keys: nothing for no value, an empty key, or before the crash context is set up.
    static void setObjectValue(const std::optional<Value>& value, const std::string& key);
    static void setObjectValue(const NSURL& value, const std::string& key);
    static void setIntValue(int32_t value, const std::string& key);
    static void setBoolValue(bool value, const std::string& key);
    static void setFloatValue(float value, const std::string& key);
    // Hands the exception to the crash context (it goes with the next crash report).
    static void recordExceptionName(const std::string& name, const std::string& reason,
                                    const std::vector<std::shared_ptr<BBXStackFrame>>& frameArray);
    // Stops the process with a trap instruction.
    [[noreturn]] void crash();
    // Raises a range exception that nothing catches.
    [[noreturn]] void raiseObjCException();
    static bool debugMode();
    static void setDebugMode(bool debugMode);

    const std::string& apiKey() const { return apiKey_; }
    std::shared_ptr<BlackboxDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<BlackboxDelegate>& delegate) { delegate_ = delegate; }
    uint64_t attributesCount() const { return attributesCount_.load(); }
    int64_t logBufferSize() const { return logBufferSize_.load(); }
    bool isSettingsLoaded() const { return settingsLoaded_.load(); }
    bool lastSessionWasCrash() const { return lastSessionWasCrash_.load(); }
    bool collectProcesses() const { return collectProcesses_.load(); }
    // Whether the start-up has run.
    bool isStarted() const { return started_.load(); }

    const std::shared_ptr<BBXSDKController>& controller() const { return controller_; }
    const std::shared_ptr<BBXSettingsClient>& settingsClient() const { return settingsClient_; }
    const std::shared_ptr<BBXAnalyticsController>& analyticsController() const { return analyticsController_; }
    const std::shared_ptr<BBXAppIconController>& appIconController() const { return appIconController_; }
    // Only with beta distribution enabled.
    const std::shared_ptr<BBXBetaController>& betaController() const { return betaController_; }
    const std::shared_ptr<BBXBetaClient>& betaClient() const { return betaClient_; }
    const dispatch_queue_t& queue() const { return queue_; }

    // --- Report controller callbacks ---
    void controllerDidLoadSettings(const std::shared_ptr<BBXSettings>& settings) override;
    void controllerWillProcessFile(BBXSDKController& controller, BBXCrashFile& file) override;
    void controllerCollectProcesses(BBXSDKController& controller, bool collect) override;

    // --- The API clients' questions ---
    std::string APIKey() override { return apiKey_; }
    std::string bundleId() override;
    std::string applicationName() override;
    std::string bundleVersion() override;
    std::string shortBundleVersion() override;
    std::optional<Slices> executableSlices() override;
    std::optional<Slices> alternateExecutableSlices() override;
    std::string minimumSDKVersion() override;
    std::string builtSDKVersion() override;
    uint32_t deviceState() override;
    int32_t deliveryMechanism() override;
    Value::Dictionary identificationDictionary() override;
    std::optional<Value::Array> eventArray() override;
    void removeInstallEventKey() override;
    // The icon controller's application icon; empty before the start-up or without an icon.
    std::optional<std::string> iconDataHash() override;
    std::optional<BBXAppIconDescription> appIcon() override;

private:
    void runStartup(const std::string& apiKey, double delay, const BBXBuildEnvironment& environment);
    void createSettingsClient();
    void createAnalyticsController(const std::string& sessionIdentifier);
    void createBetaController();
    void gatherInitialNotificationData();
    void setupNotifications();
    void startProcessListTimer();
    static void setUserField(int field, const std::optional<std::string>& value);
    static void setCustomValue(const std::string& text, const std::string& key);

    std::weak_ptr<BlackboxDelegate> delegate_;
    dispatch_queue_t queue_;
    std::shared_ptr<BBXSDKController> controller_;
    std::shared_ptr<BBXSettingsClient> settingsClient_;
    std::shared_ptr<BBXAnalyticsController> analyticsController_;
    std::shared_ptr<BBXAppIconController> appIconController_;
    std::shared_ptr<BBXBetaClient> betaClient_;
    std::shared_ptr<BBXBetaController> betaController_;
    std::shared_ptr<NSTimer> thirtySecondTimer_;   // main queue
    std::vector<std::shared_ptr<NSNotificationObserverToken>> observers_;
    std::string apiKey_;
    std::atomic<bool> lastSessionWasCrash_ { false };
    std::atomic<bool> collectProcesses_ { false };
    std::atomic<bool> settingsLoaded_ { false };
    bool disableCrashReporting_ { false };
    bool kitHostPresent_ { false };
    std::atomic<bool> started_ { false };
    std::atomic<uint64_t> attributesCount_ { 0 };
    std::atomic<int64_t> logBufferSize_ { 0 };
    std::optional<Value::Dictionary> kitInfo_;
    Value::Dictionary SDKKitVersions_;
    // The crash context keeps pointers into these until the context is forgotten.
    BBXBuildEnvironment environment_;
    std::once_flag startup_;
};
