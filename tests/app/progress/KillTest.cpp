// The stored progress survives the end of the process at any moment of a training day. The program
// runs a scripted day of push-ups (the endurance test, five sets with their rests, the congratulations
// screen) and is killed with SIGKILL at 60 moments chosen by a fixed seed: between script lines (in
// rests among them) and just before single steps of its file writing (in the saves of the sets and in
// the congratulations screen's save and export among them). After each kill it is started again on the
// same data folder, and the files must hold a state the day passed through.

#include <algorithm>
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "tests/app/progress/ProgressState.h"
#include "tests/app/progress/ScriptedProgram.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// The day: rests are split into several waits, so that a kill between lines can fall inside a rest.
const std::vector<std::string>& dayScript()
{
    static const std::vector<std::string> lines{
        "tap Push-ups", "tap Start", "swipe left", "swipe left", "swipe left", "swipe left", "tap Begin", "type 45",
        "tap Done", "tap No", "tap Start",
        // Set 1, its rest running out.
        "tap-at 160 384", "tap Done", "wait 20", "wait 20", "wait 21",
        // Set 2, its rest lengthened, then stopped.
        "tap-at 160 384", "tap Done", "wait 15", "tap +30 sec", "wait 15", "tap Stop",
        // Set 3, its rest going on in the background.
        "tap-at 160 384", "tap Done", "background", "wait 30", "foreground", "wait 31",
        // Set 4, its rest stopped at once.
        "tap-at 160 384", "tap Done", "tap Stop",
        // Set 5 ends the day on the congratulations screen, which saves the record and hands it over.
        "tap-at 160 384", "tap Done", "expect Well done!", "wait 5",
        // Back to the list, at day 2.
        "tap-at 160 486", "expect Week 1 · Day 2",
    };
    return lines;
}

// Lines (1-based) that end a set: the Done after the OK of a set.
std::vector<size_t> setEnds()
{
    std::vector<size_t> ends;
    const auto& lines = dayScript();
    for (size_t i = 1; i < lines.size(); ++i)
        if (lines[i] == "tap Done" && lines[i - 1] == "tap-at 160 384") ends.push_back(i + 1);
    return ends;
}

// Lines during a rest: after a set's end, before the next set starts.
std::vector<size_t> restLines()
{
    std::vector<size_t> rest;
    const auto& lines = dayScript();
    const auto ends = setEnds();
    for (size_t e = 0; e + 1 < ends.size(); ++e)
        for (size_t line = ends[e] + 1; line <= lines.size() && lines[line - 1] != "tap-at 160 384"; ++line) rest.push_back(line);
    return rest;
}

// The day without kills: the state after every line, and the steps done by then.
struct Reference {
    std::vector<ProgressState> states;   // [L]: after line L; [0]: before the first line
    std::vector<int64_t> stepsAfter;     // [L]: steps done after line L
    std::string error;
};

Reference runReference()
{
    Reference reference;
    const fs::path folder = fs::temp_directory_path() / ("trx-kill-reference-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    ScriptedProgram run({.dataFolder = folder / "data", .workFolder = folder / "work"});
    if (!run.start(reference.error)) return reference;
    int64_t steps = 0;
    for (const std::string& line : dayScript()) {
        if (!run.waitForReading(steps)) {
            reference.error = "the day ended before the line \"" + line + "\": " + run.errors();
            return reference;
        }
        reference.states.push_back(ProgressState::read(folder / "data"));
        reference.stepsAfter.push_back(steps);
        if (!run.feed(line)) reference.error = "cannot feed the script";
    }
    if (!run.waitForReading(steps)) reference.error = "the day ended early: " + run.errors();
    reference.states.push_back(ProgressState::read(folder / "data"));
    reference.stepsAfter.push_back(steps);
    if (const int status = run.finish(); status != 0) reference.error = "the day ended with status " + std::to_string(status) + ": " + run.errors();
    fs::remove_all(folder);
    return reference;
}

const Reference& reference()
{
    static const Reference r = runReference();
    return r;
}

struct KillMoment {
    std::string name;
    bool betweenLines = false;
    size_t line = 0;    // between lines: after this line
    int64_t step = 0;   // otherwise: just before this step
};

// Sixty moments from a fixed seed: 15 between lines (6 of them in rests), 45 before steps (15 in the
// saves of sets 1 to 4, 15 in the congratulations screen's save and export, 15 anywhere in the day).
std::vector<KillMoment> killMoments(const Reference& r)
{
    std::mt19937 random(20140303);
    std::vector<KillMoment> moments;
    std::set<std::pair<bool, int64_t>> taken;
    auto add = [&](const std::string& kind, bool betweenLines, int64_t at) {
        if (!taken.insert({betweenLines, at}).second) return false;
        KillMoment m{kind, betweenLines, betweenLines ? size_t(at) : 0, betweenLines ? 0 : at};
        m.name = kind + (betweenLines ? " after line " : " before step ") + std::to_string(at);
        moments.push_back(m);
        return true;
    };
    auto pick = [&](const std::vector<int64_t>& from, size_t count, const std::string& kind, bool betweenLines) {
        for (size_t added = 0, tries = 0; added < count && tries < 1000; ++tries)
            if (add(kind, betweenLines, from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)])) ++added;
    };
    auto stepsOfLines = [&](const std::vector<size_t>& lines) {
        std::vector<int64_t> steps;
        for (size_t line : lines)
            for (int64_t s = r.stepsAfter[line - 1] + 1; s <= r.stepsAfter[line]; ++s) steps.push_back(s);
        return steps;
    };
    std::vector<int64_t> allLines, rests, allSteps;
    for (size_t line = 1; line <= dayScript().size(); ++line) allLines.push_back(int64_t(line));
    for (size_t line : restLines()) rests.push_back(int64_t(line));
    for (int64_t s = 1; s <= r.stepsAfter.back(); ++s) allSteps.push_back(s);
    std::vector<size_t> ends = setEnds();
    const size_t last = ends.back();
    ends.pop_back();

    pick(rests, 6, "in a rest", true);
    pick(allLines, 9, "between lines", true);
    pick(stepsOfLines(ends), 15, "in a set's save", false);
    pick(stepsOfLines({last}), 15, "in the congratulations' save and export", false);
    pick(allSteps, 15, "in the day", false);
    return moments;
}

