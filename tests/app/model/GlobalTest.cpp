#include "app/model/Global.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/model/DataController.h"
#include "app/model/SaveTrouble.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/WriteGathering.h"
#include "tests/app/model/AlertsShown.h"
#include "tests/app/model/FailingSaves.h"
#include "tests/app/model/RawDatabase.h"
#include "tests/support/TestSupport.h"

namespace {

const std::vector<std::string> ProgressKeys { "days", "columns", "difficulty", "iValues", "sets", "needTest",
    "userSets", "needRepeatWorkout", "dayReseted" };

Value ints(std::vector<int> values)
{
    Value::Array array;
    for (int v : values) array.emplace_back(v);
    return Value(array);
}

Value flags(std::vector<bool> values)
{
    Value::Array array;
    for (bool v : values) array.emplace_back(v);
    return Value(array);
}

Value texts(std::vector<std::string> values)
{
    Value::Array array;
    for (auto& v : values) array.emplace_back(v);
    return Value(array);
}

class GlobalTest : public TrxTest {
protected:
    // The phone application starting: a new process on the same files.
    Global& launch()
    {
        Environment::resetAll();
        Global& global = Global::instance();
        global.setAppType("iOS");
        global.loadDataDefaults();
        return global;
    }

    static Value::Dictionary fileContents(const std::filesystem::path& file)
    {
        std::optional<Value> contents = PropertyList::fromFile(file);
        return contents && contents->isDictionary() ? *contents->asDictionary() : Value::Dictionary {};
    }
    static std::optional<Value> valueIn(const std::filesystem::path& file, const std::string& key)
    {
        const Value::Dictionary contents = fileContents(file);
        auto it = contents.find(key);
        return it == contents.end() ? std::nullopt : std::optional<Value>(it->second);
    }
    static std::filesystem::path standardFile() { return NSUserDefaults::standardUserDefaults()->filePath(); }
    static std::filesystem::path groupFile() { return NSUserDefaults(Global::GroupSuiteName).filePath(); }

    // What is on disk.
    static std::optional<Value> stored(const std::string& key) { return valueIn(standardFile(), key); }
    static std::optional<Value> inGroup(const std::string& key) { return valueIn(groupFile(), key); }

