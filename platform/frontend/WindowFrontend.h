#pragma once
// The window front end: the screen in an SDL2 window on the desktop. It shows the windows' rendered
// view trees at the screen's scale (ScreenRenderer) in the window's own surface, copying only what changed
// since the last frame (scaled by cairo, bilinear, where the window is smaller than the screen's picture);
// no 3-D driver is loaded for it;
// the left mouse button is a finger (press, drag, release become touches through ScreenInput, so a
// drag over a table row is its swipe); Escape is the back button; typed text, Backspace and Return go
// to the text field being edited. Minimising the window sends the application to the background,
// restoring it brings it back; while another window has the focus the application is inactive (not in
// front: its notifications go to the desktop); closing it (or Ctrl-C, SIGTERM) terminates the application. The clock
// runs in real time (a script, runScript, moves a manual one instead), the sounds play through the audio device (SystemSoundOutput) unless muted, and the
// main run loop sleeps until its next timer, the window's next event or a signal.
//
// Main thread only; one at a time.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "platform/frontend/ScreenInput.h"
#include "platform/frontend/ScreenRenderer.h"

class ApplicationHost;
class NSTimer;
struct SDL_Surface;
struct SDL_Window;
union SDL_Event;

class WindowFrontend {
public:
    struct Settings {
        double windowScale = 0;   // window pixels per screen pixel; 0: 1, or what fits the desktop
        bool mute = false;
        int64_t frames = 0;       // run() returns after this many frames were shown (0: never)
        std::optional<std::filesystem::path> screenshotPath;   // the last frame, written when run() ends
    };

    WindowFrontend(ApplicationHost& host, Settings settings);
    ~WindowFrontend();
    WindowFrontend(const WindowFrontend&) = delete;
    WindowFrontend& operator=(const WindowFrontend&) = delete;

    // Opens the window; false with the reason in `error` when there is no display or SDL fails.
    bool open(std::string& error);
    // Shows the application until the window is closed, the application terminates or `frames` frames
    // were shown; the application is terminated then. Answers the exit status (0; 1 when the screenshot
    // cannot be written).
    int run();
    // Runs the script's lines (ScriptDriver.h) in the window on the manual clock the caller set: the
    // window's events are taken and a frame shown before each line, "background" minimises the
    // window. The application is terminated at the end. Answers the script's exit status (1 too when
    // the screenshot cannot be written).
    int runScript(std::istream& script);

    // --- The steps of run(), for tests ---
    // Hands one window event on (touches, keys, background, closing).
    void handleEvent(const SDL_Event& event);
    // Renders the screen; copies the changed part into the window and shows it. False when nothing
    // changed.
    bool presentIfChanged();
    // Renders the screen and presents a frame whether or not it changed.
    void presentFrame();
    // Frames presented so far.
    int64_t framesShown() const { return framesShown_; }
    bool quitRequested() const { return quit_; }
    // The screen point under a pixel of the window.
    void screenPointForWindowPixel(int x, int y, double& screenX, double& screenY) const;
    int windowWidth() const { return windowWidth_; }
    // Brings the window to the front (restored when minimised).
    void raise();
    // The badge number in the window's title ("Trevanolix (1)"); a new non-zero badge asks for the
    // user's attention.
    void showBadge(int64_t badge);
    // The window's title as the desktop shows it.
    std::string title() const;
    int windowHeight() const { return windowHeight_; }
    const ScreenRenderer& renderer() const { return renderer_; }
    // SDL's window (null until open() succeeds): tests read what it shows.
    SDL_Window* sdlWindow() const { return window_; }

private:
    // Shows the window's surface as it is (all of it), after copying the whole picture into it when the
    // surface is new.
    void present();
    // Copies the screen pixels of `changed` into the window's surface, scaled to the window, and shows
    // that part. False when the window has no surface.
    bool showPixels(const ScreenRenderer::PixelRect& changed);
    void close();
    // The window was minimised (true) or restored: the application leaves the front or comes back.
    void minimised(bool away);
    // Terminates the application and writes the screenshot; answers 1 when it cannot be written.
    int finishRun();

    ApplicationHost& host_;
    Settings settings_;
    ScreenRenderer renderer_;
    ScreenInput input_;
    SDL_Window* window_ = nullptr;
    SDL_Surface* shownSurface_ = nullptr;   // the window surface the picture was last copied into (compared only)
    bool videoStarted_ = false;
    int eventDescriptor_ = -1;
    std::shared_ptr<NSTimer> pollTimer_;   // when the driver offers no descriptor: a timer that checks for events
    int windowWidth_ = 0;
    int windowHeight_ = 0;
    int64_t framesShown_ = 0;
    bool quit_ = false;
};
