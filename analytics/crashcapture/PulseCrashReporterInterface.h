#pragma once
// PulseCrashReporterInterface: what the analytics agent asks of its crash capture engine, and nothing
// more. The agent creates one reporter (handler type 0, strategy 3) when crash reporting was switched
// on before start-up, enables it once, and keeps it in its settings for the life of the process:
//  - at the next start, a session left behind by a crashed run takes the pending report's bytes as
//    its crash data, and the pending report is purged (on the agent's serial queue);
//  - a logged error asks for a live report of the calling thread (on the caller's thread).
// Report bytes cross as an opaque block in the engine's crash report file format.
//
// `PulseCrashReporter` implements it. An implementation must allow the pending-report calls and
// the live report from any thread, one call at a time per call site.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "analytics/crashcapture/PulseCrashReporterConfig.h"
#include "platform/foundation/NSError.h"

inline constexpr const char* PulseCrashReporterErrorDomain = "PulseCrashReporterErrorDomain";

// Codes of errors in PulseCrashReporterErrorDomain.
enum PulseCrashReporterError : int64_t {
    PulseCrashReporterErrorUnknown = 0,
    PulseCrashReporterErrorOperatingSystem = 1,   // carries the system's error as NSUnderlyingErrorKey
    PulseCrashReporterErrorInvalidCrashReport = 2,
    PulseCrashReporterErrorResourceBusy = 3,      // another reporter of this process was enabled
};

class PulseCrashReporterInterface {
public:
    virtual ~PulseCrashReporterInterface() = default;

    // Makes the process's crash reporter for the main bundle with the given configuration; never null.
    // Defined beside the engine (PulseCrashReporterFactory.cpp): a build without the engine answers a
    // reporter whose enable fails with a clear error and that has no pending report.
    static std::shared_ptr<PulseCrashReporterInterface> reporterWithConfiguration(
        const PulseCrashReporterConfig& configuration);

    // Installs the crash handlers. Only one reporter per process can ever be enabled: a second enable
    // (of any instance, also after a failed one) answers false with PulseCrashReporterErrorResourceBusy.
    // On failure *error (when not null) says why.
    [[nodiscard]] virtual bool enableCrashReporterAndReturnError(NSError* error) = 0;

    // Whether an earlier run left a crash report behind.
    [[nodiscard]] virtual bool hasPendingCrashReport() = 0;

    // The pending report's bytes; empty and *error filled when there is none or it cannot be read.
    [[nodiscard]] virtual std::optional<std::vector<uint8_t>> loadPendingCrashReportDataAndReturnError(
        NSError* error) = 0;

    // Deletes the pending report; false when there was none or it could not be removed.
    virtual bool purgePendingCrashReport() = 0;

    // A report of the calling thread as it runs now (no crash); empty and *error filled on failure.
    [[nodiscard]] virtual std::optional<std::vector<uint8_t>> generateLiveReportAndReturnError(
        NSError* error) = 0;
};
