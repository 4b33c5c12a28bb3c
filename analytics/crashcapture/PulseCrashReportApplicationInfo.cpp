/*
 * Holds the application identifier and version strings, taking each by value and moving it into
 * its field.
 */
#include "analytics/crashcapture/PulseCrashReportApplicationInfo.h"

#include <utility>

PulseCrashReportApplicationInfo::PulseCrashReportApplicationInfo(std::string applicationIdentifier, std::string applicationVersion)
    : applicationIdentifier_(std::move(applicationIdentifier))
    , applicationVersion_(std::move(applicationVersion))
{
}
