/*
 * Records analytics events into per-priority log files inside a session fragment directory. A
 * maintenance chain closes that fragment, compresses closed fragments, uploads them, prunes
 * surplus files and cleans the repository. Each of the three priority queues owns one
 * PriorityLog's file. The maintenance queue owns the timer, the background task and the transmit
 * list. Settings are copied into a mutex-guarded snapshot that any thread reads. The previous
 * session's identity and metadata are kept in user defaults so that a crash reported at launch can
 * be written into that session.
 */
#include "crashreporting/BBXAnalyticsController.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <utility>

#include "crashreporting/BBXAnalyticsEvent.h"
#include "crashreporting/BBXAnalyticsIdentifierGenerator.h"
#include "crashreporting/BBXAnalyticsMetadataController.h"
#include "crashreporting/BBXAnalyticsMetadataEvent.h"
#include "crashreporting/BBXAnalyticsTimestampGenerator.h"
#include "crashreporting/BBXAnalyticsViewControllerTrackingController.h"
#include "crashreporting/BBXContextAccessors.h"
#include "crashreporting/BBXContextFacts.h"
#include "crashreporting/BBXDebugMode.h"
#include "crashreporting/BBXGzipFile.h"
#include "crashreporting/BBXIdentity.h"
#include "crashreporting/BBXSettings.h"
#include "crashreporting/BBXSettingsClient.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/system/UIDevice.h"
#include "platform/ui/UIApplication.h"

namespace {

using Repository = BBXEventLogSessionRepository;

// Upper bound on how long preparing a fragment waits for the three priority queues to switch to
// the new files.
constexpr int64_t kPrepareFragmentWaitSeconds = 5;
// Leeway given to the maintenance timer, in seconds.
constexpr int64_t kMaintenanceTimerLeewaySeconds = 10;

const char* const kLifecycleNotifications[] = {
    UIApplicationWillTerminateNotification,      UIApplicationDidReceiveMemoryWarningNotification,
    UIApplicationDidEnterBackgroundNotification, UIApplicationWillEnterForegroundNotification,
    UIApplicationWillResignActiveNotification,   UIApplicationDidBecomeActiveNotification,
};

// Lexical normalization only, with no filesystem access: "a/./b" and "a/b" compare equal, but
// symlinks are not resolved.
Repository::Path standardizedPath(const Repository::Path& path) { return path.lexically_normal(); }

}  // namespace

// --- Creation ---

std::shared_ptr<BBXAnalyticsController> BBXAnalyticsController::controllerWithSettingsClient(
    std::shared_ptr<BBXSettingsClient> settingsClient, std::string sessionIdentifier, Path analyticsRootDirectoryURL,
    std::shared_ptr<BBXAnalyticsIdentifierGenerator> identifierGenerator, std::shared_ptr<BBXAnalyticsTimestampGenerator> timestampGenerator)
{
    // Construction and setUp are separate because setUp hands out weak_from_this(), which only
    // works once a shared_ptr owns the object. A controller whose first fragment could not be
    // prepared is discarded.
    auto controller = std::make_shared<BBXAnalyticsController>(PrivateTag{}, std::move(settingsClient), std::move(sessionIdentifier),
                                                               std::move(analyticsRootDirectoryURL), std::move(identifierGenerator),
                                                               std::move(timestampGenerator));
    return controller->setUp() ? controller : nullptr;
}

bool BBXAnalyticsController::supported()
{
    return deviceMeetsMinimumRequirements() && !BBXIsAppExtension();
}

BBXAnalyticsController::BBXAnalyticsController(PrivateTag, std::shared_ptr<BBXSettingsClient> settingsClient, std::string sessionIdentifier,
                                               Path analyticsRootDirectoryURL,
                                               std::shared_ptr<BBXAnalyticsIdentifierGenerator> identifierGenerator,
                                               std::shared_ptr<BBXAnalyticsTimestampGenerator> timestampGenerator)
    : analyticsRootDirectoryURL_(std::move(analyticsRootDirectoryURL)), settingsClient_(std::move(settingsClient)),
      sessionIdentifier_(std::move(sessionIdentifier)), identifierGenerator_(std::move(identifierGenerator)),
      timestampGenerator_(std::move(timestampGenerator)), sessionTimestamp_(timestampGenerator_->generateAnalyticsTimestamp()),
      repository_(analyticsRootDirectoryURL_),
      metadataController_(BBXAnalyticsMetadataController::controllerWithAppInfoDictionary(NSBundle::mainBundle()->infoDictionary()))
{
}

bool BBXAnalyticsController::setUp()
{
    auto tracker = BBXAnalyticsViewControllerTrackingController::sharedInstance();
    // The tracker holds only a weak reference, so its callbacks stop once the controller is gone.
    tracker->setDelegate(weak_from_this());
    if (readShouldStartTrackingViewControllers()) tracker->startTracking();

    maintenanceQueue_ = dispatch_queue_create("com.blackbox.sdk.analytics.maintenance");
    // The index of logs_ is the event priority: 0 high, 1 medium, 2 low.
    logs_[0].queue = dispatch_queue_create("com.blackbox.sdk.analytics.high-priority");
    logs_[1].queue = dispatch_queue_create("com.blackbox.sdk.analytics.medium-priority");
    logs_[2].queue = dispatch_queue_create("com.blackbox.sdk.analytics.low-priority");

    NSError error;
    // The first fragment reuses the session timestamp as its own timestamp.
    const bool prepared = prepareNewSessionFragmentWithIdentifier(identifierGenerator_->generateSessionFragmentIdentifier(),
                                                                  sessionTimestamp_, &error);
    if (!prepared) BBXDebugLog("[Blackbox] Unable to prepare new session fragment {error: %@}", error.description());

    // The previous session must be read before the current one overwrites the same user-defaults
    // keys.
    readLastSessionInformation();
    saveCurrentSessionInformation();
    // Only a controller that is kept observes: the observers must never outlive it.
    if (prepared) observeApplicationNotifications();
    return prepared;
}

