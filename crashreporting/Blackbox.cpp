/*
 * Blackbox is the process-wide kit: sharedInstance makes one under a mutex, and every
 * startWithAPIKey overload funnels into initializeWithAPIKey, which runs the start-up at most
 * once. Start-up builds the SDK controller and an identifier for the run. Unless switched off, it
 * then initializes the crash context with file paths and the delegate's answers and installs
 * device-state observers. After that come the settings client, the optional beta and analytics
 * controllers, the crash-marker check and the delayed start-up flow. The public setters write user
 * fields and custom keys into the crash context and do nothing before it exists. The SDK
 * controller calls back with settings, crash files and the process-collection switch; delegate
 * calls go through the main queue and hold the kit weakly.
 */
#include "crashreporting/Blackbox.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "crashreporting/BBXAnalyticsController.h"
#include "crashreporting/BBXAnalyticsIdentifierGenerator.h"
#include "crashreporting/BBXAnalyticsTimestampGenerator.h"
#include "crashreporting/BBXAppIconController.h"
#include "crashreporting/BBXBetaClient.h"
#include "crashreporting/BBXBetaController.h"
#include "crashreporting/BBXBinaryImages.h"
#include "crashreporting/BBXContextAccessors.h"
#include "crashreporting/BBXContextQueue.h"
#include "crashreporting/BBXConversionTracking.h"
#include "crashreporting/BBXCrashFile.h"
#include "crashreporting/BBXCustomKeys.h"
#include "crashreporting/BBXDebugMode.h"
#include "crashreporting/BBXExceptionHandler.h"
#include "crashreporting/BBXIdentity.h"
#include "crashreporting/BBXCrashHandler/BBXMachException.h"
#include "crashreporting/BBXProcessList.h"
#include "crashreporting/BBXSDKController.h"
#include "crashreporting/BBXSettings.h"
#include "crashreporting/BBXSettingsClient.h"
#include "crashreporting/BBXUUID.h"
#include "crashreporting/BBXVersion.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNotification.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/system/UIDevice.h"
#include "platform/ui/UIApplication.h"

namespace {

struct BlackboxShared {
    std::mutex mutex;
    std::shared_ptr<Blackbox> kit;
};

BlackboxShared& blackboxShared()
{
    // The holder is allocated once and never freed, so it outlives static destruction. In the
    // reset hook, old is declared before the lock, so it is destroyed after the lock is released:
    // the old kit's destructor never runs with the mutex held.
    static BlackboxShared* s = [] {
        auto* made = new BlackboxShared;
        Environment::registerReset("Blackbox", [made] {
            std::shared_ptr<Blackbox> old;
            std::lock_guard lock(made->mutex);
            old.swap(made->kit);
        });
        return made;
    }();
    return *s;
}

// The signals the delegate is asked about, in this order.
constexpr int kDeliverableSignals[] = {SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSEGV, SIGSYS, SIGTRAP};

// A switch of the process environment set to "0".
bool switchedOff(const char* name)
{
    // Only the exact text "0" switches a feature off; an unset variable or any other value, such
    // as "false", leaves it on.
    const char* value = std::getenv(name);
    return value && std::string(value) == "0";
}

// An absent text is stored as the literal "(null)"; a present one is percent-encoded first.
std::string textOrNull(const std::optional<std::string>& text) { return text ? NSString::percentEncode(*text) : "(null)"; }

// The text a custom value is stored as (before escaping); empty for a value without one.
std::optional<std::string> customValueText(const Value& value)
{
    // A text is kept as is, a null value stores nothing, and any other value is stored as its
    // description.
    if (value.isString()) return *value.asString();
    if (value.isNull()) return std::nullopt;
    return value.description();
}

// The member pointer lets one helper write any numeric field. Writes made before the crash context
// exists are dropped.
void writeDeviceState(uint32_t BBXContextState::*field, uint32_t value)
{
    if (!BBXContextIsInitialized()) return;
    BBXContextStateUpdate([&](BBXContextState& state) { state.*field = value; });
}

void writeFlag(uint8_t BBXContextState::*field, bool value)
{
    if (!BBXContextIsInitialized()) return;
    // Flags are stored as 1 or 0.
    BBXContextStateUpdate([&](BBXContextState& state) { state.*field = value ? 1 : 0; });
}

// "%f" gives six decimals, e.g. 0.5 becomes "0.500000".
std::string batteryLevelText() { return NSString::format("%f", UIDevice::currentDevice()->batteryLevel()); }

void writeBatteryLevel() { BBXContextSetString(&BBXContextState::batteryLevel, batteryLevelText().c_str()); }

uint32_t statusBarOrientation()
{
    std::shared_ptr<UIApplication> application = BBXSharedApplication();
    // Without an application object the orientation is written as 0.
    return application ? static_cast<uint32_t>(application->statusBarOrientation()) : 0;
}

}  // namespace

