#pragma once
// The program's command line: which front end runs, and its settings.
//
//   --headless            no window: commands from a script, a manual clock (ScriptDriver.h)
//   --script FILE         the script (headless: default standard input; window: the window runs it on
//                         a manual clock instead of the real time)
//   --now "YYYY-MM-DD HH:MM"  the clock's start in local time (with a script; default: the real time),
//                         within the times the program serves (ClockRange.h)
//   --window-scale F      the window's size against the phone's pixels, 0.25 to 2 (default: 1, or
//                         what fits the desktop)
//   --mute                no sound (window)
//   --frames N            close after N frames were shown (window)
//   --screenshot FILE     write the last shown frame as PNG when closing (window)
//   --desktop-notifications  notifications go to the desktop's notification service (headless; the
//                         window always does)
//   --deliver-notifications  no window: shows the notifications that came due on the desktop, handles
//                         a chosen action, and ends (what the service manager's timer starts)
//   URL                   opens the URL in the program running on the data folder, or after launch
//   --help

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/NSDate.h"

struct FrontendOptions {
    bool headless = false;
    bool help = false;
    std::optional<std::string> scriptPath;
    std::optional<NSDate> now;
    double windowScale = 0;   // 0: fit the desktop
    bool mute = false;
    int64_t frames = 0;       // 0: until the window is closed
    std::optional<std::string> screenshotPath;
    bool desktopNotifications = false;
    bool deliverNotifications = false;
    std::optional<std::string> url;

    // The options of argv[1...]; empty with the reason in `error` when they are wrong. `--now` is read
    // in the default time zone.
    static std::optional<FrontendOptions> parse(int argc, const char* const argv[], std::string& error);
    static std::string usage(const std::string& program);
};