BBXAnalyticsController::~BBXAnalyticsController()
{
    // The timer is cancelled so that no maintenance is scheduled for a controller being destroyed.
    if (maintenanceTimer_) dispatch_source_cancel(maintenanceTimer_);
    if (observing_) NSNotificationCenter::defaultCenter()->removeObserver(this);
}

void BBXAnalyticsController::observeApplicationNotifications()
{
    std::weak_ptr<BBXAnalyticsController> weak = weak_from_this();
    for (const char* name : kLifecycleNotifications) {
        NSNotificationCenter::defaultCenter()->addObserver(
            this,
            [weak](const NSNotification& notification) {
                // The observer keeps only a weak reference, so a notification that arrives during
                // teardown is ignored.
                if (auto self = weak.lock()) self->applicationLifecycleEvent(notification);
            },
            name, nullptr);
    }
    observing_ = true;
}

std::shared_ptr<BBXSettings> BBXAnalyticsController::settings() const
{
    std::lock_guard lock(mutex_);
    return settings_;
}

std::optional<BBXAnalyticsController::Path> BBXAnalyticsController::currentSessionFragmentDirectoryURL() const
{
    std::lock_guard lock(mutex_);
    return currentFragmentDirectoryURL_;
}

BBXAnalyticsController::SettingsSnapshot BBXAnalyticsController::snapshot() const
{
    // Copied under the lock, so readers on any queue see one consistent set of settings values.
    std::lock_guard lock(mutex_);
    return snapshot_;
}

void BBXAnalyticsController::dispatchToQueue(const dispatch_queue_t& queue, bool asynchronous,
                                             std::function<void(BBXAnalyticsController&)> block)
{
    if (!asynchronous) {
        // The synchronous path can capture `this` because the caller waits. It must not be used
        // from a block already running on `queue`.
        dispatch_sync(queue, [this, &block] { block(*this); });
        return;
    }
    std::weak_ptr<BBXAnalyticsController> weak = weak_from_this();
    // Asynchronous work captures a weak reference, so blocks still queued after the controller is
    // destroyed do nothing.
    dispatch_async(queue, [weak, block = std::move(block)] {
        if (auto self = weak.lock()) block(*self);
    });
}

bool BBXAnalyticsController::analyticsFeatureSwitchEnabled() const
{
    // Disabled until the crash context reports itself initialized.
    if (!BBXContextFacts::current().initialized) return false;
    const SettingsSnapshot values = snapshot();
    // Before any settings arrive, collection is on. After that it follows shouldCollectAnalytics;
    // for example, settings with shouldCollectAnalytics false disable it.
    return !values.haveSettings || values.shouldCollectAnalytics;
}

// --- Settings ---

void BBXAnalyticsController::setSettings(std::shared_ptr<BBXSettings> settings)
{
    // With null settings the snapshot stays default-constructed and haveSettings is false.
    SettingsSnapshot values;
    if (settings) {
        values.haveSettings = true;
        values.shouldCollectAnalytics = settings->shouldCollectAnalytics();
        values.analyticsURL = settings->analyticsURL();
        values.shouldTrackViewControllers = settings->shouldTrackViewControllers();
        values.shouldFlushOnBackground = settings->shouldFlushAnalyticsOnBackground();
        // A negative size is clamped to 0, which writeEvent treats as "no size limit".
        values.maxByteSizePerFile = static_cast<uint64_t>(std::max<int64_t>(0, settings->maxByteSizePerFile()));
        values.flushIntervalSecs = settings->flushIntervalSecs();
        values.maxPendingSendFileCount = settings->maxPendingSendFileCount();
    }
    {
        std::lock_guard lock(mutex_);
        settings_ = settings;
    }
    const bool track = values.shouldTrackViewControllers;
    // The tracking flag is persisted on the main queue and is read by setUp on a later launch.
    dispatch_async(dispatch_get_main_queue(), [track] { saveShouldStartTrackingViewControllers(track); });
    // The snapshot update, timer rescheduling and purge run on the maintenance queue, alongside
    // the maintenance steps.
    dispatchToQueue(maintenanceQueue_, true, [values](BBXAnalyticsController& self) {
        {
            std::lock_guard lock(self.mutex_);
            self.snapshot_ = values;
        }
        self.scheduleSessionMaintenance();
        self.handleDisabledFeatureSwitch();
    });
    // The session directory is logged at most once per controller, and only if it can be resolved.
    if (values.shouldCollectAnalytics && !loggedAnalyticsEnabled_) {
        if (std::optional<Path> directory =
                repository_.sessionDirectoryURLForStateName(Repository::kActiveStateName, sessionIdentifier_, sessionTimestamp_)) {
            BBXDebugLog("[Blackbox] Logging events to session directory %@", directory->string());
            loggedAnalyticsEnabled_ = true;
        }
    }
    // Runs a maintenance pass that a priority-0 event deferred while no settings were present.
    if (performMaintenanceAfterSettingsArrive_) maintainSessionFragmentsIgnoringError();
}

