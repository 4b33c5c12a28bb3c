#include "platform/frontend/WindowFrontend.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <iostream>
#include <vector>

#include <cairo.h>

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

// The window pixels that show screen pixels [first, first + count) at `scale` window pixels a screen
// pixel: one more on each side, which bilinear filtering blends into, clipped to [0, limit).
void windowSpan(int first, int count, double scale, int limit, int& from, int& length)
{
    from = std::max(0, int(std::floor(first * scale)) - 1);
    const int to = std::min(limit, int(std::ceil((first + count) * scale)) + 1);
    length = std::max(0, to - from);
}

// Paints window pixels [x, x + w) x [y, y + h) of a window `windowWidth` x `windowHeight` from the
// screen's picture, into `target` (32-bit 0xXXRRGGBB words, `stride` bytes a row, its first word at window
// pixel (originX, originY)). At one window pixel a screen pixel it is a copy; otherwise each window
// pixel is the bilinear blend of the screen pixels about its centre, edges repeated outward.
void paintScaled(const ScreenRenderer& renderer, int windowWidth, int windowHeight, unsigned char* target, int stride,
                 int originX, int originY, int x, int y, int w, int h)
{
    auto* pixels = reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(renderer.pixels().data()));
    cairo_surface_t* source =
        cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_RGB24, renderer.width(), renderer.height(), renderer.width() * 4);
    cairo_surface_t* destination = cairo_image_surface_create_for_data(target, CAIRO_FORMAT_RGB24, w + (x - originX),
                                                                       h + (y - originY), stride);
    cairo_t* cr = cairo_create(destination);
    cairo_translate(cr, -originX, -originY);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    cairo_scale(cr, double(windowWidth) / renderer.width(), double(windowHeight) / renderer.height());
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    const bool same = windowWidth == renderer.width() && windowHeight == renderer.height();
    cairo_pattern_set_filter(pattern, same ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_finish(destination);
    cairo_surface_destroy(destination);
    cairo_surface_destroy(source);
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
    // The picture is drawn by cairo on the processor: the window's surface (the X server's shared memory
    // where it has it) shows it. Without this SDL would put a 3-D renderer under that surface, loading
    // the OpenGL stack (a software rasteriser where there is no GPU) for a copy of 2-D pixels.
    sdl().SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (sdl().SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot open a window: ") + sdl().SDL_GetError();
        return false;
    }
    videoStarted_ = true;
    const double scale = settings_.windowScale > 0 ? settings_.windowScale : fittingScale(renderer_.height());
    windowWidth_ = std::max(1, int(std::lround(renderer_.width() * scale)));
    windowHeight_ = std::max(1, int(std::lround(renderer_.height() * scale)));
    window_ = sdl().SDL_CreateWindow(windowTitle().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, windowWidth_, windowHeight_, 0);
    if (!window_ || !sdl().SDL_GetWindowSurface(window_)) {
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
    shownSurface_ = nullptr;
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
    if (!changed || !window_) return false;
    if (!showPixels(*changed)) return false;
    ++framesShown_;
    return true;
}

bool WindowFrontend::showPixels(const ScreenRenderer::PixelRect& changed)
{
    SDL_Surface* surface = sdl().SDL_GetWindowSurface(window_);
    if (!surface || renderer_.pixels().empty()) return false;
    // A new surface (the first, or one the window made anew) has none of the picture yet.
    ScreenRenderer::PixelRect part = changed;
    if (surface != shownSurface_) part = {0, 0, renderer_.width(), renderer_.height()};
    shownSurface_ = surface;
    const double scaleX = double(surface->w) / renderer_.width(), scaleY = double(surface->h) / renderer_.height();
    SDL_Rect rect;
    windowSpan(part.x, part.width, scaleX, surface->w, rect.x, rect.w);
    windowSpan(part.y, part.height, scaleY, surface->h, rect.y, rect.h);
    if (rect.w <= 0 || rect.h <= 0) return true;
    auto* pixels = static_cast<unsigned char*>(surface->pixels);
    const Uint32 format = surface->format->format;
    if (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) {
        // The window's pixels are words as cairo's: painted in place.
        paintScaled(renderer_, surface->w, surface->h, pixels, surface->pitch, 0, 0, rect.x, rect.y, rect.w, rect.h);
    } else {
        // Another layout (a display of fewer colours): painted beside, then converted into place.
        std::vector<uint32_t> part32(size_t(rect.w) * size_t(rect.h));
        paintScaled(renderer_, surface->w, surface->h, reinterpret_cast<unsigned char*>(part32.data()), rect.w * 4, rect.x,
                    rect.y, rect.x, rect.y, rect.w, rect.h);
        unsigned char* first = pixels + size_t(rect.y) * size_t(surface->pitch) + size_t(rect.x) * surface->format->BytesPerPixel;
        sdl().SDL_ConvertPixels(rect.w, rect.h, SDL_PIXELFORMAT_RGB888, part32.data(), rect.w * 4, format, first, surface->pitch);
    }
    sdl().SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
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
    if (!window_ || renderer_.pixels().empty()) return;
    SDL_Surface* surface = sdl().SDL_GetWindowSurface(window_);
    if (surface && surface == shownSurface_) sdl().SDL_UpdateWindowSurface(window_);
    else showPixels({0, 0, renderer_.width(), renderer_.height()});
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