    // Another process replacing the group's file, as the watch application does; `stamp` empty leaves
    // "lastAppTypeSync" as it is.
    static void writeGroupFile(const std::vector<std::pair<std::string, Value>>& values, const std::string& stamp)
    {
        Value::Dictionary contents = fileContents(groupFile());
        for (auto& [key, value] : values) contents[key] = value;
        if (!stamp.empty()) contents["lastAppTypeSync"] = Value(stamp);
        std::filesystem::create_directories(groupFile().parent_path());
        ASSERT_TRUE(PropertyList::write(Value(contents), groupFile()));
    }
    static void watchWrites(const std::vector<std::pair<std::string, Value>>& values)
    {
        writeGroupFile(values, "watchOS");
    }
};

TEST_F(GlobalTest, FirstStartAnswersTheDefaultsAndStoresOnlyTheTipsFlag)
{
    Global& global = launch();
    for (int32_t t = 0; t < 5; ++t) {
        EXPECT_EQ(global.dayForTraining(t), 0);
        EXPECT_EQ(global.columnForTraining(t), -1);
        EXPECT_EQ(global.difficultyForTraining(t), 0);
        EXPECT_EQ(global.iValueForTraining(t), 0);
        EXPECT_EQ(global.setForTraining(t), 0);
        EXPECT_TRUE(global.needTestForTraining(t));
        EXPECT_EQ(global.userSetsForTraining(t), "");
        EXPECT_FALSE(global.needRepeatWorkoutForTraining(t));
        EXPECT_FALSE(global.dayResetedForTraining(t));
    }
    EXPECT_EQ(global.dbVersion(), 1);
    EXPECT_TRUE(global.soundOn());
    EXPECT_EQ(global.snName(), "");
    EXPECT_TRUE(global.adTrevanolixExpanded());
    EXPECT_TRUE(global.showTipsFirstTime());
    EXPECT_TRUE(global.exportDBs().empty());

    EXPECT_EQ(stored("showTipsFirstTime"), Value(true));
    for (const char* key : { "days", "columns", "difficulty", "iValues", "sets", "needTest", "userSets",
             "needRepeatWorkout", "dayReseted", "dbVersion", "soundOn", "snName", "adTrevanolixExpanded" })
        EXPECT_FALSE(stored(key)) << key;
}

std::string globalFileContents(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Cuts a file to half its length, as a disk or a copy that stopped half-way leaves it; its bytes after.
std::string cutInHalf(const std::filesystem::path& file)
{
    std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
    return globalFileContents(file);
}

// The settings file cut in half after some training. What is still held comes back: everything from
// the file's last good copy; without a copy that reads, the progress from the group (which the last sets
// had not reached yet), the other settings at their defaults; without either, nothing, and the progress
// starts again. The user is told once what came back and where the damaged bytes are kept, and the file
// reads again at the next start.
TEST_F(GlobalTest, ACutSettingsFileComesBackFromItsLastGoodCopyOrTheGroup)
{
    struct Case {
        const char* name;
        bool copyReads;
        bool groupReads;
        int32_t day, set;
        const char* userSets;
        bool needTest, soundOn;
        const char* told;
    } const cases[] = {
        { "the copy reads", true, true, 4, 3, "12, 14, 9", false, false, "restored from its last good copy" },
        { "only the group reads", false, true, 4, 2, "12, 14", false, true, "restored from the copy shared with the watch app" },
        { "neither reads", false, false, 0, 0, "", true, true, "starts again from the beginning" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Environment::resetAll();
        std::filesystem::remove_all(dataFolder());
        std::filesystem::create_directories(dataFolder());
        Global& global = launch();
        global.setDifficulty(2, 0);
        global.setIValue(31, 0);
        global.setNeedTest(false, 0);
        global.setDay(4, 0);
        global.setSet(2, 0);
        global.setUserSets("12, 14", 0);
        global.setSoundOn(false);
        global.saveDataGroup();
        global.setSet(3, 0);
        global.setUserSets("12, 14, 9", 0);
        const std::filesystem::path file = standardFile();
        const std::filesystem::path copy = NSUserDefaults::standardUserDefaults()->lastGoodCopyPath();
        const std::filesystem::path group = groupFile();
        Environment::resetAll();   // the process ends; nothing reads the files until the next start

        const std::string damaged = cutInHalf(file);
        if (!c.copyReads) cutInHalf(copy);
        if (!c.groupReads) cutInHalf(group);

        Global& again = launch();
        EXPECT_EQ(again.dayForTraining(0), c.day);
        EXPECT_EQ(again.setForTraining(0), c.set);
        EXPECT_EQ(again.userSetsForTraining(0), c.userSets);
        EXPECT_EQ(again.needTestForTraining(0), c.needTest);
        EXPECT_EQ(again.difficultyForTraining(0), c.needTest ? 0 : 2);
        EXPECT_EQ(again.soundOn(), c.soundOn);
        const std::filesystem::path aside = file.string() + ".corrupt";
        EXPECT_TRUE(globalFileContents(aside) == damaged) << "the damaged bytes are kept whole";
        const std::vector<std::string> told = alertsShown();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].find("Settings file damaged: "), std::string::npos) << told[0];
        EXPECT_NE(told[0].find(c.told), std::string::npos) << told[0];
        EXPECT_NE(told[0].find(c.copyReads ? copy.string() : c.groupReads ? group.string() : "from the beginning"),
                  std::string::npos) << told[0];
        EXPECT_NE(told[0].find("The damaged file is kept at " + aside.string()), std::string::npos) << told[0];

        // What came back is in the file: the next start reads it, and nothing more is told.
        Global& third = launch();
        EXPECT_EQ(third.dayForTraining(0), c.day);
        EXPECT_EQ(third.userSetsForTraining(0), c.userSets);
        EXPECT_TRUE(alertsShown().empty());
        EXPECT_FALSE(std::filesystem::exists(file.string() + ".corrupt.1"));
    }
}

struct SetterCase {
    const char* key;
    std::function<void(Global&)> set;
    std::function<Value(Global&)> get;
    Value expectedEntry;
    Value storedArray;
};

TEST_F(GlobalTest, EverySetterWritesItsWholeArrayAtOnceAndLeavesTheGroupAlone)
{
    const std::vector<SetterCase> cases {
        { "days", [](Global& g) { g.setDay(7, 2); }, [](Global& g) { return Value(g.dayForTraining(2)); }, Value(7),
            ints({ 0, 0, 7, 0, 0 }) },
        // A finished programme, so that the next launch's conversion leaves the old column.
        { "columns", [](Global& g) { g.setDay(18, 0); g.setColumn(1, 0); }, [](Global& g) { return Value(g.columnForTraining(0)); },
            Value(1), ints({ 1, -1, -1, -1, -1 }) },
        { "difficulty", [](Global& g) { g.setDifficulty(3, 4); },
            [](Global& g) { return Value(g.difficultyForTraining(4)); }, Value(3), ints({ 0, 0, 0, 0, 3 }) },
        { "iValues", [](Global& g) { g.setIValue(33, 1); }, [](Global& g) { return Value(g.iValueForTraining(1)); },
            Value(33), ints({ 0, 33, 0, 0, 0 }) },
        { "sets", [](Global& g) { g.setSet(3, 3); }, [](Global& g) { return Value(g.setForTraining(3)); }, Value(3),
            ints({ 0, 0, 0, 3, 0 }) },
        { "needTest", [](Global& g) { g.setNeedTest(false, 1); },
            [](Global& g) { return Value(g.needTestForTraining(1)); }, Value(false),
            flags({ true, false, true, true, true }) },
        { "userSets", [](Global& g) { g.setUserSets("10, 12, 8", 0); },
            [](Global& g) { return Value(g.userSetsForTraining(0)); }, Value("10, 12, 8"),
            texts({ "10, 12, 8", "", "", "", "" }) },
        { "needRepeatWorkout", [](Global& g) { g.setNeedRepeatWorkout(true, 4); },
            [](Global& g) { return Value(g.needRepeatWorkoutForTraining(4)); }, Value(true),
            flags({ false, false, false, false, true }) },
        { "dayReseted", [](Global& g) { g.setDayReseted(true, 2); },
            [](Global& g) { return Value(g.dayResetedForTraining(2)); }, Value(true),
            flags({ false, false, true, false, false }) },
        { "soundOn", [](Global& g) { g.setSoundOn(false); }, [](Global& g) { return Value(g.soundOn()); },
            Value(false), Value(false) },
        { "snName", [](Global& g) { g.setSNName("kim"); }, [](Global& g) { return Value(g.snName()); }, Value("kim"),
            Value("kim") },
        { "adTrevanolixExpanded", [](Global& g) { g.setAdTrevanolixExpanded(false); },
            [](Global& g) { return Value(g.adTrevanolixExpanded()); }, Value(false), Value(false) },
        { "showTipsFirstTime", [](Global& g) { g.setShowTipsFirstTime(false); },
            [](Global& g) { return Value(g.showTipsFirstTime()); }, Value(false), Value(false) },
        { "dbVersion", [](Global& g) { g.setDBVersion(2); }, [](Global& g) { return Value(g.dbVersion()); }, Value(2),
            Value(2) },
    };
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.key);
        Environment::setDataFolder(dataFolder() / c.key);
        Global& global = launch();
        ASSERT_TRUE(global.loadDataGroup());
        c.set(global);
        EXPECT_EQ(c.get(global), c.expectedEntry);
        EXPECT_EQ(stored(c.key), c.storedArray);
        EXPECT_FALSE(inGroup(c.key));
        EXPECT_EQ(c.get(launch()), c.expectedEntry);   // and the next process reads it back
    }
}

