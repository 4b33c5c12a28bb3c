/*
 * Drives the crash-report pipeline. It loads settings from a per-endpoint cache file or the
 * network, then moves records from the crash folder through processing, prepared, sendable and
 * invalid folders and uploads them one at a time. Most state changes run on the serial queue_,
 * which orders file moves, upload chains and retry timers. settings_ and cachePath_ are guarded by
 * mutex_ and can be read from any thread. Each upload completion hops back to queue_ to start the
 * next file, and failures schedule timed retries.
 */
#include "crashreporting/BBXSDKController.h"

#include <algorithm>
#include <fstream>

#include "crashreporting/BBXClientError.h"
#include "crashreporting/BBXCrashFile.h"
#include "crashreporting/BBXDebugMode.h"
#include "crashreporting/BBXIdentity.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"

namespace {

constexpr const char* kQueueLabel = "com.blackbox.sdk.controller";
constexpr const char* kDataFolderName = "com.blackbox.sdk.data";

}  // namespace

// The queue is serial, so blocks queued on it never overlap and see each other's writes to the
// plain members they touch.
BBXSDKController::BBXSDKController() : queue_(dispatch_queue_create(kQueueLabel, DISPATCH_QUEUE_SERIAL)) {}

std::shared_ptr<BBXSettings> BBXSDKController::settings() const
{
    std::lock_guard lock(mutex_);
    return settings_;
}

void BBXSDKController::setSettings(std::shared_ptr<BBXSettings> settings)
{
    std::lock_guard lock(mutex_);
    settings_ = std::move(settings);
}

// Reads retrying_ on queue_, so the answer is ordered after any pending settingsFailed step. As
// with any dispatch_sync onto the current serial queue, calling it from a block on queue_ would
// deadlock.
bool BBXSDKController::retrying() const
{
    bool pending = false;
    dispatch_sync(queue_, [&] { pending = retrying_; });
    return pending;
}

std::filesystem::path BBXSDKController::rootPath() const { return Environment::cachesFolder() / kDataFolderName; }

const std::filesystem::path& BBXSDKController::cachePath()
{
    std::lock_guard lock(mutex_);
    if (!cachePath_) cachePath_ = rootPath() / BBXApplicationBundleIdentifier();
    return *cachePath_;
}

std::string BBXSDKController::settingsEndpoint() const
{
    return BBXSettingsEndpointOverride(NSBundle::mainBundle()->infoDictionary()).value_or(kDefaultSettingsEndpoint);
}

std::filesystem::path BBXSDKController::settingsCachePath()
{
    // The folder is the SHA-1 hex of the endpoint, so settings fetched from an override endpoint
    // never share a cache with the default one.
    return cachePath() / Digest::sha1Hex(settingsEndpoint()) / "settings.plist";
}

bool BBXSDKController::isFirstLaunchForThisBuild() const
{
    auto client = settingsClient();
    std::optional<std::string> stored = NSUserDefaults::standardUserDefaults()->stringForKey(kBuildInstanceDefaultsKey);
    return !client || stored != client->instanceIdentifier();
}

bool BBXSDKController::shouldLoadSettings()
{
    std::shared_ptr<BBXSettings> current = settings();
    // Any one reason forces a network load. Settings that are present, fresh and cacheable, and
    // that come from this build instance, are used as they are.
    return !current || BBXDebugModeEnabled() || current->isOutdated() || !hostCanCacheSettings() || isFirstLaunchForThisBuild();
}

void BBXSDKController::loadSettings(std::function<void()> completion)
{
    // Does nothing while a retry is pending, so after a failure only the scheduled retry reloads.
    // With no client, the completion is never called.
    dispatch_async(queue_, [self = shared_from_this(), completion = std::move(completion)] {
        if (self->retrying_) return;
        auto client = self->settingsClient();
        if (!client) return;
        BBXDebugLog("[Blackbox] Loading settings");
        // The callback holds the client only weakly. If the client is gone by then, an empty
        // instance identifier is stored.
        std::weak_ptr<BBXSettingsClient> weakClient = client;
        client->loadSettingsWithCompletion(
            [self, weakClient, completion](std::optional<Value::Dictionary> settings, std::optional<NSError> error) {
                if (settings && !error) {
                    auto client = weakClient.lock();
                    self->settingsLoaded(*settings, client ? client->instanceIdentifier() : std::string(), completion);
                } else {
                    self->settingsFailed(completion);
                }
            });
    });
}

