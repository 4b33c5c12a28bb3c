// The stored progress is whole after the process ends at any step. Each scenario runs actions of the
// user through the program (headless, its script fed line by line, the kill shim preloaded); the program
// is killed with SIGKILL just before every step by which it changes its files during the actions, in
// turn, and started again on the same data folder. The files must then hold, as a whole, the state
// before the action in flight or the state after it: the progress of every exercise and the settings,
// the notes of a store or a reset in flight, the days kept pending, the records, the reminders and
// their notifications; and the watch's copy in the group, the old one or the new one. A mixed state
// fails naming the parts that mix. Kills between lines, in rests among them, stay: the state is then
// the one after the line.
//
// The states to compare with come from a run of the same script without kills, read after each line
// while the program waits for the next one. A scenario starts from a data folder made once: files an
// older version or the watch application left, and lines run before the actions, not killed.

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Value.h"
#include "tests/app/progress/ProgressState.h"
#include "tests/app/progress/ScriptedProgram.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// The endurance test of push-ups taken with 45 (no jump), back on the list at week 1, day 1.
const std::vector<std::string> kEnduranceTest{
    "tap Push-ups", "tap Start", "swipe left", "swipe left", "swipe left", "swipe left", "tap Begin", "type 45", "tap Done", "tap No",
};

// The training day: the endurance test, five sets with their rests, the congratulations screen, the
// list at day 2. Rests are split into several waits, so that a kill between lines can fall inside one.
std::vector<std::string> trainingDay()
{
    std::vector<std::string> lines = kEnduranceTest;
    lines.insert(lines.end(), {
        "tap Start",
        // Set 1, its rest running out.
        "tap-at 160 384", "tap Done", "wait 20", "wait 20", "wait 21",
        // Set 2, its rest lengthened, then stopped.
        "tap-at 160 384", "tap Done", "wait 15", "tap +30 sec", "wait 15", "tap Stop",
        // Set 3, its rest going on in the background.
        "tap-at 160 384", "tap Done", "background", "wait 30", "foreground", "wait 31",
        // Set 4, its rest stopped at once.
        "tap-at 160 384", "tap Done", "tap Stop",
        // Set 5 ends the day on the congratulations screen, which stores it and hands it over.
        "tap-at 160 384", "tap Done", "expect Well done!", "wait 5",
        // Back to the list, at day 2.
        "tap-at 160 486", "expect Week 1 · Day 2",
    });
    return lines;
}

// `count` sets of the workout in front, each rest stopped at once.
std::vector<std::string> setsWithoutRests(int count)
{
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) lines.insert(lines.end(), {"tap-at 160 384", "tap Done", "tap Stop"});
    return lines;
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The standard defaults' file and the group's, as the program names them.
fs::path defaultsFile(const fs::path& data) { return data / "Preferences" / "com.trevanolix.Trevanolix.plist"; }
fs::path groupFile(const fs::path& data)
{
    return data / "Groups" / "group.TrevanolixWatch" / "Library" / "Preferences" / "group.TrevanolixWatch.plist";
}

Value ints(std::initializer_list<int> values)
{
    Value::Array array;
    for (int v : values) array.emplace_back(v);
    return Value(std::move(array));
}

void writePropertyList(const fs::path& file, const Value::Dictionary& dict)
{
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(PropertyList::write(Value(dict), file, PropertyList::Format::Binary, nullptr));
}

struct Scenario {
    const char* name;
    // Files put into the empty data folder first; may be empty.
    std::function<void(const fs::path&)> prepare;
    // Lines run once after that, without kills: where the actions start from.
    std::vector<std::string> setUp;
    // The script of the actions; the program is killed before every step from line `firstKilled` on
    // (1-based; 0: from its start, the start being the action) to the last line's end, and with
    // `throughTheEnd` in the program's own end too.
    std::vector<std::string> lines;
    size_t firstKilled = 0;
    bool throughTheEnd = false;
    // What the files must hold after the script; empty, or what is wrong.
    std::function<std::string(const ProgressState&)> checkEnd = {};
};