void BBXAnalyticsController::handleDisabledFeatureSwitch()
{
    // Purges only when collection is disabled and the analytics directory exists.
    if (analyticsFeatureSwitchEnabled() || !fileManager_.fileExistsAtPath(analyticsRootDirectoryURL_)) return;
    for (PriorityLog& log : logs_) {
        // Each priority queue drops its file and URL on its own queue before the directory is
        // removed. This ensures no writer keeps a handle into deleted files, and any later write
        // must derive a fresh URL.
        dispatch_sync(log.queue, [&log] {
            log.fileURL.reset();
            log.file.reset();
        });
    }
    NSError error;
    if (!fileManager_.removeItemAtPath(analyticsRootDirectoryURL_, &error)) {
        BBXDebugLog("[Blackbox] Unable to purge analytics directory {error = %@}", error.description());
    }
    // A deferred maintenance request is dropped together with the purged data.
    performMaintenanceAfterSettingsArrive_ = false;
}

// --- Events ---

void BBXAnalyticsController::logEvent(std::shared_ptr<const BBXEventLogEvent> event)
{
    if (!event || !analyticsFeatureSwitchEnabled()) return;
    const uint64_t priority = event->priority();
    // Priorities above 2 are dropped.
    if (priority > 2) return;
    // Priorities 0 and 1 are written synchronously, so the caller waits; priority 2 is queued
    // asynchronously. Example: a priority-1 event blocks on logs_[1].queue until it is appended.
    dispatchToQueue(logs_[priority].queue, priority == 2, [event](BBXAnalyticsController& self) { self.writeEvent(*event); });
}

void BBXAnalyticsController::writeEvent(const BBXEventLogEvent& event)
{
    const uint64_t priority = event.priority();
    NSError error;
    // The log file is opened or created lazily on the first write after a fragment switch.
    if (!ensureLogFileExistsForPriority(priority, &error)) {
        BBXDebugLog("[Blackbox] Unable to create a new log file for priority %zd {error: %@}", static_cast<int64_t>(priority),
                    error.description());
        return;
    }
    BBXEventLogEventFile& file = *logs_[priority].file;
    if (!file.appendEvent(event, &error)) return;
    const uint64_t maxBytes = snapshot().maxByteSizePerFile;
    // The size limit is checked after appending. An oversized file triggers maintenance, which
    // opens a new fragment. A priority-0 event that also overflows triggers maintenance only once,
    // through the size branch.
    if (maxBytes != 0 && file.fileSize() > maxBytes) {
        handleSizeTriggeredMaintainSessionFragmentForLogFile(file);
    } else if (priority == 0) {
        handlePriorityTriggeredMaintainSessionFragmentForEvent(event);
    }
}

void BBXAnalyticsController::handleSizeTriggeredMaintainSessionFragmentForLogFile(const BBXEventLogEventFile& file)
{
    BBXDebugLog("[Blackbox] Log file %@ is larger than the maximum size: maintaining session fragments", file.fileURL().string());
    maintainSessionFragmentsIgnoringError();
}

void BBXAnalyticsController::handlePriorityTriggeredMaintainSessionFragmentForEvent(const BBXEventLogEvent&)
{
    // Without settings the maintenance chain cannot finish usefully, so it is deferred until
    // setSettings runs.
    if (settings()) {
        maintainSessionFragmentsIgnoringError();
    } else {
        performMaintenanceAfterSettingsArrive_ = true;
    }
}

std::optional<Value::Data> BBXAnalyticsController::metadataJSONData() const
{
    if (!metadataController_) return std::nullopt;
    return metadataController_->metadataJSONData();
}

std::optional<BBXAnalyticsController::Path> BBXAnalyticsController::createEventFileURLForPriority(uint64_t priority, NSError* error) const
{
    std::string fragmentIdentifier;
    uint64_t fragmentTimestamp = 0;
    {
        // Read under the lock because the maintenance queue changes the current fragment while the
        // priority queues call this.
        std::lock_guard lock(mutex_);
        fragmentIdentifier = currentFragmentIdentifier_;
        fragmentTimestamp = currentFragmentTimestamp_;
    }
    return repository_.eventLogFileURLForStateName(Repository::kActiveStateName, sessionIdentifier_, sessionTimestamp_, fragmentIdentifier,
                                                   fragmentTimestamp, priority, error);
}

// Runs on the priority's own queue. A URL set by prepareNewSessionFragmentWithIdentifier is used
// when present; otherwise one is derived from the current fragment.
bool BBXAnalyticsController::ensureLogFileExistsForPriority(uint64_t priority, NSError* error)
{
    PriorityLog& log = logs_[priority];
    if (log.file) return true;
    if (!log.fileURL) {
        log.fileURL = createEventFileURLForPriority(priority, error);
        if (!log.fileURL) return false;
    }
    std::unique_ptr<BBXEventLogEventFile> file = BBXEventLogEventFile::fileWithURL(*log.fileURL);
    if (!file) {
        // fileWithURL reports no error, so a generic I/O error is built here.
        if (error) *error = NSError::errorWithDomain(NSPOSIXErrorDomain, EIO, {{NSLocalizedDescriptionKey, Value("The log file could not be opened.")}});
        return false;
    }
    // An empty new file gets a metadata event first, so every log file starts with one. A reopened
    // non-empty file does not get a second one.
    if (file->fileSize() == 0) {
        uint64_t fragmentTimestamp = 0;
        {
            std::lock_guard lock(mutex_);
            fragmentTimestamp = currentFragmentTimestamp_;
        }
        if (!file->appendEvent(BBXAnalyticsMetadataEvent(priority, fragmentTimestamp, metadataJSONData()), error)) return false;
    }
    log.file = std::move(file);
    return true;
}

void BBXAnalyticsController::logAppInstalled()
{
    // Logged only on the launch that created the install identifier.
    if (!BBXInstallUUIDWasCreated()) return;
    logEvent(BBXAnalyticsEvent::applicationInstalledEvent(timestampGenerator_->generateAnalyticsTimestamp(),
                                                          identifierGenerator_->generateEventIdentifier()));
}