void BBXSDKController::settingsLoaded(const Value::Dictionary& settings, const std::string& instance,
                                      std::function<void()> completion)
{
    // The build instance is saved on the main queue, separately from the cache write below, so it
    // is saved whether or not that write succeeds.
    dispatch_async(dispatch_get_main_queue(), [instance] {
        auto defaults = NSUserDefaults::standardUserDefaults();
        defaults->setObject(Value(instance), kBuildInstanceDefaultsKey);
        (void)defaults->synchronize();
    });
    dispatch_async(queue_, [self = shared_from_this(), settings, completion] {
        self->retrying_ = false;
        // Settings are written to disk and then read back from that file, so the settings in use
        // come from the cache. If directory creation or the write fails, the completion is not
        // called.
        const std::filesystem::path path = self->settingsCachePath();
        if (!NSFileManager::defaultManager()->createDirectoryAtPath(path.parent_path(), true)) return;
        if (!BBXSettings::writeSettings(settings, path)) {
            BBXDebugLog("[Blackbox] Could not cache settings to disk");
            return;
        }
        self->setSettings(BBXSettings::settingsWithCachePath(path));
        BBXDebugLog("[Blackbox] Settings loaded");
        if (completion) completion();
    });
}

void BBXSDKController::settingsFailed(std::function<void()> completion)
{
    BBXDebugLog("[Blackbox] Failed to load settings");
    BBXDebugLog("[Blackbox] Settings load scheduled (%lld)", kSettingsRetryDelay);
    // The retry is scheduled in the same step that marks it pending, so whoever sees it pending also
    // finds it scheduled.
    dispatch_sync(queue_, [self = shared_from_this(), &completion] {
        self->retrying_ = true;
        // When the delay ends, the flag is cleared first; otherwise loadSettings would see its own
        // retry as pending and return.
        dispatch_after(dispatch_time(DISPATCH_TIME_NOW, kSettingsRetryDelay * NSEC_PER_SEC), self->queue_,
                       [self, completion] {
                           self->retrying_ = false;
                           self->loadSettings(completion);
                       });
    });
}

void BBXSDKController::didLoadSettings(const std::shared_ptr<BBXSettings>& settings)
{
    if (auto delegate = delegate_.lock()) delegate->controllerDidLoadSettings(settings);
}

// --- File helpers ---

bool BBXSDKController::createDirectoryAtPath(const std::filesystem::path& path)
{
    // create_directories succeeds on an existing directory, so the is_directory check is what
    // catches a plain file already at the path. The mode is set to 0755 on every call.
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (!error) {
        std::filesystem::permissions(path, std::filesystem::perms(0755), error);
    }
    if (error || !std::filesystem::is_directory(path)) {
        BBXDebugLog("[Blackbox] Unable to create directory %@", error.message());
        return false;
    }
    return true;
}

bool BBXSDKController::moveItemAtPathToDirectory(const std::filesystem::path& path, const std::filesystem::path& directory)
{
    if (path.empty() || directory.empty()) {
        BBXDebugLog("[Blackbox] Failed to move file, inputs invalid");
        return false;
    }
    std::error_code error;
    std::filesystem::rename(path, directory / path.filename(), error);
    if (error) {
        BBXDebugLog("[Blackbox] Failed to move file: %@", error.message());
        return false;
    }
    return true;
}

bool BBXSDKController::removeItemAtPath(const std::filesystem::path& path)
{
    std::error_code error;
    // remove_all deletes directories recursively and treats a missing path as success, so removing
    // twice is harmless.
    std::filesystem::remove_all(path, error);
    if (error) {
        BBXDebugLog("[Blackbox] Failed to remove file '%@' : %@", path.string(), error.message());
        return false;
    }
    return true;
}

