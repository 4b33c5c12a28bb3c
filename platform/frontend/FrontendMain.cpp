#include "platform/frontend/FrontendMain.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSException.h"
#include "platform/frontend/FrontendOptions.h"
#include "platform/frontend/ScriptDriver.h"
#include "platform/frontend/WindowFrontend.h"
#include "platform/graphics/CATransaction.h"
#include "platform/system/SDLLibrary.h"
#include "platform/ui/UIApplication.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// The process ends as the system ends an application's: what the application kept is written by then
// (finish), and threads that components left running on their own (a lookup in flight) are not waited
// for, nor do the process's static objects go away under them.
[[noreturn]] void endProcess(int status)
{
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();
#endif
    std::_Exit(status);
}

bool hasDisplay()
{
    // A video driver chosen by hand (such as "dummy") needs no display server.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

std::string noWindowAdvice(const std::string& program)
{
    return "Without a window the application runs headless, driven by a script:\n"
           "  " + program + " --headless --script FILE\n"
           "(or make run ARGS=\"--headless --script FILE\"; see " + program + " --help and the README).\n";
}

// Ends the application and everything of the process in order: files written, databases closed,
// queues stopped.
void finish()
{
    auto application = UIApplication::sharedApplication();
    if (!application->isTerminated()) application->terminate();
    application.reset();
    Environment::resetAll();
}

int runHeadless(const FrontendOptions& options, ApplicationHost& host)
{
    std::ifstream file;
    if (options.scriptPath) {
        file.open(*options.scriptPath);
        if (!file) {
            std::cerr << "trevanolix: cannot read the script " << *options.scriptPath << "\n";
            return 2;
        }
    }
    Clock::setManual(options.now.value_or(Clock::now()));
    // No frames are shown: a layer is drawn when a shot renders it, not at every change (a rest timer's
    // ring changes twenty times a second).
    CATransaction::setDrawsOnCommit(false);
    host.launch();
    ScriptDriver driver(host, std::cout, std::cerr);
    const int status = driver.run(options.scriptPath ? static_cast<std::istream&>(file) : std::cin);
    finish();
    return status;
}

int runWindow(const FrontendOptions& options, ApplicationHost& host, const std::string& program)
{
    if (!hasDisplay()) {
        std::cerr << "trevanolix: no display to open a window on (DISPLAY is not set).\n" << noWindowAdvice(program);
        return 2;
    }
    WindowFrontend::Settings settings;
    settings.windowScale = options.windowScale;
    settings.mute = options.mute;
    settings.frames = options.frames;
    if (options.screenshotPath) settings.screenshotPath = *options.screenshotPath;
    int status = 0;
    {
        WindowFrontend frontend(host, settings);
        std::string error;
        if (!frontend.open(error)) {
            std::cerr << "trevanolix: " << error << "\n" << noWindowAdvice(program);
            return 2;
        }
        Clock::setReal();
        host.launch();
        status = frontend.run();
    }
    finish();
    // Sound output closed with the application's end; what SDL itself holds (its desktop bus
    // connection among it) goes now. The window was open, so SDL is loaded.
    SDLLibrary::shared()->SDL_Quit();
    return status;
}

int runFrontend(int argc, char* argv[], ApplicationHost::MakeDelegate makeDelegate)
{
    const std::string program = argc > 0 && argv[0] ? argv[0] : "trevanolix";
    std::string error;
    const auto options = FrontendOptions::parse(argc, argv, error);
    if (!options) {
        std::cerr << "trevanolix: " << error << "\n" << FrontendOptions::usage(program);
        return 2;
    }
    if (options->help) {
        std::cout << FrontendOptions::usage(program);
        return 0;
    }
    ApplicationHost host(std::move(makeDelegate));
    try {
        return options->headless ? runHeadless(*options, host) : runWindow(*options, host, program);
    } catch (const NSException& e) {
        std::cerr << "trevanolix: the application raised " << e.name() << ": " << e.reason() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "trevanolix: " << e.what() << "\n";
    }
    return 1;
}

}  // namespace

int FrontendApplicationMain(int argc, char* argv[], ApplicationHost::MakeDelegate makeDelegate)
{
    endProcess(runFrontend(argc, argv, std::move(makeDelegate)));
}