void BBXAnalyticsController::logAppLaunched()
{
    logEvent(BBXAnalyticsEvent::applicationLaunchedEvent(timestampGenerator_->generateAnalyticsTimestamp(),
                                                         identifierGenerator_->generateEventIdentifier()));
}

void BBXAnalyticsController::applicationLifecycleEvent(const NSNotification& notification)
{
    // The flush-on-background setting is passed in, so the event can carry it.
    logEvent(BBXAnalyticsEvent::eventWithApplicationNotificationName(notification.name(), timestampGenerator_->generateAnalyticsTimestamp(),
                                                                     identifierGenerator_->generateEventIdentifier(),
                                                                     snapshot().shouldFlushOnBackground));
}

void BBXAnalyticsController::viewControllerTrackingControllerDidDetectAppearanceOfViewController(BBXAnalyticsViewControllerTrackingController&,
                                                                                                 UIViewController& controller)
{
    // View-controller events are dropped unless the current settings enable tracking.
    if (!snapshot().shouldTrackViewControllers) return;
    logEvent(BBXAnalyticsEvent::appearedEventForViewController(controller, timestampGenerator_->generateAnalyticsTimestamp(),
                                                               identifierGenerator_->generateEventIdentifier()));
}

void BBXAnalyticsController::viewControllerTrackingControllerDidDetectDisappearanceOfViewController(
    BBXAnalyticsViewControllerTrackingController&, UIViewController& controller)
{
    if (!snapshot().shouldTrackViewControllers) return;
    logEvent(BBXAnalyticsEvent::disappearedEventForViewController(controller, timestampGenerator_->generateAnalyticsTimestamp(),
                                                                  identifierGenerator_->generateEventIdentifier()));
}

// --- The previous session's crash ---

void BBXAnalyticsController::logPreviousSessionCrashedOnDate(std::optional<NSDate> date)
{
    if (!date) return;
    const NSDate crashDate = *date;
    // Queued on the maintenance queue, which also runs setUp's follow-up work and reads
    // lastSession_.
    dispatchToQueue(maintenanceQueue_, true, [crashDate](BBXAnalyticsController& self) { self.logCrashEvent(crashDate); });
}

void BBXAnalyticsController::logCrashEvent(NSDate date)
{
    // Without a fully stored previous session there is nowhere to put the crash, so it is not
    // logged.
    if (!lastSession_) return;
    const double seconds = std::floor(date.timeIntervalSince1970());
    // Milliseconds from whole seconds: 12.9 s floors to 12 and becomes 12000. A non-positive time
    // gives 0.
    const uint64_t timestamp = seconds > 0 ? static_cast<uint64_t>(seconds) * 1000 : 0;
    auto crash = BBXAnalyticsEvent::applicationCrashedEvent(timestamp, identifierGenerator_->generateEventIdentifier());
    // The metadata is the previous session's stored JSON, not the current app's, so the crash is
    // described with that session's app information.
    const BBXAnalyticsMetadataEvent metadata(crash->priority(), timestamp, lastSession_->metadata);

    NSError error;
    // A new fragment, with a fresh identifier and the crash timestamp, is created inside the
    // previous session's directory.
    std::optional<Path> url =
        repository_.eventLogFileURLForStateName(Repository::kActiveStateName, lastSession_->identifier, lastSession_->timestamp,
                                                identifierGenerator_->generateSessionFragmentIdentifier(), timestamp, crash->priority(), &error);
    if (!url) {
        BBXDebugLog("[Blackbox] Unable to create a new session fragment to contain crash event {error: %@}", error.description());
        return;
    }
    std::unique_ptr<BBXEventLogEventFile> file = BBXEventLogEventFile::fileWithURL(*url);
    bool written = false;
    if (!file) {
        BBXDebugLog("[Blackbox] Unable to create a new session fragment to contain crash event {error: %@}", std::string("(null)"));
    } else if (!file->appendEvent(metadata, &error)) {
        BBXDebugLog("[Blackbox] Unable to log metadata event {error: %@}", error.description());
    } else if (!file->appendEvent(*crash, &error)) {
        BBXDebugLog("[Blackbox] Unable to log crash event {error: %@}", error.description());
    } else {
        written = true;
    }
    if (!written) {
        // The handle is closed before removal. Any failure leaves no file, so a fragment never
        // holds a crash without its metadata.
        file.reset();
        (void)repository_.removeLogFile(*url);
    }
}

// --- Fragments ---

bool BBXAnalyticsController::prepareNewSessionFragmentWithIdentifier(const std::string& identifier, uint64_t timestamp, NSError* error)
{
    {
        std::lock_guard lock(mutex_);
        // Stored first because createEventFileURLForPriority, below, builds each priority's path
        // from these values.
        currentFragmentIdentifier_ = identifier;
        currentFragmentTimestamp_ = timestamp;
    }
    std::optional<Path> directory = repository_.sessionFragmentDirectoryURLForStateName(Repository::kActiveStateName, sessionIdentifier_,
                                                                                        sessionTimestamp_, identifier, timestamp, error);
    if (!directory) return false;
    {
        std::lock_guard lock(mutex_);
        currentFragmentDirectoryURL_ = directory;
    }
    // All three URLs are computed before any queue switches, so a failure leaves every queue on
    // its previous file.
    std::array<Path, 3> urls;
    for (uint64_t priority = 0; priority < urls.size(); ++priority) {
        std::optional<Path> url = createEventFileURLForPriority(priority, error);
        if (!url) return false;
        urls[priority] = *url;
    }
    dispatch_group_t group = dispatch_group_create();
    std::weak_ptr<BBXAnalyticsController> weak = weak_from_this();
    for (uint64_t priority = 0; priority < urls.size(); ++priority) {
        // Each switch runs on that priority's queue, so writes queued earlier finish in the old
        // file and later ones open the new URL, starting it with metadata.
        dispatch_group_async(group, logs_[priority].queue, [weak, priority, url = urls[priority]] {
            auto self = weak.lock();
            if (!self) return;
            self->logs_[priority].file.reset();
            self->logs_[priority].fileURL = url;
        });
    }
    // True only if all three switches ran within 5 seconds. After a timeout the result is false,
    // but the queued switches still run later.
    return dispatch_group_wait(group, dispatch_time(DISPATCH_TIME_NOW, kPrepareFragmentWaitSeconds * NSEC_PER_SEC)) == 0;
}