std::shared_ptr<Blackbox> Blackbox::sharedInstance()
{
    BlackboxShared& s = blackboxShared();
    std::lock_guard lock(s.mutex);
    // The kit is made lazily; the same one is returned until the environment reset empties the
    // holder.
    if (!s.kit) s.kit = std::make_shared<Blackbox>();
    return s.kit;
}

Blackbox::~Blackbox()
{
    // The observer tokens and the timer are torn down here, so their blocks stop firing once the
    // kit is gone.
    for (const auto& token : observers_) NSNotificationCenter::defaultCenter()->removeObserver(token);
    if (thirtySecondTimer_) thirtySecondTimer_->invalidate();
}

std::optional<std::string> Blackbox::version() const { return std::string(kBBXSDKVersion); }

void Blackbox::start()
{
    if (!kitInfo_) NSAssertionFailed(NSString::format("Kit info missing for %@ kit", kClassName), "Blackbox/Blackbox/Blackbox", 197);
    // A missing "APIKey" entry, or one that is not text, becomes an empty key, which
    // initializeWithAPIKey rejects by raising.
    auto key = kitInfo_->find("APIKey");
    startWithAPIKey(key != kitInfo_->end() && key->second.isString() ? *key->second.asString() : std::string());
}

// ---------------------------------------------------------------------------------------------------
// Start

std::shared_ptr<Blackbox> Blackbox::startWithAPIKey(const std::string& apiKey) { return startWithAPIKey(apiKey, nullptr, 1.0); }

std::shared_ptr<Blackbox> Blackbox::startWithAPIKey(const std::string& apiKey, double delay) { return startWithAPIKey(apiKey, nullptr, delay); }

std::shared_ptr<Blackbox> Blackbox::startWithAPIKey(const std::string& apiKey, const std::shared_ptr<BlackboxDelegate>& delegate)
{
    // With no delay given, the overloads pass 1.0; with no delegate they pass null.
    return startWithAPIKey(apiKey, delegate, 1.0);
}

std::shared_ptr<Blackbox> Blackbox::startWithAPIKey(const std::string& apiKey, const std::shared_ptr<BlackboxDelegate>& delegate, double delay)
{
    return startWithAPIKey(apiKey, delegate, delay, BBXBuildEnvironment{});
}

std::shared_ptr<Blackbox> Blackbox::startWithAPIKey(const std::string& apiKey, const std::shared_ptr<BlackboxDelegate>& delegate, double delay,
                                                    BBXBuildEnvironment environment)
{
    auto kit = sharedInstance();
    // The delegate is set before initializing because start-up asks it for signal delivery and the
    // conversion identifier. A null delegate leaves any earlier one in place.
    if (delegate) kit->setDelegate(delegate);
    return kit->initializeWithAPIKey(apiKey, delay, environment);
}

std::shared_ptr<Blackbox> Blackbox::initializeWithAPIKey(const std::string& apiKey, double delay, const BBXBuildEnvironment& environment)
{
    if (apiKey.empty()) {
        // An empty key raises; the exception carries KitHost's name when setKitHostPresent(true)
        // was called, otherwise the kit's own.
        if (kitHostPresent_) NSException::raise(KitHost::kExceptionName, NSString::format("KitHost cannot start with the API key '%@'", apiKey));
        NSException::raise(kExceptionName, NSString::format("Blackbox cannot start with the API key '%@'", apiKey));
    }
    bool ran = false;
    // Start-up runs at most once per kit (call_once), and not at all while a crash context already
    // exists. Any call that does not run it only logs a debug message.
    if (!BBXContextIsInitialized()) {
        std::call_once(startup_, [&] {
            ran = true;
            runStartup(apiKey, delay, environment);
        });
    }
    if (!ran) {
        BBXDebugLog("[Blackbox] startWithAPIKey: called more than once. startWithAPIKey: should only be called once, at app launch time. "
                    "This call is being ignored.");
    }
    return shared_from_this();
}

