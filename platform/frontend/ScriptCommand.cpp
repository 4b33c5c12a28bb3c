/*
 * Reads one script line into a ScriptCommand. parse trims the line, splits off the first word as
 * the command, finds it in kCommands, and checks that the argument is present or absent as the
 * grammar wants. It then hands the argument to readArgument, which fills the fields of that kind.
 * unquote, words and number are the small readers the argument checks share, and nothing is kept
 * between calls.
 */
#include "platform/frontend/ScriptCommand.h"

#include <charconv>
#include <cmath>
#include <sstream>
#include <vector>

namespace {

using Kind = ScriptCommand::Kind;

std::string unquote(std::string s)
{
    // Drops one pair of quotes only when both ends have one: "a b" gives a b, while a text that
    // only starts with a quote stays as it is.
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
    return s;
}

std::vector<std::string> words(const std::string& s)
{
    std::istringstream in(s);
    std::vector<std::string> out;
    // Splits on any run of blanks; leading and trailing blanks give no empty words.
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

std::optional<double> number(const std::string& s)
{
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be the number, and infinities and NaN are refused: "1.5" gives 1.5,
    // while "1.5s" and "inf" give none.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

struct Grammar {
    const char* name;
    Kind kind;
    bool takesArgument;
    bool argumentOptional = false;   // the argument may be left out
};

// Names are matched exactly, in table order; only wait-network and wait-desktop may leave out
// their argument.
constexpr Grammar kCommands[] = {
    {"tap", Kind::Tap, true},           {"tap-at", Kind::TapAt, true},         {"swipe", Kind::Swipe, true},
    {"type", Kind::Type, true},         {"delete-row", Kind::DeleteRow, true}, {"switch", Kind::Switch, true},
    {"pick", Kind::Pick, true},         {"pick-time", Kind::PickTime, true},   {"wait", Kind::Wait, true},
    {"background", Kind::Background, false}, {"foreground", Kind::Foreground, false}, {"action", Kind::Action, true},
    {"open-url", Kind::OpenURL, true},  {"restart", Kind::Restart, false},    {"expect", Kind::Expect, true},
    {"expect-not", Kind::ExpectNot, true}, {"dump", Kind::Dump, false},       {"shot", Kind::Shot, true},
    {"quit", Kind::Quit, false},        {"expect-opened", Kind::ExpectOpened, true}, {"return", Kind::Return, false},
    {"wait-network", Kind::WaitNetwork, true, true}, {"wait-desktop", Kind::WaitDesktop, true, true},
};

bool refuse(std::string& why, const char* reason)
{
    why = reason;
    return false;
}

// Reads the argument of a command that takes one; false with `why` when it is out of form.
bool readArgument(ScriptCommand& c, const std::string& argument, std::string& why)
{
    switch (c.kind) {
    case Kind::TapAt: {
        const auto w = words(argument);
        // Any count other than two words leaves both values empty, so "10" or "10 20 30" is
        // refused just like a non-number.
        const auto x = w.size() == 2 ? number(w[0]) : std::nullopt;
        const auto y = w.size() == 2 ? number(w[1]) : std::nullopt;
        if (!x || !y) return refuse(why, "wants two numbers, X and Y");
        c.point = CGPointMake(*x, *y);
        return true;
    }
    case Kind::Swipe:
        if (argument == "left") c.direction = ScriptCommand::Direction::Left;
        else if (argument == "right") c.direction = ScriptCommand::Direction::Right;
        else if (argument == "up") c.direction = ScriptCommand::Direction::Up;
        else if (argument == "down") c.direction = ScriptCommand::Direction::Down;
        else return refuse(why, "wants a direction: left, right, up or down");
        return true;
    case Kind::DeleteRow: {
        const auto n = ScriptCommand::wholeNumber(ScriptCommand::trimmed(argument));
        if (!n || *n < 0) return refuse(why, "wants a row number, from 0");
        c.row = *n;
        return true;
    }
    case Kind::Switch: {
        const auto w = words(argument);
        const auto n = w.size() == 2 ? ScriptCommand::wholeNumber(w[0]) : std::nullopt;
        if (!n || *n < 0 || (w[1] != "on" && w[1] != "off")) return refuse(why, "wants a row number and on or off");
        c.row = *n;
        c.on = w[1] == "on";
        return true;
    }
    case Kind::Pick: {
        const auto w = words(argument);
        const auto component = w.size() == 2 ? ScriptCommand::wholeNumber(w[0]) : std::nullopt;
        const auto row = w.size() == 2 ? ScriptCommand::wholeNumber(w[1]) : std::nullopt;
        if (!component || !row) return refuse(why, "wants two numbers, the wheel and the row");
        c.component = *component;
        c.row = *row;
        return true;
    }
    case Kind::PickTime: {
        const auto colon = argument.find(':');
        // Hour and minute are the whole texts on either side of the first colon: "7:05" gives 7
        // and 5, while "24:00" or "7:60" is out of range.
        const auto hour = colon == std::string::npos ? std::nullopt : ScriptCommand::wholeNumber(argument.substr(0, colon));
        const auto minute = colon == std::string::npos ? std::nullopt : ScriptCommand::wholeNumber(argument.substr(colon + 1));
        if (!hour || !minute || *hour < 0 || *hour > 23 || *minute < 0 || *minute > 59) return refuse(why, "wants a time HH:MM");
        c.hour = *hour;
        c.minute = *minute;
        return true;
    }
    case Kind::Wait: {
        const auto seconds = number(argument);
        if (!seconds || *seconds < 0) return refuse(why, "wants a number of seconds, not below 0");
        c.seconds = *seconds;
        return true;
    }
    case Kind::WaitNetwork:
    case Kind::WaitDesktop: {
        const auto seconds = number(argument);
        // Unlike wait, zero is refused here, and the ceiling is MaxRealTimeWait, which the message
        // gives as 600.
        if (!seconds || *seconds <= 0 || *seconds > ScriptCommand::MaxRealTimeWait)
            return refuse(why, "wants a number of seconds, above 0 and at most 600");
        c.seconds = *seconds;
        return true;
    }
    default:
        // The remaining kinds that take an argument keep it as text: tap, type, action, open-url,
        // expect, expect-not, expect-opened and shot.
        c.text = argument;
        return true;
    }
}

}  // namespace

std::optional<int64_t> ScriptCommand::wholeNumber(const std::string& s)
{
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars takes no leading blank or plus sign, and a value beyond int64_t is an error, so
    // each of these gives none.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

std::string ScriptCommand::trimmed(const std::string& s)
{
    const auto begin = s.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return {};
    const auto end = s.find_last_not_of(" \t\r\n");
    return s.substr(begin, end - begin + 1);
}

std::optional<ScriptCommand> ScriptCommand::parse(const std::string& rawLine, std::string& why)
{
    const std::string line = trimmed(rawLine);
    // Blank lines and lines starting with # give a command of kind Nothing rather than an error.
    if (line.empty() || line.front() == '#') return ScriptCommand{};
    const auto space = line.find_first_of(" \t");
    const std::string command = line.substr(0, space);
    // The argument is the rest after the first blank, trimmed and then unquoted, so an argument of
    // just "" becomes empty and counts as missing.
    const std::string argument = space == std::string::npos ? std::string() : unquote(trimmed(line.substr(space)));
    for (const Grammar& g : kCommands) {
        if (command != g.name) continue;
        // This is true when the argument's presence is the opposite of what the grammar wants,
        // unless it is optional and left out: "dump x" takes no argument, "tap" alone needs one,
        // and "wait-network" alone passes.
        if (g.takesArgument == argument.empty() && !(g.argumentOptional && argument.empty())) {
            why = g.takesArgument ? "needs an argument" : "takes no argument";
            return std::nullopt;
        }
        ScriptCommand c;
        c.kind = g.kind;
        // The default is set before the argument is read, so an omitted argument leaves 30
        // seconds.
        if (c.kind == Kind::WaitNetwork || c.kind == Kind::WaitDesktop) c.seconds = DefaultRealTimeWait;
        if (g.takesArgument && !argument.empty() && !readArgument(c, argument, why)) return std::nullopt;
        return c;
    }
    why = "unknown command";
    return std::nullopt;
}
