/*
 * Sets up and drives crash capture for the process. Construction resolves the application
 * identifier and version from a bundle, registers loader callbacks that keep the shared image list
 * current, and works out a per-application report folder under the user caches. Enabling is
 * allowed once per process: it creates the folders, points the shared signal-time context at the
 * pending report path, gathers the writer's facts ahead of any crash, then installs the signal
 * handlers and the uncaught exception handler. The pending-report methods later read or delete
 * that file, and live reports run the same writer against a temporary file and return its bytes.
 */
#include "analytics/crashcapture/PulseCrashReporter.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>

#include "analytics/crashcapture/PulseCrashReporterContext.h"
#include "analytics/crashcapture/PulseCrashReporterError.h"
#include "analytics/crashcapture/PulseCrashSignalHandler.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUncaughtExceptionHandler.h"
#include "platform/kernel/LoadedImages.h"

namespace {

constexpr const char* kAlreadyEnabled = "The crash reporter has alread been enabled";

// Guards enabledOnce, a process-wide one-shot flag shared by every instance.
std::mutex enableMutex;
bool enabledOnce = false;

// The first use of the class: the process's image list, fed by the loader's callbacks.
void initializeClass()
{
    // call_once registers the callbacks only once, however many reporters are built.
    static std::once_flag once;
    std::call_once(once, [] {
        pulsecrash_image_list* list = pulsecrash_shared_image_list();
        Kernel::LoadedImages::registerAddImageCallback([list](const Kernel::LoadedImage& image) {
            // An image without a path is logged and left out of the shared list.
            if (image.path.empty()) {
                NSLog("%s: dladdr(%p, ...) failed", "image_add_callback", reinterpret_cast<void*>(image.facts.headerAddress));
                return;
            }
            pulsecrash_image_list_append(list, image.facts.headerAddress, image.path.c_str());
        });
        // Removal is keyed by the header address, the same key that append uses.
        Kernel::LoadedImages::registerRemoveImageCallback(
            [list](const Kernel::LoadedImage& image) { pulsecrash_image_list_remove(list, image.facts.headerAddress); });
    });
}

std::string localizedReporterMessage(const char* message)
{
    return NSBundle::mainBundle()->localizedStringForKey(message);
}

std::string identifierOf(const NSBundle& bundle)
{
    std::string identifier = bundle.bundleIdentifier();
    if (!identifier.empty()) return identifier;
    // An empty bundle identifier falls back to the process's short invocation name; if that is
    // also missing, this raises, so construction fails.
    const char* processName = program_invocation_short_name;
    if (processName == nullptr || processName[0] == '\0')
        NSException::raise(PulseCrashReporterException, "Can not determine process identifier or process name");
    NSLog("[PulseCrashReporter] Warning -- bundle identifier, using process name %s", processName);
    return processName;
}

std::string versionOf(const NSBundle& bundle)
{
    const std::optional<Value> version = bundle.objectForInfoDictionaryKey("CFBundleVersion");
    // A missing or non-string CFBundleVersion gives an empty version after a warning, instead of
    // failing.
    if (version && version->isString()) return version->stringValue();
    NSLog("[PulseCrashReporter] Warning -- bundle version unavailable");
    return "";
}

// Makes the folder (and the folders above it) with permissions 0755 when it does not exist.
bool makeDirectory(const std::filesystem::path& path, NSError* error)
{
    const auto files = NSFileManager::defaultManager();
    // An existing path is accepted as it is, and its permissions are left unchanged.
    if (files->fileExistsAtPath(path)) return true;
    if (!files->createDirectoryAtPath(path, true, error)) return false;
    std::error_code ignored;
    // A permission error is ignored, so only a failure to create fails the call; the mode is
    // applied to the last folder alone, not to the parents created above it.
    std::filesystem::permissions(path, std::filesystem::perms(0755), ignored);
    return true;
}

// Carries the writer, file and signal through the void* context of the state-capture callback.
struct LiveWrite {
    pulsecrash_log_writer* writer;
    pulsecrash_async_file* file;
    const pulsecrash_crash_signal_info* signal;
};

pulsecrash_async_error writeWithCapturedState(pulsecrash_thread_state* state, void* context)
{
    const auto* live = static_cast<LiveWrite*>(context);
    // Called back by pulsecrash_thread_state_current with the state it captured; the writer gets
    // the current thread together with that state.
    return pulsecrash_log_writer_write(live->writer, pulsecrash_mach_thread_self(), pulsecrash_shared_image_list(), live->file, live->signal, state);
}

}  // namespace

