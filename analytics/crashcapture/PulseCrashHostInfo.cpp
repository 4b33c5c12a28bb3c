/*
 * Reads "kern.osrelease" through the sysctl helper, copies it into a std::string and frees the
 * returned buffer. It then parses dot-separated decimal numbers into major, minor and revision
 * with scanNumber. currentHostInfo builds a fresh instance on each call.
 */
#include "analytics/crashcapture/PulseCrashHostInfo.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "analytics/crashcapture/PulseCrashSysctl.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSString.h"

namespace {

// Reads a decimal number at *at and moves past it; false when there is none.
bool scanNumber(const char*& at, uint64_t* value)
{
    // Requires a digit first because strtoull would otherwise skip leading spaces and accept a
    // sign.
    if (*at < '0' || *at > '9') return false;
    char* end = nullptr;
    *value = std::strtoull(at, &end, 10);
    at = end;
    return true;
}

}  // namespace

PulseCrashHostInfo::PulseCrashHostInfo()
{
    char* release = pulsecrash_sysctl_string("kern.osrelease");
    if (release == nullptr) {
        // errno is saved at once, before the formatting calls can change it.
        const int error = errno;
        NSException::raise(NSInternalInconsistencyException,
                           NSString::format("Failed to fetch kern.osrelease value %d: %s", error, strerror(error)));
    }
    const std::string text = release;
    free(release);

    const char* at = text.c_str();
    // The && chain stops at the first mismatch: "6.1" fills major and minor, fails on the NUL
    // where a dot is expected, and leaves revision at 0.
    const bool complete = scanNumber(at, &darwinVersion_.major) && *at++ == '.' && scanNumber(at, &darwinVersion_.minor) &&
                          *at++ == '.' && scanNumber(at, &darwinVersion_.revision);
    if (!complete) NSLog("Unexpected kern.osrelease string format: %@", text);
}

std::shared_ptr<PulseCrashHostInfo> PulseCrashHostInfo::currentHostInfo()
{
    return std::make_shared<PulseCrashHostInfo>();
}
