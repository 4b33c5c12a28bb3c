#include "platform/frontend/WindowFrontend.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <iostream>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSTimer.h"
#include "platform/frontend/ApplicationHost.h"
#include "platform/frontend/ScriptDriver.h"
#include "platform/frontend/WindowEventDescriptor.h"
#include "platform/system/SDLLibrary.h"
#include "platform/system/SystemSoundOutput.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIScreen.h"

namespace {

// SDL's functions; reached only once open() found the library.
const SDLLibrary& sdl() { return *SDLLibrary::shared(); }

// Frames are rendered at most this often; work that comes sooner waits for the next frame.
constexpr double kFrameInterval = 1.0 / 60;
// Without an event descriptor the loop looks for window events this often.
constexpr double kEventPollInterval = 1.0 / 100;

// Ctrl-C and termination close the window as its close button does. The handler only writes a byte
// to a pipe that the run loop watches (nothing else is safe in a signal handler); it restarts the
// interrupted calls, so the windowing library never sees them fail.
int quitPipe[2] = {-1, -1};

extern "C" void quitSignalHandler(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(quitPipe[1], &byte, 1);
    errno = saved;
}

void setQuitSignals(bool caught)
{
    struct sigaction action{};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    action.sa_handler = caught ? quitSignalHandler : SIG_DFL;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

std::string windowTitle()
{
    auto name = NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleDisplayName");
    return name && name->isString() ? *name->asString() : std::string("Trevanolix");
}

// The largest window scale, in steps of 1/20, that fits the desktop's usable height (at most 1).
double fittingScale(int pixelHeight)
{
    SDL_Rect usable;
    if (sdl().SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.h <= 0) return 1;
    // Room for the window's title bar.
    const double room = double(usable.h - 40) / double(pixelHeight);
    if (room >= 1) return 1;
    return std::max(0.25, std::floor(room * 20) / 20);
}

}  // namespace

WindowFrontend::WindowFrontend(ApplicationHost& host, Settings settings) : host_(host), settings_(std::move(settings)) {}

WindowFrontend::~WindowFrontend() { close(); }

bool WindowFrontend::open(std::string& error)
{
    std::string why;
    if (!SDLLibrary::shared(&why)) {
        error = "cannot open a window: " + why;
        return false;
    }
    sdl().SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    sdl().SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // The signals are ours (below), so that they reach the run loop.
    sdl().SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (sdl().SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot open a window: ") + sdl().SDL_GetError();
        return false;
    }
    videoStarted_ = true;
    const double scale = settings_.windowScale > 0 ? settings_.windowScale : fittingScale(renderer_.height());
    windowWidth_ = std::max(1, int(std::lround(renderer_.width() * scale)));
    windowHeight_ = std::max(1, int(std::lround(renderer_.height() * scale)));
    window_ = sdl().SDL_CreateWindow(windowTitle().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, windowWidth_, windowHeight_, 0);
    if (window_) {
        sdlRenderer_ = sdl().SDL_CreateRenderer(window_, -1, 0);
        if (!sdlRenderer_) sdlRenderer_ = sdl().SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (sdlRenderer_) {
        sdl().SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        texture_ = sdl().SDL_CreateTexture(sdlRenderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, renderer_.width(),
                                     renderer_.height());
    }
    if (!texture_) {
        error = std::string("cannot open a window: ") + sdl().SDL_GetError();
        close();
        return false;
    }
    sdl().SDL_StartTextInput();

    // The run loop sleeps until the window's next event: on the X connection when there is one, else
    // on a short timer.
    auto loop = NSRunLoop::mainRunLoop();
    eventDescriptor_ = windowEventDescriptor(window_);
    if (eventDescriptor_ >= 0) {
        loop->addFileDescriptor(eventDescriptor_, [] { sdl().SDL_PumpEvents(); });
    } else {
        pollTimer_ = NSTimer::timerWithTimeInterval(kEventPollInterval, true, [](NSTimer&) { sdl().SDL_PumpEvents(); });
        loop->addTimer(pollTimer_, NSRunLoopCommonModes);
    }
    if (quitPipe[0] < 0 && pipe2(quitPipe, O_CLOEXEC | O_NONBLOCK) != 0) quitPipe[0] = quitPipe[1] = -1;
    if (quitPipe[0] >= 0) {
        loop->addFileDescriptor(quitPipe[0], [this] {
            char bytes[16];
            while (read(quitPipe[0], bytes, sizeof bytes) > 0) {
            }
            quit_ = true;
        });
        setQuitSignals(true);
    }
    SystemSoundOutput::setEnabled(!settings_.mute);
    return true;
}

void WindowFrontend::close()
{
    if (quitPipe[0] >= 0) {
        setQuitSignals(false);
        NSRunLoop::mainRunLoop()->removeFileDescriptor(quitPipe[0]);
        ::close(quitPipe[0]);
        ::close(quitPipe[1]);
        quitPipe[0] = quitPipe[1] = -1;
    }
    if (eventDescriptor_ >= 0) NSRunLoop::mainRunLoop()->removeFileDescriptor(eventDescriptor_);
    eventDescriptor_ = -1;
    if (pollTimer_) pollTimer_->invalidate();
    pollTimer_.reset();
    if (texture_) sdl().SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    if (sdlRenderer_) sdl().SDL_DestroyRenderer(sdlRenderer_);
    sdlRenderer_ = nullptr;
    if (window_) sdl().SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (videoStarted_) sdl().SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoStarted_ = false;
}

void WindowFrontend::raise()
{
    if (!window_) return;
    sdl().SDL_RestoreWindow(window_);
    sdl().SDL_RaiseWindow(window_);
}

void WindowFrontend::showBadge(int64_t badge)
{
    if (!window_) return;
    const std::string title = badge > 0 ? windowTitle() + " (" + std::to_string(badge) + ")" : windowTitle();
    sdl().SDL_SetWindowTitle(window_, title.c_str());
    if (badge > 0) sdl().SDL_FlashWindow(window_, SDL_FLASH_UNTIL_FOCUSED);
}

std::string WindowFrontend::title() const
{
    const char* title = window_ ? sdl().SDL_GetWindowTitle(window_) : nullptr;
    return title ? title : "";
}

void WindowFrontend::screenPointForWindowPixel(int x, int y, double& screenX, double& screenY) const
{
    const CGRect screen = UIScreen::mainScreen()->bounds();
    screenX = (double(x) + 0.5) * screen.size.width / double(std::max(windowWidth_, 1));
    screenY = (double(y) + 0.5) * screen.size.height / double(std::max(windowHeight_, 1));
}

void WindowFrontend::minimised(bool away)
{
    auto app = host_.application();
    if (away) {
        input_.fingerCancel();
        if (app->applicationState() != UIApplicationStateBackground) app->enterBackground();
    } else if (app->applicationState() == UIApplicationStateBackground) {
        app->enterForeground();
    }
}

void WindowFrontend::handleEvent(const SDL_Event& event)
{
    auto point = [this](int x, int y) {
        double sx = 0, sy = 0;
        screenPointForWindowPixel(x, y, sx, sy);
        return CGPointMake(sx, sy);
    };
    auto app = host_.application();
    switch (event.type) {
    case SDL_QUIT:
        quit_ = true;
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID)
            input_.fingerDown(point(event.button.x, event.button.y));
        break;
    case SDL_MOUSEMOTION:
        if (input_.isFingerDown()) input_.fingerMove(point(event.motion.x, event.motion.y));
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT && input_.isFingerDown()) input_.fingerUp(point(event.button.x, event.button.y));
        break;
    case SDL_TEXTINPUT:
        ScreenInput::typeText(event.text.text);
        break;
    case SDL_KEYDOWN:
        switch (event.key.keysym.sym) {
        case SDLK_ESCAPE:
            if (!event.key.repeat) input_.goBack();
            break;
        case SDLK_BACKSPACE:
            ScreenInput::deleteBackward();
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            ScreenInput::typeText("\n");
            break;
        default:
            break;
        }
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
            minimised(true);
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
            minimised(false);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            input_.fingerCancel();
            app->resignActive();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (app->applicationState() == UIApplicationStateInactive) app->becomeActive();
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            if (framesShown_ > 0) present();
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

bool WindowFrontend::presentIfChanged()
{
    const auto changed = renderer_.render();
    if (!changed || !texture_) return false;
    const SDL_Rect rect{changed->x, changed->y, changed->width, changed->height};
    const uint32_t* first = renderer_.pixels().data() + size_t(changed->y) * size_t(renderer_.width()) + size_t(changed->x);
    sdl().SDL_UpdateTexture(texture_, &rect, first, renderer_.width() * 4);
    present();
    ++framesShown_;
    return true;
}

void WindowFrontend::presentFrame()
{
    if (presentIfChanged()) return;
    present();
    ++framesShown_;
}

void WindowFrontend::present()
{
    if (!sdlRenderer_ || !texture_) return;
    sdl().SDL_RenderClear(sdlRenderer_);
    sdl().SDL_RenderCopy(sdlRenderer_, texture_, nullptr, nullptr);
    sdl().SDL_RenderPresent(sdlRenderer_);
}

int WindowFrontend::run()
{
    auto loop = NSRunLoop::mainRunLoop();
    // What the launch left to do before the first frame.
    loop->runFor(0);
    bool renderDue = true;
    double lastRender = -1e9;
    for (;;) {
        SDL_Event event;
        while (!quit_ && sdl().SDL_PollEvent(&event)) handleEvent(event);
        auto app = host_.application();
        if (quit_ || app->isTerminated()) break;

        const double now = Clock::monotonicSeconds();
        if (renderDue && now - lastRender >= kFrameInterval) {
            // Counting frames, every pass presents one, changed or not, so that a still screen ends too.
            const bool counting = settings_.frames > 0;
            if (counting) presentFrame();
            else presentIfChanged();
            renderDue = counting;
            lastRender = now;
            if (counting && framesShown_ >= settings_.frames) break;
        }
        // Rendering may have read window events off the connection: look before sleeping.
        sdl().SDL_PumpEvents();
        if (sdl().SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
            renderDue = true;
            continue;
        }
        const NSDate limit = renderDue ? Clock::now().dateByAddingTimeInterval(lastRender + kFrameInterval - now)
                                       : NSDate::distantFuture();
        loop->runMode(NSDefaultRunLoopMode, limit);
        renderDue = true;
    }

    return finishRun();
}

int WindowFrontend::finishRun()
{
    auto app = host_.application();
    if (!app->isTerminated()) app->terminate();
    if (settings_.screenshotPath && !renderer_.pixels().empty()) {
        if (!renderer_.writePNG(*settings_.screenshotPath)) {
            NSLog("Cannot write the screenshot %s", settings_.screenshotPath->string().c_str());
            return 1;
        }
    }
    return 0;
}

int WindowFrontend::runScript(std::istream& script)
{
    ScriptDriver driver(host_, std::cout, std::cerr);
    ScriptDriver::Window window;
    window.beforeCommand = [this] {
        SDL_Event event;
        while (sdl().SDL_PollEvent(&event)) handleEvent(event);
        presentFrame();
    };
    window.moveAway = [this](bool away) {
        // Without a window manager nothing answers the request: the application is told at once, as
        // the window's event would tell it.
        if (away) sdl().SDL_MinimizeWindow(window_);
        else raise();
        minimised(away);
    };
    driver.setWindow(std::move(window));
    int status = driver.run(script);
    if (!host_.application()->isTerminated()) presentFrame();
    const int finished = finishRun();
    return status != 0 ? status : finished;
}