std::shared_ptr<PulseCrashReporter> PulseCrashReporter::sharedReporter()
{
    // The function-local static is built once, on the first call, with the default configuration,
    // even if several threads call at once.
    static std::shared_ptr<PulseCrashReporter> shared = std::make_shared<PulseCrashReporter>();
    return shared;
}

// The constructors delegate in a chain: default configuration, then the main bundle, then the
// names read from the bundle, then the final constructor. namesOf runs before any member is set,
// and it may raise.
PulseCrashReporter::PulseCrashReporter()
    : PulseCrashReporter(PulseCrashReporterConfig::defaultConfiguration())
{
}

PulseCrashReporter::PulseCrashReporter(const PulseCrashReporterConfig& configuration)
    : PulseCrashReporter(*NSBundle::mainBundle(), configuration)
{
}

PulseCrashReporter::PulseCrashReporter(const NSBundle& bundle, const PulseCrashReporterConfig& configuration)
    : PulseCrashReporter(namesOf(bundle), configuration)
{
}

PulseCrashReporter::ApplicationNames PulseCrashReporter::namesOf(const NSBundle& bundle)
{
    ApplicationNames names;
    names.identifier = identifierOf(bundle);
    names.version = versionOf(bundle);
    return names;
}

PulseCrashReporter::PulseCrashReporter(ApplicationNames names, const PulseCrashReporterConfig& configuration)
    : PulseCrashReporter(std::move(names.identifier), std::move(names.version), configuration)
{
}

PulseCrashReporter::PulseCrashReporter(std::string applicationIdentifier, std::string applicationVersion, const PulseCrashReporterConfig& configuration)
    : config_(configuration)
    , applicationIdentifier_(std::move(applicationIdentifier))
    , applicationVersion_(std::move(applicationVersion))
{
    // Makes sure the loader callbacks are registered before this instance can be enabled.
    initializeClass();
    const std::vector<std::string> caches = NSSearchPathForDirectoriesInDomains(NSCachesDirectory, NSUserDomainMask, true);
    // The folder is built from the first user caches directory, or is relative when none is found;
    // slashes in the identifier become underscores, so "a/b" becomes "a_b".
    crashReportDirectory_ = std::filesystem::path(caches.empty() ? std::string() : caches.front()) / PulseCrashReporterDirectoryName /
                            NSString::replaceOccurrences(applicationIdentifier_, "/", "_");
}

bool PulseCrashReporter::enableCrashReporterAndReturnError(NSError* error)
{
    {
        std::lock_guard lock(enableMutex);
        // The flag is set before it is checked, so any later attempt from any instance gets
        // ResourceBusy, even when the first attempt failed further down.
        const bool already = enabledOnce;
        enabledOnce = true;
        if (already) {
            setError(error, pulseCrashReporterError(PulseCrashReporterErrorResourceBusy, "A PulseCrashReporter instance has already been enabled"));
            return false;
        }
    }
    if (enabled_) NSException::raise(PulseCrashReporterException, kAlreadyEnabled);
    // Both the application folder and the queued folder must exist before the signal-time path
    // points into them; if either fails, makeDirectory has set the error.
    if (!makeDirectory(crashReportDirectory_, error) || !makeDirectory(queuedCrashReportDirectory(), error)) return false;

    pulsecrash_reporter_context* context = pulsecrash_shared_reporter_context();
    // Frees any earlier path (free of null does nothing) and stores a heap copy, so the path is
    // ready in the context before any signal arrives.
    free(context->path);
    context->path = strdup(pendingCrashReportPath().c_str());
    // Only the bits in the All mask are kept, so unknown strategy bits in the configuration never
    // reach the writer.
    const uint32_t strategy = static_cast<uint32_t>(config_.symbolicationStrategy() & PulseCrashReporterSymbolicationStrategyAll);
    // A failure here is only logged; enabling goes on.
    if (pulsecrash_log_writer_init(&context->writer, applicationIdentifier_, applicationVersion_, strategy, false) != PULSECRASH_ESUCCESS)
        NSLog("[PulseCrashReporter] Warning -- the process's facts could not be read");
    Kernel::LoadedImages::refresh();

    // Handlers are installed only after the context is filled in. enabled_ is set only once every
    // step has succeeded, so a failed enable leaves it false while the process-wide flag stays
    // set.
    if (!installSignalHandlers(error)) return false;
    NSSetUncaughtExceptionHandler(pulsecrash_uncaught_exception_handler);
    enabled_ = true;
    return true;
}