const std::vector<Scenario>& scenarios()
{
    static const std::vector<Scenario> all{
        {"training-day", {}, {}, trainingDay(), 0, true},
        {"endurance-test-with-jump", {}, {},
         {"tap Push-ups", "tap Start", "swipe left", "swipe left", "swipe left", "swipe left", "tap Begin", "type 45", "tap Done",
          "tap Yes", "expect Week 3 · Day 1"},
         9},
        // The last set of day 2, then a repeat chosen on the congratulations screen.
        {"repeat-the-day", {}, joined(joined(trainingDay(), {"tap Push-ups", "tap Start"}), setsWithoutRests(4)),
         {"tap Push-ups", "tap Start", "tap-at 160 384", "tap Done", "expect Well done!", "tap Repeat this day", "expect Week 1 · Day 2"},
         4},
        {"repeat-the-week", {}, joined(joined(trainingDay(), {"tap Push-ups", "tap Start"}), setsWithoutRests(4)),
         {"tap Push-ups", "tap Start", "tap-at 160 384", "tap Done", "expect Well done!", "tap Repeat this week", "expect Week 1 · Day 1"},
         4},
        // Two sets done, then the day restarted from the workout screen's panel.
        {"restart-the-day", {}, joined(joined(kEnduranceTest, {"tap Start"}), setsWithoutRests(2)),
         {"tap Push-ups", "tap Start", "tap-at 290 546", "tap-at 74 496", "tap Yes", "expect 15"}, 5},
        // Two sets done, then another day picked in the settings.
        {"day-picked-in-settings", {}, joined(joined(kEnduranceTest, {"tap Start"}), setsWithoutRests(2)),
         {"tap Push-ups", "tap Settings", "tap Go to week and day", "pick 1 2", "tap Back", "expect Week 1 · Day 3"}, 4},
        // A day stored, Monday's reminder set, two sets of the next day done: then all data reset.
        {"reset-all-data", {},
         joined(joined(joined(trainingDay(), {"tap Push-ups", "tap Reminders", "tap Mon", "pick-time 10:30", "tap Back",
                                              "tap Push-ups", "tap Start"}),
                       setsWithoutRests(2)),
                {"tap Back"}),
         {"tap Push-ups", "tap Settings", "tap Reset all data", "tap Yes", "tap Back", "expect Week 1 · Day 1"}, 4},
        // Progress an older version kept in its table-based programme: converted at start.
        {"old-progress-converted",
         [](const fs::path& data) {
             writePropertyList(defaultsFile(data), {{"columns", ints({1, -1, 2, -1, -1})},
                                                   {"days", ints({5, 0, 7, 0, 0})},
                                                   {"sets", ints({6, 0, 2, 0, 0})},
                                                   {"needTest", Value(Value::Array{Value(true), Value(true), Value(false), Value(true), Value(true)})},
                                                   {"showTipsFirstTime", Value(false)}});
         },
         {}, {"expect Push-ups"}, 0},
        // The watch wrote the group last: its progress and its records are taken at start.
        {"taken-from-the-watch",
         [](const fs::path& data) {
             writePropertyList(groupFile(data),
                               {{"lastAppTypeSync", Value("watchOS")},
                                {"days", ints({4, 0, 0, 0, 0})},
                                {"sets", ints({2, 0, 0, 0, 0})},
                                {"needTest", Value(Value::Array(5, Value(false)))},
                                {"difficulty", ints({3, 0, 0, 0, 0})},
                                {"iValues", ints({12, 0, 0, 0, 0})},
                                {"userSets", Value(Value::Array{Value("20, 22"), Value(""), Value(""), Value(""), Value("")})},
                                {"exportDBs", Value(Value::Array{Value("415530000.000000:3:20, 22, 25, 20, 18\n415443600.000000:2:18, 20"),
                                                                 Value(""), Value(""), Value(""), Value("")})},
                                {"dbNewTraining", Value(0)}});
         },
         {}, {"expect Week 2 · Day 2"}, 0, false,
         // What was taken is stored, not only shown: the group is stamped as read.
         [](const ProgressState& end) {
             const bool taken = end.parts.at("days") == "( 4, 0, 0, 0, 0 )" && end.parts.at("userSets") == R"(( "20, 22", "", "", "", "" ))" &&
                                end.recordSets.size() == 2;
             return taken ? std::string() : "the watch's progress and records are not all stored: " + end.describe();
         }},
    };
    return all;
}

