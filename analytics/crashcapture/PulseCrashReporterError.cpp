/*
 * Builds NSError values in PulseCrashReporterErrorDomain with the message as localized
 * description, optionally with the errno value attached.
 */
#include "analytics/crashcapture/PulseCrashReporterError.h"

NSError pulseCrashReporterError(PulseCrashReporterError code, const std::string& message)
{
    return NSError::errorWithDomain(PulseCrashReporterErrorDomain, code, {{NSLocalizedDescriptionKey, message}});
}

NSError pulseCrashReporterPOSIXError(PulseCrashReporterError code, const std::string& message, int posixError)
{
    NSError error = pulseCrashReporterError(code, message);
    // The underlying error is a plain dictionary of domain and code.
    error.userInfo[NSUnderlyingErrorKey] = Value::Dictionary{{"domain", NSPOSIXErrorDomain}, {"code", posixError}};
    return error;
}
