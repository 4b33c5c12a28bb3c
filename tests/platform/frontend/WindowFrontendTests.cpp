#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>
#include <cstring>
#include <sstream>

#include "platform/foundation/NSRunLoop.h"
#include "platform/frontend/ScreenViews.h"
#include "platform/frontend/WindowFrontend.h"
#include "platform/system/SDLLibrary.h"
#include "platform/ui/UILocalNotification.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIScreen.h"
#include "tests/platform/frontend/FrontendTestSupport.h"

namespace {

// The window on SDL's display-less video driver; the events a desktop would send are made by hand.
class WindowFrontendTest : public FrontendTest {
protected:
    void SetUp() override { open(0.5); }   // one window pixel a point
    void open(double scale)
    {
        FrontendTest::SetUp();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        WindowFrontend::Settings settings;
        settings.windowScale = scale;
        settings.mute = true;
        window = std::make_unique<WindowFrontend>(*host, settings);
        std::string error;
        ASSERT_TRUE(window->open(error)) << error;
    }
    void TearDown() override
    {
        window.reset();
        unsetenv("SDL_VIDEODRIVER");
        FrontendTest::TearDown();
    }

    void send(SDL_Event event)
    {
        window->handleEvent(event);
        NSRunLoop::mainRunLoop()->runFor(0.5);
    }
    void mouse(Uint32 type, int x, int y)
    {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
            e.motion.state = SDL_BUTTON_LMASK;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        send(e);
    }
    void click(const std::string& text)
    {
        const auto found = ScreenViews::frontmostShowing(text);
        ASSERT_TRUE(found) << text;
        // Window pixels a point.
        const double scale = window->windowWidth() / UIScreen::mainScreen()->bounds().size.width;
        const CGPoint p = found->screenCenter();
        mouse(SDL_MOUSEBUTTONDOWN, int(p.x * scale), int(p.y * scale));
        mouse(SDL_MOUSEBUTTONUP, int(p.x * scale), int(p.y * scale));
    }
    void key(SDL_Keycode code)
    {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = code;
        send(e);
    }
    void windowEvent(Uint8 which)
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = which;
        send(e);
    }
    bool showing(const std::string& text) { return ScreenViews::frontmostShowing(text).has_value(); }

    // The first window pixel (x, y, in row order) whose colour is not what the screen's picture shows
    // there: the picture's pixel at one window pixel a screen pixel, the mean of its 2 x 2 block at half
    // that (bilinear filtering at half size), each channel within 1 of it. Empty when all are right.
    std::string firstWrongPixel()
    {
        SDL_Surface* surface = SDLLibrary::shared()->SDL_GetWindowSurface(window->sdlWindow());
        if (!surface) return "no surface";
        const auto& picture = window->renderer().pixels();
        const int width = window->renderer().width();
        const int factor = width / surface->w;
        for (int y = 0; y < surface->h; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const char*>(surface->pixels) + y * surface->pitch);
            for (int x = 0; x < surface->w; ++x) {
                for (int shift : {0, 8, 16}) {
                    int sum = 0;
                    for (int dy = 0; dy < factor; ++dy)
                        for (int dx = 0; dx < factor; ++dx)
                            sum += int(picture[size_t(y * factor + dy) * size_t(width) + size_t(x * factor + dx)] >> shift & 0xff);
                    const int expected = sum / (factor * factor), shown = int(row[x] >> shift & 0xff);
                    if (std::abs(shown - expected) > 1)
                        return std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(shown) + " for " +
                               std::to_string(expected);
                }
            }
        }
        return "";
    }

    std::unique_ptr<WindowFrontend> window;
};

TEST_F(WindowFrontendTest, TheWindowShowsTheScreenAtItsScaleAndPresentsOnlyChanges)
{
    EXPECT_EQ(window->windowWidth(), 320);
    EXPECT_EQ(window->windowHeight(), 568);
    EXPECT_EQ(window->renderer().width(), 640);   // rendered at the screen's scale, shown smaller
    double x = 0, y = 0;
    window->screenPointForWindowPixel(100, 200, x, y);
    EXPECT_DOUBLE_EQ(x, 100.5);
    EXPECT_DOUBLE_EQ(y, 200.5);

    EXPECT_TRUE(window->presentIfChanged());
    EXPECT_FALSE(window->presentIfChanged());
    EXPECT_EQ(window->framesShown(), 1);
    click("Count");
    EXPECT_TRUE(showing("Taps: 1"));
    EXPECT_TRUE(window->presentIfChanged());
    EXPECT_EQ(window->framesShown(), 2);
    // A frame presented on a still screen counts too (what --frames counts).
    window->presentFrame();
    window->presentFrame();
    EXPECT_EQ(window->framesShown(), 4);
}