// Copies a data folder: its folders (with their rights) and regular files; the hand-over socket of a
// program that ran there is left behind.
void copyFolder(const fs::path& from, const fs::path& to)
{
    fs::create_directories(to);
    fs::permissions(to, fs::status(from).permissions());
    for (const auto& item : fs::directory_iterator(from)) {
        const fs::path target = to / item.path().filename();
        if (item.is_directory()) copyFolder(item.path(), target);
        else if (item.is_regular_file()) fs::copy_file(item.path(), target);
    }
}

// A folder of this process for the scenarios' seeds and references, removed at its end.
const fs::path& scratch()
{
    struct Scratch {
        fs::path path = fs::temp_directory_path() / ("trx-kill-" + std::to_string(::getpid()));
        Scratch() { fs::remove_all(path); }
        ~Scratch()
        {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    };
    static const Scratch folder;
    return folder.path;
}

// The run of a scenario without kills.
struct Reference {
    fs::path seed;                      // the data folder its script starts from
    ProgressState start;                // what that holds
    std::vector<ProgressState> states;  // [L]: after line L; [0]: after the start
    std::vector<int64_t> stepsAfter;    // [L]: the steps done by then
    int64_t steps = 0;                  // the steps of the whole run, its end included
    std::string error;
};

// Runs lines on the folder to the program's end; empty, or what went wrong.
std::string runThrough(const fs::path& data, const fs::path& work, const std::vector<std::string>& lines)
{
    ScriptedProgram run({.dataFolder = data, .workFolder = work});
    std::string error;
    if (!run.start(error)) return error;
    if (error = run.feedLines(lines); !error.empty()) return "the set-up: " + error;
    if (const int status = run.finish(); status != 0) return "the set-up ended with status " + std::to_string(status) + ": " + run.errors();
    return {};
}

Reference runReference(const Scenario& scenario)
{
    Reference r;
    const fs::path folder = scratch() / scenario.name;
    r.seed = folder / "seed";
    fs::create_directories(r.seed);
    if (scenario.prepare) scenario.prepare(r.seed);
    if (!scenario.setUp.empty()) {
        r.error = runThrough(r.seed, folder / "set-up", scenario.setUp);
        if (!r.error.empty()) return r;
    }
    r.start = ProgressState::read(r.seed);

    const fs::path data = folder / "reference";
    copyFolder(r.seed, data);
    ScriptedProgram run({.dataFolder = data, .workFolder = folder / "reference-work", .trace = true});
    if (!run.start(r.error)) return r;
    const auto keepState = [&r, &data](int64_t steps) {
        r.states.push_back(ProgressState::read(data));
        r.stepsAfter.push_back(steps);
    };
    if (r.error = run.feedLines(scenario.lines, keepState); !r.error.empty()) return r;
    int64_t steps = 0;
    if (!run.waitForReading(steps)) r.error = "the script ended early: " + run.errors();
    keepState(steps);
    if (const int status = run.finish(); status != 0) r.error = "the script ended with status " + std::to_string(status) + ": " + run.errors();
    r.steps = run.steps().empty() ? 0 : run.steps().back().number;
    if (r.error.empty() && scenario.checkEnd) r.error = scenario.checkEnd(r.states.back());
    return r;
}

const Reference& reference(size_t scenario)
{
    static std::map<size_t, Reference> references;
    auto it = references.find(scenario);
    if (it == references.end()) it = references.emplace(scenario, runReference(scenarios()[scenario])).first;
    return it->second;
}

// What a run on a copy of the seed left, once started again: the state, and the line in flight (0: the
// start; past the last: the end).
struct Outcome {
    ProgressState state;
    size_t inFlight = 0;
    std::string error;
};

// Runs the scenario's script killed before `step`, or, without a step, killed after line `afterLine`
// (while the program waits for the next); then starts the program again on its data.
Outcome killAndRestart(const Scenario& scenario, const fs::path& folder, std::optional<int64_t> step, size_t afterLine = 0)
{
    Outcome out;
    const Reference& r = reference(size_t(&scenario - scenarios().data()));
    const fs::path data = folder / "data";
    copyFolder(r.seed, data);
    ScriptedProgram run({.dataFolder = data, .workFolder = folder / "killed", .killAtStep = step});
    if (!run.start(out.error)) return out;
    int64_t steps = 0;
    const auto& lines = scenario.lines;
    int status = 0;
    while (true) {
        if (!run.waitForReading(steps)) {
            status = run.waitForEnd();
            break;
        }
        if (!step && run.linesFed() == afterLine) {
            run.kill();
            status = run.waitForEnd();
            break;
        }
        if (run.linesFed() == lines.size()) {
            status = run.finish();   // the kill falls in the program's end
            out.inFlight = lines.size() + 1;
            break;
        }
        if (!run.feed(lines[run.linesFed()])) break;
    }
    if (!ScriptedProgram::killed(status)) {
        out.error = "the script ran to its end without the kill (status " + std::to_string(status) + "): " + run.errors();
        return out;
    }
    if (out.inFlight == 0) out.inFlight = step ? run.linesFed() : afterLine;

    // Started again: the list shows, and the start completes what the kill left.
    ScriptedProgram restart({.dataFolder = data,
                             .workFolder = folder / "restarted",
                             .environment = {"ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"}});
    if (!restart.start(out.error)) return out;
    if (!restart.waitForReading(steps) || !restart.feed("expect Push-ups") || restart.finish() != 0) {
        out.error = "the start after the kill failed: " + restart.errors();
        return out;
    }
    out.state = ProgressState::read(data);
    return out;
}

// The states before and after the line in flight.
std::pair<const ProgressState*, const ProgressState*> around(const Reference& r, size_t inFlight)
{
    if (inFlight == 0) return {&r.start, &r.states[0]};
    if (inFlight >= r.states.size()) return {&r.states.back(), &r.states.back()};
    return {&r.states[inFlight - 1], &r.states[inFlight]};
}

// Checks the state found after a kill in the line in flight; `exactlyAfter` for a kill between lines.
void expectWhole(const Scenario& scenario, const Outcome& outcome, const std::string& moment, bool exactlyAfter = false)
{
    const Reference& r = reference(size_t(&scenario - scenarios().data()));
    ASSERT_TRUE(outcome.error.empty()) << moment << ": " << outcome.error;
    const auto [before, after] = around(r, outcome.inFlight);
    const std::string line = outcome.inFlight == 0 ? std::string("the start")
                             : outcome.inFlight > scenario.lines.size() ? std::string("the end")
                                                                          : "line " + std::to_string(outcome.inFlight) + " \"" +
                                                                                scenario.lines[outcome.inFlight - 1] + "\"";
    SCOPED_TRACE(std::string(scenario.name) + ", " + moment + ", in " + line + "\n  found:  " + outcome.state.describe() +
                 "\n  before: " + before->describe() + "\n  after:  " + after->describe());
    const ProgressState& state = outcome.state;
    // The files open without being set aside.
    EXPECT_TRUE(state.setAside.empty());
    EXPECT_TRUE(state.defaultsReadable);
    EXPECT_TRUE(state.groupReadable);
    EXPECT_EQ(state.databaseHealth, "ok");

    if (exactlyAfter) {
        const auto differing = differingParts(state.parts, after->parts);
        std::string named;
        for (const std::string& part : differing) named += " " + part + " \"" + state.parts.at(part) + "\" (after: \"" + after->parts.at(part) + "\")";
        EXPECT_TRUE(differing.empty()) << "not the state after the line:" << named;
    } else {
        const std::string mix = mixOf(state.parts, before->parts, after->parts);
        EXPECT_TRUE(mix.empty()) << mix;
    }
    // The watch's copy is the old one or the new one.
    const std::string groupMix = mixOf(state.group, before->group, after->group);
    EXPECT_TRUE(groupMix.empty()) << "the watch's copy: " << groupMix;
}

// The kill steps of a scenario fall into this many cases, each killing before every one of that many
// steps (case k: steps firstStep + k, + k + kCasesPerScenario, ...), so that they spread over shards.
constexpr size_t kCasesPerScenario = 8;

}  // namespace

