// The program started at the edges of the times it serves, as a user starts it: headless, with --now, on
// a fresh data folder. A time it serves carries a whole day through every store: the endurance test and
// the trained day in the settings, the day's record in the database, a reminder in the database and in
// the scheduled notifications; after a restart the list, the reminders screen and the statistics show
// them again, and the reminder comes a week later. A time it cannot keep is refused at start with a
// message and status 2, before a file is made.

#include <sqlite3.h>

#include <optional>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/PropertyList.h"
#include "tests/app/progress/ScriptedProgram.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// The endurance test, a day of push-ups with its rests cut short, a reminder on Mondays at 10:30, a
// restart, what the screens show of it all, and a week in front for the reminder to come.
const std::vector<std::string>& journey()
{
    static const std::vector<std::string> lines{
        "tap Push-ups", "tap Start", "swipe left", "swipe left", "swipe left", "swipe left", "tap Begin", "type 45",
        "tap Done", "tap No", "tap Start",
        "tap-at 160 384", "tap Done", "tap Stop", "tap-at 160 384", "tap Done", "tap Stop", "tap-at 160 384", "tap Done",
        "tap Stop", "tap-at 160 384", "tap Done", "tap Stop", "tap-at 160 384", "tap Done", "expect Total: 76 reps",
        "tap-at 160 486",
        "tap Reminders", "tap Mon", "pick-time 10:30", "expect 10:30 AM", "tap Back",
        "restart",
        "expect Week 1 · Day 2", "tap Push-ups", "tap Reminders", "expect 10:30 AM", "tap Back",
        "tap Statistics", "expect Week 1 · Day 1", "expect Total: 76 reps",
        // The statistics list names the day's date (a line added per case), then the reminder.
    };
    return lines;
}

struct ProgramRun {
    int status = -1;       // the exit status; -1 when the program did not exit by itself
    std::string failure;   // why the script did not run to its end
    std::string errors;    // the standard error
};

ProgramRun runProgram(const fs::path& folder, const std::string& now, const std::vector<std::string>& lines,
                      std::optional<int64_t> systemClock = std::nullopt)
{
    ProgramRun run;
    ScriptedProgram program({.dataFolder = folder / "data", .workFolder = folder / "work", .now = now, .systemClock = systemClock});
    if (!program.start(run.failure)) return run;
    run.failure = program.feedLines(lines);
    const int status = program.finish();
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    run.errors = program.errors();
    return run;
}

// The "STATISTICS_DATE" of push-ups' records, and the number of their reminders switched on at 10:30.
std::vector<std::string> recordDates(const fs::path& database, int& remindersOn)
{
    std::vector<std::string> dates;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT STATISTICS_DATE FROM STATISTICS WHERE TRAINING = 0", -1, &statement, nullptr) == SQLITE_OK)
            while (sqlite3_step(statement) == SQLITE_ROW) dates.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM REMINDERS WHERE TRAINING = 0 AND REMINDER_ENABLE = 1 AND REMINDER_HOUR = 10 AND REMINDER_MINUTE = 30", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            remindersOn = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return dates;
}

class ClockEdgesTest : public TrxTest {};

