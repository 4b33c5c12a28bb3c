// A reminder the screen shows as set rings, whatever moment the process ends at. The program runs three
// scripted changes of the push-ups' reminders: on the reminders screen at Monday 10:00, Monday set to
// 10:30, Wednesday to 18:00 and Monday switched off again; all data reset from the settings screen with
// two reminders set; a fired reminder postponed by 30 minutes from its notification. Each is killed
// with SIGKILL just before every step by which it changes its files (the steps of a reference run,
// traced by the shim), started again on the same data folder and left to run two minutes of its clock.
// The switched-on reminders and the weekly notifications must then match one to one: every switched-on
// reminder has one weekly notification, at its weekday and time, with the exercise's texts and sound,
// and there is no other; a postponement is there at most once.

#include <algorithm>
#include <map>
#include <set>
#include <sqlite3.h>
#include <sstream>
#include <tuple>

#include <gtest/gtest.h>

#include "platform/foundation/NSCalendar.h"
#include "platform/foundation/NSLocale.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSTimeZone.h"
#include "platform/foundation/PropertyList.h"
#include "platform/ui/UILocalNotification.h"
#include "tests/app/progress/ScriptedProgram.h"
#include "tests/app/progress/SharedResult.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// A reminder or a weekly notification: exercise, weekday (0 = Sunday), hour, minute.
using Slot = std::tuple<int, int, int, int>;

std::string describe(const Slot& slot)
{
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    const auto& [training, weekday, hour, minute] = slot;
    return NSString::format("%d:%@ %02d:%02d", training, weekday >= 0 && weekday < 7 ? days[weekday] : "?", hour, minute);
}

// What a data folder holds of the reminders, read as another process finds the files.
struct RemindersOnDisk {
    std::set<Slot> switchedOn;        // the rows of REMINDERS switched on
    std::multiset<Slot> weekly;       // weekly notifications by their user info's exercise and weekday,
                                      // at their wall-clock time
    std::vector<std::string> wrong;   // weekly notifications whose weekday, texts or sound are not the exercise's
    std::vector<std::string> oneTime;  // the postponements' user info
    std::string problem;              // a file that does not read

    static RemindersOnDisk read(const fs::path& dataFolder, const std::map<int, std::string>& bodies);
    std::string describe() const;
};