TEST_F(WindowFrontendTest, TheWindowShowsThePictureScaledAndAChangeReachesIt)
{
    for (const double scale : {0.5, 1.0}) {
        SCOPED_TRACE("window scale " + std::to_string(scale));
        TearDown();
        open(scale);
        ASSERT_TRUE(window->presentIfChanged());
        EXPECT_EQ("", firstWrongPixel()) << "first frame";
        click("Count");
        ASSERT_TRUE(window->presentIfChanged());
        EXPECT_EQ("", firstWrongPixel()) << "after a change";
        // A frame of a still screen shows the same.
        window->presentFrame();
        EXPECT_EQ("", firstWrongPixel()) << "still screen";
    }
}

TEST_F(WindowFrontendTest, TheMouseIsAFingerAndEscapeTheBackKey)
{
    // Pressed, dragged off the button and released there: no tap.
    const CGPoint count = ScreenViews::frontmostShowing("Count")->screenCenter();
    mouse(SDL_MOUSEBUTTONDOWN, int(count.x), int(count.y));
    mouse(SDL_MOUSEMOTION, int(count.x), int(count.y) + 150);
    mouse(SDL_MOUSEBUTTONUP, int(count.x), int(count.y) + 150);
    EXPECT_TRUE(showing("Taps: 0"));
    click("Count");
    EXPECT_TRUE(showing("Taps: 1"));

    click("Details");
    EXPECT_TRUE(showing("Detail text"));
    key(SDLK_ESCAPE);
    EXPECT_FALSE(showing("Detail text"));
    click("Sheet");
    EXPECT_TRUE(showing("Sheet text"));
    key(SDLK_ESCAPE);
    EXPECT_FALSE(showing("Sheet text"));
}

TEST_F(WindowFrontendTest, TypingGoesToTheTextFieldBeingEdited)
{
    click("Name");
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "Bob");
    send(text);
    EXPECT_TRUE(showing("Bob"));
    key(SDLK_BACKSPACE);
    EXPECT_TRUE(showing("Bo"));
    EXPECT_FALSE(showing("Bob"));
}

TEST_F(WindowFrontendTest, MinimisingSendsTheApplicationToTheBackgroundAndClosingQuits)
{
    auto app = UIApplication::sharedApplication();
    windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    EXPECT_EQ(app->applicationState(), UIApplicationStateBackground);
    windowEvent(SDL_WINDOWEVENT_RESTORED);
    EXPECT_EQ(app->applicationState(), UIApplicationStateActive);
    EXPECT_FALSE(window->quitRequested());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    send(quit);
    EXPECT_TRUE(window->quitRequested());
}

TEST_F(WindowFrontendTest, AnotherWindowInFocusPutsTheApplicationOutOfFrontAndTheBadgeShowsInTheTitle)
{
    auto app = UIApplication::sharedApplication();
    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_EQ(app->applicationState(), UIApplicationStateInactive);
    // Out of front, a notification that falls due is delivered (to the desktop), not given to the screen.
    auto n = std::make_shared<UILocalNotification>();
    n->setFireDate(startDate().dateByAddingTimeInterval(5));
    app->scheduleLocalNotification(n);
    NSRunLoop::mainRunLoop()->runFor(10);
    EXPECT_EQ(app->deliveredLocalNotifications().size(), 1u);
    windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_EQ(app->applicationState(), UIApplicationStateActive);

    const std::string plain = window->title();
    window->showBadge(2);
    EXPECT_EQ(window->title(), plain + " (2)");
    window->showBadge(0);
    EXPECT_EQ(window->title(), plain);
}

TEST_F(WindowFrontendTest, AScriptRunsInTheWindowWhereBackgroundMinimisesIt)
{
    struct Case {
        const char* script;
        int status;
        size_t delivered;   // notifications delivered out of front
    };
    const Case cases[] = {
        // Away from the front, the notification due in 5 s is delivered; back in front, the taps count.
        {"tap Count\nbackground\nwait 10\nforeground\ntap Count\nexpect Taps: 2\n", 0, 1},
        {"tap Count\nexpect Taps: 5\ntap Count\n", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        TearDown();
        SetUp();
        auto app = UIApplication::sharedApplication();
        auto n = std::make_shared<UILocalNotification>();
        n->setFireDate(startDate().dateByAddingTimeInterval(5));
        app->scheduleLocalNotification(n);
        std::istringstream script(c.script);
        EXPECT_EQ(window->runScript(script), c.status);
        EXPECT_EQ(app->deliveredLocalNotifications().size(), c.delivered);
        // A frame before each line performed, and the application ended with the script.
        EXPECT_GE(window->framesShown(), 2);
        EXPECT_TRUE(app->isTerminated());
    }
}

}  // namespace
