// A disk that fills up at every step of a training day. The program runs the day (headless, its script
// fed line by line, the kill shim preloaded); from one step on, every step by which it changes its files
// fails as a full disk fails them ("No space left on device"), for every step of the day in turn:
// - the disk stays full to the end: the program ends, and once it starts again with room the stored state
//   is one the day passed through, as a whole, as after a process killed at any step;
// - room comes back a few steps later and the day goes on: after its end and a restart the state is the
//   undisturbed day's: nothing is lost.
// With the disk full to the end the user is told in the line whose save of their data failed first, and
// the end names what the files do not hold; either way nothing is told twice, nor before the disk filled,
// and no message says a day is kept in the settings unless the files hold it. A second pass over every
// fifth step does the same with an I/O error, and the beginner's way (the endurance test that closes at
// once) runs the same. Then, on a disk full while the program runs, changes the user makes are refused
// and told once, and what was kept is written once room comes back.
//
// The alerts are read with `dump` after every line and answered with `tap OK` (which lets half a second
// pass: the dates of the records may move by that much, so the second pass compares them without
// their times).

#include <algorithm>
#include <fstream>
#include <iostream>
#include <regex>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/app/progress/KillScenarios.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Room comes back after this many failed steps: a whole save of the settings is four.
constexpr int64_t kRoomAgainAfter = 4;

enum class Pass { FullToTheEnd, RoomAgain };

struct Fault {
    const char* name;
    Pass pass;
    const char* error;   // the shim's TRX_FAIL_ERRNO
    int64_t every;       // every step (1), or a sample of every n-th
};

const Fault kFaults[] = {
    {"full_to_the_end", Pass::FullToTheEnd, "ENOSPC", 1},
    {"room_again", Pass::RoomAgain, "ENOSPC", 1},
    {"io_error_to_the_end", Pass::FullToTheEnd, "EIO", 5},
    {"io_error_then_mended", Pass::RoomAgain, "EIO", 5},
};

const char* const kScenarios[] = {"training-day", "endurance-test-closing-at-once"};

// The titles of the alerts that tell of a failed save.
const char* const kSaveAlertTitles[] = {"\"Trevanolix cannot save\"", "\"This day is not saved yet\"",
                                        "\"Training data cannot be saved\""};

// An alert in a dump: its text (title, message) and whether it tells of a failed save.
struct ShownAlert {
    std::string text;
    bool ofASave = false;
};

// The alerts a dump shows, the front-most last: each from its UIAlertView line to its first button.
std::vector<ShownAlert> alertsIn(const std::string& dump)
{
    std::vector<ShownAlert> alerts;
    for (size_t at = dump.find("UIAlertView {"); at != std::string::npos; at = dump.find("UIAlertView {", at + 1)) {
        const size_t button = dump.find("UIButton", at);
        ShownAlert alert{dump.substr(at, button == std::string::npos ? std::string::npos : button - at)};
        alert.ofASave = std::any_of(std::begin(kSaveAlertTitles), std::end(kSaveAlertTitles),
                                    [&alert](const char* title) { return alert.text.find(title) != std::string::npos; });
        alerts.push_back(std::move(alert));
    }
    return alerts;
}

// Whether the step writes a file of the user's data (the settings, the watch's copy, the database, the
// notification list) and fails with `error`: on a full disk an unlink still works.
bool savesUserData(const ScriptedProgram::Step& step, const std::string& error)
{
    if (step.what == "unlink" && error != "EIO") return false;
    // The settings' second copy is not waited for.
    if (step.file.find("last-good") != std::string::npos) return false;
    for (const char* name : {"com.trevanolix.Trevanolix.plist", "group.TrevanolixWatch.plist", "Documents/trevanolix.db", "LocalNotifications.plist"})
        if (step.file.find(name) != std::string::npos) return true;
    return false;
}

// The line in flight (0: the start; past the last: the end) at the first step from `from` to `to` that
// saves the user's data, in the reference run; nothing when none does.
std::optional<size_t> firstFailedSave(const Reference& r, int64_t from, int64_t to, const std::string& error)
{
    for (const ScriptedProgram::Step& step : r.trace)
        if (step.number >= from && step.number <= to && savesUserData(step, error)) return step.line;
    return std::nullopt;
}