std::optional<std::vector<std::filesystem::path>> BBXSDKController::sortedEntries(const std::filesystem::path& directory, bool hidden)
{
    std::error_code error;
    std::vector<std::filesystem::path> entries;
    // The error is checked after every step. Any error, a missing directory included, gives
    // nullopt instead of a partial list.
    for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
        // With hidden false, names starting with a dot are skipped; rfind at position 0 tests only
        // the prefix.
        if (!hidden && it->path().filename().string().rfind('.', 0) == 0) continue;
        entries.push_back(it->path());
    }
    if (error) return std::nullopt;
    std::sort(entries.begin(), entries.end());
    return entries;
}

bool BBXSDKController::moveItemsFromDirectoryToDirectory(const std::filesystem::path& from, const std::filesystem::path& to)
{
    bool ok = true;
    // An unreadable source counts as empty and returns true. After the first failed move, the rest
    // stay where they are and false is returned.
    for (const std::filesystem::path& entry : sortedEntries(from, true).value_or(std::vector<std::filesystem::path>{})) {
        if (ok) ok = moveItemAtPathToDirectory(entry, to);
    }
    return ok;
}

void BBXSDKController::enumerateFilesInDirectory(const std::filesystem::path& directory,
                                                 const std::function<void(const std::filesystem::path&, const std::string&)>& block)
{
    for (const std::filesystem::path& entry : sortedEntries(directory, true).value_or(std::vector<std::filesystem::path>{})) {
        const std::string extension = entry.extension().string();
        // The extension is passed without its dot: "a.bbxrecord" gives "bbxrecord", and "session"
        // gives an empty string.
        block(entry, extension.empty() ? extension : extension.substr(1));
    }
}

// A file above kMaximumFileSize is replaced, at the same path, by a marker holding its original
// size, and true is returned so the marker goes on in its place. False means the size could not be
// read, the file could not be removed, or the marker could not be written.
bool BBXSDKController::ensureReasonableFileAtPath(const std::filesystem::path& path)
{
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        BBXDebugLog("[Blackbox] Could not get file attributes for %@ %@", path.string(), error.message());
        return false;
    }
    if (size <= kMaximumFileSize) return true;
    BBXDebugLog("[Blackbox] File too large to submit %@", path.string());
    if (!std::filesystem::remove(path, error) || error) {
        BBXDebugLog("[Blackbox] Unable to remove file at path %@ %@", path.string(), error.message());
        return false;
    }
    std::ofstream marker(path, std::ios::binary | std::ios::trunc);
    marker << NSString::format("Original file size: %lld\n", static_cast<int64_t>(size));
    marker.close();
    if (!marker) {
        BBXDebugLog("[Blackbox] Unable to write large file marker at %@ %@", path.string(), std::string("write failed"));
        return false;
    }
    return true;
}

bool BBXSDKController::setup()
{
    for (const std::filesystem::path& folder : {processingDirectory(), preparedDirectory(), invalidDirectory(), sendableDirectory()}) {
        if (!createDirectoryAtPath(folder)) return false;
    }
    return true;
}

// --- The start-up flow ---

bool BBXSDKController::beginStartupFlowAfterDelay(double delay)
{
    delay_ = delay;
    // Cached settings are applied and announced before deciding whether to fetch, so the delegate
    // hears of them even when a network load follows.
    if (std::shared_ptr<BBXSettings> cached = BBXSettings::settingsWithCachePath(settingsCachePath())) {
        setSettings(cached);
        didLoadSettings(cached);
    }
    if (shouldLoadSettings()) {
        // After a network load, processing goes through onboarding or configuration. Without one,
        // processing starts after the delay with the settings already in hand.
        loadSettings([self = shared_from_this()] {
            self->didLoadSettings(self->settings());
            self->onboardOrStartReportColletion();
        });
    } else {
        startReportingAfterDelay(delay);
    }
    return true;
}

void BBXSDKController::onboardOrStartReportColletion()
{
    std::shared_ptr<BBXSettings> current = settings();
    // Onboarding ends start-up here: configure's success reloads settings with no completion, so
    // collection is not started from this path.
    if (current && current->appNeedsOnboarding()) {
        BBXDebugLog("[Blackbox] Application not yet configured");
        configure(true);
        return;
    }
    // An update runs configure in the background while collection starts anyway.
    if (current && current->requiresUpdate()) configure(false);
    startReportCollection();
}