void BBXAnalyticsController::openNewSessionFragment(Completion completion)
{
    // Routed through the maintenance queue so that switching fragments is ordered with the other
    // maintenance steps.
    dispatchToQueue(maintenanceQueue_, true, [completion](BBXAnalyticsController& self) { self.runOpenNewSessionFragment(completion); });
}

void BBXAnalyticsController::runOpenNewSessionFragment(const Completion& completion)
{
    NSError error;
    if (prepareNewSessionFragmentWithIdentifier(identifierGenerator_->generateSessionFragmentIdentifier(),
                                                timestampGenerator_->generateAnalyticsTimestamp(), &error)) {
        completion(std::nullopt);
    } else {
        completion(error);
    }
}

bool BBXAnalyticsController::isOpenSessionFragmentDirectoryURL(const Path& directory) const
{
    const std::optional<Path> current = currentSessionFragmentDirectoryURL();
    // False when no fragment is open yet.
    return current && standardizedPath(*current) == standardizedPath(directory);
}

std::optional<BBXEventLogSessionRepository::Paths> BBXAnalyticsController::sessionFragmentDirectoryURLsForStateName(const std::string& state,
                                                                                                                   NSError* error) const
{
    // Fragments of every session in `state` are flattened into one list; a listing failure in any
    // session fails the whole call.
    std::optional<Repository::Paths> sessions = repository_.sessionDirectoryURLsForStateName(state, error);
    if (!sessions) return std::nullopt;
    Repository::Paths fragments;
    for (const Path& session : *sessions) {
        std::optional<Repository::Paths> inSession = repository_.sessionFragmentDirectoryURLsForSessionDirectory(session, error);
        if (!inSession) return std::nullopt;
        fragments.insert(fragments.end(), inSession->begin(), inSession->end());
    }
    return fragments;
}

// --- Maintenance ---

void BBXAnalyticsController::maintainSessionFragmentsIgnoringError()
{
    maintainSessionFragments([](std::optional<NSError> error) {
        // Errors are only logged; the chain itself has already moved on.
        if (error) BBXDebugLog("[Blackbox] Unable to maintain session fragments {%@}", error->description());
    });
}

void BBXAnalyticsController::maintainSessionFragments(Completion completion)
{
    dispatchToQueue(maintenanceQueue_, true, [completion](BBXAnalyticsController& self) {
        // The background task is requested before the first step, so the whole chain can run while
        // the app is backgrounded.
        self.beginMaintenanceBackgroundTask();
        self.runMaintenanceStep(0, completion);
    });
}

// Runs the steps in order, one per call. Opening a new fragment first closes the current one so
// packaging can include it; packaging precedes transmission, and pruning and cleanup come last.
// Each step's completion logs any error and queues the next index, so a failing step never stops
// the chain. Example: a transmit failure at index 2 is logged and pruning at index 3 still runs.
// Index 5 finishes.
void BBXAnalyticsController::runMaintenanceStep(size_t index, const Completion& completion)
{
    struct Step {
        MaintenanceStep step;
        const char* errorFormat;
    };
    static const Step steps[] = {
        {&BBXAnalyticsController::openNewSessionFragment, "[Blackbox] Unable to open new session fragment {%@}"},
        {&BBXAnalyticsController::packageClosedSessionFragments, "[Blackbox] Unable to package closed session fragments {%@}"},
        {&BBXAnalyticsController::transmitPackagedSessionFragments, "[Blackbox] Unable to transmit packaged session fragments {%@}"},
        {&BBXAnalyticsController::pruneSessionFragmentLogFiles, "[Blackbox] Unable to prune session fragment log files {%@}"},
        {&BBXAnalyticsController::cleanUpRepository, "[Blackbox] Unable to clean up session repository {%@}"},
    };
    if (index == std::size(steps)) {
        finishMaintenance(completion);
        return;
    }
    std::weak_ptr<BBXAnalyticsController> weak = weak_from_this();
    const Step& step = steps[index];
    (this->*step.step)([weak, index, completion, format = step.errorFormat](std::optional<NSError> error) {
        if (error) BBXDebugLog(format, error->description());
        auto self = weak.lock();
        if (!self) return;
        // The next step is queued rather than called directly, because completions can arrive on
        // other queues, such as the upload client's.
        self->dispatchToQueue(self->maintenanceQueue_, true,
                              [index, completion](BBXAnalyticsController& me) { me.runMaintenanceStep(index + 1, completion); });
    });
}