// The changes of one action reach each file once, when its batch ends; a batch inside a batch waits
// for the outer one. A commit puts the defaults on disk at once, even inside a gathering of the
// platform's writes, for what must be there before the database changes.
TEST_F(GlobalTest, ABatchWritesEachFileOnceAtItsEnd)
{
    Global& global = launch();
    ASSERT_TRUE(global.loadDataGroup());
    {
        Global::Batch batch;
        global.setDay(3, 0);
        global.setUserSets("10, 12", 0);
        {
            Global::Batch inner;
            global.setSet(2, 0);
            global.saveDataGroup();
        }
        EXPECT_EQ(stored("days"), std::nullopt);
        EXPECT_EQ(stored("sets"), std::nullopt);
        EXPECT_EQ(inGroup("days"), std::nullopt);
    }
    EXPECT_EQ(stored("days"), ints({ 3, 0, 0, 0, 0 }));
    EXPECT_EQ(stored("userSets"), texts({ "10, 12", "", "", "", "" }));
    EXPECT_EQ(stored("sets"), ints({ 2, 0, 0, 0, 0 }));
    EXPECT_EQ(inGroup("sets"), ints({ 2, 0, 0, 0, 0 }));

    {
        WriteGathering step;
        Global::Batch batch;
        global.setDay(5, 1);
        global.saveDataGroup();
        ASSERT_TRUE(batch.commit());
        EXPECT_EQ(stored("days"), ints({ 3, 5, 0, 0, 0 }));
        EXPECT_EQ(inGroup("days"), ints({ 3, 0, 0, 0, 0 })) << "the group waits for the batch's end";
        global.setSet(1, 1);
    }
    EXPECT_EQ(stored("sets"), ints({ 2, 1, 0, 0, 0 }));
    EXPECT_EQ(inGroup("days"), ints({ 3, 5, 0, 0, 0 }));
}