// Whether the files hold a finished day that is not in the statistics yet: noted with the moved progress,
// kept pending in the settings, or stored since.
bool filesHoldTheDay(const ProgressState& now, const ProgressState& before)
{
    return now.parts.at("recordInFlight") != "none" || now.parts.at("pendingTrainingRecords") != "none" ||
           now.parts.at("records") != before.parts.at("records");
}

struct FaultyRun {
    // The alerts of failed saves, each after the line it was seen (0: the start), front-most first.
    std::vector<std::pair<size_t, std::string>> alerts;
    std::vector<std::string> faults;   // messages that said more than the files held
    std::string error;
    std::string errors;                // what it wrote on the standard error
};

// Runs the scenario on a copy of its seed with the fault from `step`, reading the screen after the start
// and after every line and answering the alerts of failed saves, to the program's end.
FaultyRun runWithFault(const Scenario& scenario, const Reference& r, const fs::path& folder, int64_t step, const Fault& fault)
{
    FaultyRun out;
    const fs::path data = folder / "data";
    copyFolder(r.seed, data);
    ScriptedProgram::Options options{.dataFolder = data, .workFolder = folder / "faulty", .failFromStep = step, .failErrno = fault.error};
    if (fault.pass == Pass::RoomAgain) options.failSteps = kRoomAgainAfter;
    ScriptedProgram run(options);
    if (!run.start(out.error)) return out;
    int64_t steps = 0;
    size_t read = 0;   // of the output
    const auto look = [&](size_t line) {
        for (int round = 0; round < 4; ++round) {
            if (!run.feed("dump") || !run.waitForReading(steps)) return false;
            const std::string output = run.output();
            const std::vector<ShownAlert> alerts = alertsIn(output.substr(read));
            read = output.size();
            // One in front of ours is the scenario's own: its next line answers it.
            if (alerts.empty() || !alerts.back().ofASave) return true;
            const std::string& text = alerts.back().text;
            out.alerts.emplace_back(line, text);
            if (text.find("kept in the settings") != std::string::npos &&
                !filesHoldTheDay(ProgressState::read(data), line == 0 ? r.start : r.states[std::min(line, r.states.size()) - 1]))
                out.faults.push_back("after line " + std::to_string(line) + " the files do not hold the day the alert keeps in the settings: " + text);
            if (!run.feed("tap OK") || !run.waitForReading(steps)) return false;
        }
        return true;
    };
    if (!run.waitForReading(steps) || !look(0)) {
        out.error = "the start: " + run.errors();
        return out;
    }
    for (size_t line = 1; line <= scenario.lines.size(); ++line) {
        if (!run.feed(scenario.lines[line - 1]) || !run.waitForReading(steps) || !look(line)) {
            out.error = "line " + std::to_string(line) + " \"" + scenario.lines[line - 1] + "\": " + run.errors();
            return out;
        }
    }
    if (const int status = run.finish(); status != 0)
        out.error = "the program ended with status " + std::to_string(status) + ": " + run.errors();
    out.errors = run.errors();
    return out;
}

// Starts the program again on the folder, with room, and reads what the files hold once it has ended.
ProgressState restartWithRoom(const fs::path& folder, std::string& error)
{
    ScriptedProgram restart({.dataFolder = folder / "data",
                             .workFolder = folder / "restarted",
                             .environment = {"ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"}});
    int64_t steps = 0;
    if (!restart.start(error)) return {};
    if (!restart.waitForReading(steps) || !restart.feed("expect Push-ups") || restart.finish() != 0) error = "the start with room failed: " + restart.errors();
    return ProgressState::read(folder / "data");
}

// The parts with their dates and times left out.
ProgressState::Parts withoutTimes(const ProgressState::Parts& parts)
{
    static const std::regex times(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d [+-]\d{4}|\b\d{9,}(\.\d+)?\b)");
    ProgressState::Parts out;
    for (const auto& [name, text] : parts) out[name] = std::regex_replace(text, times, "<time>");
    return out;
}

std::string named(const std::vector<std::string>& parts, const ProgressState::Parts& found, const ProgressState::Parts& wanted)
{
    std::string text;
    for (const std::string& part : parts)
        text += "\n    " + part + ": \"" + found.at(part) + "\", wanted \"" + (wanted.count(part) ? wanted.at(part) : "(none)") + "\"";
    return text;
}