void readRows(const fs::path& file, RemindersOnDisk& state)
{
    if (!fs::exists(file)) return;
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "SELECT TRAINING, REMINDER_DAY_OF_WEEK, REMINDER_HOUR, REMINDER_MINUTE FROM REMINDERS "
                               "WHERE REMINDER_ENABLE = 1", -1, &statement, nullptr) != SQLITE_OK) {
        // A database that never got its tables has no reminders.
        if (std::string(sqlite3_errmsg(db)).find("no such table") == std::string::npos) state.problem = sqlite3_errmsg(db);
        sqlite3_close(db);
        return;
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
        state.switchedOn.insert({sqlite3_column_int(statement, 0), sqlite3_column_int(statement, 1),
                                 sqlite3_column_int(statement, 2), sqlite3_column_int(statement, 3)});
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

RemindersOnDisk RemindersOnDisk::read(const fs::path& dataFolder, const std::map<int, std::string>& bodies)
{
    RemindersOnDisk state;
    readRows(dataFolder / "Documents" / "trevanolix.db", state);
    const fs::path file = dataFolder / "Library" / "LocalNotifications.plist";
    if (!fs::exists(file)) return state;
    const auto stored = PropertyList::fromFile(file);
    const Value* list = stored ? stored->get("scheduled") : nullptr;
    if (!list || !list->isArray()) {
        state.problem = "the notification list does not read";
        return state;
    }
    NSCalendar gmt(NSLocale("en_US_POSIX"), NSTimeZone::timeZoneForSecondsFromGMT(0));
    for (const Value& item : *list->asArray()) {
        const auto n = UILocalNotification::fromDictionaryRepresentation(item);
        if (!n || n->userInfo().size() != 1) {
            state.wrong.push_back("a notification that is no reminder");
            continue;
        }
        const auto& [key, value] = *n->userInfo().begin();
        if (key.rfind("onetime", 0) == 0) {
            state.oneTime.push_back(key + "=" + value.stringValue());
            continue;
        }
        const int training = int(NSString::intValue(key));
        const auto wall = n->fireDateWallClock();
        if (!wall || !n->timeZone()) {
            state.wrong.push_back(key + "=" + value.stringValue() + " without a wall-clock time");
            continue;
        }
        const NSDateComponents at = gmt.components(NSCalendarUnitWeekday | NSCalendarUnitHour | NSCalendarUnitMinute, *wall);
        const Slot slot{training, int(NSString::intValue(value.stringValue())), int(at.hour()), int(at.minute())};
        state.weekly.insert(slot);
        const auto body = bodies.find(training);
        if (at.weekday() - 1 != std::get<1>(slot) || body == bodies.end() || n->alertBody() != body->second ||
            n->soundName() != UILocalNotificationDefaultSoundName || n->repeatInterval() != NSCalendarUnitWeekOfYear)
            state.wrong.push_back(::describe(slot) + " \"" + n->alertBody() + "\" " + n->soundName());
    }
    return state;
}

std::string RemindersOnDisk::describe() const
{
    std::ostringstream out;
    out << "switched on:";
    for (const Slot& s : switchedOn) out << " " << ::describe(s);
    out << "; weekly:";
    for (const Slot& s : weekly) out << " " << ::describe(s);
    out << "; one-time:";
    for (const std::string& s : oneTime) out << " " << s;
    for (const std::string& s : wrong) out << "; wrong: " << s;
    if (!problem.empty()) out << "; " << problem;
    return out.str();
}

// Push-ups' reminder text, as the program writes it.
const std::map<int, std::string> kBodies{{0, "Time for your training \"100 Push-ups\""}};

struct ReminderScenario {
    const char* name;
    std::vector<std::string> lines;
    // The lines (1-based) of the change: the steps taken while they are carried out are the kill points.
    // The lines before bring the data there; the last line, after them, only looks (the process's end
    // writes the agents' files, not the reminders').
    size_t firstKilledLine, lastKilledLine;
    std::string restartNow;    // the restart's clock: at or after the killed run's
    std::string after;         // what the reference run leaves (RemindersOnDisk::describe)
};

// On the reminders screen of push-ups, rows from Sunday: Monday is row 1.
const std::vector<ReminderScenario>& reminderScenarios()
{
    static const std::vector<std::string> setTwo{"tap Push-ups", "tap Reminders", "tap Mon", "pick-time 10:30", "tap Wed", "pick-time 18:00"};
    auto with = [](std::vector<std::string> lines, std::initializer_list<std::string> more) {
        lines.insert(lines.end(), more);
        return lines;
    };
    static const std::vector<ReminderScenario> all{
        {"the reminders changed", with(setTwo, {"switch 1 off", "expect 6:00 PM"}), 3, 7, "2014-03-03 10:00",
         "switched on: 0:Wed 18:00; weekly: 0:Wed 18:00; one-time:"},
        {"all data reset", with(setTwo, {"tap Back", "tap Settings", "tap Reset all data", "tap Yes", "expect Reset all data"}), 10, 10,
         "2014-03-03 10:00", "switched on:; weekly:; one-time:"},
        {"a fired reminder postponed",
         {"tap Push-ups", "tap Reminders", "tap Mon", "pick-time 10:30", "background", "wait 1800", "action 30min", "expect 10:30 AM"}, 7, 7,
         "2014-03-03 10:31", "switched on: 0:Mon 10:30; weekly: 0:Mon 10:30; one-time: onetime0=1"},
    };
    return all;
}

// A run without kills: the steps it took, traced.
struct ReminderReference {
    std::vector<ScriptedProgram::Step> steps;
    std::string after;
    std::string error;
};

ReminderReference runReminderReference(const ReminderScenario& scenario)
{
    ReminderReference reference;
    const fs::path folder = fs::temp_directory_path() / ("trx-reminder-kill-reference-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    {
        ScriptedProgram run({.dataFolder = folder / "data", .workFolder = folder / "work", .trace = true});
        if (!run.start(reference.error)) return reference;
        if (reference.error = run.feedLines(scenario.lines); !reference.error.empty()) return reference;
        if (const int status = run.finish(); status != 0) {
            reference.error = "the run ended with status " + std::to_string(status) + ": " + run.errors();
            return reference;
        }
        reference.steps = run.steps();
    }
    reference.after = RemindersOnDisk::read(folder / "data", kBodies).describe();
    fs::remove_all(folder);
    return reference;
}

// Made once for all the processes of the test run when they share their references.
ReminderReference sharedReminderReference(size_t scenario)
{
    Value value;
    fs::path folder;
    const std::string error = sharedResult(
        "reminders-" + std::to_string(scenario),
        [scenario](const fs::path&) {
            const ReminderReference made = runReminderReference(reminderScenarios()[scenario]);
            return Value(Value::Dictionary{{"steps", stepsValue(made.steps)}, {"after", Value(made.after)}, {"error", Value(made.error)}});
        },
        value, folder);
    ReminderReference reference;
    reference.steps = stepsFrom(value.get("steps") ? *value.get("steps") : Value());
    reference.after = value.get("after") ? value.get("after")->stringValue() : "";
    reference.error = !error.empty() ? error : value.get("error") ? value.get("error")->stringValue() : "the shared reference has no outcome";
    return reference;
}

const ReminderReference& reminderReference(size_t scenario)
{
    static std::map<size_t, ReminderReference> references;
    if (!references.count(scenario))
        references[scenario] = sharedResultsFolder().empty() ? runReminderReference(reminderScenarios()[scenario]) : sharedReminderReference(scenario);
    return references[scenario];
}

// A step of a scenario's change, killed before.
struct KillPoint {
    size_t scenario = 0;
    ScriptedProgram::Step step;
};

// The steps of the lines of every scenario's change, scenario by scenario; empty when a reference run
// failed.
const std::vector<KillPoint>& killPoints()
{
    static const std::vector<KillPoint> points = [] {
        std::vector<KillPoint> all;
        for (size_t index = 0; index < reminderScenarios().size(); ++index) {
            const ReminderScenario& s = reminderScenarios()[index];
            for (const auto& step : reminderReference(index).steps)
                if (step.line >= s.firstKilledLine && step.line <= s.lastKilledLine) all.push_back({index, step});
        }
        return all;
    }();
    return points;
}

// The kill points are dealt to this many cases, so that the shards share them out.
constexpr size_t kParts = 18;

}  // namespace