TEST_F(GlobalTest, ASetterBeforeTheDefaultsAreLoadedPersistsWithoutLosingTheOtherExercises)
{
    launch().setDay(5, 3);
    Environment::resetAll();
    Global::instance().setDay(9, 0);   // as the launch steps may, before the exercise list loads
    EXPECT_EQ(stored("days"), ints({ 9, 0, 0, 5, 0 }));
    EXPECT_EQ(launch().dayForTraining(0), 9);
}

TEST_F(GlobalTest, MalformedStoredArraysFallBackToTheirDefaults)
{
    auto prefs = NSUserDefaults::standardUserDefaults();
    prefs->setObject(ints({ 1, 2, 3 }), "days");
    prefs->setObject(texts({ "a", "b", "c", "d", "e" }), "iValues");
    prefs->setObject(Value("nonsense"), "userSets");
    prefs->synchronize();
    Global& global = launch();
    EXPECT_EQ(global.dayForTraining(4), 0);
    EXPECT_EQ(global.iValueForTraining(0), 0);
    EXPECT_EQ(global.userSetsForTraining(0), "");
}

TEST_F(GlobalTest, DoneSetsAreSummed)
{
    const std::vector<std::pair<std::string, int32_t>> cases { { "10, 12, 8", 30 }, { "5", 5 }, { "", 0 },
        { "7, \t, 3 ", 10 } };
    Global& global = launch();
    for (const auto& [text, total] : cases) {
        global.setUserSets(text, 1);
        EXPECT_EQ(global.userSetsCountForTraining(1), total) << text;
    }
}

TEST_F(GlobalTest, ResettingAnExerciseStartsItsProgrammeAgain)
{
    Global& global = launch();
    global.setDay(12, 2);
    global.setColumn(1, 2);
    global.setDifficulty(3, 2);
    global.setIValue(40, 2);
    global.setSet(3, 2);
    global.setNeedTest(false, 2);
    global.setUserSets("1, 2", 2);
    global.setNeedRepeatWorkout(true, 2);
    global.setDayReseted(true, 2);
    global.setDay(4, 1);

    global.resetDataForTraining(2);
    Global& next = launch();
    EXPECT_EQ(next.dayForTraining(2), 0);
    EXPECT_EQ(next.columnForTraining(2), -1);
    EXPECT_EQ(next.difficultyForTraining(2), 0);
    EXPECT_EQ(next.iValueForTraining(2), 0);
    EXPECT_EQ(next.setForTraining(2), 0);
    EXPECT_TRUE(next.needTestForTraining(2));
    EXPECT_EQ(next.userSetsForTraining(2), "");
    EXPECT_FALSE(next.needRepeatWorkoutForTraining(2));
    EXPECT_FALSE(next.dayResetedForTraining(2));
    EXPECT_EQ(next.dayForTraining(1), 4);
}

TEST_F(GlobalTest, SavingToTheGroupWritesTheProgressAndStampsIt)
{
    Global& global = launch();
    global.setDay(6, 0);
    global.setNeedTest(false, 0);
    global.setSoundOn(false);
    global.saveDataGroup();

    EXPECT_EQ(inGroup("days"), ints({ 6, 0, 0, 0, 0 }));
    EXPECT_EQ(inGroup("columns"), ints({ -1, -1, -1, -1, -1 }));
    EXPECT_EQ(inGroup("needTest"), flags({ false, true, true, true, true }));
    EXPECT_EQ(inGroup("userSets"), texts({ "", "", "", "", "" }));
    EXPECT_EQ(inGroup("showTipsFirstTime"), Value(true));
    EXPECT_EQ(inGroup("dayReseted"), flags({ false, false, false, false, false }));
    EXPECT_EQ(inGroup("lastAppTypeSync"), Value("iOS"));
    for (const char* key : { "dbVersion", "soundOn", "snName", "adTrevanolixExpanded", "dbNewTraining", "exportDBs" })
        EXPECT_FALSE(inGroup(key)) << key;
}