class KillTest : public TrxTest, public ::testing::WithParamInterface<std::tuple<size_t, size_t>> {};

TEST_P(KillTest, TheStoredStateIsAsBeforeOrAfterTheActionInFlight)
{
    const auto [index, slice] = GetParam();
    const Scenario& scenario = scenarios()[index];
    const Reference& r = reference(index);
    ASSERT_TRUE(r.error.empty()) << scenario.name << ": " << r.error;
    const int64_t firstStep = (scenario.firstKilled == 0 ? 0 : r.stepsAfter[scenario.firstKilled - 1]) + 1;
    const int64_t lastStep = scenario.throughTheEnd ? r.steps : r.stepsAfter.back();
    ASSERT_GE(lastStep, firstStep) << scenario.name << ": its actions change no file";
    if (slice == 0)
        std::cout << scenario.name << ": kills before steps " << firstStep << " to " << lastStep << " (" << lastStep - firstStep + 1
                  << " crash points)" << std::endl;
    for (int64_t step = firstStep + int64_t(slice); step <= lastStep; step += int64_t(kCasesPerScenario)) {
        const fs::path folder = dataFolder() / ("step-" + std::to_string(step));
        expectWhole(scenario, killAndRestart(scenario, folder, step), "killed before step " + std::to_string(step));
        std::error_code ec;
        fs::remove_all(folder, ec);
        if (HasFatalFailure()) return;
    }
}

