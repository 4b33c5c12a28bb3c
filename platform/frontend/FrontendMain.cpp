#include "platform/frontend/FrontendMain.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "platform/foundation/Clock.h"
#include "platform/foundation/CryptoLibrary.h"
#include "platform/foundation/CurlLibrary.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/desktop/DesktopSession.h"
#include "platform/desktop/HandOver.h"
#include "platform/frontend/ClockRange.h"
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

DesktopSession::Settings desktopSettings(bool links, bool notifications, bool timers, bool mail)
{
    DesktopSession::Settings settings;
    settings.links = links;
    settings.notifications = notifications;
    settings.timers = timers;
    settings.mail = mail;
    return settings;
}

// What a later start hands to the running program, on the main thread.
using HandOverHandler = std::function<void(const HandOverMessage::Message&)>;

// The program of the data folder: listens for later starts, whose messages go to `handler` on the main
// run loop. Answers an exit status when this process is such a later start (it handed its URL, or its
// wish to come to the front, to the running program and ends) or may not run.
std::optional<int> becomeOnlyProgram(const FrontendOptions& options, std::unique_ptr<HandOverServer>& server,
                                     std::shared_ptr<HandOverHandler> handler)
{
    Environment::libraryFolder();   // makes the data folder, owner-only
    const auto folder = Environment::dataFolder();
    std::string why;
    auto receive = [handler](const HandOverMessage::Message& message) {
        NSRunLoop::mainRunLoop()->performBlock([handler, message] {
            if (*handler) (*handler)(message);
        });
    };
    switch (HandOverServer::start(folder, receive, server, why)) {
    case HandOverServer::Outcome::Listening:
        return std::nullopt;
    case HandOverServer::Outcome::Failed:
        NSLog("trevanolix: a later start cannot hand over to this one (%@)", why);
        return std::nullopt;
    case HandOverServer::Outcome::AnotherRuns:
        break;
    }
    // The running program shows the due notifications itself.
    if (options.deliverNotifications) return 0;
    if (options.headless && !options.url) {
        std::cerr << "trevanolix: another program runs on the data folder " << folder.string() << "\n";
        return 2;
    }
    HandOverMessage::Message message;
    if (options.url) message = {HandOverMessage::Message::Kind::OpenURL, *options.url};
    std::string answer;
    if (!HandOverServer::handOver(folder, message, answer)) {
        std::cerr << "trevanolix: the running program did not take it: " << answer << "\n";
        return 1;
    }
    return 0;
}

// A URL the program was started with opens after the launch, as another application's would.
void openURLAfterLaunch(const FrontendOptions& options)
{
    if (!options.url) return;
    const std::string url = *options.url;
    NSRunLoop::mainRunLoop()->performBlock([url] { UIApplication::sharedApplication()->openURLFromSourceApplication(url, ""); });
}

// Opens the script named by --script, if any; false (said) when it cannot be read.
bool openScript(const FrontendOptions& options, std::ifstream& file)
{
    if (!options.scriptPath) return true;
    file.open(*options.scriptPath);
    if (!file) std::cerr << "trevanolix: cannot read the script " << *options.scriptPath << "\n";
    return bool(file);
}

int runHeadless(const FrontendOptions& options, ApplicationHost& host)
{
    std::ifstream file;
    if (!openScript(options, file)) return 2;
    Clock::setManual(options.now.value_or(Clock::now()));
    // No frames are shown: a layer is drawn when a shot renders it, not at every change (a rest timer's
    // ring changes twenty times a second).
    CATransaction::setDrawsOnCommit(false);
    std::shared_ptr<DesktopSession> desktop;
    if (options.desktopNotifications) {
        auto settings = desktopSettings(false, true, false, false);
        settings.answersBetweenSteps = true;
        desktop = std::make_shared<DesktopSession>(settings);
        DesktopServices::install(desktop);
    }
    host.launch();
    openURLAfterLaunch(options);
    ScriptDriver driver(host, std::cout, std::cerr);
    const int status = driver.run(options.scriptPath ? static_cast<std::istream&>(file) : std::cin);
    finish();
    if (desktop) DesktopServices::install(nullptr);
    return status;
}

