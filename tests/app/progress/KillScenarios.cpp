#include "tests/app/progress/KillScenarios.h"

#include <map>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Value.h"
#include "tests/app/progress/SharedResult.h"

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
    r.trace = run.steps();
    r.steps = r.trace.empty() ? 0 : r.trace.back().number;
    r.end = ProgressState::read(data);
    if (r.error.empty() && scenario.checkEnd) r.error = scenario.checkEnd(r.states.back());
    return r;
}

}  // namespace

const std::vector<Scenario>& scenarios()
{
    static const std::vector<Scenario> all{
        {"training-day", {}, {}, trainingDay(), 0, true},
        // The test that closes at once, the way most beginners go (10 reps: no jump offered).
        {"endurance-test-closing-at-once", {}, {},
         {"tap Push-ups", "tap Start", "swipe left", "swipe left", "swipe left", "swipe left", "tap Begin", "type 10", "tap Done",
          "expect Week 1 · Day 1"},
         9},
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

size_t scenarioIndex(const std::string& name)
{
    for (size_t i = 0; i < scenarios().size(); ++i)
        if (name == scenarios()[i].name) return i;
    ADD_FAILURE() << "no scenario " << name;
    return 0;
}

int64_t Reference::firstStep(const Scenario& scenario) const
{
    return (scenario.firstKilled == 0 ? 0 : stepsAfter[scenario.firstKilled - 1]) + 1;
}

int64_t Reference::lastStep(const Scenario& scenario) const
{
    return scenario.throughTheEnd ? steps : stepsAfter.back();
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

namespace {

// A state as a value and back, for the references shared between processes.
Value partsValue(const ProgressState::Parts& parts)
{
    Value::Dictionary dictionary;
    for (const auto& [name, text] : parts) dictionary.emplace(name, Value(text));
    return Value(std::move(dictionary));
}

ProgressState::Parts partsFrom(const Value* value)
{
    ProgressState::Parts parts;
    if (const Value::Dictionary* dictionary = value ? value->asDictionary() : nullptr)
        for (const auto& [name, text] : *dictionary) parts.emplace(name, text.stringValue());
    return parts;
}

Value strings(const std::vector<std::string>& texts) { return Value(Value::Array(texts.begin(), texts.end())); }

std::vector<std::string> stringsFrom(const Value* value)
{
    std::vector<std::string> texts;
    if (const Value::Array* array = value ? value->asArray() : nullptr)
        for (const Value& text : *array) texts.push_back(text.stringValue());
    return texts;
}

Value stateValue(const ProgressState& state)
{
    Value::Dictionary value{{"defaultsReadable", Value(state.defaultsReadable)},
                            {"day", Value(state.day)},
                            {"set", Value(state.set)},
                            {"userSets", Value(state.userSets)},
                            {"recordSets", strings(state.recordSets)},
                            {"databaseHealth", Value(state.databaseHealth)},
                            {"groupReadable", Value(state.groupReadable)},
                            {"setAside", strings(state.setAside)},
                            {"parts", partsValue(state.parts)},
                            {"group", partsValue(state.group)}};
    if (state.handedOver) value.emplace("handedOver", Value(*state.handedOver));
    return Value(std::move(value));
}

ProgressState stateFrom(const Value& value)
{
    ProgressState state;
    const auto get = [&value](const char* key) { return value.get(key); };
    state.defaultsReadable = get("defaultsReadable") && get("defaultsReadable")->boolValue();
    state.day = get("day") ? get("day")->longLongValue() : 0;
    state.set = get("set") ? get("set")->longLongValue() : 0;
    state.userSets = get("userSets") ? get("userSets")->stringValue() : "";
    state.recordSets = stringsFrom(get("recordSets"));
    state.databaseHealth = get("databaseHealth") ? get("databaseHealth")->stringValue() : "";
    state.groupReadable = get("groupReadable") && get("groupReadable")->boolValue();
    if (get("handedOver")) state.handedOver = get("handedOver")->stringValue();
    state.setAside = stringsFrom(get("setAside"));
    state.parts = partsFrom(get("parts"));
    state.group = partsFrom(get("group"));
    return state;
}

// A reference as a value, its seed copied into `folder`; and back, its seed in that folder.
Value referenceValue(const Reference& r, const fs::path& folder)
{
    copyFolder(r.seed, folder / "seed");
    Value::Array states, stepsAfter;
    for (const ProgressState& state : r.states) states.push_back(stateValue(state));
    for (const int64_t steps : r.stepsAfter) stepsAfter.emplace_back(steps);
    return Value(Value::Dictionary{{"start", stateValue(r.start)},
                                   {"states", Value(std::move(states))},
                                   {"stepsAfter", Value(std::move(stepsAfter))},
                                   {"trace", stepsValue(r.trace)},
                                   {"end", stateValue(r.end)},
                                   {"steps", Value(r.steps)},
                                   {"error", Value(r.error)}});
}

Reference referenceFrom(const Value& value, const fs::path& folder)
{
    Reference r;
    r.seed = folder / "seed";
    if (!value.get("start") || !value.get("states") || !value.get("states")->isArray() || !value.get("end")) {
        r.error = "the shared reference in " + folder.string() + " is incomplete";
        return r;
    }
    r.start = stateFrom(*value.get("start"));
    for (const Value& state : *value.get("states")->asArray()) r.states.push_back(stateFrom(state));
    if (const Value* stepsAfter = value.get("stepsAfter"); stepsAfter && stepsAfter->isArray())
        for (const Value& steps : *stepsAfter->asArray()) r.stepsAfter.push_back(steps.longLongValue());
    r.trace = stepsFrom(value.get("trace") ? *value.get("trace") : Value());
    r.end = stateFrom(*value.get("end"));
    r.steps = value.get("steps") ? value.get("steps")->longLongValue() : 0;
    r.error = value.get("error") ? value.get("error")->stringValue() : "";
    return r;
}

}  // namespace

const Reference& reference(size_t scenario)
{
    static std::map<size_t, Reference> references;
    auto it = references.find(scenario);
    if (it != references.end()) return it->second;
    const Scenario& s = scenarios()[scenario];
    if (sharedResultsFolder().empty()) return references.emplace(scenario, runReference(s)).first->second;
    // Made once for all the processes of the test run.
    Value value;
    fs::path folder;
    const std::string error = sharedResult(std::string("kill-") + s.name, [&s](const fs::path& keep) { return referenceValue(runReference(s), keep); },
                                           value, folder);
    Reference r = referenceFrom(value, folder);
    if (!error.empty()) r.error = error;
    return references.emplace(scenario, std::move(r)).first->second;
}
