#include "platform/frontend/FrontendMain.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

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

// What later starts hand to the running program: kept as they arrive (on the hand-over server's thread)
// and handed to `handler` on the main thread while there is one. A start that was answered "ok" is never
// lost: a message that arrives while this process winds down (its run loop reset, no handler) stays here
// for take().
class HandOverInbox {
public:
    // Main thread.
    std::function<void(const HandOverMessage::Message&)> handler;

    void put(const HandOverMessage::Message& message)
    {
        std::lock_guard lock(mutex_);
        messages_.push_back(message);
    }
    std::optional<HandOverMessage::Message> take()
    {
        std::lock_guard lock(mutex_);
        if (messages_.empty()) return std::nullopt;
        HandOverMessage::Message message = std::move(messages_.front());
        messages_.pop_front();
        return message;
    }

private:
    std::mutex mutex_;
    std::deque<HandOverMessage::Message> messages_;
};

// The program of the data folder: listens for later starts, whose messages go to the inbox's handler on
// the main run loop. Answers an exit status when this process is such a later start (it handed its URL,
// or its wish to come to the front, to the running program and ends) or may not run. `windowDisplay`:
// whether a window could open here (a display, or one a later start handed over); a delivery declines a
// later start that would need a window when neither it nor the start has a display.
std::optional<int> becomeOnlyProgram(const FrontendOptions& options, std::unique_ptr<HandOverServer>& server,
                                     std::shared_ptr<HandOverInbox> inbox, std::shared_ptr<std::atomic<bool>> windowDisplay)
{
    Environment::libraryFolder();   // makes the data folder, owner-only
    const auto folder = Environment::dataFolder();
    std::string why;
    auto receive = [inbox](const HandOverMessage::Message& message) {
        inbox->put(message);
        NSRunLoop::mainRunLoop()->performBlock([inbox] {
            while (inbox->handler) {
                const auto next = inbox->take();
                if (!next) break;
                inbox->handler(*next);
            }
        });
    };
    HandOverServer::Decline decline;
    if (options.deliverNotifications) {
        decline = [windowDisplay](const HandOverMessage::Message& message) {
            if (windowDisplay->load() || message.carriesDisplay()) return std::string();
            return std::string("no display to open a window on");
        };
    }
    switch (HandOverServer::start(folder, receive, server, why, decline)) {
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
    if (options.url) message = {HandOverMessage::Message::Kind::OpenURL, *options.url, {}};
    // A running program that turns into the window opens it where this start was made.
    message.display = HandOverMessage::displayOfThisProcess();
    std::string answer;
    if (!HandOverServer::handOver(folder, message, answer)) {
        std::cerr << "trevanolix: the running program did not take it: " << answer << "\n";
        return 1;
    }
    return 0;
}

// The window a delivery turns into opens on the display of the start that asked for it (the menu's),
// which may be another than the one the delivery was started with, or the only one. Its variables
// replace the delivery's own; a start without a display leaves them as they are.
void takeDisplayOf(const HandOverMessage::Message& message)
{
    if (!message.carriesDisplay()) return;
    for (const char* name : HandOverMessage::kDisplayVariables) {
        const auto it = message.display.find(name);
        if (it != message.display.end()) setenv(name, it->second.c_str(), 1);
        else unsetenv(name);
    }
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
    // Links are taken as the window's desktop takes them, and recorded for expect-opened, but nothing
    // opens on the desktop. A script's clock only moves with its commands: the desktop's answers come
    // between them.
    auto settings = desktopSettings(false, options.desktopNotifications, false, false);
    settings.recordLinks = true;
    settings.answersBetweenSteps = true;
    auto desktop = std::make_shared<DesktopSession>(settings);
    DesktopServices::install(desktop);
    host.launch();
    openURLAfterLaunch(options);
    ScriptDriver driver(host, std::cout, std::cerr);
    const int status = driver.run(options.scriptPath ? static_cast<std::istream&>(file) : std::cin);
    finish();
    DesktopServices::install(nullptr);
    return status;
}

// The window. `desktop`: the session a delivery that turns into the window hands on, with the
// notifications it still shows (a click on one raises this window); null: a session of its own.
int runWindow(const FrontendOptions& options, ApplicationHost& host, const std::string& program,
              const std::shared_ptr<HandOverInbox>& inbox, std::shared_ptr<DesktopSession> desktop = nullptr)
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
    if (!desktop) {
        auto services = desktopSettings(true, true, true, true);
        // A script's clock only moves with its commands: the desktop's answers come between them.
        services.answersBetweenSteps = options.scriptPath.has_value();
        desktop = std::make_shared<DesktopSession>(services);
    }
    // Every commit of a shown window draws (a delivery before drew nothing).
    CATransaction::setDrawsOnCommit(true);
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
        inbox->handler = [&frontend](const HandOverMessage::Message& message) {
            frontend.raise();
            if (message.kind == HandOverMessage::Message::Kind::OpenURL)
                UIApplication::sharedApplication()->openURLFromSourceApplication(message.url, "");
        };
        host.launch();
        frontend.showBadge(host.application()->applicationIconBadgeNumber());
        openURLAfterLaunch(options);
        status = options.scriptPath ? frontend.runScript(script) : frontend.run();
        inbox->handler = nullptr;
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
// window to handle it (as the phone launches an application in the background). Ends when no shown
// notification waits any more, or answers what turns it into the window program: a click on a
// notification (Activate), or a later start (the menu, the login's return) handing itself over, since
// this process holds the data folder. It then stays the one program of the folder and keeps its
// notifications on the screen, so that a later click on one raises that window.
std::optional<HandOverMessage::Message> runDelivery(ApplicationHost& host, const std::shared_ptr<DesktopSession>& desktop,
                                                    const std::shared_ptr<HandOverInbox>& inbox)
{
    // How long the shown notifications are waited for.
    constexpr double kWaitSeconds = 600;
    Clock::setReal();
    CATransaction::setDrawsOnCommit(false);
    bool launched = false;
    std::optional<HandOverMessage::Message> window;
    desktop->beforeResponse = [&](const std::string& key) {
        if (key == "default") {
            window = HandOverMessage::Message{};
            return false;
        }
        if (!launched) {
            launched = true;
            host.launch();
            host.application()->enterBackground();
        }
        return true;
    };
    inbox->handler = [&window](const HandOverMessage::Message& message) {
        if (!window) window = message;
    };
    DesktopServices::install(desktop);
    auto application = UIApplication::sharedApplication();
    auto loop = NSRunLoop::mainRunLoop();
    const NSDate deadline = Clock::now().dateByAddingTimeInterval(kWaitSeconds);
    while (desktop->notificationsShown() > 0 && !window && Clock::now() < deadline) {
        loop->runMode(NSDefaultRunLoopMode, std::min(deadline, Clock::now().dateByAddingTimeInterval(1)));
    }
    application.reset();
    finish();
    // A start that came while this one wound down still gets its window.
    if (!window) window = inbox->take();
    inbox->handler = nullptr;
    DesktopServices::install(nullptr);
    desktop->beforeResponse = nullptr;
    return window;
}

// What the components say goes to the system log, as on the phone: the data folder's log file, which
// the user reads when something went wrong; the terminal stays quiet unless --verbose echoes it there.
void openLog(const FrontendOptions& options)
{
    const auto file = Environment::logsFolder() / "trevanolix.log";
    if (!NSLogToFile(file, options.verbose))
        std::cerr << "trevanolix: cannot write the log " << file.string() << "; it goes to standard error\n";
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
    openLog(*options);
    loadLaunchLibrariesInBackground();
    ApplicationHost host(std::move(makeDelegate));
    try {
        std::unique_ptr<HandOverServer> server;
        auto inbox = std::make_shared<HandOverInbox>();
        auto windowDisplay = std::make_shared<std::atomic<bool>>(hasDisplay());
        if (auto status = becomeOnlyProgram(*options, server, inbox, windowDisplay)) return *status;
        if (options->deliverNotifications) {
            // The window's session from the start: the delivery may turn into the window, which keeps
            // the notifications shown (links and mail are only asked for by screens).
            auto desktop = std::make_shared<DesktopSession>(desktopSettings(true, true, true, true));
            const auto window = runDelivery(host, desktop, inbox);
            if (!window) return 0;
            takeDisplayOf(*window);
            if (window->carriesDisplay()) windowDisplay->store(true);
            FrontendOptions windowOptions;
            if (window->kind == HandOverMessage::Message::Kind::OpenURL) windowOptions.url = window->url;
            return runWindow(windowOptions, host, program, inbox, desktop);
        }
        if (options->headless) {
            // A script takes what a later start hands over at its next step.
            inbox->handler = [](const HandOverMessage::Message& message) {
                if (message.kind == HandOverMessage::Message::Kind::OpenURL)
                    UIApplication::sharedApplication()->openURLFromSourceApplication(message.url, "");
            };
            return runHeadless(*options, host);
        }
        return runWindow(*options, host, program, inbox);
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