void BBXSDKController::configure(bool newApp)
{
    BBXDebugLog("[Blackbox] Configuring application");
    auto client = settingsClient();
    std::shared_ptr<BBXSettings> current = settings();
    if (!client) return;
    client->configureApplicationUsingURL(current ? current->appURL() : std::nullopt, newApp,
                                         [self = shared_from_this(), newApp](std::optional<NSError> error) {
                                             if (error) {
                                                 BBXDebugLog("[Blackbox] failed to configure %@", error->description());
                                                 dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 60 * NSEC_PER_SEC), self->queue_,
                                                                [self, newApp] { self->configure(newApp); });
                                                 return;
                                             }
                                             BBXDebugLog("[Blackbox] Configured application");
                                             dispatch_async(self->queue_, [self] { self->loadSettings(); });
                                         });
}

void BBXSDKController::startReportCollection()
{
    std::shared_ptr<BBXSettings> current = settings();
    // Collection is stopped only by settings that say so; with no settings at all it goes ahead.
    if (current && !current->shouldCollectCrashReports()) {
        BBXDebugLog("[Blackbox] Crash report collection disabled");
        return;
    }
    startReportingAfterDelay(delay_.load());
}

void BBXSDKController::startReportingAfterDelay(double delay)
{
    BBXDebugLog("[Blackbox] Starting report processing in %.01f second(s)...", delay);
    // The fraction is dropped: a delay of 2.7 logs 2.7 but waits 2 seconds.
    const auto wholeSeconds = static_cast<int64_t>(delay);
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, wholeSeconds * NSEC_PER_SEC), queue_,
                   [self = shared_from_this()] { self->processExistingRecords(false); });
}

void BBXSDKController::moveRecordsToProcessing()
{
    bool ok = true;
    const std::filesystem::path processing = processingDirectory();
    enumerateFilesInDirectory(crashFileDirectory(), [&](const std::filesystem::path& path, const std::string& extension) {
        // Only .bbxrecord and .bbxlog regular files move, and session.bbxlog stays. Once one move
        // fails, the remaining files stay in the crash folder.
        if (extension != "bbxrecord" && extension != "bbxlog") return;
        if (path.filename() == "session.bbxlog" || !std::filesystem::is_regular_file(path)) return;
        if (ok) ok = moveItemAtPathToDirectory(path, processing);
    });
}

void BBXSDKController::convertProcessedRecords()
{
    bool ok = true;
    enumerateFilesInDirectory(processingDirectory(), [&](const std::filesystem::path& path, const std::string& extension) {
        if (extension != "bbxrecord") return;
        // A record becomes a .bbx in the processing folder, which then goes to prepared. A record
        // that fails goes to invalid with its log, for example "a.bbxrecord" with "a.bbxlog". Logs
        // are skipped by this loop because processRecordFile deletes them on success.
        if (std::optional<std::filesystem::path> session = processRecordFile(path)) {
            BBXDebugLog("[Blackbox] Processed file successfully");
            if (ok) ok = moveItemAtPathToDirectory(*session, preparedDirectory());
            return;
        }
        std::filesystem::path log = path;
        log.replace_extension("bbxlog");
        (void)moveItemAtPathToDirectory(path, invalidDirectory());
        if (std::filesystem::exists(log)) (void)moveItemAtPathToDirectory(log, invalidDirectory());
    });
}

