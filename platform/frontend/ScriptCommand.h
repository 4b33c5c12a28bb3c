#pragma once
// ScriptCommand: one line of a headless script (ScriptDriver.h lists the commands), read into its
// command and checked arguments before anything of the application runs. Reading is pure: it touches
// no application, screen or clock, and never throws.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/graphics/CGGeometry.h"

struct ScriptCommand {
    enum class Kind {
        Nothing,   // a blank line or a comment
        Tap, TapAt, Swipe, Type, DeleteRow, Switch, Pick, PickTime, Wait, Background, Foreground, Action,
        OpenURL, Restart, Expect, ExpectNot, Dump, Shot, Quit, ExpectOpened, Return, WaitNetwork, WaitDesktop,
    };
    // How long wait-network and wait-desktop wait in real time without an argument, and at most.
    static constexpr double DefaultRealTimeWait = 30;
    static constexpr double MaxRealTimeWait = 600;
    enum class Direction { Left, Right, Up, Down };

    Kind kind = Kind::Nothing;
    // The text argument (tap, type, action, open-url, expect, expect-not, expect-opened, shot), quotes
    // dropped.
    std::string text;
    CGPoint point{0, 0};                       // tap-at
    Direction direction = Direction::Left;     // swipe
    int64_t row = 0;                           // delete-row, switch, pick (the wheel's row)
    int64_t component = 0;                     // pick (the wheel)
    bool on = false;                           // switch
    int64_t hour = 0, minute = 0;              // pick-time
    double seconds = 0;                        // wait, wait-network, wait-desktop

    // The command of one line. Empty, with the reason in `why` (the text a failing script prints:
    // "unknown command", "needs an argument", "wants two numbers, X and Y", ...), when the line is not
    // one: an unknown command, a missing or superfluous argument, or an argument out of its form or range.
    static std::optional<ScriptCommand> parse(const std::string& line, std::string& why);
    // The line as written without blanks at its ends (for messages).
    static std::string trimmed(const std::string& line);
    // A text that is wholly a decimal integer ("7", "-3"; not "7x", " 7"); empty otherwise.
    static std::optional<int64_t> wholeNumber(const std::string& text);
};