void Blackbox::setKitHostPresent(bool present)
{
    kitHostPresent_ = present;
    BBXSetKitHostPresent(present);
}

void Blackbox::runStartup(const std::string& apiKey, double delay, const BBXBuildEnvironment& environment)
{
    // started_ is set first, so even when controller set-up fails below, the kit counts as started
    // while lacking its clients and controllers.
    started_ = true;
    const std::string installHash = BBXSHA1HexStringFromString(BBXInstallUUID());
    queue_ = dispatch_queue_create("com.blackbox.sdk.queue");
    apiKey_ = apiKey;
    collectProcesses_ = false;
    BBXDebugLog("[Blackbox] Welcome to Blackbox %s", kBBXSDKVersion);

    controller_ = std::make_shared<BBXSDKController>();
    controller_->setDelegate(std::static_pointer_cast<BBXSDKControllerDelegate>(shared_from_this()));
    // When set-up fails the method returns here: no crash handling, settings client, analytics or
    // start-up flow.
    if (!controller_->setup()) return;
    appIconController_ = std::make_shared<BBXAppIconController>();

    // Without an identifier for the run (a clock outside the seconds it holds) there is nothing to name
    // its crash record, session file or analytics session: the kit stays as after a failed set-up.
    const auto identifier = BBXUUID::generateWithSegmentData(installHash);
    if (!identifier) {
        NSLog("[Blackbox] no session identifier for a clock at %@: crash reporting is off in this run", Clock::now().description());
        return;
    }
    const std::string sessionIdentifier = identifier->stringValue();
    // The environment switch wins over the disableCrashReporting_ setting. When reporting is off,
    // there is no crash context, no initial device state and no observers, and the
    // context-dependent setters do nothing.
    if (switchedOff(kCrashReportingSwitch)) {
        BBXDebugLog("[Blackbox] '%@' set - reporting disabled", kCrashReportingSwitch);
    } else if (!disableCrashReporting_) {
        setupCrashHandling(apiKey, sessionIdentifier, environment);
        // The context must exist before these two, since both write into it or check for it.
        gatherInitialNotificationData();
        setupNotifications();
    }
    lastSessionWasCrash_ = false;
    // The settings client is made even when crash reporting is off.
    createSettingsClient();
    if (BBXBetaDistributionEnabled()) createBetaController();
    if (BBXAnalyticsController::supported()) createAnalyticsController(sessionIdentifier);
    // The marker is read before the start-up flow begins, so lastSessionWasCrash_ is already known
    // when controllerWillProcessFile runs.
    checkForCrashMarker();
    if (switchedOff(kCrashSubmissionSwitch)) BBXDebugLog("[Blackbox] '%@' set - submission disabled", kCrashSubmissionSwitch);
    else (void)controller_->beginStartupFlowAfterDelay(delay);
    if (BBXDebugModeEnabled() && BBXContextQueue()) {
        // In debug mode, the handler warnings are checked on the context queue two seconds after
        // start-up.
        dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 2 * NSEC_PER_SEC), BBXContextQueue(), [] { BBXHandlerWarningsCheck(); });
    }
}

void Blackbox::createSettingsClient()
{
    const std::optional<NSURL> url = NSURL::URLWithString(controller_->settingsEndpoint());
    // An endpoint text that does not parse as a URL falls back to the default settings endpoint.
    settingsClient_ = std::make_shared<BBXSettingsClient>(url.value_or(*NSURL::URLWithString(BBXSDKController::kDefaultSettingsEndpoint)));
    settingsClient_->setDelegate(std::static_pointer_cast<BBXClientDelegate>(shared_from_this()));
    settingsClient_->setSDKKitVersions(SDKKitVersions_);
    controller_->setSettingsClient(settingsClient_);
}

void Blackbox::createBetaController()
{
    betaClient_ = std::make_shared<BBXBetaClient>();
    betaClient_->setDelegate(std::static_pointer_cast<BBXClientDelegate>(shared_from_this()));
    betaController_ = std::make_shared<BBXBetaController>();
    betaController_->setBetaClient(betaClient_);
}

void Blackbox::createAnalyticsController(const std::string& sessionIdentifier)
{
    analyticsController_ = BBXAnalyticsController::controllerWithSettingsClient(
        settingsClient_, sessionIdentifier, controller_->analyticsDirectory(), std::make_shared<BBXAnalyticsIdentifierGenerator>(),
        std::make_shared<BBXAnalyticsTimestampGenerator>());
    // The factory may return no controller; the install and launch events are logged only when one
    // was made.
    if (!analyticsController_) return;
    analyticsController_->logAppInstalled();
    analyticsController_->logAppLaunched();
}