class ReminderKillTest : public TrxTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(ReminderKillTest, TheSwitchedOnRemindersAndTheWeeklyNotificationsMatchAfterARestart)
{
    for (size_t index = 0; index < reminderScenarios().size(); ++index) {
        const ReminderScenario& scenario = reminderScenarios()[index];
        const ReminderReference& r = reminderReference(index);
        ASSERT_TRUE(r.error.empty()) << scenario.name << ": " << r.error;
        ASSERT_EQ(r.after, scenario.after) << scenario.name << ": the reference run";
        ASSERT_TRUE(std::any_of(killPoints().begin(), killPoints().end(), [&](const KillPoint& p) { return p.scenario == index; }))
            << scenario.name << ": its change took no step";
    }

    for (size_t k = GetParam(); k < killPoints().size(); k += kParts) {
        const ReminderScenario& scenario = reminderScenarios()[killPoints()[k].scenario];
        const ScriptedProgram::Step& step = killPoints()[k].step;
        SCOPED_TRACE(std::string(scenario.name) + ", killed before step " + std::to_string(step.number) + " (" + step.what + " " +
                     fs::path(step.file).filename().string() + ", line " + std::to_string(step.line) + ": " +
                     scenario.lines[step.line - 1] + ")");
        const fs::path folder = dataFolder() / std::to_string(k);
        const fs::path data = folder / "data";

        ScriptedProgram run({.dataFolder = data, .workFolder = folder / "killed", .killAtStep = step.number});
        std::string error;
        ASSERT_TRUE(run.start(error)) << error;
        int64_t steps = 0;
        while (run.waitForReading(steps)) {
            ASSERT_LT(run.linesFed(), scenario.lines.size()) << "the run ended without the kill";
            ASSERT_TRUE(run.feed(scenario.lines[run.linesFed()]));
        }
        ASSERT_TRUE(ScriptedProgram::killed(run.waitForEnd())) << "the run ended without the kill: " << run.errors();

        ScriptedProgram restart({.dataFolder = data, .workFolder = folder / "restarted", .now = scenario.restartNow});
        ASSERT_TRUE(restart.start(error)) << error;
        ASSERT_TRUE(restart.waitForReading(steps)) << restart.errors();
        ASSERT_TRUE(restart.feed("wait 120"));
        ASSERT_EQ(restart.finish(), 0) << "the restart failed: " << restart.errors();

        const RemindersOnDisk state = RemindersOnDisk::read(data, kBodies);
        SCOPED_TRACE("found: " + state.describe());
        EXPECT_EQ(state.problem, "");
        EXPECT_TRUE(state.wrong.empty());
        EXPECT_EQ(std::multiset<Slot>(state.switchedOn.begin(), state.switchedOn.end()), state.weekly)
            << "the switched-on reminders and the weekly notifications differ";
        EXPECT_LE(state.oneTime.size(), 1u);
        for (const std::string& oneTime : state.oneTime) EXPECT_EQ(oneTime, "onetime0=1");
        fs::remove_all(folder);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryStep, ReminderKillTest, ::testing::Range<size_t>(0, kParts));