void BBXSDKController::processExistingRecords(bool skipPrompt)
{
    // Whatever is still in processing goes to invalid before new records arrive, so this pass
    // converts only the records it moved itself. If that move fails, nothing else runs.
    if (!moveItemsFromDirectoryToDirectory(processingDirectory(), invalidDirectory())) {
        BBXDebugLog("[Blackbox] Unable to move preexisting crashes, reporting cannot continue safely.");
        return;
    }
    moveRecordsToProcessing();
    convertProcessedRecords();
    // submitInvalidFiles starts its own upload chain, which proceeds alongside the one submitFiles
    // starts.
    submitInvalidFiles();
    const auto prepared = sortedEntries(preparedDirectory(), true);
    if (!prepared || prepared->empty()) {
        BBXDebugLog("[Blackbox] No prepared files found, submission process complete");
        // What an earlier run or a failed upload left in the outbox was allowed to go already: without
        // this, a report whose upload failed would wait for the next crash to be sent again.
        const auto outbox = sortedEntries(sendableDirectory(), true);
        if (outbox && !outbox->empty()) submitFiles();
        return;
    }
    std::shared_ptr<BBXSettings> current = settings();
    // When a prompt is due, the prepared files wait in prepared until the user answers. skipPrompt
    // or an app extension skips the prompt.
    if (current && current->shouldRequestPermissionToSubmit() && !skipPrompt && !BBXIsAppExtension()) {
        displayPermissionAlert();
        return;
    }
    if (!moveItemsFromDirectoryToDirectory(preparedDirectory(), sendableDirectory())) {
        BBXDebugLog("[Blackbox] Unable to move processed crashes to outbox");
        return;
    }
    submitFiles();
}

std::optional<std::filesystem::path> BBXSDKController::processRecordFile(const std::filesystem::path& recordPath)
{
    if (!ensureReasonableFileAtPath(recordPath)) {
        BBXDebugLog("[Blackbox] Unable to safely read file at %@", recordPath.string());
        return std::nullopt;
    }
    std::filesystem::path sessionPath = recordPath;
    // The output and the log share the record's stem: "x.bbxrecord" gives "x.bbx" and "x.bbxlog"
    // in the same folder.
    sessionPath.replace_extension("bbx");
    std::filesystem::path logPath = recordPath;
    logPath.replace_extension("bbxlog");
    auto file = std::make_shared<BBXCrashFile>(recordPath);
    if (!file->isValid()) {
        BBXDebugLog("[Blackbox] Unable to process bbxrecord file");
        return std::nullopt;
    }
    if (auto delegate = delegate_.lock()) delegate->controllerWillProcessFile(*this, *file);
    // The .bbx is written before the record and its log are removed, so a failed write leaves both
    // inputs for the caller to move to invalid. Removal errors are ignored.
    if (!file->writeBBXFileToPath(sessionPath)) {
        BBXDebugLog("[Blackbox] Unable to write bbx file");
        return std::nullopt;
    }
    std::error_code error;
    std::filesystem::remove(logPath, error);
    std::filesystem::remove(recordPath, error);
    return sessionPath;
}

// --- The permission alert ---

void BBXSDKController::displayPermissionAlert()
{
    // In an app extension no alert is shown, and reports are sent at once without setting the
    // always flag. With no settings, nothing is sent and the files stay in prepared.
    if (BBXIsAppExtension()) {
        dispatch_async(queue_, [self = shared_from_this()] { self->submitReportsSettingAlwaysFlag(false); });
        return;
    }
    std::shared_ptr<BBXSettings> current = settings();
    if (!current) return;
    const std::optional<std::string> alwaysSend =
        current->shouldIncludeInteractiveAlwaysSendOption() ? std::optional<std::string>(current->interactivePromptAlwaysSendTitle()) : std::nullopt;
    BBXDebugLog("[Blackbox] Displaying permission alert");
    showAlert(current->interactivePromptTitle(), current->interactivePromptMessage(), current->interactivePromptCancelTitle(),
              current->interactivePromptSendTitle(), alwaysSend);
}