void Blackbox::setupCrashHandling(const std::string& apiKey, const std::string& sessionIdentifier, const BBXBuildEnvironment& environment)
{
    // The context receives the address of environment_, so the environment is copied into the kit,
    // where it lives as long as the kit, rather than pointing at the caller's argument.
    environment_ = environment;
    const std::filesystem::path directory = controller_->crashFileDirectory();
    const std::string compact = BBXCompactIdentifier(sessionIdentifier);
    // For a compact identifier "abc", the record is "<crash dir>/abc.bbxrecord" and the crash log
    // "<crash dir>/abc.bbxlog". The session log is always "<crash dir>/session.bbxlog".
    const std::string recordPath = (directory / (compact + ".bbxrecord")).string();
    const std::string markerPath = controller_->crashMarkerFilePath().string();
    const std::string sessionLogPath = directory.string() + "/session." + "bbxlog";
    const std::string crashLogPath = (directory / (compact + ".bbxlog")).string();
    const std::optional<std::string> conversionIdentifier = conversionTrackingIdentifier();

    BBXContextInitData data;
    // These pointers point into strings local to this function and are valid only while
    // BBXContextInitialize runs.
    data.apiKey = apiKey.c_str();
    data.sessionIdentifier = sessionIdentifier.c_str();
    data.recordPath = recordPath.c_str();
    data.crashMarkerPath = markerPath.c_str();
    data.identityMask = 15;
    data.sessionLogPath = sessionLogPath.c_str();
    data.crashLogPath = crashLogPath.c_str();
    // Null when there is no delegate or it gives no identifier.
    data.conversionIdentifier = conversionIdentifier ? conversionIdentifier->c_str() : nullptr;
    data.buildEnvironment = &environment_;
    std::weak_ptr<BBXSDKController> controller = controller_;
    // The hourly block holds the controller weakly: it does not keep it alive and does nothing
    // once it is gone.
    data.hourlyBlock = [controller] {
        if (auto c = controller.lock()) c->loadSettings();
    };
    data.excludedMachExceptionMask = machExceptionMask();
    BBXContextInitialize(&data);
}

uint32_t Blackbox::machExceptionMask()
{
    auto d = delegate();
    // Without a delegate, no exception is excluded.
    if (!d) return 0;
    uint32_t mask = 0;
    for (int signal : kDeliverableSignals) {
        const std::optional<bool> deliver = d->blackboxEnsureDeliveryOfUnixSignal(*this, signal);
        // One signal left unanswered discards every earlier answer and yields 0. For example,
        // SIGABRT true followed by SIGBUS unanswered gives 0. Otherwise the bit of each signal
        // answered true is ORed into the mask.
        if (!deliver) return 0;
        if (*deliver) mask |= BBXMachExceptionMaskForSignal(signal);
    }
    return mask;
}

std::optional<std::string> Blackbox::conversionTrackingIdentifier()
{
    auto d = delegate();
    return d ? d->blackboxIdentifierForConversionTracking(*this) : std::nullopt;
}

// Without a controller the path is empty, which checkForCrashMarker treats as no marker.
std::filesystem::path Blackbox::crashMarkerFilePath() const { return controller_ ? controller_->crashMarkerFilePath() : std::filesystem::path(); }

void Blackbox::checkForCrashMarker()
{
    const std::filesystem::path marker = crashMarkerFilePath();
    std::error_code error;
    // The error_code overloads do not throw: a failed check counts as no marker.
    lastSessionWasCrash_ = !marker.empty() && std::filesystem::exists(marker, error);
    if (!lastSessionWasCrash_) return;
    // The marker is removed so the next run does not report the same crash; a failed removal is
    // only logged.
    if (!std::filesystem::remove(marker, error)) BBXDebugLog("[Blackbox] Unable to remove crash marker file");
    std::weak_ptr<Blackbox> weak = weak_from_this();
    // The delegate is told asynchronously on the main queue; the weak capture lets the kit go away
    // before then.
    dispatch_async(dispatch_get_main_queue(), [weak] {
        auto self = weak.lock();
        if (!self) return;
        if (auto d = self->delegate()) d->blackboxDidDetectCrashDuringPreviousExecution(*self);
    });
}