std::string nameOf(const ::testing::TestParamInfo<std::tuple<size_t, size_t>>& info)
{
    std::string name = scenarios()[std::get<0>(info.param)].name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name + "_" + std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(EveryStep, KillTest,
                         ::testing::Combine(::testing::Range<size_t>(0, scenarios().size()), ::testing::Range<size_t>(0, kCasesPerScenario)), nameOf);

class KillBetweenLinesTest : public TrxTest {};

// Kills between the lines of the training day, in rests among them, at fifteen lines from a fixed seed:
// the state after the restart is the one after the line, exactly.
TEST_F(KillBetweenLinesTest, TheStateIsTheOneAfterTheLine)
{
    const Scenario& day = scenarios()[0];
    ASSERT_STREQ(day.name, "training-day");
    const Reference& r = reference(0);
    ASSERT_TRUE(r.error.empty()) << r.error;
    // The lines inside rests: after a set's Done, before the next set's OK.
    std::vector<size_t> rests, all;
    bool resting = false;
    for (size_t line = 1; line <= day.lines.size(); ++line) {
        const std::string& text = day.lines[line - 1];
        if (text == "tap-at 160 384") resting = false;
        if (resting) rests.push_back(line);
        if (text == "tap Done" && line > 1 && day.lines[line - 2] == "tap-at 160 384") resting = true;
        all.push_back(line);
    }
    std::mt19937 random(20140303);
    std::set<size_t> picked;
    auto pick = [&](const std::vector<size_t>& from, size_t count) {
        for (size_t added = 0; added < count;)
            if (picked.insert(from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)]).second) ++added;
    };
    pick(rests, 6);
    pick(all, 9);
    for (size_t line : picked) {
        const fs::path folder = dataFolder() / ("after-line-" + std::to_string(line));
        expectWhole(day, killAndRestart(day, folder, std::nullopt, line), "killed after line " + std::to_string(line), true);
        if (HasFatalFailure()) return;
    }
}