void BBXSDKController::showAlert(const std::string& title, const std::string& message, const std::string& cancel, const std::string& send,
                                 const std::optional<std::string>& alwaysSend)
{
    // The indexes are reset first. The alert is built on the main queue, its indexes are stored on
    // queue_, and only then is it shown from the main queue, so a click handled on queue_ finds
    // this alert's indexes already stored.
    sendButtonIndex_ = kNoButton;
    alwaysSendButtonIndex_ = kNoButton;
    dispatch_async(dispatch_get_main_queue(), [self = shared_from_this(), title, message, cancel, send, alwaysSend] {
        auto alert = std::make_shared<UIAlertView>(title, message, std::weak_ptr<UIAlertViewDelegate>(self), cancel);
        const int64_t sendIndex = alert->addButtonWithTitle(send);
        const int64_t alwaysIndex = alwaysSend ? alert->addButtonWithTitle(*alwaysSend) : kNoButton;
        self->crashReportSubmissionAlert_ = alert;
        dispatch_async(self->queue_, [self, sendIndex, alwaysIndex] {
            self->sendButtonIndex_ = sendIndex;
            self->alwaysSendButtonIndex_ = alwaysIndex;
            dispatch_async(dispatch_get_main_queue(), [self] {
                if (self->crashReportSubmissionAlert_) self->crashReportSubmissionAlert_->show();
            });
        });
    });
}

void BBXSDKController::alertViewClickedButtonAtIndex(UIAlertView* alertView, int64_t buttonIndex)
{
    // Clicks from any other alert are ignored, and the alert is released before the choice is
    // handed to queue_.
    if (!crashReportSubmissionAlert_ || alertView != crashReportSubmissionAlert_.get()) return;
    const bool cancelled = buttonIndex == alertView->cancelButtonIndex();
    crashReportSubmissionAlert_.reset();
    dispatch_async(queue_, [self = shared_from_this(), cancelled, buttonIndex] {
        // A non-cancel button other than always-send sends this batch only, without saving the
        // flag.
        if (cancelled) self->ignoreReports();
        else self->submitReportsSettingAlwaysFlag(buttonIndex == self->alwaysSendButtonIndex_);
    });
}

void BBXSDKController::submitReportsSettingAlwaysFlag(bool always)
{
    // The always flag is saved before the move, so it stays set even if moving to the outbox
    // fails.
    if (always) BBXSettings::setUserDesiresReportsAlwaysBeSent(true);
    if (!moveItemsFromDirectoryToDirectory(preparedDirectory(), sendableDirectory())) {
        BBXDebugLog("[Blackbox] Unable to move processed crashes to outbox");
        return;
    }
    submitFiles();
}

void BBXSDKController::ignoreReports()
{
    BBXDebugLog("[Blackbox] Ignoring Reports");
    for (const std::filesystem::path& folder : {preparedDirectory(), sendableDirectory()}) {
        enumerateFilesInDirectory(folder, [this](const std::filesystem::path& path, const std::string&) { (void)removeItemAtPath(path); });
    }
}

// --- Submission ---

bool BBXSDKController::isARejectedError(const std::optional<NSError>& error)
{
    return error && error->domain == BBXClientErrorDomain && error->code == BBXClientErrorRejected;
}

// Sends one file at a time, in name order, and each completion calls back in. The chain ends when
// the outbox is empty, a deletion fails, or a retry is scheduled. The delegate is told of
// completion, on the main queue, only at an empty outbox.
void BBXSDKController::submitFiles()
{
    const auto files = sortedEntries(sendableDirectory(), true);
    if (!files) {
        BBXDebugLog("[Blackbox] Unable to get sendable files");
        return;
    }
    if (files->empty()) {
        BBXDebugLog("[Blackbox] No sendable files, submission process complete");
        dispatch_async(dispatch_get_main_queue(), [self = shared_from_this()] {
            if (auto delegate = self->delegate_.lock()) delegate->controllerCompletedSubmissions(*self);
        });
        return;
    }
    BBXDebugLog("[Blackbox] Submitting files");
    const std::filesystem::path first = files->front();
    // A file that cannot be sent as it is would hold up every other one: it goes to invalid.
    if (!ensureReasonableFileAtPath(first)) {
        (void)moveItemAtPathToDirectory(first, invalidDirectory());
        submitFiles();
        return;
    }
    submitFile(first);
}