TEST_F(GlobalTest, TheGroupIsReadOnlyWhenTheOtherSideWroteIt)
{
    Global& global = launch();
    global.setDay(3, 1);
    global.saveDataGroup();

    // Written without a new stamp: not newer, not read.
    writeGroupFile({ { "days", ints({ 9, 9, 9, 9, 9 }) } }, "");
    EXPECT_TRUE(global.loadDataGroup());
    EXPECT_EQ(global.dayForTraining(1), 3);

    // Stamped by the watch: read, absent keys keep the memory's values, what was taken is written to
    // the standard defaults (the next process starts from it), and the group is stamped again.
    watchWrites({ { "days", ints({ 1, 2, 3, 4, 5 }) }, { "soundOn", Value(false) }, { "snName", Value("lee") } });
    global.setAdTrevanolixExpanded(false);
    EXPECT_TRUE(global.loadDataGroup());
    EXPECT_EQ(global.dayForTraining(4), 5);
    EXPECT_FALSE(global.soundOn());
    EXPECT_EQ(global.snName(), "lee");
    EXPECT_FALSE(global.adTrevanolixExpanded());
    EXPECT_EQ(stored("days"), ints({ 1, 2, 3, 4, 5 }));
    EXPECT_EQ(stored("soundOn"), Value(false));
    EXPECT_EQ(stored("snName"), Value("lee"));
    EXPECT_EQ(stored("adTrevanolixExpanded"), Value(false));
    EXPECT_EQ(inGroup("lastAppTypeSync"), Value("iOS"));

    // A second sync without a write from the other side reads nothing.
    writeGroupFile({ { "days", ints({ 8, 8, 8, 8, 8 }) } }, "");
    EXPECT_TRUE(global.loadDataGroup());
    EXPECT_EQ(global.dayForTraining(0), 1);
    // The next process starts from what was taken.
    EXPECT_EQ(launch().dayForTraining(2), 3);
}

TEST_F(GlobalTest, MalformedGroupValuesAreIgnored)
{
    Global& global = launch();
    global.setDay(2, 0);
    global.setDifficulty(1, 0);
    ASSERT_TRUE(DataController::instance().createTrainingRecord(TrainingRecord(NSDate::dateWithTimeIntervalSince1970(1e9), 0, "5"), 0));

    watchWrites({
        { "days", ints({ 1, 2, 3 }) },                                   // too short
        { "difficulty", texts({ "3", "3", "3", "3", "3" }) },            // wrong type
        { "needTest", Value(true) },                                     // not an array
        { "columns", ints({ 0, 1, 2, 0, 1 }) },                          // fine
        { "dbVersion", Value("2") },
        { "soundOn", Value("NO") },
        { "dbNewTraining", Value(7) },                                   // no such exercise
        { "exportDBs", texts({ "1:1:1", "", "", "", "" }) },
    });
    EXPECT_TRUE(global.loadDataGroup());
    EXPECT_EQ(global.dayForTraining(0), 2);
    EXPECT_EQ(global.difficultyForTraining(0), 1);
    EXPECT_TRUE(global.needTestForTraining(0));
    EXPECT_EQ(global.columnForTraining(4), 1);
    EXPECT_EQ(global.dbVersion(), 2);   // from the database's opening, not the group's text
    EXPECT_TRUE(global.soundOn());

    // A hand-over whose records are not five texts is not imported.
    watchWrites({ { "dbNewTraining", Value(0) }, { "exportDBs", texts({ "1:1:1" }) } });
    EXPECT_TRUE(global.loadDataGroup());
    EXPECT_EQ(DataController::instance().selectTrainingRecordsByTraining(0).size(), 1u);
}