// ---------------------------------------------------------------------------------------------------
// Public interface

void Blackbox::setUserField(int field, const std::optional<std::string>& value)
{
    // User fields set before the crash context exists are dropped.
    if (!BBXContextIsInitialized()) return;
    BBXContextSetUserField(static_cast<BBXUserField>(field), textOrNull(value).c_str());
}

void Blackbox::setUserIdentifier(const std::optional<std::string>& identifier) { setUserField(int(BBXUserField::identifier), identifier); }
void Blackbox::setUserName(const std::optional<std::string>& name) { setUserField(int(BBXUserField::name), name); }
void Blackbox::setUserEmail(const std::optional<std::string>& email) { setUserField(int(BBXUserField::email), email); }

void Blackbox::setDevelopmentPlatformName(const std::optional<std::string>& name)
{
    BBXContextSetString(&BBXContextState::developmentPlatformName, textOrNull(name).c_str());
}

void Blackbox::setDevelopmentPlatformVersion(const std::optional<std::string>& version)
{
    BBXContextSetString(&BBXContextState::developmentPlatformVersion, textOrNull(version).c_str());
}

void Blackbox::setCustomValue(const std::string& text, const std::string& key)
{
    // An empty key, or a call made before the crash context exists, stores nothing.
    if (key.empty() || !BBXContextIsInitialized()) return;
    BBXCustomKeySetValue(text.c_str(), key.c_str());
}

void Blackbox::setObjectValue(const std::optional<Value>& value, const std::string& key)
{
    if (!value) return;
    // Texts and described values are percent-encoded; a null value stores nothing.
    if (std::optional<std::string> text = customValueText(*value)) setCustomValue(NSString::percentEncode(*text), key);
}

void Blackbox::setObjectValue(const NSURL& value, const std::string& key) { setCustomValue(NSString::percentEncode(value.absoluteString()), key); }
// Numbers are stored as their formatted text, e.g. 1.5f becomes "1.500000"; booleans as "YES" or
// "NO"; none of these are percent-encoded.
void Blackbox::setIntValue(int32_t value, const std::string& key) { setCustomValue(NSString::format("%i", value), key); }
void Blackbox::setBoolValue(bool value, const std::string& key) { setCustomValue(value ? "YES" : "NO", key); }
void Blackbox::setFloatValue(float value, const std::string& key) { setCustomValue(NSString::format("%f", value), key); }

void Blackbox::recordExceptionName(const std::string& name, const std::string& reason, const std::vector<std::shared_ptr<BBXStackFrame>>& frameArray)
{
    // Exceptions recorded before the crash context exists are dropped.
    if (!BBXContextIsInitialized()) return;
    BBXExceptionRecord(name, reason, frameArray);
}

void Blackbox::crash()
{
    BBXHandlerWarningsCheck();
    // After the warnings check, the process is stopped by the compiler's trap builtin, so the
    // crash handlers see a trap.
    __builtin_trap();
}

void Blackbox::raiseObjCException()
{
    BBXHandlerWarningsCheck();
    const std::vector<int> empty;
    // The vector is empty, so the condition holds and the range exception is raised with an
    // array-index message; abort ends the process if the raise returns.
    if (empty.empty()) NSException::raise(NSRangeException, "*** -[__NSArrayI objectAtIndex:]: index 0 beyond bounds for empty array");
    std::abort();
}

bool Blackbox::debugMode() { return BBXDebugModeEnabled(); }
// Debug mode is global to the process, not a setting of this kit.
void Blackbox::setDebugMode(bool debugMode) { BBXSetDebugModeEnabled(debugMode); }

// ---------------------------------------------------------------------------------------------------
// Device state

// The device as it is at the start, read here and written on the context queue without waiting: set-up
// leaves the list of loaded images to that queue. Changes the observers write queue up behind it.
void Blackbox::gatherInitialNotificationData()
{
    if (!BBXContextIsInitialized()) return;
    auto device = UIDevice::currentDevice();
    const auto orientation = static_cast<uint32_t>(device->orientation());
    const auto charging = static_cast<uint32_t>(device->batteryState());
    const std::string battery = batteryLevelText();
    const uint32_t interface = statusBarOrientation();
    // The block runs after this method returns, so every value is captured by copy. The state
    // takes ownership of the strdup copy, and the previous battery text is freed when exchange
    // hands it back.
    BBXContextStateUpdateLater([=](BBXContextState& state) {
        state.deviceOrientation = orientation;
        state.chargingState = charging;
        free(state.batteryLevel.exchange(strdup(battery.c_str())));
        state.interfaceOrientation = interface;
    });
}

