// Makes the process's crash reporter. This build carries no capture engine yet: the reporter it makes
// refuses to enable, with an error that says so, and never has a pending report.

#include "analytics/crashcapture/PulseCrashReporterInterface.h"

namespace {

class UnavailableCrashReporter final : public PulseCrashReporterInterface {
public:
    bool enableCrashReporterAndReturnError(NSError* error) override
    {
        setError(error, unavailable());
        return false;
    }
    bool hasPendingCrashReport() override { return false; }
    std::optional<std::vector<uint8_t>> loadPendingCrashReportDataAndReturnError(NSError* error) override
    {
        setError(error, unavailable());
        return std::nullopt;
    }
    bool purgePendingCrashReport() override { return false; }
    std::optional<std::vector<uint8_t>> generateLiveReportAndReturnError(NSError* error) override
    {
        setError(error, unavailable());
        return std::nullopt;
    }

private:
    static NSError unavailable()
    {
        return NSError::errorWithDomain(PulseCrashReporterErrorDomain, PulseCrashReporterErrorUnknown,
                                        {{NSLocalizedDescriptionKey, "Crash capture is not built into this program"}});
    }
};

}  // namespace

std::shared_ptr<PulseCrashReporterInterface> PulseCrashReporterInterface::reporterWithConfiguration(
    const PulseCrashReporterConfig&)
{
    return std::make_shared<UnavailableCrashReporter>();
}
