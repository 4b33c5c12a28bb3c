/*
 * Checks FrontendOptions::parse against the command lines it accepts and refuses. The window mode
 * is the default; --headless selects the other mode, and --now takes a local wall time that is
 * checked against the calendar of the default time zone. Each refused case is expected to leave an
 * error message that starts with the given reason.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/foundation/NSCalendar.h"
#include "platform/frontend/FrontendOptions.h"
#include "tests/support/TestSupport.h"

namespace {

using FrontendOptionsTest = TrxTest;

// Puts a program name first, as in the argv of a real main, so the test cases list only the
// options.
std::optional<FrontendOptions> parse(std::vector<const char*> args, std::string& error)
{
    args.insert(args.begin(), "trevanolix");
    return FrontendOptions::parse(int(args.size()), args.data(), error);
}

TEST_F(FrontendOptionsTest, TheWindowModeIsTheDefaultAndHeadlessTakesAScriptAndAStartTime)
{
    std::string error;
    auto window = parse({}, error);
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->headless);
    // With no options, windowScale stays 0.
    EXPECT_EQ(window->windowScale, 0);

    auto headless = parse({"--headless", "--script", "day.script", "--now", "2014-03-03 10:00"}, error);
    ASSERT_TRUE(headless) << error;
    EXPECT_TRUE(headless->headless);
    EXPECT_EQ(headless->scriptPath, "day.script");
    // Local time in Berlin, one hour ahead of UTC in March.
    EXPECT_EQ(headless->now, startDate());

    auto windowed = parse({"--window-scale", "0.5", "--mute", "--frames", "3", "--screenshot", "a.png"}, error);
    ASSERT_TRUE(windowed) << error;
    EXPECT_EQ(windowed->windowScale, 0.5);
    EXPECT_TRUE(windowed->mute);
    EXPECT_EQ(windowed->frames, 3);
    EXPECT_EQ(windowed->screenshotPath, "a.png");
    // --now is also accepted in the window mode when a script is given, and headless stays false.
    auto scripted = parse({"--script", "day.script", "--now", "2014-03-03 10:00"}, error);
    ASSERT_TRUE(scripted) << error;
    EXPECT_FALSE(scripted->headless);
    EXPECT_EQ(scripted->scriptPath, "day.script");
    EXPECT_EQ(scripted->now, startDate());
    // Any wall time lands where the calendar places it: in summer, on a leap day, in the hour skipped in
    // spring (moved forward by the gap) and in the hour that comes twice in autumn (the later).
    NSCalendar calendar(NSLocale("en_US_POSIX"), NSTimeZone::defaultTimeZone());
    // The first and the last minute the program serves are among them.
    for (const char* text : {"2014-07-01 10:30", "2016-02-29 00:00", "2014-03-30 02:30", "2014-10-26 02:30", "1999-06-01 12:00",
                             "1970-01-01 01:01", "2106-02-07 07:28"}) {
        // Each text is parsed, then rebuilt as components through the same calendar, so the parser
        // and the calendar must agree for normal days, leap days and both ends of summer time.
        auto parsed = parse({"--headless", "--now", text}, error);
        ASSERT_TRUE(parsed) << text << ": " << error;
        const std::string t = text;
        NSDateComponents components;
        components.setYear(std::stoi(t.substr(0, 4)));
        components.setMonth(std::stoi(t.substr(5, 2)));
        components.setDay(std::stoi(t.substr(8, 2)));
        components.setHour(std::stoi(t.substr(11, 2)));
        components.setMinute(std::stoi(t.substr(14, 2)));
        components.setSecond(0);
        EXPECT_EQ(parsed->now, calendar.dateFromComponents(components)) << text;
    }
    // 02:30 does not exist on that March day, and the parser moves it forward past the skipped
    // hour.
    auto gap = parse({"--headless", "--now", "2014-03-30 02:30"}, error);
    ASSERT_TRUE(gap);
    EXPECT_EQ(gap->now, NSDate::dateWithTimeIntervalSince1970(1396143000));   // 03:30 summer time

    // The text after the option becomes url.
    auto desktop = parse({"--headless", "--desktop-notifications", "sn4871203://authorize#access_token=a"}, error);
    ASSERT_TRUE(desktop) << error;
    EXPECT_TRUE(desktop->desktopNotifications);
    EXPECT_EQ(desktop->url, "sn4871203://authorize#access_token=a");
    auto deliver = parse({"--deliver-notifications"}, error);
    ASSERT_TRUE(deliver) << error;
    EXPECT_TRUE(deliver->deliverNotifications);
}

TEST_F(FrontendOptionsTest, WrongOptionsAreRefusedWithTheReason)
{
    // error holds the start of the expected message; the "lies outside the times" cases give only
    // that much of the message.
    struct Case {
        std::vector<const char*> args;
        const char* error;
    };
    const Case cases[] = {
        {{"--now", "2014-03-03 10:00"}, "--now belongs to a script: --headless, or the window with --script FILE"},
        {{"--headless", "--now", "2014-03-03"}, "--now wants a local time \"YYYY-MM-DD HH:MM\", not \"2014-03-03\""},
        {{"--headless", "--now", "03.03.2014 10:00"}, "--now wants a local time \"YYYY-MM-DD HH:MM\", not \"03.03.2014 10:00\""},
        {{"--headless", "--now", "2015-02-29 10:00"}, "--now wants a local time \"YYYY-MM-DD HH:MM\", not \"2015-02-29 10:00\""},
        {{"--headless", "--now", "2014-03-03 24:00"}, "--now wants a local time \"YYYY-MM-DD HH:MM\", not \"2014-03-03 24:00\""},
        {{"--headless", "--now", "2014-03-03 10:00:00"}, "--now wants a local time \"YYYY-MM-DD HH:MM\", not \"2014-03-03 10:00:00\""},
        // Just outside the times the program serves (Berlin: one hour ahead of UTC in winter).
        {{"--headless", "--now", "1970-01-01 01:00"}, "--now \"1970-01-01 01:00\" lies outside the times the program can keep, from 1970-01-01 00:00:01 to 2106-02-07 06:28:15 UTC"},
        {{"--headless", "--now", "1969-12-31 23:59"}, "--now \"1969-12-31 23:59\" lies outside the times"},
        {{"--headless", "--now", "2106-02-07 07:29"}, "--now \"2106-02-07 07:29\" lies outside the times"},
        {{"--headless", "--now", "3000-01-01 10:00"}, "--now \"3000-01-01 10:00\" lies outside the times"},
        {{"--headless", "--script"}, "--script needs a value"},
        {{"--window-scale", "3"}, "--window-scale wants a number from 0.25 to 2"},
        {{"--window-scale", "big"}, "--window-scale wants a number from 0.25 to 2"},
        {{"--frames", "0"}, "--frames wants a count of at least 1"},
        {{"--headless", "--frames", "2"}, "--window-scale, --frames and --screenshot belong to the window mode"},
        {{"--fast"}, "unknown option --fast"},
        {{"--desktop-notifications"}, "--desktop-notifications belongs to the headless mode"},
        {{"--deliver-notifications", "https://a.example/"}, "--deliver-notifications runs alone"},
        {{"--deliver-notifications", "--script", "a.script"}, "--deliver-notifications runs alone"},
        {{"https://a.example/", "https://b.example/"}, "unknown option https://b.example/"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parse(c.args, error));
        // rfind at position 0 checks for a prefix: it returns 0 only when error starts with
        // c.error.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

}  // namespace
