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
#include "tests/app/progress/KillScenarios.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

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
    const int64_t firstStep = r.firstStep(scenario);
    const int64_t lastStep = r.lastStep(scenario);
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