bool PulseCrashReporter::installSignalHandlers(NSError* error)
{
    switch (config_.signalHandlerType()) {
    case PulseCrashReporterSignalHandlerTypeBSD:
        // Stops at the first signal whose registration fails, leaving the earlier ones registered,
        // and returns false with the handler's error.
        for (int signo : PULSECRASH_MONITORED_SIGNALS) {
            if (!PulseCrashSignalHandler::sharedHandler().registerHandlerForSignal(signo, pulsecrash_signal_crash_callback,
                                                                                   pulsecrash_shared_reporter_context(), error))
                return false;
        }
        return true;
    // The Mach type always fails with ENOTSUP; any other unknown type installs nothing and
    // succeeds.
    case PulseCrashReporterSignalHandlerTypeMach:
        setError(error, pulseCrashReporterPOSIXError(PulseCrashReporterErrorOperatingSystem, "Mach exception handling is not available here", ENOTSUP));
        return false;
    default:
        return true;
    }
}

bool PulseCrashReporter::enableCrashReporter()
{
    return enableCrashReporterAndReturnError(nullptr);
}

// Only checks that the file exists; it does not read or check its contents.
bool PulseCrashReporter::hasPendingCrashReport()
{
    return NSFileManager::defaultManager()->fileExistsAtPath(pendingCrashReportPath());
}

std::optional<std::vector<uint8_t>> PulseCrashReporter::loadPendingCrashReportDataAndReturnError(NSError* error)
{
    return readFile(pendingCrashReportPath(), error);
}

std::optional<std::vector<uint8_t>> PulseCrashReporter::loadPendingCrashReportData()
{
    return loadPendingCrashReportDataAndReturnError(nullptr);
}

bool PulseCrashReporter::purgePendingCrashReportAndReturnError(NSError* error)
{
    return NSFileManager::defaultManager()->removeItemAtPath(pendingCrashReportPath(), error);
}

bool PulseCrashReporter::purgePendingCrashReport()
{
    return purgePendingCrashReportAndReturnError(nullptr);
}

std::optional<std::vector<uint8_t>> PulseCrashReporter::generateLiveReportWithThread(pulsecrash_thread_t thread, NSError* error)
{
    // __builtin_return_address(0) is where this method returns to in its caller; it is recorded as
    // the fault address, so the report points at the code that asked for it.
    return writeLiveReport(thread, reinterpret_cast<uintptr_t>(__builtin_return_address(0)), error);
}

std::optional<std::vector<uint8_t>> PulseCrashReporter::generateLiveReportWithThread(pulsecrash_thread_t thread)
{
    return writeLiveReport(thread, reinterpret_cast<uintptr_t>(__builtin_return_address(0)), nullptr);
}

std::optional<std::vector<uint8_t>> PulseCrashReporter::generateLiveReportAndReturnError(NSError* error)
{
    // Uses the calling thread, which takes the captured-state path in writeLiveReport.
    return writeLiveReport(pulsecrash_mach_thread_self(), reinterpret_cast<uintptr_t>(__builtin_return_address(0)), error);
}

