// The program the kit's end-to-end test crashes: it starts the crash-reporting kit through the kit loader
// as the application's launch does, on the data folder and bundle given and with the test server's
// certificate as its trust anchor, sets a user name and a custom key, then crashes the way it is told.
//
//   test_blackbox_kit_child <data folder> <bundle folder> <certificate file> <kind>
//   kinds: segv (a bad address), exception (a C++ exception nothing catches), crash (the kit's own crash)
//
// Exits 4 when the kit did not set the crash context up, 3 when the kind crashed nothing.

#include <stdexcept>
#include <string>

#include "crashreporting/BBXCrashHandler/BBXContext.h"
#include "crashreporting/Blackbox.h"
#include "crashreporting/KitHost.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSURLSession.h"

namespace {

// Stops the optimiser from folding the crash away.
volatile int* volatile badAddress = reinterpret_cast<int*>(16);

[[gnu::noinline]] void crashOnBadAddress() { *badAddress = 42; }

[[gnu::noinline]] void throwUncaught() { throw std::length_error("the kit child ran out of room"); }

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5) return 2;
    Environment::setDataFolder(argv[1]);
    Environment::setBundleFolder(argv[2]);
    Clock::setReal();
    NSURLSessionConfiguration::setDefaultTrustAnchorFile(argv[3]);
    const std::string kind = argv[4];

    auto kit = Blackbox::sharedInstance();
    KitHost::with({kit});
    if (!BBXContextIsInitialized()) return 4;
    Blackbox::setUserName("Kit Child");
    Blackbox::setObjectValue(Value("end to end"), "journey");

    if (kind == "segv") crashOnBadAddress();
    if (kind == "exception") throwUncaught();
    if (kind == "crash") kit->crash();
    return 3;
}