void BBXAnalyticsController::beginMaintenanceBackgroundTask()
{
    // A task is requested only when none is running, the device multitasks and the settings ask
    // for flushing in the background.
    if (backgroundTask_ != UIBackgroundTaskInvalid || !UIDevice::currentDevice()->isMultitaskingSupported() ||
        !snapshot().shouldFlushOnBackground) {
        return;
    }
    std::shared_ptr<UIApplication> application = BBXSharedApplication();
    if (!application) return;
    std::weak_ptr<BBXAnalyticsController> weak = weak_from_this();
    std::weak_ptr<UIApplication> weakApplication = application;
    backgroundTask_ = application->beginBackgroundTaskWithExpirationHandler([weak, weakApplication] {
        BBXDebugLog("[Blackbox] Application terminated before finishing maintenance");
        auto self = weak.lock();
        auto app = weakApplication.lock();
        if (!self || !app) return;
        // backgroundTask_ belongs to the maintenance queue, so the expiration handler hops there
        // before ending the task and clearing it.
        dispatch_async(self->maintenanceQueue_, [weak, weakApplication] {
            auto me = weak.lock();
            auto application = weakApplication.lock();
            if (!me || !application || me->backgroundTask_ == UIBackgroundTaskInvalid) return;
            application->endBackgroundTask(me->backgroundTask_);
            me->backgroundTask_ = UIBackgroundTaskInvalid;
        });
    });
}

void BBXAnalyticsController::finishMaintenance(const Completion& completion)
{
    // The task identifier is taken and cleared on the maintenance queue, then ended on the main
    // queue. The maintenance date is recorded even when steps failed.
    const uint64_t task = std::exchange(backgroundTask_, UIBackgroundTaskInvalid);
    dispatch_sync(dispatch_get_main_queue(), [task] {
        saveLastMaintenanceDate(Clock::now());
        if (task == UIBackgroundTaskInvalid) return;
        if (std::shared_ptr<UIApplication> application = BBXSharedApplication()) application->endBackgroundTask(task);
    });
    completion(std::nullopt);
}

void BBXAnalyticsController::cleanUpRepository(Completion completion)
{
    dispatchToQueue(maintenanceQueue_, true, [completion](BBXAnalyticsController& self) {
        NSError error;
        // The currently open fragment is excluded from cleanup.
        if (self.repository_.cleanUpEventLogRepositoryIgnorningSessionFragmentDirectoryURL(self.currentSessionFragmentDirectoryURL(), &error)) {
            completion(std::nullopt);
        } else {
            completion(error);
        }
    });
}

// --- Packaging ---

void BBXAnalyticsController::packageClosedSessionFragments(Completion completion)
{
    dispatchToQueue(maintenanceQueue_, true,
                    [completion](BBXAnalyticsController& self) { self.runPackageClosedSessionFragments(completion); });
}

// A prep directory loses its prep status only after all its logs are compressed, so any still
// marked prep is incomplete and is purged before packaging again.
void BBXAnalyticsController::purgePackagedPrepSessionFragmentDirectories() const
{
    NSError error;
    if (!repository_.purgePrepSessionFragmentDirectoriesForStateName(Repository::kPackagedStateName, &error)) {
        BBXDebugLog("[Blackbox] Unable to purge packaged prep session fragments {error = %@}", error.description());
    }
}

void BBXAnalyticsController::runPackageClosedSessionFragments(const Completion& completion)
{
    purgePackagedPrepSessionFragmentDirectories();
    NSError error;
    std::optional<Repository::Paths> fragments = sessionFragmentDirectoryURLsForStateName(Repository::kActiveStateName, &error);
    if (!fragments) {
        completion(error);
        return;
    }
    // Each closed fragment is compressed into a prep directory, unmarked, then removed from the
    // active state. The open fragment is skipped. The first failure stops the loop, and the failed
    // fragment stays active for the next run.
    for (const Path& fragment : *fragments) {
        if (isOpenSessionFragmentDirectoryURL(fragment)) continue;
        std::optional<Path> prep = repository_.prepSessionFragmentDirectoryURLForStateName(Repository::kPackagedStateName, fragment, &error);
        if (!prep || !packageLogsFromActiveSessionFragmentDirectoryURL(fragment, *prep, &error) ||
            !repository_.removePrepStatusFromSessionFragmentDirectoryURL(*prep, &error) ||
            !repository_.removeSessionFragmentDirectory(fragment, &error)) {
            completion(error);
            return;
        }
    }
    completion(std::nullopt);
}

bool BBXAnalyticsController::packageLogsFromActiveSessionFragmentDirectoryURL(const Path& active, const Path& packaged, NSError* error) const
{
    std::optional<Repository::Paths> logFiles = repository_.logFileURLsForSessionFragmentDirectory(active, error);
    if (!logFiles) return false;
    for (const Path& logFile : *logFiles) {
        // Only ".log" files are compressed; each keeps its name with ".zip" appended, so "x.log"
        // becomes "x.log.zip".
        if (logFile.extension() != ".log") continue;
        const Path destination = packaged / (logFile.filename().string() + ".zip");
        if (BBXGzipFileAtPath(logFile, destination) != 0) {
            if (error) {
                *error = NSError::errorWithDomain(NSPOSIXErrorDomain, EIO,
                                                  {{NSLocalizedDescriptionKey, Value("Unable to compress " + logFile.string())}});
            }
            return false;
        }
    }
    return true;
}

// --- Transmission ---

