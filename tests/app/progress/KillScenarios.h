#pragma once
// KillScenarios: the actions of the user that the kill tests and the full-disk tests run through the
// program, and the run of each without faults that they compare with.
//
// A scenario starts from a data folder made once (files an older version or the watch application left,
// and lines run before the actions, neither killed nor failed); its actions are script lines. Its
// reference run, made once per test run (SharedResult.h) or per process, records the stored state after
// every line (the program then waits for the next one, its files at rest), the steps by which it
// changed its files and the state at its end.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/app/progress/ProgressState.h"
#include "tests/app/progress/ScriptedProgram.h"

struct Scenario {
    const char* name;
    // Files put into the empty data folder first; may be empty.
    std::function<void(const std::filesystem::path&)> prepare;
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

const std::vector<Scenario>& scenarios();
// The scenario of that name (the tests name the ones they use).
size_t scenarioIndex(const std::string& name);

// The run of a scenario without faults.
struct Reference {
    std::filesystem::path seed;                // the data folder its script starts from
    ProgressState start;                       // what that holds
    std::vector<ProgressState> states;         // [L]: after line L; [0]: after the start
    std::vector<int64_t> stepsAfter;           // [L]: the steps done by then
    std::vector<ScriptedProgram::Step> trace;  // every step, with the line in flight (0: the start)
    ProgressState end;                         // what the files hold once the program has ended
    int64_t steps = 0;                         // the steps of the whole run, its end included
    std::string error;

    // The first step the actions may be killed (or failed) at, and the last.
    int64_t firstStep(const Scenario& scenario) const;
    int64_t lastStep(const Scenario& scenario) const;
};

// The reference run of scenarios()[index], made on first use (or read, when another process of the test
// run made it).
const Reference& reference(size_t index);

// Copies a data folder: its folders (with their rights) and regular files; the hand-over socket of a
// program that ran there is left behind.
void copyFolder(const std::filesystem::path& from, const std::filesystem::path& to);
