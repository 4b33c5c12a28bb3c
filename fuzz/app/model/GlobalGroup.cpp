// The progress store's values as it loads them: the input is a property list laid down both as the
// standard defaults and as the app-group container that the watch application writes, then the
// program's start order runs (loadDataDefaults with the conversion from the older programme, then the
// group sync with its hand-over of records), and the values go where the screens take them.
//
// Properties: every per-exercise array ends as five entries of its kind; the days, sets and the
// programme formula of every exercise can be read without a sanitizer report; a hand-over that cannot
// be imported leaves the exercise's records and stays pending; the progress can be saved to the group
// again, and the saved group reads back.

#include "app/model/CustomTraining.h"
#include "app/model/DataController.h"
#include "app/model/Global.h"
#include "app/model/Utils.h"
#include "fuzz/FuzzSupport.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PropertyList.h"

namespace {

constexpr int32_t kExercises = 5;

void checkArrays(const Global& global)
{
    const std::pair<const char*, const Value::Array*> arrays[] = {
        {"days", &global.days()},       {"columns", &global.columns()},   {"difficulty", &global.difficulty()},
        {"iValues", &global.iValues()}, {"sets", &global.sets()},         {"needTest", &global.needTest()},
        {"userSets", &global.userSets()}, {"needRepeatWorkout", &global.needRepeatWorkout()},
        {"dayReseted", &global.dayReseted()},
    };
    for (const auto& [name, array] : arrays)
        FUZZ_CHECK(array->size() == size_t(kExercises), std::string("the array ") + name + " has five entries");
    for (const Value& text : global.userSets()) FUZZ_CHECK(text.isString(), "userSets holds texts");
}

// What the exercise list, the workout and the congratulations screens read of each exercise.
void readAsTheScreensDo(Global& global)
{
    for (int32_t training = 0; training < kExercises; ++training) {
        const int32_t day = global.dayForTraining(training);
        (void)Utils::stringWeekNDay(day);
        (void)global.setForTraining(training);
        (void)global.userSetsCountForTraining(training);
        (void)global.needTestForTraining(training);
        CustomTraining programme(training);
        programme.setInitValue(global.iValueForTraining(training));
        programme.setDay(day);
        programme.calcSets();
    }
}

std::string exported(int32_t training)
{
    return DataController::instance().exportRecords(training);
}

std::string contentsOf(const std::filesystem::path& file)
{
    const auto bytes = readFile(file);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// The standard defaults and the group as the progress store writes them: after the endurance test, in
// the middle of a day, and after a finished day handed over to the watch.
std::vector<std::pair<std::string, std::string>> seeds()
{
    Global& global = Global::instance();
    global.setAppType("iOS");
    global.loadDataDefaults();
    FUZZ_CHECK(global.loadDataGroup(), "a fresh group loads");
    const auto standardFile = NSUserDefaults::standardUserDefaults()->filePath();
    const auto groupFile = NSUserDefaults(Global::GroupSuiteName).filePath();
    std::vector<std::pair<std::string, std::string>> out;
    global.setNeedTest(false, 0);
    global.setIValue(9, 0);
    global.saveDataGroup();
    out.emplace_back("defaults-after-test", contentsOf(standardFile));
    out.emplace_back("group-after-test", contentsOf(groupFile));
    global.setUserSets("15, 17, 18", 0);
    global.setSet(3, 0);
    out.emplace_back("defaults-mid-day", contentsOf(standardFile));
    FUZZ_CHECK(DataController::instance().importRecords("1393840800.000000:0:15, 17, 18, 15, 11", 0), "a record is stored");
    global.setUserSets("", 0);
    global.setDay(1, 0);
    FUZZ_CHECK(global.exportDBForTraining(0), "the records are handed over");
    global.saveDataGroup();
    out.emplace_back("defaults-day-done", contentsOf(standardFile));
    out.emplace_back("group-handed-over", contentsOf(groupFile));
    // The watch's side: its stamp, so that the phone takes the hand-over.
    NSUserDefaults group(Global::GroupSuiteName);
    group.setObject(Value("watchOS"), "lastAppTypeSync");
    FUZZ_CHECK(group.synchronize(), "the group is written");
    out.emplace_back("group-from-watch", contentsOf(groupFile));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::setUp();
    if (const auto folder = FuzzSupport::seedFolder()) FuzzSupport::writeSeeds(*folder, seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::resetState();
    const std::string_view input = FuzzSupport::text(data, size);

    // Records of every exercise already there, for a hand-over to replace.
    for (int32_t training = 0; training < kExercises; ++training)
        FUZZ_CHECK(DataController::instance().importRecords("1393840800.000000:0:15, 17, 18, 15, 11", training),
                   "a record is stored");
    std::vector<std::string> before;
    for (int32_t training = 0; training < kExercises; ++training) before.push_back(exported(training));
    const std::filesystem::path standardFile = NSUserDefaults::standardUserDefaults()->filePath();
    const std::filesystem::path groupFile = NSUserDefaults(Global::GroupSuiteName).filePath();
    FuzzSupport::newProcess();
    FuzzSupport::writeFile(standardFile, input);
    FuzzSupport::writeFile(groupFile, input);

    Global& global = Global::instance();
    global.setAppType("iOS");
    global.loadDataDefaults();
    checkArrays(global);
    NSError error;
    const bool imported = global.loadDataGroup(&error);
    checkArrays(global);
    readAsTheScreensDo(global);

    const Value pending = NSUserDefaults(Global::GroupSuiteName).objectForKey("dbNewTraining").value_or(Value(-1));
    if (!imported) {
        FUZZ_CHECK(pending.isInteger() && pending.intValue() >= 0 && pending.intValue() < kExercises,
                   "a failed hand-over stays pending");
        const int32_t training = pending.intValue();
        FUZZ_CHECK(exported(training) == before[size_t(training)], "a failed hand-over leaves the records");
    }

    global.saveDataGroup();
    FuzzSupport::newProcess();
    const auto saved = PropertyList::fromFile(groupFile);
    FUZZ_CHECK(saved && saved->isDictionary(), "the saved group reads back");
    FUZZ_CHECK(saved->asDictionary()->count("lastAppTypeSync") == 1, "the saved group carries its stamp");
    return 0;
}