std::optional<std::vector<uint8_t>> PulseCrashReporter::generateLiveReport()
{
    return writeLiveReport(pulsecrash_mach_thread_self(), reinterpret_cast<uintptr_t>(__builtin_return_address(0)), nullptr);
}

std::optional<std::vector<uint8_t>> PulseCrashReporter::writeLiveReport(pulsecrash_thread_t thread, uint64_t callerAddress, NSError* error)
{
    Kernel::LoadedImages::refresh();
    // mkstemp replaces the XXXXXX in place and creates the file, so it needs a writable copy of
    // the string.
    std::string path = (std::filesystem::temp_directory_path() / "live_crash_report.XXXXXX").string();
    const int fd = mkstemp(path.data());
    if (fd < 0) {
        setError(error, pulseCrashReporterPOSIXError(PulseCrashReporterErrorOperatingSystem, localizedReporterMessage("Failed to create temporary path"), errno));
        return std::nullopt;
    }
    pulsecrash_log_writer writer;
    const uint32_t strategy = static_cast<uint32_t>(config_.symbolicationStrategy() & PulseCrashReporterSymbolicationStrategyAll);
    (void)pulsecrash_log_writer_init(&writer, applicationIdentifier_, applicationVersion_, strategy, true);
    pulsecrash_async_file file;
    pulsecrash_async_file_init(&file, fd, PULSECRASH_REPORT_OUTPUT_LIMIT);
    // Live reports are recorded as SIGTRAP with code TRAP_TRACE at the caller's address.
    pulsecrash_crash_signal_bsd_info bsd;
    bsd.signo = SIGTRAP;
    bsd.code = TRAP_TRACE;
    bsd.address = callerAddress;
    pulsecrash_crash_signal_info signal;
    signal.bsd_info = &bsd;

    pulsecrash_async_error written;
    // If the target is the current thread, its state is captured first and the write runs inside
    // that capture's callback; any other thread is passed with a null state.
    if (thread == pulsecrash_mach_thread_self()) {
        LiveWrite live{&writer, &file, &signal};
        written = pulsecrash_thread_state_current(writeWithCapturedState, &live);
    } else {
        written = pulsecrash_log_writer_write(&writer, thread, pulsecrash_shared_image_list(), &file, &signal, nullptr);
    }
    (void)pulsecrash_log_writer_close(&writer);
    // Flush and close both run even when writing failed, so closing the descriptor is always
    // attempted.
    const bool flushed = pulsecrash_async_file_flush(&file);
    const bool closed = pulsecrash_async_file_close(&file);

    std::optional<std::vector<uint8_t>> report;
    if (written != PULSECRASH_ESUCCESS) NSLog("Write failed with error %s", pulsecrash_async_strerror(written));
    // If the write, the flush or the close fails, no data is returned; the file is read back only
    // when all three succeeded.
    if (written != PULSECRASH_ESUCCESS || !flushed || !closed) {
        setError(error, pulseCrashReporterError(PulseCrashReporterErrorUnknown, "Failed to write the crash report to disk"));
    } else if (!(report = readFile(path))) {
        setError(error, pulseCrashReporterError(PulseCrashReporterErrorUnknown, localizedReporterMessage("Unable to open live crash report for reading")));
    }
    // Every path after mkstemp frees the writer and unlinks the temporary file, whether or not the
    // report was produced; a failed unlink is only logged.
    pulsecrash_log_writer_free(&writer);
    if (unlink(path.c_str()) != 0) NSLog("Failure occured deleting live crash report: %s", strerror(errno));
    return report;
}

void PulseCrashReporter::setCrashCallbacks(const PulseCrashReporterCallbacks& callbacks)
{
    // Callbacks can only be changed before enabling, since the signal handler reads them from the
    // shared context. That context is process-wide, so the last instance to set callbacks replaces
    // earlier ones.
    if (enabled_) NSException::raise(PulseCrashReporterException, kAlreadyEnabled);
    pulsecrash_reporter_context* context = pulsecrash_shared_reporter_context();
    context->callback_context = callbacks.context;
    context->handleSignal = callbacks.handleSignal;
}
