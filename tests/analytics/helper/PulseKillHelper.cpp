// A process of its own for the analytics agent's kill test: it starts the agent on the data folder and
// collector it is given, records what the mode asks, waits until the agent's queue has run it, says
// "ready" on its standard output and then runs its main loop until it is killed.
//
//   pulse_kill_helper DATA_FOLDER COLLECTOR_URL CERTIFICATE events   events, a timed event and an error
//   pulse_kill_helper DATA_FOLDER COLLECTOR_URL CERTIFICATE pause    an event, then a pause (its report)
//   pulse_kill_helper DATA_FOLDER COLLECTOR_URL CERTIFICATE crash    crash reporting on, an event, then a
//                                                                    write through a null pointer

#include <cstdio>
#include <cstdlib>
#include <string>

#include "analytics/Pulse.h"
#include "analytics/PulseImpl.h"
#include "analytics/PulseSession.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSURLSession.h"

namespace {

// Writes through a null pointer the optimiser cannot see through.
[[gnu::noinline, gnu::no_sanitize("undefined")]] void crash()
{
    static volatile int* volatile nowhere = nullptr;
    *nowhere = 42;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s DATA_FOLDER COLLECTOR_URL CERTIFICATE events|pause|crash\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[4];
    Environment::setDataFolder(argv[1]);
    if (const char* bundle = std::getenv("TREVANOLIX_BUNDLE_DIR")) Environment::setBundleFolder(bundle);
    NSURLSessionConfiguration::setDefaultTrustAnchorFile(argv[3]);
    Pulse::setServerURL(argv[2]);
    if (mode == "crash") Pulse::setCrashReportingEnabled(true);
    Pulse::startSession("QW7RT2KMX9PLBZ4VNC8D");
    if (mode == "events") {
        Pulse::logEvent("first");
        Pulse::logEvent("second", {{"set", Value(2)}});
        Pulse::logEvent("second");
        Pulse::logEvent("workout", true);
        const NSException boom("Boom", "why");
        Pulse::logError("E1", "before the kill", &boom);
    } else if (mode == "crash") {
        Pulse::logEvent("before the crash");
        PulseSession::currentSession()->drain();
        std::printf("crashing\n");
        std::fflush(stdout);
        crash();
    } else {
        Pulse::logEvent("before the pause");
        Pulse::pauseSession();
    }
    PulseSession::currentSession()->drain();
    std::printf("ready\n");
    std::fflush(stdout);
    NSRunLoop::mainRunLoop()->run();
    return 0;
}