TEST_F(GlobalTest, ExportingBeforeAnyHandOverCreatesFiveTexts)
{
    Global& global = launch();
    ASSERT_TRUE(global.loadDataGroup());
    ASSERT_TRUE(DataController::instance().createTrainingRecord(
        TrainingRecord(NSDate::dateWithTimeIntervalSince1970(1436011200), 4, "10, 12, 8"), 3));
    EXPECT_TRUE(global.exportDBForTraining(3));
    const Value expected = texts({ "", "", "", "1436011200.000000:4:10, 12, 8", "" });
    EXPECT_EQ(Value(global.exportDBs()), expected);
    EXPECT_EQ(inGroup("exportDBs"), expected);
    EXPECT_EQ(inGroup("dbNewTraining"), Value(3));
}

TEST_F(GlobalTest, AFailedExportLeavesTheGroupAlone)
{
    Global& global = launch();
    ASSERT_TRUE(DataController::instance().createTrainingRecord(TrainingRecord(NSDate::dateWithTimeIntervalSince1970(1e9), 0, "5"), 1));
    ASSERT_TRUE(global.exportDBForTraining(1));
    writeGroupFile({ { "dbNewTraining", Value(-1) } }, "");
    RawDatabase().exec("DROP TABLE STATISTICS");

    // Unreadable records must not reach the watch as "no records".
    NSError error;
    EXPECT_FALSE(global.exportDBForTraining(1, &error));
    EXPECT_EQ(error.domain, DataControllerErrorDomain);
    EXPECT_EQ(inGroup("exportDBs"), texts({ "", "1000000000.000000:0:5", "", "", "" }));
    EXPECT_EQ(inGroup("dbNewTraining"), Value(-1));
}

// The hand-over between the two applications on real files: the phone exports exercise 2, the watch
// adds a record and hands the exercise back with its own stamp, the phone imports it.
TEST_F(GlobalTest, RecordsTravelThroughTheGroupAndBack)
{
    Global& phone = launch();
    ASSERT_TRUE(phone.loadDataGroup());
    DataController& store = DataController::instance();
    ASSERT_TRUE(store.createTrainingRecord(TrainingRecord(NSDate::dateWithTimeIntervalSince1970(1436011200), 0, "4, 4, 4, 4, 3"), 2));
    ASSERT_TRUE(store.createTrainingRecord(TrainingRecord(NSDate::dateWithTimeIntervalSince1970(1436097600), 1, "4, 5, 4, 4, 3"), 2));
    ASSERT_TRUE(store.createTrainingRecord(TrainingRecord(NSDate::dateWithTimeIntervalSince1970(1436097600), 5, "9"), 1));
    phone.setDay(2, 2);
    phone.saveDataGroup();
    ASSERT_TRUE(phone.exportDBForTraining(2));

    // The watch reads the hand-over, trains day 2 and hands the exercise back.
    const Value exports = *inGroup("exportDBs");
    std::string watchText = "1436184000.000000:2:6, 5, 4, 4, 4\n" + *exports.at(2).asString();
    Value::Array watchExports = *exports.asArray();
    watchExports[2] = Value(watchText);
    watchWrites({ { "days", ints({ 0, 0, 3, 0, 0 }) }, { "exportDBs", Value(watchExports) }, { "dbNewTraining", Value(2) } });

    Global& nextLaunch = launch();
    ASSERT_TRUE(nextLaunch.loadDataGroup());
    EXPECT_EQ(nextLaunch.dayForTraining(2), 3);
    const auto records = DataController::instance().selectTrainingRecordsByTraining(2);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].sets(), "6, 5, 4, 4, 4");
    EXPECT_EQ(records[0].date(), NSDate::dateWithTimeIntervalSince1970(1436184000));
    EXPECT_EQ(records[2].sets(), "4, 4, 4, 4, 3");
    EXPECT_EQ(DataController::instance().exportRecords(2), watchText);
    EXPECT_EQ(DataController::instance().selectTrainingRecordsByTraining(1).size(), 1u);
    EXPECT_EQ(inGroup("dbNewTraining"), Value(-1));
    EXPECT_EQ(inGroup("lastAppTypeSync"), Value("iOS"));
}