int runWindow(const FrontendOptions& options, ApplicationHost& host, const std::string& program,
              const std::shared_ptr<HandOverHandler>& handOver)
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
    std::ifstream script;
    if (!openScript(options, script)) return 2;
    auto services = desktopSettings(true, true, true, true);
    // A script's clock only moves with its commands: the desktop's answers come between them.
    services.answersBetweenSteps = options.scriptPath.has_value();
    auto desktop = std::make_shared<DesktopSession>(services);
    {
        WindowFrontend frontend(host, settings);
        std::string error;
        if (!frontend.open(error)) {
            std::cerr << "trevanolix: " << error << "\n" << noWindowAdvice(program);
            return 2;
        }
        // A script moves the clock itself.
        if (options.scriptPath) Clock::setManual(options.now.value_or(Clock::now()));
        else Clock::setReal();
        desktop->onBringToFront = [&frontend] { frontend.raise(); };
        desktop->onBadgeChanged = [&frontend](int64_t badge) { frontend.showBadge(badge); };
        DesktopServices::install(desktop);
        *handOver = [&frontend](const HandOverMessage::Message& message) {
            frontend.raise();
            if (message.kind == HandOverMessage::Message::Kind::OpenURL)
                UIApplication::sharedApplication()->openURLFromSourceApplication(message.url, "");
        };
        host.launch();
        frontend.showBadge(host.application()->applicationIconBadgeNumber());
        openURLAfterLaunch(options);
        status = options.scriptPath ? frontend.runScript(script) : frontend.run();
        *handOver = nullptr;
        desktop->onBringToFront = nullptr;
        desktop->onBadgeChanged = nullptr;
    }
    finish();
    DesktopServices::install(nullptr);
    // Sound output closed with the application's end; what SDL itself holds (its desktop bus
    // connection among it) goes now. The window was open, so SDL is loaded.
    SDLLibrary::shared()->SDL_Quit();
    return status;
}

// Started by the service manager's timer: the notifications that came due are delivered as the
// application object loads and shown on the desktop. A chosen action launches the application without a
// window to handle it (as the phone launches an application in the background); a click on a
// notification starts the program with its window. Ends when no shown notification waits any more.
constexpr int kOpenWindow = -1;

int runDelivery(ApplicationHost& host)
{
    // How long the shown notifications are waited for.
    constexpr double kWaitSeconds = 600;
    Clock::setReal();
    CATransaction::setDrawsOnCommit(false);
    auto desktop = std::make_shared<DesktopSession>(desktopSettings(false, true, true, false));
    bool launched = false;
    bool openWindow = false;
    desktop->beforeResponse = [&](const std::string& key) {
        if (key == "default") {
            openWindow = true;
            return false;
        }
        if (!launched) {
            launched = true;
            host.launch();
            host.application()->enterBackground();
        }
        return true;
    };
    DesktopServices::install(desktop);
    auto application = UIApplication::sharedApplication();
    auto loop = NSRunLoop::mainRunLoop();
    const NSDate deadline = Clock::now().dateByAddingTimeInterval(kWaitSeconds);
    while (desktop->notificationsShown() > 0 && !openWindow && Clock::now() < deadline) {
        loop->runMode(NSDefaultRunLoopMode, std::min(deadline, Clock::now().dateByAddingTimeInterval(1)));
    }
    application.reset();
    finish();
    DesktopServices::install(nullptr);
    desktop->beforeResponse = nullptr;
    return openWindow ? kOpenWindow : 0;
}

// Two libraries loaded on first use are needed by every launch: libcrypto for the crash-reporting kit's
// first digests, early in the launch on the main thread, and libcurl for the agents' first requests,
// which the main run loop starts as the launch ends. Both load meanwhile on a thread of their own, so
// that neither first use waits for the loader.
void loadLaunchLibrariesInBackground()
{
    try {
        std::thread([] {
            CryptoLibrary::shared();
            CurlLibrary::shared();
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the first users load them.
    }
}

int runFrontend(int argc, char* argv[], ApplicationHost::MakeDelegate makeDelegate)
{
    loadLaunchLibrariesInBackground();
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
    // --now was checked with the options; the real clock is checked here, before anything is read or kept.
    if (!options->now && !ClockRange::contains(Clock::now())) {
        std::cerr << "trevanolix: the system clock reads " << Clock::now().description()
                  << ", outside the times the program can keep, " << ClockRange::text()
                  << ". Set the clock right and start the program again.\n";
        return 2;
    }
    ApplicationHost host(std::move(makeDelegate));
    try {
        std::unique_ptr<HandOverServer> server;
        auto handOver = std::make_shared<HandOverHandler>();
        if (auto status = becomeOnlyProgram(*options, server, handOver)) return *status;
        if (options->deliverNotifications) {
            const int status = runDelivery(host);
            if (status != kOpenWindow) return status;
            // A click on a notification: the program with its window, once this one let the folder go.
            server.reset();
            char* args[] = {const_cast<char*>(program.c_str()), nullptr};
            execv("/proc/self/exe", args);
            std::cerr << "trevanolix: cannot start the window\n";
            return 1;
        }
        if (options->headless) {
            // A script takes what a later start hands over at its next step.
            *handOver = [](const HandOverMessage::Message& message) {
                if (message.kind == HandOverMessage::Message::Kind::OpenURL)
                    UIApplication::sharedApplication()->openURLFromSourceApplication(message.url, "");
            };
            return runHeadless(*options, host);
        }
        return runWindow(*options, host, program, handOver);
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