void BBXAnalyticsController::transmitPackagedSessionFragments(Completion completion)
{
    dispatchToQueue(maintenanceQueue_, true, [completion](BBXAnalyticsController& self) {
        const std::optional<NSURL> url = self.snapshot().analyticsURL;
        // Without a URL this step reports an error, and the chain continues with pruning.
        if (!url) {
            completion(NSError::errorWithDomain(BBXAnalyticsControllerErrorDomain, BBXAnalyticsControllerErrorNoAnalyticsURL,
                                                {{NSLocalizedDescriptionKey, Value("No analytics URL.")}}));
            return;
        }
        // A non-empty optional means an upload is in flight, so this call fails while the running
        // one continues.
        if (self.fragmentsToTransmit_) {
            completion(NSError::errorWithDomain(BBXAnalyticsControllerErrorDomain, BBXAnalyticsControllerErrorTransmissionRunning,
                                                {{NSLocalizedDescriptionKey, Value("A transmission is already running.")}}));
            return;
        }
        BBXDebugLog("[Blackbox] Transmitting packaged session fragments to URL: %@", url->absoluteString());
        self.fragmentsToTransmit_ =
            self.sessionFragmentDirectoryURLsForStateName(Repository::kPackagedStateName, nullptr).value_or(Repository::Paths{});
        self.transmitNextPackagedSessionFragment(completion);
    });
}

void BBXAnalyticsController::transmitNextPackagedSessionFragment(const Completion& completion)
{
    // Fragments are uploaded one at a time. Resetting the list when it is done allows the next
    // transmission to start.
    if (fragmentsToTransmit_->empty()) {
        fragmentsToTransmit_.reset();
        completion(std::nullopt);
        return;
    }
    const Path fragment = fragmentsToTransmit_->front();
    std::weak_ptr<BBXAnalyticsController> weak = weak_from_this();
    transmitLogsForSessionFragmentDirectory(fragment, [weak, fragment, completion](std::optional<NSError> error) {
        auto self = weak.lock();
        if (!self) return;
        self->dispatchToQueue(self->maintenanceQueue_, true, [fragment, completion, error](BBXAnalyticsController& me) {
            NSError removal;
            // A failed upload keeps the fragment on disk for a later run. A successful one deletes
            // its directory. Either way it leaves this run's list.
            if (error) {
                BBXDebugLog("[Blackbox] Unable to transmit session fragment \"%@\" {%@}", fragment.string(), error->description());
            } else if (!me.repository_.removeSessionFragmentDirectory(fragment, &removal)) {
                BBXDebugLog("[Blackbox] Unable to delete session fragment directory \"%@\" {%@}", fragment.string(), removal.description());
            }
            me.fragmentsToTransmit_->erase(me.fragmentsToTransmit_->begin());
            me.transmitNextPackagedSessionFragment(completion);
        });
    });
}

void BBXAnalyticsController::transmitLogsForSessionFragmentDirectory(const Path& fragment, Completion completion)
{
    // A listing failure submits an empty file list.
    const Repository::Paths logFiles = repository_.logFileURLsForSessionFragmentDirectory(fragment).value_or(Repository::Paths{});
    settingsClient_->submitEventLogFilesAtPaths(logFiles, snapshot().analyticsURL, std::move(completion));
}

// --- Pruning ---

void BBXAnalyticsController::pruneSessionFragmentLogFiles(Completion completion)
{
    dispatchToQueue(maintenanceQueue_, true, [completion](BBXAnalyticsController& self) { self.runPruneSessionFragmentLogFiles(completion); });
}

void BBXAnalyticsController::runPruneSessionFragmentLogFiles(const Completion& completion)
{
    const SettingsSnapshot values = snapshot();
    // Without settings there is no file limit, so pruning is skipped.
    if (!values.haveSettings) {
        completion(std::nullopt);
        return;
    }
    NSError error;
    // Files of the open fragment are excluded, so they are neither counted nor removed.
    std::optional<Repository::Paths> logFiles = nonCurrentLogFileURLsForAllStates(&error);
    if (!logFiles) {
        completion(error);
        return;
    }
    size_t count = logFiles->size();
    const size_t limit = values.maxPendingSendFileCount;
    if (count <= limit) {
        completion(std::nullopt);
        return;
    }
    // Removes the lowest-priority files first (highest priority number), taking each group in path
    // order until the count reaches the limit. Example: limit 1, groups {0: [a], 2: [b, c]}
    // removes b and then c, and stops with count 1.
    std::vector<Repository::Paths> groups = mutableSortedFileURLsGroupedByPrioritiesFromLogFileURLs(*logFiles);
    while (!groups.empty()) {
        Repository::Paths& lowest = groups.back();
        if (!repository_.removeLogFile(lowest.front(), &error)) {
            completion(error);
            return;
        }
        lowest.erase(lowest.begin());
        while (!groups.empty() && groups.back().empty()) groups.pop_back();
        if (--count <= limit) {
            completion(std::nullopt);
            return;
        }
    }
    // Reached when files with unrecognized names keep the count above the limit after every
    // removable file has gone.
    completion(NSError::errorWithDomain(BBXAnalyticsControllerErrorDomain, BBXAnalyticsControllerErrorPruningIncomplete,
                                        {{NSLocalizedDescriptionKey, Value("Pruning ran out of log files before reaching the limit.")}}));
}

std::optional<BBXEventLogSessionRepository::Paths> BBXAnalyticsController::nonCurrentLogFileURLsForAllStates(NSError* error) const
{
    std::optional<Repository::Paths> logFiles = repository_.logFileURLsForAllStates(error);
    if (!logFiles) return std::nullopt;
    std::erase_if(*logFiles,
                  [this](const Path& file) { return isOpenSessionFragmentDirectoryURL(Repository::sessionFragmentDirectoryURLForLogFileURL(file)); });
    return logFiles;
}