void Blackbox::setupNotifications()
{
    auto center = NSNotificationCenter::defaultCenter();
    std::weak_ptr<Blackbox> weak = weak_from_this();
    auto observe = [&](const char* name, std::function<void()> effect) {
        // Each token is kept in observers_ for removal in the destructor; the effect is copied
        // into the observer block.
        observers_.push_back(center->addObserverForName(name, nullptr, nullptr, [effect](const NSNotification&) { effect(); }));
    };
    // The effects call the static helpers, each of which drops its write once the crash context is
    // gone.
    observe(UIDeviceOrientationDidChangeNotification, [] {
        writeDeviceState(&BBXContextState::deviceOrientation, static_cast<uint32_t>(UIDevice::currentDevice()->orientation()));
    });
    observe(UIDeviceBatteryStateDidChangeNotification, [] {
        writeDeviceState(&BBXContextState::chargingState, static_cast<uint32_t>(UIDevice::currentDevice()->batteryState()));
    });
    observe(UIDeviceBatteryLevelDidChangeNotification, [] { writeBatteryLevel(); });
    observe(UIDeviceProximityStateDidChangeNotification, [] { writeFlag(&BBXContextState::proximityOn, UIDevice::currentDevice()->proximityState()); });
    observe(UIApplicationDidChangeStatusBarOrientationNotification,
            [] { writeDeviceState(&BBXContextState::interfaceOrientation, statusBarOrientation()); });
    observe(UIApplicationDidEnterBackgroundNotification, [] { writeFlag(&BBXContextState::backgrounded, true); });
    // Coming to the foreground also tells the beta controller. The weak capture keeps the observer
    // from holding the kit alive.
    observe(UIApplicationWillEnterForegroundNotification, [weak] {
        writeFlag(&BBXContextState::backgrounded, false);
        auto self = weak.lock();
        if (self && self->betaController_) self->betaController_->applicationWillEnterForeground();
    });
}

void Blackbox::startProcessListTimer()
{
    std::weak_ptr<Blackbox> weak = weak_from_this();
    dispatch_async(dispatch_get_main_queue(), [weak] {
        auto self = weak.lock();
        // The timer is made once, on the main queue; any later call finds it and returns.
        if (!self || self->thirtySecondTimer_) return;
        self->thirtySecondTimer_ = NSTimer::scheduledTimerWithTimeInterval(kProcessListInterval, true, [weak](NSTimer&) {
            auto kit = weak.lock();
            // The timer repeats every kProcessListInterval, but copies the running processes only
            // while collection is on.
            if (kit && kit->collectProcesses_) BBXRunningProcessesCopy();
        });
        // Without collection the timer's firings do nothing: scripted time jumps over them.
        self->thirtySecondTimer_->setQuietWhile([weak] {
            auto kit = weak.lock();
            return !kit || !kit->collectProcesses_;
        });
    });
}

// ---------------------------------------------------------------------------------------------------
// Report controller callbacks

void Blackbox::controllerDidLoadSettings(const std::shared_ptr<BBXSettings>& settings)
{
    logBufferSize_ = settings->logBufferSize();
    attributesCount_ = settings->maxCustomKeyValuePairs();
    // The maximum count is applied to the custom-key store as well as kept in the kit.
    BBXCustomKeySetMaximumCount(settings->maxCustomKeyValuePairs());
    settingsLoaded_ = true;
    if (analyticsController_) analyticsController_->setSettings(settings);
    // The beta controller takes settings only the first time, when it has none, and checks for an
    // update then; later settings loads leave it alone.
    if (BBXBetaDistributionEnabled() && betaController_ && !betaController_->settings()) {
        betaController_->setSettings(settings);
        betaController_->checkForUpdate();
    }
}