// The day's steps fall into this many cases per scenario and fault (case k: steps first + k,
// + k + kSlices, ...), so that they spread over the shards.
constexpr size_t kSlices = 8;

}  // namespace

class FullDiskTest : public TrxTest, public ::testing::WithParamInterface<std::tuple<size_t, size_t, size_t>> {};

TEST_P(FullDiskTest, TheUserIsToldAtTheFirstFailedSaveAndNothingThatCanBeSavedIsLost)
{
    const auto [scenarioNumber, faultNumber, slice] = GetParam();
    const Scenario& scenario = scenarios()[scenarioIndex(kScenarios[scenarioNumber])];
    const Fault& fault = kFaults[faultNumber];
    const Reference& r = reference(scenarioIndex(scenario.name));
    ASSERT_TRUE(r.error.empty()) << scenario.name << ": " << r.error;
    const int64_t first = r.firstStep(scenario);
    const int64_t last = r.lastStep(scenario);
    if (slice == 0)
        std::cout << scenario.name << ", " << fault.name << ": failing from steps " << first << " to " << last << ", every "
                  << fault.every << std::endl;
    for (int64_t step = first + int64_t(slice) * fault.every; step <= last; step += int64_t(kSlices) * fault.every) {
        const fs::path folder = dataFolder() / ("step-" + std::to_string(step));
        SCOPED_TRACE(std::string(scenario.name) + ", " + fault.name + " from step " + std::to_string(step));
        const FaultyRun run = runWithFault(scenario, r, folder, step, fault);
        ASSERT_TRUE(run.error.empty()) << run.error;
        std::string error;
        const ProgressState state = restartWithRoom(folder, error);
        ASSERT_TRUE(error.empty()) << error;

        EXPECT_TRUE(state.setAside.empty());
        EXPECT_EQ(state.databaseHealth, "ok");
        EXPECT_EQ(run.faults, std::vector<std::string>{});
        // With the disk full to the end, told at the first failed save of the user's data, in the line
        // that met it. With room again (a save that failed may be made again at once, before anyone needs
        // to hear of it), not told before the disk was full.
        const size_t inFlight = r.trace[size_t(std::min(step, r.steps)) - 1].line;
        std::string told;
        for (const auto& [line, text] : run.alerts) told += "\n  after line " + std::to_string(line) + ": " + text;
        if (fault.pass == Pass::RoomAgain) {
            if (!run.alerts.empty()) {
                EXPECT_GE(run.alerts.front().first, inFlight) << "told before the disk was full:" << told;
            }
        } else if (const std::optional<size_t> toldAt = firstFailedSave(r, step, last, fault.error); toldAt && *toldAt <= scenario.lines.size()) {
            ASSERT_FALSE(run.alerts.empty()) << "no alert after line " << *toldAt;
            EXPECT_EQ(run.alerts.front().first, *toldAt) << told;
        } else {
            EXPECT_TRUE(run.alerts.empty()) << "told with no save failed:" << told;
        }
        // Never twice the same.
        for (size_t i = 0; i < run.alerts.size(); ++i)
            for (size_t j = i + 1; j < run.alerts.size(); ++j)
                EXPECT_NE(run.alerts[i].second, run.alerts[j].second) << "told twice:" << told;

        if (fault.pass == Pass::FullToTheEnd) {
            // As a whole, a state the day passed through (its watch's copy too).
            std::vector<const ProgressState*> passed{&r.start};
            for (const ProgressState& s : r.states) passed.push_back(&s);
            const bool whole = std::any_of(passed.begin(), passed.end(), [&](const ProgressState* s) { return s->parts == state.parts; });
            const bool wholeCopy = std::any_of(passed.begin(), passed.end(), [&](const ProgressState* s) { return s->group == state.group; });
            const ProgressState& before = inFlight == 0 ? r.start : r.states[std::min(inFlight, r.states.size()) - 1];
            EXPECT_TRUE(whole) << "a state the day never passed through: " << state.describe() << "; against the one before line "
                               << inFlight << ":" << named(differingParts(state.parts, before.parts), state.parts, before.parts);
            EXPECT_TRUE(wholeCopy) << "a watch's copy the day never passed through:"
                                   << named(differingParts(state.group, before.group), state.group, before.group);
            // What the day did that the files do not hold is named as lost when the program ends.
            std::vector<std::string> lost;
            for (const char* part : {"days", "sets", "userSets", "needTest", "difficulty", "iValues", "records"})
                if (state.parts.at(part) != r.end.parts.at(part)) lost.push_back(part);
            if (!lost.empty()) {
                EXPECT_NE(run.errors.find("Trevanolix ends without saving"), std::string::npos)
                    << "nothing said of what is lost:" << named(lost, state.parts, r.end.parts) << "\n" << run.errors;
            }

        } else {
            // Nothing lost: the undisturbed day's end.
            const auto found = withoutTimes(state.parts);
            const auto wanted = withoutTimes(r.end.parts);
            EXPECT_EQ(found, wanted) << "not the undisturbed day's end:" << named(differingParts(found, wanted), found, wanted);
            const auto foundCopy = withoutTimes(state.group);
            const auto wantedCopy = withoutTimes(r.end.group);
            EXPECT_EQ(foundCopy, wantedCopy) << "the watch's copy:" << named(differingParts(foundCopy, wantedCopy), foundCopy, wantedCopy);
        }
        std::error_code ec;
        fs::remove_all(folder, ec);
        if (HasFailure()) return;
    }
}

