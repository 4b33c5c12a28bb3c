#pragma once
// PulseCrashReporter: the analytics agent's crash capture engine, through the agent's interface
// (PulseCrashReporterInterface.h). It installs the crash handlers once per process, and serves the agent
// three needs: at the next launch, whether an earlier crash left a report, its bytes, and its deletion;
// while the application runs, a live report of a running thread in memory.
//
// Files, under the caches folder (NSSearchPathForDirectoriesInDomains):
//   crash directory   <caches>/com.pulse.crashcapture/<application identifier, "/" as "_">
//   pending report    <crash directory>/live_report.pulsecrash
//   queue directory   <crash directory>/queued_reports (made when enabled; nothing else uses it)
//   live reports      a temporary file "live_crash_report.XXXXXX" in the temporary folder, deleted after
//                     reading
//
// Only signal handler type 0 (the BSD signals) is available: this system has no Mach exception ports, and
// every fault such a server would catch reaches the engine as a signal; type 1 fails to enable.
//
// Enabling, the pending-report calls and live reports may come from any thread. The first use of the
// class makes the process's loaded-image list and keeps it in step with the loader's callbacks
// (platform/kernel/LoadedImages.h); it is refreshed at enable and before each live report.

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/ucontext.h>
#include <vector>

#include "analytics/crashcapture/PulseCrashAsyncMemory.h"
#include "analytics/crashcapture/PulseCrashReporterConfig.h"
#include "analytics/crashcapture/PulseCrashReporterInterface.h"
#include "platform/foundation/NSBundle.h"

// Raised for misuse: enabling an instance twice, callbacks set after enabling, no identifier at all.
inline constexpr const char* PulseCrashReporterException = "PulseCrashReporterException";

// The fixed name of the engine's folder under the caches folder.
inline constexpr const char* PulseCrashReporterDirectoryName = "com.pulse.crashcapture";

struct PulseCrashReporterCallbacks {
    // Must be 0.
    uint16_t version = 0;
    // Handed back to handleSignal.
    void* context = nullptr;
    // Called on the crashed thread after a report was written on the signal path, with the signal's
    // information and machine context. Runs in a signal handler.
    void (*handleSignal)(siginfo_t* info, ucontext_t* uap, void* context) = nullptr;
};

class PulseCrashReporter : public PulseCrashReporterInterface {
public:
    // The process's shared reporter, for the main bundle and the default configuration; made on first use.
    static std::shared_ptr<PulseCrashReporter> sharedReporter();

    // The main bundle and the default configuration (type 0, strategy 0).
    PulseCrashReporter();
    // The main bundle (initWithConfiguration:).
    explicit PulseCrashReporter(const PulseCrashReporterConfig& configuration);
    // The bundle's identifier and "CFBundleVersion" (initWithBundle:configuration:). Without identifier the
    // process name is used, with a warning; without version "", with a warning. Raises
    // PulseCrashReporterException when neither identifier nor process name exists.
    PulseCrashReporter(const NSBundle& bundle, const PulseCrashReporterConfig& configuration);
    // The designated initialiser.
    PulseCrashReporter(std::string applicationIdentifier, std::string applicationVersion, const PulseCrashReporterConfig& configuration);

    // Installs the handlers. Once per process: any second enable (also after one that failed) answers false
    // with code 3. Type 1 fails with code 1 (underlying ENOTSUP). A directory that cannot be made gives the
    // file manager's error. Raises PulseCrashReporterException when this instance was enabled already.
    [[nodiscard]] bool enableCrashReporterAndReturnError(NSError* error) override;
    [[nodiscard]] bool enableCrashReporter();

    [[nodiscard]] bool hasPendingCrashReport() override;
    // The pending report's bytes; empty with the file system's error when there is none.
    [[nodiscard]] std::optional<std::vector<uint8_t>> loadPendingCrashReportDataAndReturnError(NSError* error) override;
    [[nodiscard]] std::optional<std::vector<uint8_t>> loadPendingCrashReportData();
    // Deletes the pending report; false with the file manager's error when it cannot.
    bool purgePendingCrashReportAndReturnError(NSError* error);
    bool purgePendingCrashReport() override;

    // A report of `thread` as it runs now, marked user-requested, with SIGTRAP / TRAP_TRACE at the
    // caller's address: for the calling thread its registers as captured here; for another thread its
    // state as stopped (the calling thread is then not in the report). Empty with *error when the
    // temporary file cannot be made (code 1), the report cannot be written whole (code 0, "Failed to write
    // the crash report to disk") or read back (code 0).
    [[nodiscard]] std::optional<std::vector<uint8_t>> generateLiveReportWithThread(pulsecrash_thread_t thread, NSError* error);
    [[nodiscard]] std::optional<std::vector<uint8_t>> generateLiveReportWithThread(pulsecrash_thread_t thread);
    [[nodiscard]] std::optional<std::vector<uint8_t>> generateLiveReportAndReturnError(NSError* error) override;
    [[nodiscard]] std::optional<std::vector<uint8_t>> generateLiveReport();

    // Stores the callbacks in the process's crash context; only before enabling (raises
    // PulseCrashReporterException after).
    void setCrashCallbacks(const PulseCrashReporterCallbacks& callbacks);

    const PulseCrashReporterConfig& configuration() const { return config_; }
    const std::string& applicationIdentifier() const { return applicationIdentifier_; }
    const std::string& applicationVersion() const { return applicationVersion_; }
    const std::filesystem::path& crashReportDirectory() const { return crashReportDirectory_; }
    std::filesystem::path pendingCrashReportPath() const { return crashReportDirectory_ / "live_report.pulsecrash"; }
    std::filesystem::path queuedCrashReportDirectory() const { return crashReportDirectory_ / "queued_reports"; }

private:
    struct ApplicationNames {
        std::string identifier;
        std::string version;
    };
    static ApplicationNames namesOf(const NSBundle& bundle);
    PulseCrashReporter(ApplicationNames names, const PulseCrashReporterConfig& configuration);

    [[nodiscard]] bool installSignalHandlers(NSError* error);
    std::optional<std::vector<uint8_t>> writeLiveReport(pulsecrash_thread_t thread, uint64_t callerAddress, NSError* error);

    PulseCrashReporterConfig config_;
    bool enabled_ = false;
    std::string applicationIdentifier_;
    std::string applicationVersion_;
    std::filesystem::path crashReportDirectory_;
};
