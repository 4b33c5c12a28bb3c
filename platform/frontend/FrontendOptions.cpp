/*
 * Reads the front end's command line into FrontendOptions and writes its usage text. parse walks
 * the arguments once and takes a value for the options that need one. It turns --now into an
 * instant with localTime and daysFromCivil, and numbers into values with parseNumber. The
 * combinations are checked only after the loop, so the order of the options does not change them.
 * Any failure answers no options and leaves its message in `error`.
 */
#include "platform/frontend/FrontendOptions.h"

#include <charconv>
#include <cmath>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSTimeZone.h"
#include "platform/frontend/ClockRange.h"

namespace {

// Days from 1970-01-01 to a date of the Gregorian calendar (also before 1582).
int64_t daysFromCivil(int64_t year, int64_t month, int64_t day)
{
    // The year is counted from March, so January and February belong to the year before and a leap
    // day falls at the end of the counted year.
    year -= month <= 2;
    // Division rounds toward zero, so a negative year first moves down by 399 to land in the era
    // below; January of year 1 becomes year 0 here.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    // Months are counted from March: March gives (0 + 2) / 5 = 0, April (153 + 2) / 5 = 31 and May
    // 308 / 5 = 61, the days of the months before.
    const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 146097 is the number of days in 400 Gregorian years. Traced for 1970-01-01: year 1969, era
    // 4, yearOfEra 369, dayOfYear 306, dayOfEra 135080, and 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

// "YYYY-MM-DD HH:MM" in the default time zone. Read by hand and placed with the zone's offsets: a date
// formatter, or a calendar, would load their data for one line of every start.
std::optional<NSDate> localTime(const std::string& text)
{
    // Digits at [from, to) as a number; false when any is not a digit.
    auto number = [&text](size_t from, size_t to, int64_t& value) {
        value = 0;
        for (size_t i = from; i < to; ++i) {
            if (text[i] < '0' || text[i] > '9') return false;
            value = value * 10 + (text[i] - '0');
        }
        return true;
    };
    int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0;
    // Exactly sixteen characters with the separators in place, and digits only in the fields, so a
    // sign, a space or a one-digit month fails.
    if (text.size() != 16 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
        !number(0, 4, year) || !number(5, 7, month) || !number(8, 10, day) || !number(11, 13, hour) ||
        !number(14, 16, minute))
        return std::nullopt;
    // February holds 29 here; the leap test below turns day 29 away in other years.
    static constexpr int64_t kDaysInMonth[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // Four digits cap the year at 9999, and a year, month or day of zero is refused. Hours and
    // minutes cannot be negative, since only digits were read.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > kDaysInMonth[month - 1] ||
        (month == 2 && day == 29 && !leap) || hour > 23 || minute > 59)
        return std::nullopt;
    // The wall time as if it were UTC, then the zone's offset at the instant it names, found in two steps.
    // A wall time skipped by a daylight-saving change moves forward by the gap and one that comes twice
    // is the later, as the calendar places them.
    const double wall = double(daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60);
    const auto zone = NSTimeZone::defaultTimeZone();
    auto offsetAt = [&zone](double seconds) {
        return double(zone->secondsFromGMTForDate(NSDate::dateWithTimeIntervalSince1970(seconds)));
    };
    // The offset at the wall time read as a UTC instant can lie on the other side of a change, so
    // the second step takes the offset at this first guess. With a fixed offset of 3600 both steps
    // give 3600, and the answer is wall - 3600.
    const double first = wall - offsetAt(wall);
    return NSDate::dateWithTimeIntervalSince1970(wall - offsetAt(first));
}

template <class T>
std::optional<T> parseNumber(const std::string& text)
{
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A trailing character fails as well as an empty string: "1.5x" stops before the x. from_chars
    // takes no leading spaces or '+'.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<FrontendOptions> FrontendOptions::parse(int argc, const char* const argv[], std::string& error)
{
    FrontendOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument whatever it is and moves i past it, so "--script --mute" names a
        // script called --mute.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return std::nullopt;
            }
            return std::string(argv[++i]);
        };
        if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--mute") {
            o.mute = true;
        } else if (arg == "--script") {
            auto v = value();
            if (!v) return std::nullopt;
            o.scriptPath = *v;
        } else if (arg == "--now") {
            auto v = value();
            if (!v) return std::nullopt;
            o.now = localTime(*v);
            if (!o.now) {
                error = "--now wants a local time \"YYYY-MM-DD HH:MM\", not \"" + *v + "\"";
                return std::nullopt;
            }
            // The same range that the real clock is checked against at the start.
            if (!ClockRange::contains(*o.now)) {
                error = "--now \"" + *v + "\" lies outside the times the program can keep, " + ClockRange::text();
                return std::nullopt;
            }
        } else if (arg == "--window-scale") {
            auto v = value();
            if (!v) return std::nullopt;
            auto scale = parseNumber<double>(*v);
            // from_chars also reads "inf" and "nan", which the finiteness test turns away; both
            // ends of the range pass.
            if (!scale || !std::isfinite(*scale) || *scale < 0.25 || *scale > 2) {
                error = "--window-scale wants a number from 0.25 to 2";
                return std::nullopt;
            }
            o.windowScale = *scale;
        } else if (arg == "--frames") {
            auto v = value();
            if (!v) return std::nullopt;
            auto frames = parseNumber<int64_t>(*v);
            if (!frames || *frames < 1) {
                error = "--frames wants a count of at least 1";
                return std::nullopt;
            }
            o.frames = *frames;
        } else if (arg == "--screenshot") {
            auto v = value();
            if (!v) return std::nullopt;
            o.screenshotPath = *v;
        } else if (arg == "--desktop-notifications") {
            o.desktopNotifications = true;
        } else if (arg == "--deliver-notifications") {
            o.deliverNotifications = true;
        } else if (arg == "--verbose") {
            o.verbose = true;
        } else if (!arg.empty() && arg[0] != '-' && !o.url) {
            o.url = arg;
        } else {
            error = "unknown option " + arg;
            return std::nullopt;
        }
    }
    if (o.desktopNotifications && !o.headless) {
        error = "--desktop-notifications belongs to the headless mode (the window always shows notifications on the desktop)";
        return std::nullopt;
    }
    if (o.deliverNotifications && (o.headless || o.url || o.scriptPath)) {
        error = "--deliver-notifications runs alone (no --headless, no script, no URL)";
        return std::nullopt;
    }
    // Headless takes --now with or without a script, while the window takes it only with one.
    if (!o.headless && o.now && !o.scriptPath) {
        error = "--now belongs to a script: --headless, or the window with --script FILE";
        return std::nullopt;
    }
    // parse stores only scales from 0.25 and counts from 1, so a value above zero is one that was
    // given.
    if (o.headless && (o.windowScale > 0 || o.frames > 0 || o.screenshotPath)) {
        error = "--window-scale, --frames and --screenshot belong to the window mode (a headless script takes shots with \"shot FILE.png\")";
        return std::nullopt;
    }
    return o;
}