std::vector<BBXEventLogSessionRepository::Paths> BBXAnalyticsController::mutableSortedFileURLsGroupedByPrioritiesFromLogFileURLs(
    const Repository::Paths& logFiles)
{
    std::vector<Repository::Paths> groups;
    for (const Path& file : logFiles) {
        const int64_t priority = Repository::priorityForEventLogFileWithName(file.filename().string());
        // Negative means the name carries no recognized priority; such files are left out of every
        // group.
        if (priority < 0) continue;
        // Group indices equal priorities; missing priorities become empty groups.
        if (groups.size() <= static_cast<size_t>(priority)) groups.resize(static_cast<size_t>(priority) + 1);
        groups[static_cast<size_t>(priority)].push_back(file);
    }
    for (Repository::Paths& group : groups) {
        // Sorted by full path string, so removal order is deterministic.
        std::sort(group.begin(), group.end(), [](const Path& a, const Path& b) { return a.string() < b.string(); });
    }
    return groups;
}

// --- Timer ---

void BBXAnalyticsController::cancelSessionMaintenance()
{
    if (!maintenanceTimer_) return;
    dispatch_source_cancel(maintenanceTimer_);
    maintenanceTimer_.reset();
}

void BBXAnalyticsController::scheduleSessionMaintenance()
{
    // Any previous timer is cancelled first, so settings changes never leave two timers running.
    cancelSessionMaintenance();
    const uint32_t interval = snapshot().flushIntervalSecs;
    // No timer when collection is disabled or the interval is 0.
    if (!analyticsFeatureSwitchEnabled() || interval == 0) return;
    maintenanceTimer_ = dispatch_source_create(DISPATCH_SOURCE_TYPE_TIMER, 0, 0, maintenanceQueue_);
    if (!maintenanceTimer_) {
        BBXDebugLog("[Blackbox] Unable to create _sessionFragmentMaintenanceTimerSource");
        return;
    }
    // The first firing keeps the interval measured from the last maintenance, even across
    // launches.
    const NSTimeInterval firstFire = initialMaintenanceTimeWithFlushInterval(interval);
    dispatch_source_set_timer(maintenanceTimer_, dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(firstFire * NSEC_PER_SEC)),
                              static_cast<uint64_t>(interval) * NSEC_PER_SEC, kMaintenanceTimerLeewaySeconds * NSEC_PER_SEC);
    std::weak_ptr<BBXAnalyticsController> weak = weak_from_this();
    dispatch_source_set_event_handler(maintenanceTimer_, [weak] {
        if (auto self = weak.lock()) self->maintainSessionFragmentsIgnoringError();
    });
    dispatch_resume(maintenanceTimer_);
}

NSTimeInterval BBXAnalyticsController::initialMaintenanceTimeWithFlushInterval(uint32_t interval)
{
    // Example: an interval of 3600 with the last maintenance 1000 s ago fires after 2600 s; 5000 s
    // ago gives 0 and fires at once.
    const NSTimeInterval sinceLast = Clock::now().secondsSinceReferenceDate - lastMaintenanceDate().secondsSinceReferenceDate;
    return std::max(0.0, static_cast<NSTimeInterval>(interval) - sinceLast);
}

// --- User defaults ---

bool BBXAnalyticsController::readShouldStartTrackingViewControllers()
{
    return NSUserDefaults::standardUserDefaults()->boolForKey(kBBXAnalyticsEnableViewControllerTrackingKey);
}

void BBXAnalyticsController::saveShouldStartTrackingViewControllers(bool track)
{
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setBool(track, kBBXAnalyticsEnableViewControllerTrackingKey);
    (void)defaults->synchronize();
}

void BBXAnalyticsController::readLastSessionInformation()
{
    auto defaults = NSUserDefaults::standardUserDefaults();
    const std::optional<Value> identifier = defaults->objectForKey(kBBXAnalyticsLastSessionIdentifierKey);
    const std::optional<Value> timestamp = defaults->objectForKey(kBBXAnalyticsLastSessionTimestampKey);
    const std::optional<Value> metadata = defaults->objectForKey(kBBXAnalyticsLastSessionMetadataKey);
    // All three values must be present with the right types; otherwise lastSession_ stays empty
    // and a previous crash is not logged.
    if (!identifier || !identifier->asString() || !timestamp || !timestamp->isInteger() || !metadata ||
        !metadata->asData()) {
        return;
    }
    lastSession_ = LastSession{*identifier->asString(), static_cast<uint64_t>(*timestamp->asInteger()), *metadata->asData()};
}

void BBXAnalyticsController::saveCurrentSessionInformation() const
{
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(Value(sessionIdentifier_), kBBXAnalyticsLastSessionIdentifierKey);
    defaults->setObject(Value(static_cast<unsigned long long>(sessionTimestamp_)), kBBXAnalyticsLastSessionTimestampKey);
    // Without metadata the key is removed, so the next launch rejects the whole record instead of
    // pairing stale metadata with this session.
    if (std::optional<Value::Data> metadata = metadataJSONData()) {
        defaults->setObject(Value(*metadata), kBBXAnalyticsLastSessionMetadataKey);
    } else {
        defaults->removeObjectForKey(kBBXAnalyticsLastSessionMetadataKey);
    }
    (void)defaults->synchronize();
}

NSDate BBXAnalyticsController::lastMaintenanceDate()
{
    auto defaults = NSUserDefaults::standardUserDefaults();
    if (std::optional<Value> stored = defaults->objectForKey(kBBXAnalyticsLastMaintenanceDateKey); stored && stored->asDate()) {
        return *stored->asDate();
    }
    // With no stored date, now is saved and returned, so the first launch waits a full interval
    // before maintenance.
    const NSDate now = Clock::now();
    saveLastMaintenanceDate(now);
    return now;
}

void BBXAnalyticsController::saveLastMaintenanceDate(NSDate date)
{
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(Value(date), kBBXAnalyticsLastMaintenanceDateKey);
    (void)defaults->synchronize();
}