std::string faultCaseName(const ::testing::TestParamInfo<std::tuple<size_t, size_t, size_t>>& info)
{
    std::string name = std::string(kScenarios[std::get<0>(info.param)]) + "_" + kFaults[std::get<1>(info.param)].name + "_" +
                       std::to_string(std::get<2>(info.param));
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryStep, FullDiskTest,
                         ::testing::Combine(::testing::Range<size_t>(0, std::size(kScenarios)), ::testing::Range<size_t>(0, std::size(kFaults)),
                                            ::testing::Range<size_t>(0, kSlices)),
                         faultCaseName);

namespace {

// Feeds the lines, each once the program has carried out the one before, collecting the alerts of failed
// saves it shows (answered with `tap OK`) after each. Empty, or what went wrong.
std::string perform(ScriptedProgram& run, const std::vector<std::string>& lines, std::vector<std::pair<std::string, std::string>>& alerts,
                    size_t& read)
{
    int64_t steps = 0;
    for (const std::string& line : lines) {
        if (!run.feed(line) || !run.waitForReading(steps)) return "\"" + line + "\": " + run.errors();
        for (int round = 0; round < 4; ++round) {
            if (!run.feed("dump") || !run.waitForReading(steps)) return "dump after \"" + line + "\": " + run.errors();
            const std::string output = run.output();
            const std::vector<ShownAlert> shown = alertsIn(output.substr(read));
            read = output.size();
            if (shown.empty() || !shown.back().ofASave) break;
            alerts.emplace_back(line, shown.back().text);
            if (!run.feed("tap OK") || !run.waitForReading(steps)) return "tap OK: " + run.errors();
        }
    }
    return {};
}

// The time shown in the row of `day` by the last screen dumped into `output` (the label after the day's).
std::string timeShownFor(const std::string& output, const std::string& day)
{
    const size_t dayLabel = output.rfind("} \"" + day + "\"\n");
    const size_t label = dayLabel == std::string::npos ? std::string::npos : output.find("UILabel", dayLabel + 1);
    const size_t open = label == std::string::npos ? std::string::npos : output.find('"', label);
    const size_t close = open == std::string::npos ? std::string::npos : output.find('"', open + 1);
    return close == std::string::npos ? "(no row " + day + ")" : output.substr(open + 1, close - open - 1);
}

}  // namespace

class FullDiskActionsTest : public TrxTest {};

