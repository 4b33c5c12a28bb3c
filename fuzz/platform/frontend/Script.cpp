// The headless mode's reading of its command line and of its script, without running an application:
// the input is a script (one command a line) and, split at its NUL bytes, the program's arguments.
//
// Properties: every line reads as a command with its arguments in form and range, or is refused with a
// reason; every argument list reads as options that belong together (the window runs a script on the
// clock --now sets, the headless mode takes no window options), or is refused with a reason; an accepted
// --now lies within the times the program serves.

#include <cmath>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/foundation/NSString.h"
#include "platform/frontend/ClockRange.h"
#include "platform/frontend/FrontendOptions.h"
#include "platform/frontend/ScriptCommand.h"

namespace {

void checkCommand(const ScriptCommand& c)
{
    using Kind = ScriptCommand::Kind;
    switch (c.kind) {
    case Kind::Tap: case Kind::Type: case Kind::Action: case Kind::OpenURL: case Kind::Expect: case Kind::ExpectNot: case Kind::Shot:
        FUZZ_CHECK(!c.text.empty(), "a text command has its text");
        break;
    case Kind::TapAt:
        FUZZ_CHECK(std::isfinite(c.point.x) && std::isfinite(c.point.y), "tap-at has a finite point");
        break;
    case Kind::DeleteRow: case Kind::Switch:
        FUZZ_CHECK(c.row >= 0, "a row number is not below 0");
        break;
    case Kind::PickTime:
        FUZZ_CHECK(c.hour >= 0 && c.hour <= 23 && c.minute >= 0 && c.minute <= 59, "pick-time has a time of day");
        break;
    case Kind::Wait:
        FUZZ_CHECK(std::isfinite(c.seconds) && c.seconds >= 0, "wait has finite seconds, not below 0");
        break;
    case Kind::WaitNetwork: case Kind::WaitDesktop:
        FUZZ_CHECK(c.seconds > 0 && c.seconds <= ScriptCommand::MaxRealTimeWait, "a wait in real time is bounded");
        break;
    default:
        break;
    }
}

void readScript(std::string_view script)
{
    for (const std::string& line : NSString::componentsSeparatedByString(script, "\n")) {
        std::string why;
        const auto command = ScriptCommand::parse(line, why);
        if (command) checkCommand(*command);
        else FUZZ_CHECK(!why.empty(), "a refused line says why");
    }
}

void readOptions(std::string_view input)
{
    std::vector<std::string> words{"trevanolix"};
    for (const std::string& word : NSString::componentsSeparatedByString(input, std::string_view("\0", 1))) words.push_back(word);
    if (words.size() > 64) words.resize(64);
    std::vector<const char*> argv;
    for (const std::string& word : words) argv.push_back(word.c_str());
    std::string error;
    const auto options = FrontendOptions::parse(int(argv.size()), argv.data(), error);
    if (!options) {
        FUZZ_CHECK(!error.empty(), "refused options say why");
        return;
    }
    if (options->headless) {
        FUZZ_CHECK(options->windowScale == 0 && options->frames == 0 && !options->screenshotPath, "headless takes no window options");
    } else {
        FUZZ_CHECK(!options->now || options->scriptPath, "the window takes --now only with a script");
        FUZZ_CHECK(!options->desktopNotifications, "--desktop-notifications is the headless mode's");
    }
    if (options->deliverNotifications)
        FUZZ_CHECK(!options->headless && !options->scriptPath && !options->url, "--deliver-notifications runs alone");
    FUZZ_CHECK(options->windowScale == 0 || (options->windowScale >= 0.25 && options->windowScale <= 2), "the window scale is in range");
    FUZZ_CHECK(options->frames >= 0, "a frame count is not below 0");
    FUZZ_CHECK(!options->now || ClockRange::contains(*options->now), "an accepted --now is a time the program serves");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input = FuzzSupport::text(data, size);
    readScript(input);
    readOptions(input);
    return 0;
}