TEST_F(ClockEdgesTest, EveryTimeTheProgramStartsAtIsKeptAndOthersAreRefusedAtStart)
{
    struct Case {
        const char* name;
        const char* now;          // Berlin
        const char* listed;       // the day's date in the statistics list; null: refused
        const char* storedDay;    // the record's date in the database (UTC)
    };
    const Case cases[] = {
        {"before 1970", "1969-07-20 21:56", nullptr, nullptr},
        {"the epoch", "1970-01-01 01:00", nullptr, nullptr},
        {"the first minute served", "1970-01-01 01:01", "Jan 1, 1970", "1970-01-01 00:"},
        {"before 2001", "2000-12-31 20:00", "Dec 31, 2000", "2000-12-31 19:"},
        {"past 32-bit seconds since 1970", "2038-01-19 04:15", "Jan 19, 2038", "2038-01-19 03:"},
        {"past 32-bit seconds since 2001", "2069-01-19 04:15", "Jan 19, 2069", "2069-01-19 03:"},
        {"2070", "2070-01-01 10:00", "Jan 1, 2070", "2070-01-01 09:"},
        {"the last minute served", "2106-02-07 07:28", "Feb 7, 2106", "2106-02-07 06:"},
        {"just after it", "2106-02-07 07:29", nullptr, nullptr},
        {"3000", "3000-01-01 10:00", nullptr, nullptr},
        {"the largest --now", "9999-12-31 23:59", nullptr, nullptr},
    };
    const std::string identifier = NSBundle::mainBundle()->bundleIdentifier();
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": --now \"" + c.now + "\"");
        const fs::path folder = dataFolder() / ("case-" + std::to_string(index++));
        std::vector<std::string> lines = journey();
        if (c.listed) {
            lines.push_back(std::string("expect ") + c.listed);
            for (const char* line : {"tap Back", "wait 604800", "expect Time for your training", "tap OK"}) lines.push_back(line);
        }
        const ProgramRun run = runProgram(folder, c.now, lines);

        if (!c.listed) {
            EXPECT_EQ(run.status, 2) << run.errors;
            EXPECT_NE(run.errors.find(std::string("trevanolix: --now \"") + c.now +
                                      "\" lies outside the times the program can keep, from 1970-01-01 00:00:01 to "
                                      "2106-02-07 06:28:15 UTC"),
                      std::string::npos)
                << run.errors;
            EXPECT_FALSE(fs::exists(folder / "data" / "Preferences")) << "a refused start made files";
            continue;
        }
        EXPECT_EQ(run.failure, "");
        ASSERT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors.find("out of the property list's range"), std::string::npos) << run.errors;

        // On disk: the day reached in the settings, the record with its date, the reminder.
        const auto defaults = PropertyList::fromFile(folder / "data" / "Preferences" / (identifier + ".plist"));
        ASSERT_TRUE(defaults && defaults->isDictionary());
        const Value* days = defaults->get("days");
        ASSERT_TRUE(days && days->isArray() && !days->asArray()->empty());
        EXPECT_EQ(days->asArray()->front(), Value(1));
        int remindersOn = 0;
        const auto dates = recordDates(folder / "data" / "Documents" / "trevanolix.db", remindersOn);
        ASSERT_EQ(dates.size(), 1u);
        EXPECT_EQ(dates[0].rfind(c.storedDay, 0), 0u) << dates[0];
        EXPECT_EQ(remindersOn, 1);
        const auto notifications = PropertyList::fromFile(folder / "data" / "Library" / "LocalNotifications.plist");
        ASSERT_TRUE(notifications && notifications->isDictionary());
        const Value* scheduled = notifications->get("scheduled");
        ASSERT_TRUE(scheduled && scheduled->isArray());
        EXPECT_EQ(scheduled->asArray()->size(), 1u);
    }
}

// Without --now the program reads the system clock, and a clock outside the times it can keep is
// refused the same way before a file is made; a clock this century past 2069 is served. (The edges to
// the second are the --now cases' above.)
TEST_F(ClockEdgesTest, ASystemClockOutsideTheTimesItCanKeepIsRefusedAtStart)
{
    struct Case {
        const char* name;
        int64_t secondsSince1970;
        bool served;
    };
    const Case cases[] = {
        // The clock runs on from where the shim sets it: cases lie seconds from an edge only where the
        // start's own seconds carry them away from it.
        {"a year before 1970", -31536000, false},
        {"2070", 3155760000, true},
        {"a second past the last one served", 4294967296, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dataFolder() / ("system-clock-" + std::to_string(index++));
        const ProgramRun run = runProgram(folder, "", {"expect Push-ups", "tap Push-ups", "expect Start"}, c.secondsSince1970);
        if (c.served) {
            EXPECT_EQ(run.failure, "");
            EXPECT_EQ(run.status, 0) << run.errors;
            EXPECT_TRUE(fs::exists(folder / "data" / "Preferences"));
            continue;
        }
        EXPECT_EQ(run.status, 2) << run.errors;
        EXPECT_NE(run.errors.find("trevanolix: the system clock reads "), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find("outside the times the program can keep, from 1970-01-01 00:00:01 to 2106-02-07 06:28:15 UTC. "
                                  "Set the clock right and start the program again."),
                  std::string::npos)
            << run.errors;
        EXPECT_FALSE(fs::exists(folder / "data" / "Preferences")) << "a refused start made files";
    }
}

}  // namespace
