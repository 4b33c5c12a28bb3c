// Makes the process's crash reporter: the engine of this folder (PulseCrashReporter) for the main bundle.

#include "analytics/crashcapture/PulseCrashReporter.h"

std::shared_ptr<PulseCrashReporterInterface> PulseCrashReporterInterface::reporterWithConfiguration(
    const PulseCrashReporterConfig& configuration)
{
    return std::make_shared<PulseCrashReporter>(configuration);
}