// On a full disk the user changes a reminder twice, picks another day and resets all data: each is shown
// as it is stored and changes nothing on disk, the reminder's refusal and the day's are told once each,
// the reset no more (the settings' trouble was told). Then a set is done: kept in memory; room comes
// back, and within 30 s the program writes it without anyone doing anything (the process is then killed:
// nothing at its end saves it).
TEST_F(FullDiskActionsTest, ChangesTheDiskRefusesShowAsStoredAndAreToldOnceAndWhatIsKeptIsWrittenWhenRoomComesBack)
{
    const fs::path full = dataFolder() / "disk-full";
    ScriptedProgram run({.dataFolder = dataFolder() / "data", .workFolder = dataFolder() / "work", .failWhile = full});
    std::string error;
    ASSERT_TRUE(run.start(error)) << error;
    int64_t steps = 0;
    ASSERT_TRUE(run.waitForReading(steps)) << run.errors();
    std::vector<std::pair<std::string, std::string>> alerts;
    size_t read = 0;
    // The test taken, two sets done (the workout of day 1 in progress), the reminders' rows made.
    ASSERT_EQ(perform(run,
                      {"tap Push-ups", "tap Start", "swipe left", "swipe left", "swipe left", "swipe left", "tap Begin", "type 45", "tap Done",
                       "tap No", "tap Start", "tap-at 160 384", "tap Done", "tap Stop", "tap-at 160 384", "tap Done", "tap Stop", "tap Back",
                       "tap Push-ups", "tap Reminders", "tap Back"},
                      alerts, read),
              "");
    ASSERT_TRUE(alerts.empty());
    const ProgressState before = ProgressState::read(dataFolder() / "data");
    ASSERT_EQ(before.userSets, "15, 17");

    // The wheels and switches are touched, not set: a command that sets them fails when the change is
    // refused. Monday's picker opens under its row; 10 on the hour wheel, then Monday's switch.
    std::ofstream(full) << "";
    ASSERT_EQ(perform(run, {"tap Push-ups", "tap Reminders"}, alerts, read), "");
    const std::string storedMonday = timeShownFor(run.output(), "Mon");
    ASSERT_EQ(storedMonday, "12:00 AM");   // the touch below would make it 10:00 PM
    ASSERT_EQ(perform(run, {"tap Mon", "tap-at 58 208"}, alerts, read), "");
    ASSERT_EQ(alerts.size(), 1u) << alerts.back().first << ": " << alerts.back().second;
    EXPECT_NE(alerts[0].second.find("The reminder could not be saved"), std::string::npos) << alerts[0].second;
    EXPECT_NE(alerts[0].second.find("No space left on device"), std::string::npos) << alerts[0].second;
    EXPECT_EQ(timeShownFor(run.output(), "Mon"), storedMonday) << "Monday's row shows the time the disk refused";
    ASSERT_EQ(perform(run, {"tap-at 279 139"}, alerts, read), "");
    EXPECT_EQ(timeShownFor(run.output(), "Mon"), storedMonday) << "Monday's row after its switch was refused";
    ASSERT_EQ(perform(run, {"tap Back"}, alerts, read), "");
    EXPECT_EQ(alerts.size(), 1u) << "the reminder's second refusal told again: " << alerts.back().second;

    ASSERT_EQ(perform(run, {"tap Settings", "tap Go to week and day", "tap Day 3"}, alerts, read), "");
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_NE(alerts[1].second.find("The day could not be changed"), std::string::npos) << alerts[1].second;
    ASSERT_EQ(perform(run, {"tap Reset all data", "tap Yes", "tap Back", "expect Week 1 · Day 1"}, alerts, read), "");
    EXPECT_EQ(alerts.size(), 2u) << "the reset's refusal told the settings' trouble again: " << alerts.back().second;
    EXPECT_EQ(ProgressState::read(dataFolder() / "data").parts, before.parts) << "the disk changed while full";

    // A set done on the full disk is kept; room comes back.
    ASSERT_EQ(perform(run, {"tap Push-ups", "tap Start", "tap-at 160 384", "tap Done", "tap Stop"}, alerts, read), "");
    EXPECT_EQ(alerts.size(), 2u) << "the set's failed save told the settings' trouble again: " << alerts.back().second;
    EXPECT_EQ(ProgressState::read(dataFolder() / "data").userSets, "15, 17");
    fs::remove(full);
    ASSERT_EQ(perform(run, {"wait 31"}, alerts, read), "");
    run.kill();
    const ProgressState after = ProgressState::read(dataFolder() / "data");
    EXPECT_EQ(after.userSets, "15, 17, 18");
    EXPECT_EQ(after.day, 0);
    EXPECT_EQ(after.parts.at("reminders"), "");
    EXPECT_EQ(after.parts.at("records"), before.parts.at("records"));
}