void BBXSDKController::submitFile(const std::filesystem::path& path)
{
    auto client = settingsClient();
    std::shared_ptr<BBXSettings> current = settings();
    if (!client) return;
    client->submitBBXFileAtPath(path, current ? current->reportsURL() : std::nullopt, [self = shared_from_this(), path](std::optional<NSError> error) {
        dispatch_async(self->queue_, [self, path, error] {
            if (!error) {
                // Success resets the backoff to 10 seconds. The next file starts only if this one
                // was deleted; otherwise the chain stops with the file still in the outbox.
                self->retryInterval_ = 10;
                BBXDebugLog("[Blackbox] Submitted file successfully");
                if (self->removeItemAtPath(path)) self->submitFiles();
            } else if (isARejectedError(error)) {
                BBXDebugLog("[Blackbox] Submission rejected");
                (void)self->moveItemAtPathToDirectory(path, self->invalidDirectory());
                self->submitFiles();
            } else if (error->domain == BBXClientErrorDomain && error->code == BBXClientErrorUnreadableFile) {
                (void)self->moveItemAtPathToDirectory(path, self->invalidDirectory());
                self->submitFiles();
            } else {
                // Only errors other than rejection and an unreadable file reach here. They stop
                // the chain and schedule a retry, while those two send the file to invalid and
                // move on.
                self->scheduleSubmissionRetry();
            }
        });
    });
}

// Waits retryInterval_ seconds, then doubles it, capped at 300, before reloading settings and
// restarting collection. From 10 after a success, successive failures wait 10, 20, 40, 80, 160,
// then 300 each time.
void BBXSDKController::scheduleSubmissionRetry()
{
    BBXDebugLog("[Blackbox] Submission retry scheduled (%lld)", static_cast<int64_t>(retryInterval_));
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(retryInterval_) * NSEC_PER_SEC), queue_, [self = shared_from_this()] {
        self->retryInterval_ = std::min<uint64_t>(2 * self->retryInterval_, 300);
        self->loadSettings([self] { self->startReportCollection(); });
    });
}

// Names in skippedInvalidFiles_ are not tried again while the set holds them. Each recursive call
// follows one more name being added, so the recursion ends.
void BBXSDKController::submitInvalidFiles()
{
    std::vector<std::filesystem::path> files;
    for (const std::filesystem::path& path : sortedEntries(invalidDirectory(), false).value_or(std::vector<std::filesystem::path>{})) {
        if (!skippedInvalidFiles_.count(path.filename().string())) files.push_back(path);
    }
    if (files.empty()) {
        BBXDebugLog("[Blackbox] Alternate file submission complete");
        return;
    }
    BBXDebugLog("[Blackbox] Submitting alternate files");
    // A file that cannot be sent as it is waits for the next start; the others go now.
    if (!ensureReasonableFileAtPath(files.front())) {
        skippedInvalidFiles_.insert(files.front().filename().string());
        submitInvalidFiles();
        return;
    }
    submitInvalidFile(files.front());
}

void BBXSDKController::submitInvalidFile(const std::filesystem::path& path)
{
    auto client = settingsClient();
    std::shared_ptr<BBXSettings> current = settings();
    if (!client) return;
    client->submitInvalidRecordAtPath(path, current ? current->reportsURL() : std::nullopt, [self = shared_from_this(), path](std::optional<NSError> error) {
        dispatch_async(self->queue_, [self, path, error] {
            // Unreadable files join the skip set and the chain continues. Other errors, except
            // rejection, pause the whole chain for 300 seconds. Success or rejection deletes the
            // file, and the chain continues only if that deletion worked.
            if (error && error->domain == BBXClientErrorDomain && error->code == BBXClientErrorUnreadableFile) {
                self->skippedInvalidFiles_.insert(path.filename().string());
                self->submitInvalidFiles();
                return;
            }
            if (error && !isARejectedError(error)) {
                self->scheduleInvalidRetry();
                return;
            }
            BBXDebugLog(error ? "[Blackbox] Alternate file rejected by server, giving up" : "[Blackbox] Submitted alternate file successfully");
            if (self->removeItemAtPath(path)) self->submitInvalidFiles();
        });
    });
}

void BBXSDKController::scheduleInvalidRetry()
{
    BBXDebugLog("[Blackbox] Alternate submission retry scheduled (%lld)", int64_t{300});
    // A fixed 300 seconds with no backoff. The retry restarts from the first invalid file not
    // skipped.
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 300 * NSEC_PER_SEC), queue_, [self = shared_from_this()] { self->submitInvalidFiles(); });
}