const std::vector<KillMoment>& moments()
{
    static const std::vector<KillMoment> m = killMoments(reference());
    return m;
}

constexpr size_t kMoments = 60;

}  // namespace

class KillTest : public TrxTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(KillTest, TheStoredProgressIsAStateTheDayPassedThrough)
{
    const Reference& r = reference();
    ASSERT_TRUE(r.error.empty()) << r.error;
    ASSERT_EQ(moments().size(), kMoments);
    const KillMoment& m = moments()[GetParam()];
    const fs::path data = dataFolder() / "data";

    // The day, up to the kill.
    ScriptedProgram run({.dataFolder = data, .workFolder = dataFolder() / "killed",
                         .killAtStep = m.betweenLines ? std::nullopt : std::optional<int64_t>(m.step)});
    std::string error;
    ASSERT_TRUE(run.start(error)) << "case " << m.name << ": " << error;
    int64_t steps = 0;
    const auto& lines = dayScript();
    while (run.waitForReading(steps)) {
        if (m.betweenLines && run.linesFed() == m.line) {
            run.kill();
            break;
        }
        ASSERT_LT(run.linesFed(), lines.size()) << "case " << m.name << ": the day ended without the kill";
        ASSERT_TRUE(run.feed(lines[run.linesFed()])) << "case " << m.name;
    }
    ASSERT_TRUE(ScriptedProgram::killed(run.waitForEnd())) << "case " << m.name << ": " << run.errors();
    // 0: killed while starting, before the first line.
    const size_t inFlight = m.betweenLines ? m.line : run.linesFed();

    // Started again on the same data, it shows the list.
    ScriptedProgram restart({.dataFolder = data, .workFolder = dataFolder() / "restarted"});
    ASSERT_TRUE(restart.start(error)) << "case " << m.name << ": " << error;
    ASSERT_TRUE(restart.waitForReading(steps)) << "case " << m.name << ": " << restart.errors();
    ASSERT_TRUE(restart.feed("expect Push-ups"));
    ASSERT_EQ(restart.finish(), 0) << "case " << m.name << ": the restart failed: " << restart.errors();

    const ProgressState state = ProgressState::read(data);
    // Before the first line: the empty data folder the day started from.
    const fs::path empty = dataFolder() / "empty";
    fs::create_directories(empty);
    const ProgressState before = inFlight == 0 ? ProgressState::read(empty) : r.states[inFlight - 1];
    const ProgressState& after = r.states[inFlight];
    SCOPED_TRACE("case " + m.name + " (line " + std::to_string(inFlight) + ": " + (inFlight == 0 ? "the start" : lines[inFlight - 1]) + ")\n  found:  " +
                 state.describe() + "\n  before: " + before.describe() + "\n  after:  " + after.describe());

    // The files open without being set aside.
    EXPECT_TRUE(state.setAside.empty());
    EXPECT_TRUE(state.defaultsReadable);
    EXPECT_TRUE(state.groupReadable);
    EXPECT_EQ(state.databaseHealth, "ok");

    // The day's progress lies between the line's start and its end; never a record twice.
    EXPECT_LE(state.recordSets.size(), 1u);
    EXPECT_GE(state.day, before.day);
    EXPECT_LE(state.day, after.day);
    EXPECT_GE(state.daySets(), before.daySets()) << "sets saved before the one in flight were lost";
    EXPECT_LE(state.daySets(), after.daySets());
    if (!state.recordSets.empty()) {
        EXPECT_EQ(state.recordSets.back(), r.states.back().recordSets.back());
        EXPECT_EQ(state.userSets, "") << "the stored day's sets are still in progress: done again, the day would be stored twice";
    }
    if (m.betweenLines) {
        EXPECT_EQ(state.day, after.day);
        EXPECT_EQ(state.userSets, after.userSets);
        EXPECT_EQ(state.recordSets, after.recordSets);
    }

    // The hand-over to the watch is the old one or the new one.
    EXPECT_TRUE(state.handedOver == before.handedOver || state.handedOver == after.handedOver);
    if (state.handedOver) {
        EXPECT_EQ(countOfSets(*state.handedOver) > 0, !state.recordSets.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(SixtyMoments, KillTest, ::testing::Range<size_t>(0, kMoments));
