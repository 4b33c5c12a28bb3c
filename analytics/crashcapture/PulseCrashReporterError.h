#pragma once
// Making the errors the crash engine's classes report: domain "PulseCrashReporterErrorDomain" and the
// codes of PulseCrashReporterInterface.h, the message as localized description and, for
// operating-system failures, the system's error as underlying error.

#include <string>

#include "analytics/crashcapture/PulseCrashReporterInterface.h"
#include "platform/foundation/NSError.h"

NSError pulseCrashReporterError(PulseCrashReporterError code, const std::string& message);
// With an underlying error of NSPOSIXErrorDomain and the errno value.
NSError pulseCrashReporterPOSIXError(PulseCrashReporterError code, const std::string& message, int posixError);