TEST_F(GlobalTest, AFailedImportKeepsTheHistoryAndTheHandOverPending)
{
    Global& phone = launch();
    ASSERT_TRUE(DataController::instance().createTrainingRecord(TrainingRecord(NSDate::dateWithTimeIntervalSince1970(1e9), 3, "7"), 2));
    watchWrites({ { "exportDBs", texts({ "", "", "1436011200:1:1\n1436011300:2:", "", "" }) }, { "dbNewTraining", Value(2) } });
    // A sets text the table refuses: the whole replacement must roll back.
    RawDatabase().exec("CREATE TRIGGER refuse BEFORE INSERT ON STATISTICS WHEN NEW.STATISTICS_SETS = '' "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    NSError error;
    EXPECT_FALSE(phone.loadDataGroup(&error));
    EXPECT_EQ(error.localizedDescription(), "refused");
    const auto records = DataController::instance().selectTrainingRecordsByTraining(2);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].sets(), "7");
    EXPECT_EQ(inGroup("dbNewTraining"), Value(2));
    EXPECT_EQ(inGroup("lastAppTypeSync"), Value("iOS"));
}

}  // namespace

namespace {

// Progress kept in the older table-based programme is moved into the computed one at load.
TEST_F(GlobalTest, OldProgressIsConvertedAtLoad)
{
    auto prefs = NSUserDefaults::standardUserDefaults();
    prefs->setObject(ints({ 4, 18, 0, 4, 0 }), "days");
    prefs->setObject(ints({ -1, 1, 0, 1, 2 }), "columns");
    prefs->setObject(flags({ true, true, true, true, false }), "needTest");
    prefs->setObject(ints({ 2, 2, 2, 5, 0 }), "sets");
    prefs->synchronize();

    Global& global = launch();
    // No old progress, and a finished programme: untouched.
    EXPECT_EQ(global.columnForTraining(0), -1);
    EXPECT_EQ(global.difficultyForTraining(0), 0);
    EXPECT_EQ(global.columnForTraining(1), 1);
    EXPECT_EQ(global.difficultyForTraining(1), 0);
    EXPECT_TRUE(global.needTestForTraining(1));
    // Day 0 still waiting for its test: only the column goes.
    EXPECT_EQ(global.columnForTraining(2), -1);
    EXPECT_EQ(global.difficultyForTraining(2), 0);
    EXPECT_TRUE(global.needTestForTraining(2));
    // Squats on day 4 of old column 1 ("10,12,11,9,7+", 49 repetitions): difficulty 2 and the initial value
    // that gives about 49 on day 4; the set index is capped, the test counts as done.
    EXPECT_EQ(global.columnForTraining(3), -1);
    EXPECT_EQ(global.difficultyForTraining(3), 2);
    EXPECT_EQ(global.iValueForTraining(3), 8);
    EXPECT_EQ(global.setForTraining(3), 4);
    EXPECT_FALSE(global.needTestForTraining(3));
    // Pull-ups on day 0 whose test is done: converted too.
    EXPECT_EQ(global.columnForTraining(4), -1);
    EXPECT_EQ(global.difficultyForTraining(4), 3);
    EXPECT_EQ(global.iValueForTraining(4), 3);
    EXPECT_EQ(global.setForTraining(4), 0);

    // Persisted: the next launch has nothing left to convert.
    EXPECT_EQ(stored("columns"), ints({ -1, 1, -1, -1, -1 }));
    EXPECT_EQ(launch().iValueForTraining(3), 8);
}

// The progress of push-ups at day 4, two sets done, test passed, in both files; the sound on.
Global& trainedPushups(Global& global)
{
    global.setDay(4, 0);
    global.setUserSets("10, 12", 0);
    global.setNeedTest(false, 0);
    global.saveDataGroup();
    return global;
}

// What a reset that must show as refused changes: the progress of push-ups, the sound, a note.
void resetPushupsInATakeBackBatch(Global& global, NSError* why)
{
    Global::Batch batch(Global::Batch::OnFailure::TakeBack);
    global.resetDataForTraining(0);
    global.setSoundOn(false);
    global.setPrefsObject(Value(0), "resetInFlight");
    global.saveDataGroup();
    EXPECT_FALSE(batch.commit(why));
    EXPECT_TRUE(global.changesTakenBack());
}

// A change that must show as refused, whose commit cannot write it, is taken back in memory and in what
// both files are to be written with: once writing works, the files hold the values from before it.
TEST_F(GlobalTest, ATakeBackBatchWhoseCommitFailsPutsMemoryAndBothFilesBack)
{
    Global& global = trainedPushups(launch());
    {
        WritesRefused full;
        NSError why;
        resetPushupsInATakeBackBatch(global, &why);
        EXPECT_EQ(SaveTrouble::reasonOf(why), "File too large");
    }
    EXPECT_EQ(global.dayForTraining(0), 4);
    EXPECT_EQ(global.userSetsForTraining(0), "10, 12");
    EXPECT_FALSE(global.needTestForTraining(0));
    EXPECT_TRUE(global.soundOn());
    EXPECT_FALSE(global.changesTakenBack()) << "only inside the batch";
    EXPECT_TRUE(global.trainingsWithUnsavedProgress().empty());

    ASSERT_TRUE(global.savePending());
    EXPECT_EQ(stored("days"), ints({ 4, 0, 0, 0, 0 }));
    EXPECT_EQ(stored("resetInFlight"), std::nullopt);
    EXPECT_EQ(inGroup("days"), ints({ 4, 0, 0, 0, 0 }));
    EXPECT_EQ(inGroup("needTest"), flags({ false, true, true, true, true }));
    Global& next = launch();
    EXPECT_EQ(next.dayForTraining(0), 4);
    EXPECT_EQ(next.userSetsForTraining(0), "10, 12");
    EXPECT_TRUE(next.soundOn());
}

// The same where the settings' file cannot even be read while its folder is blocked: what the batch
// takes back must not become a removal of the values the file holds.
TEST_F(GlobalTest, ATakeBackWhileTheSettingsFileCannotBeReadLeavesTheFileAsItWas)
{
    Global& global = trainedPushups(launch());
    {
        SettingsFolderBlocked blocked;
        resetPushupsInATakeBackBatch(global, nullptr);
    }
    EXPECT_EQ(global.dayForTraining(0), 4);
    ASSERT_TRUE(global.savePending());
    EXPECT_EQ(stored("days"), ints({ 4, 0, 0, 0, 0 }));
    EXPECT_EQ(stored("userSets"), texts({ "10, 12", "", "", "", "" }));
    EXPECT_EQ(launch().dayForTraining(0), 4);
}

// Once a commit inside a take-back batch has written part of the change, the change is on disk: a later
// commit that fails keeps the rest, as a Keep batch does, and the next save that works writes it.
TEST_F(GlobalTest, ATakeBackBatchThatWrotePartOfItsChangeKeepsTheRest)
{
    Global& global = launch();
    std::optional<WritesRefused> full;
    {
        Global::Batch batch(Global::Batch::OnFailure::TakeBack);
        global.setDay(5, 0);
        ASSERT_TRUE(batch.commit());
        full.emplace();
        global.setSet(2, 0);
        EXPECT_FALSE(batch.commit());
        EXPECT_FALSE(global.changesTakenBack());
    }
    EXPECT_EQ(global.dayForTraining(0), 5);
    EXPECT_EQ(global.setForTraining(0), 2);
    EXPECT_EQ(stored("days"), ints({ 5, 0, 0, 0, 0 }));
    EXPECT_EQ(global.trainingsWithUnsavedProgress(), std::vector<int32_t>{ 0 });
    full.reset();
    ASSERT_TRUE(global.savePending());
    EXPECT_EQ(launch().setForTraining(0), 2);
}

// A Keep batch that cannot be written keeps its change in memory and pending; the next save that works
// (of any setting) writes it.
TEST_F(GlobalTest, AKeepBatchThatCannotBeWrittenIsWrittenAtTheNextSaveThatWorks)
{
    Global& global = launch();
    {
        WritesRefused full;
        Global::Batch batch;
        global.setDay(6, 2);
        global.setUserSets("8", 2);
        EXPECT_FALSE(batch.commit());
        EXPECT_FALSE(global.changesTakenBack());
    }
    EXPECT_EQ(global.dayForTraining(2), 6);
    EXPECT_EQ(stored("days"), std::nullopt);
    EXPECT_EQ(global.trainingsWithUnsavedProgress(), std::vector<int32_t>{ 2 });

    global.setSoundOn(false);
    EXPECT_EQ(stored("days"), ints({ 0, 0, 6, 0, 0 }));
    EXPECT_EQ(stored("userSets"), texts({ "", "", "8", "", "" }));
    EXPECT_TRUE(global.trainingsWithUnsavedProgress().empty());
}

}  // namespace