// The clock range in the text comes from ClockRange::text(), the same text the range errors show.
std::string FrontendOptions::usage(const std::string& program)
{
    return "Usage:\n"
           "  " + program + " [--window-scale F] [--mute] [--frames N] [--screenshot FILE.png]\n"
           "      the application in a phone-sized window (needs a display); the screenshot is the\n"
           "      last frame at 640 x 1136 pixels, whatever the window scale\n"
           "  " + program + " --script FILE [--now \"YYYY-MM-DD HH:MM\"] [--window-scale F] [--mute] [--screenshot FILE.png]\n"
           "      the window driven by the script's commands (as headless, below) on a clock that only the\n"
           "      script moves; background minimises the window\n"
           "  " + program + " --headless [--script FILE] [--now \"YYYY-MM-DD HH:MM\"] [--desktop-notifications]\n"
           "      no window: runs the script's commands (or those on standard input), one a line:\n"
           "      tap TEXT, tap-at X Y, swipe left|right|up|down, type TEXT, return, delete-row N,\n"
           "      switch N on|off, pick COMPONENT ROW, pick-time HH:MM, wait SECONDS, wait-network [SECONDS],\n"
           "      wait-desktop [SECONDS], background, foreground, action ID, open-url URL, expect-opened TEXT,\n"
           "      restart, expect TEXT, expect-not TEXT, dump, shot FILE.png, quit; '#' starts a comment line.\n"
           "  " + program + " URL\n"
           "      opens URL (a login's return) in the program running on the data folder, or starts it\n"
           "  " + program + " --deliver-notifications\n"
           "      shows the reminders that came due on the desktop (started by the service manager); a click\n"
           "      on one, or a start from the menu meanwhile, opens the window\n"
           "Any of them takes --verbose: the log's lines (kept in the data folder's Library/Logs/trevanolix.log)\n"
           "on standard error as well.\n"
           "The clock, the system's or --now (read in the time zone TZ), must read a time that the program\n"
           "keeps whole in its files, " + ClockRange::text() + "; it does not start\n"
           "at another.\n"
           "Exit status: 0 when the window closed or every command passed, 1 when a command failed or the\n"
           "application failed, 2 for wrong options, an unreadable script, a clock outside those times or\n"
           "no display for the window.\n"
           "The data folder is $TREVANOLIX_DATA_DIR (default ~/.local/share/trevanolix).\n";
}