void Blackbox::controllerWillProcessFile(BBXSDKController&, BBXCrashFile& file)
{
    // Without a crash context the file is left unprocessed. Otherwise the method waits for the
    // context facts first, so the executable UUID and the image map are available.
    if (!BBXContextIsInitialized()) return;
    (void)BBXContextWaitForFacts();
    BBXContextStateUpdate([&file](BBXContextState&) {
        const BBXContext* context = BBXContextGet();
        if (context && context->executable.uuid) {
            char text[33];
            // The UUID is written as 32 hexadecimal characters plus the terminator, filling the
            // 33-byte buffer.
            BBXUUIDStringFromBytes(context->executable.uuid, text);
            file.setProcessingExecutableUUID(std::string(text));
        }
        file.symbolicateWithUUIDMap(BBXBinaryImageCopyUUIDMap());
    });
    // Only when the previous run crashed are analytics and the delegate told about the file.
    if (!lastSessionWasCrash_) return;
    if (analyticsController_) analyticsController_->logPreviousSessionCrashedOnDate(file.crashedOnDate());
    std::weak_ptr<Blackbox> weak = weak_from_this();
    // The file is copied, because the reference ends with this call while the delegate is told
    // later on the main queue.
    auto report = std::make_shared<BBXCrashFile>(file);
    dispatch_async(dispatch_get_main_queue(), [weak, report] {
        auto self = weak.lock();
        if (!self) return;
        if (auto d = self->delegate()) d->blackboxDidDetectCrashDuringPreviousExecution(*self, report);
    });
}

void Blackbox::controllerCollectProcesses(BBXSDKController&, bool collect)
{
    collectProcesses_ = collect;
    // Turning collection off only stores the flag: the timer keeps running, and its firings do
    // nothing.
    if (!collect) return;
    BBXRunningProcessesCopy();
    startProcessListTimer();
}

// ---------------------------------------------------------------------------------------------------
// The API clients' questions

std::string Blackbox::bundleId() { return BBXApplicationBundleIdentifier(); }
// These answers for the API clients pass straight to the application and host helpers and use no
// state of the kit.
std::string Blackbox::applicationName() { return BBXApplicationName(); }
std::string Blackbox::bundleVersion() { return BBXApplicationBundleVersion(); }
std::string Blackbox::shortBundleVersion() { return BBXApplicationShortBundleVersion(); }
std::optional<BBXClientDelegate::Slices> Blackbox::executableSlices() { return BBXExecutableSlices(); }
std::optional<BBXClientDelegate::Slices> Blackbox::alternateExecutableSlices() { return BBXAlternateExecutableSlices(); }
std::string Blackbox::minimumSDKVersion() { return BBXMinimumSDKVersion(); }
std::string Blackbox::builtSDKVersion() { return BBXBuiltSDKVersion(); }
uint32_t Blackbox::deviceState() { return BBXDeviceState(); }
int32_t Blackbox::deliveryMechanism() { return BBXDeliveryMechanism(); }
std::optional<Value::Array> Blackbox::eventArray() { return BBXConversionEvents(); }
void Blackbox::removeInstallEventKey() { BBXRemoveInstallEventKey(); }

std::optional<std::string> Blackbox::iconDataHash()
{
    std::shared_ptr<BBXIcon> icon = appIconController_ ? appIconController_->applicationIcon() : nullptr;
    // No icon controller or no icon gives none.
    if (!icon) return std::nullopt;
    return icon->dataHash();
}

std::optional<BBXAppIconDescription> Blackbox::appIcon()
{
    std::shared_ptr<BBXIcon> icon = appIconController_ ? appIconController_->applicationIcon() : nullptr;
    if (!icon) return std::nullopt;
    return BBXAppIconDescription{icon->dataHash(), icon->prerendered(), icon->size().width, icon->size().height, icon->data()};
}

Value::Dictionary Blackbox::identificationDictionary()
{
    Value::Dictionary identification;
    const BBXContext* context = BBXContextGet();
    // Before the crash context exists, the dictionary is empty.
    if (!BBXContextIsInitialized() || !context) return identification;
    const BBXHostInfo& host = context->host;
    const std::pair<const char*, const char*> identifiers[] = {{"ios_udid", host.deviceIdentifier},
                                                               {"ios_vendor_identifier", host.vendorIdentifier},
                                                               {"ios_advertising_identifier", host.advertisingIdentifier},
                                                               {"application_installation_uuid", host.installIdentifier},
                                                               {"font_token", host.fontToken}};
    for (const auto& [key, value] : identifiers) {
        // Only the identifiers the host info holds are added; "model" and "os_version" are added
        // only when those strings are available.
        if (value) identification[key] = Value(value);
    }
    if (auto model = BBXHostModelString()) identification["model"] = Value(*model);
    if (auto version = BBXHostOSVersionString()) identification["os_version"] = Value(*version);
    return identification;
}
