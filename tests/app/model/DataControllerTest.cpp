#include "app/model/DataController.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "app/model/Global.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSLog.h"
#include "tests/app/model/RawDatabase.h"
#include "tests/support/TestSupport.h"

namespace {

const char* const CreateStatistics =
    "CREATE TABLE IF NOT EXISTS STATISTICS (ID INTEGER PRIMARY KEY AUTOINCREMENT, TRAINING INTEGER NOT NULL, "
    "STATISTICS_DATE DATE NOT NULL, STATISTICS_DAY INTEGER NOT NULL, STATISTICS_SETS TEXT NOT NULL)";
const char* const CreateReminders =
    "CREATE TABLE IF NOT EXISTS REMINDERS (TRAINING INTEGER NOT NULL, REMINDER_DAY_OF_WEEK INTEGER NOT NULL, "
    "REMINDER_HOUR INTEGER NOT NULL DEFAULT 0, REMINDER_MINUTE INTEGER NOT NULL DEFAULT 0, "
    "REMINDER_ENABLE INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (TRAINING, REMINDER_DAY_OF_WEEK))";

// 2015-07-04 12:00:00 UTC.
constexpr double July4th = 1436011200.0;

NSDate at1970(double seconds) { return NSDate::dateWithTimeIntervalSince1970(seconds); }

class DataControllerTest : public TrxTest {
protected:
    void SetUp() override
    {
        TrxTest::SetUp();
        previousSink_ = NSLogSetSink([this](const std::string& line) { log_.push_back(line); });
    }
    void TearDown() override
    {
        NSLogSetSink(previousSink_);
        TrxTest::TearDown();
    }
    // Starts the store again as a new process would, on the same files.
    DataController& relaunch()
    {
        Environment::resetAll();
        Global::instance().loadDataDefaults();
        return DataController::instance();
    }

    std::vector<std::string> log_;
    NSLogSink previousSink_;
};

TEST_F(DataControllerTest, NewDatabaseGetsBothTablesAndSchemaVersion2)
{
    Global::instance().loadDataDefaults();
    ASSERT_TRUE(DataController::instance().isOpen());
    EXPECT_TRUE(std::filesystem::exists(RawDatabase::path()));
    EXPECT_EQ(Global::instance().dbVersion(), 2);

    RawDatabase raw;
    EXPECT_EQ(raw.tables(), (std::vector<std::string> { std::string(CreateReminders).replace(0, 26, "CREATE TABLE"),
                                std::string(CreateStatistics).replace(0, 26, "CREATE TABLE") }));
    // Persisted at once: the next process reads 2.
    relaunch();
    EXPECT_EQ(Global::instance().dbVersion(), 2);
    EXPECT_TRUE(log_.empty());
}

TEST_F(DataControllerTest, FirstLaunchStoresTheSchemaVersionBeforeTheDefaultsAreLoaded)
{
    // On the first launch the store opens before the progress store has loaded its defaults.
    DataController::instance();
    Environment::resetAll();
    Global::instance().loadDataDefaults();
    EXPECT_EQ(Global::instance().dbVersion(), 2);
}

TEST_F(DataControllerTest, Version1DatabaseGainsRemindersAndKeepsItsRecords)
{
    {
        RawDatabase raw;
        raw.exec(CreateStatistics);
        raw.exec("INSERT INTO STATISTICS (TRAINING, STATISTICS_DATE, STATISTICS_DAY, STATISTICS_SETS) "
                 "VALUES (1, '2015-07-04 12:00:00 +0000', 3, '5, 6')");
    }
    Global::instance().setDBVersion(1);

    DataController& store = relaunch();
    EXPECT_EQ(Global::instance().dbVersion(), 2);
    EXPECT_EQ(RawDatabase().tables().size(), 2u);
    ASSERT_EQ(store.selectTrainingRecordsByTraining(1).size(), 1u);
    EXPECT_EQ(store.selectTrainingRecordsByTraining(1)[0].sets(), "5, 6");
    relaunch();
    EXPECT_EQ(Global::instance().dbVersion(), 2);
}

TEST_F(DataControllerTest, AtVersion2MissingTablesAreStillCreated)
{
    // A file left empty (an interrupted first start) or without a table, with "dbVersion" already 2.
    struct Case {
        const char* name;
        bool emptyFile;
    } const cases[] = { { "empty file", true }, { "statistics only", false } };
    for (const Case& c : cases) {
        Environment::resetAll();
        std::filesystem::remove(RawDatabase::path());
        if (c.emptyFile) {
            std::filesystem::create_directories(RawDatabase::path().parent_path());
            std::ofstream(RawDatabase::path()).flush();
        } else {
            RawDatabase().exec(CreateStatistics);
        }
        Global::instance().setDBVersion(2);
        DataController& store = relaunch();
        EXPECT_EQ(RawDatabase().tables().size(), 2u) << "case " << c.name;
        EXPECT_TRUE(store.createReminder(Reminder(1, 0, 0, 0), 0)) << "case " << c.name;
        EXPECT_EQ(Global::instance().dbVersion(), 2) << "case " << c.name;
    }
    EXPECT_TRUE(log_.empty());
}

// A file that is not a database, or one cut short, is kept beside as ".corrupt" with its bytes; what
// still reads of it (nothing of random bytes, the first half of the rows cut short) is in the fresh
// one, and what is stored afterwards survives the next start.
TEST_F(DataControllerTest, AnUnreadableDatabaseIsSetAsideAndAFreshOneKeepsWhatIsStored)
{
    struct Case {
        const char* name;
        std::function<void()> damage;
        bool rowsComeBack;
    } const cases[] = {
        { "random bytes",
            [] {
                std::filesystem::create_directories(RawDatabase::path().parent_path());
                std::ofstream file(RawDatabase::path(), std::ios::binary);
                uint32_t x = 12345;
                for (int i = 0; i < 8192; ++i) {
                    x = x * 1103515245u + 12345u;
                    file.put(char(x >> 16));
                }
            },
            false },
        { "cut to half its length",
            [] {
                RawDatabase raw;
                raw.exec(CreateStatistics);
                raw.exec(CreateReminders);
                raw.exec("BEGIN");
                for (int i = 0; i < 400; ++i)
                    raw.exec("INSERT INTO STATISTICS (TRAINING, STATISTICS_DATE, STATISTICS_DAY, STATISTICS_SETS) "
                             "VALUES (0, '2015-07-04 12:00:00 +0000', 1, '" + std::string(100, '7') + "')");
                raw.exec("INSERT INTO REMINDERS (TRAINING, REMINDER_DAY_OF_WEEK) VALUES (0, 1)");
                raw.exec("COMMIT");
                raw.close();
                std::filesystem::resize_file(RawDatabase::path(), std::filesystem::file_size(RawDatabase::path()) / 2);
            },
            true },
    };
    for (const Case& c : cases) {
        Environment::resetAll();
        std::filesystem::remove_all(RawDatabase::path().parent_path());
        c.damage();
        const auto damagedSize = std::filesystem::file_size(RawDatabase::path());
        Global::instance().setDBVersion(2);
        log_.clear();

        DataController& store = relaunch();
        const std::filesystem::path aside = RawDatabase::path().string() + ".corrupt";
        ASSERT_TRUE(std::filesystem::exists(aside)) << "case " << c.name;
        EXPECT_EQ(std::filesystem::file_size(aside), damagedSize) << "case " << c.name;
        ASSERT_EQ(log_.size(), 1u) << "case " << c.name;
        EXPECT_NE(log_[0].find("kept it as " + aside.string()), std::string::npos) << log_[0];
        const size_t salvaged = store.selectTrainingRecordsByTraining(0).size();
        EXPECT_EQ(salvaged > 0, c.rowsComeBack) << "case " << c.name << ": " << salvaged << " rows";

        EXPECT_TRUE(store.createTrainingRecord(TrainingRecord(at1970(July4th), 4, "5, 6"), 0)) << "case " << c.name;
        EXPECT_TRUE(store.createReminder(Reminder(2, 0, 0, 0), 0)) << "case " << c.name;
        EXPECT_TRUE(store.updateReminder(Reminder(2, 7, 30, 1), 0)) << "case " << c.name;
        DataController& again = relaunch();
        EXPECT_EQ(again.selectTrainingRecordsByTraining(0).size(), salvaged + 1) << "case " << c.name;
        EXPECT_EQ(again.countEnabledRemindersByTraining(0), 1) << "case " << c.name;
        EXPECT_EQ(log_.size(), 1u) << "case " << c.name;   // the new file opens cleanly
    }
    // A second damaged file does not overwrite the first one set aside.
    std::ofstream(RawDatabase::path(), std::ios::trunc) << "not a database, not empty either";
    relaunch();
    EXPECT_TRUE(std::filesystem::exists(RawDatabase::path().string() + ".corrupt.1"));
}

TEST_F(DataControllerTest, RecordsComeBackNewestFirstAndOnlyForTheirExercise)
{
    DataController& store = DataController::instance();
    EXPECT_TRUE(store.createTrainingRecord(TrainingRecord(at1970(July4th + 86400), 1, "6, 7, 6, 5, 4"), 1));
    EXPECT_TRUE(store.createTrainingRecord(TrainingRecord(at1970(July4th + 0.75), 0, "5, 6, 5, 4, 3"), 1));
    EXPECT_TRUE(store.createTrainingRecord(TrainingRecord(at1970(July4th + 2 * 86400), 2, "7, 8, 7, 6, 5"), 1));
    EXPECT_TRUE(store.createTrainingRecord(TrainingRecord(at1970(July4th), 9, "1"), 2));

    const std::vector<TrainingRecord> records = store.selectTrainingRecordsByTraining(1);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].day(), 2);
    EXPECT_EQ(records[0].sets(), "7, 8, 7, 6, 5");
    EXPECT_EQ(records[0].date(), at1970(July4th + 2 * 86400));
    EXPECT_EQ(records[1].day(), 1);
    EXPECT_EQ(records[2].day(), 0);
    EXPECT_EQ(records[2].date(), at1970(July4th));   // whole seconds
    EXPECT_EQ(records[2].recordID(), 2);
    EXPECT_EQ(store.selectTrainingRecordsByTraining(2).size(), 1u);
    EXPECT_TRUE(store.selectTrainingRecordsByTraining(0).empty());

    // As stored: exercise and day as integers, the date's description in UTC, the sets text as is.
    EXPECT_EQ(RawDatabase().rows("SELECT typeof(TRAINING), STATISTICS_DATE, typeof(STATISTICS_DAY), "
                                 "STATISTICS_SETS FROM STATISTICS WHERE ID = 2"),
        std::vector<std::string> { "integer|2015-07-04 12:00:00 +0000|integer|5, 6, 5, 4, 3" });
}

TEST_F(DataControllerTest, StoredDatesAreReadWithTheirOffsetAndAnUnreadableOneAs1970)
{
    DataController& store = DataController::instance();
    RawDatabase().exec("INSERT INTO STATISTICS (TRAINING, STATISTICS_DATE, STATISTICS_DAY, STATISTICS_SETS) VALUES "
                       "(0, '2015-07-04 14:00:00 +0200', 1, 'a'), (0, 'yesterday', 2, 'b')");
    const auto records = store.selectTrainingRecordsByTraining(0);
    ASSERT_EQ(records.size(), 2u);   // ordered by the text: "yesterday" first
    EXPECT_EQ(records[0].sets(), "b");
    EXPECT_EQ(records[0].date(), at1970(0));
    EXPECT_EQ(records[1].date(), at1970(July4th));
}

TEST_F(DataControllerTest, ValuesNeverBecomeSQL)
{
    DataController& store = DataController::instance();
    const std::string hostile = "1\", \"2\"); DROP TABLE STATISTICS; -- ' \"";
    EXPECT_TRUE(store.createTrainingRecord(TrainingRecord(at1970(July4th), 1, hostile), 0));
    const auto records = store.selectTrainingRecordsByTraining(0);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].sets(), hostile);
    EXPECT_EQ(RawDatabase().tables().size(), 2u);
}

TEST_F(DataControllerTest, DeletingAllOrOneRecord)
{
    DataController& store = DataController::instance();
    for (int i = 0; i < 3; ++i) store.createTrainingRecord(TrainingRecord(at1970(July4th + i), i, "1"), 3);
    store.createTrainingRecord(TrainingRecord(at1970(July4th), 0, "1"), 4);

    EXPECT_TRUE(store.deleteTrainingRecordsByTraining(3, 2));
    EXPECT_TRUE(store.deleteTrainingRecordsByTraining(4, 1));   // the ID belongs to exercise 3
    auto records = store.selectTrainingRecordsByTraining(3);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].recordID(), 3);
    EXPECT_EQ(records[1].recordID(), 1);

    EXPECT_TRUE(store.deleteTrainingRecordsByTraining(3));
    EXPECT_TRUE(store.selectTrainingRecordsByTraining(3).empty());
    EXPECT_EQ(store.selectTrainingRecordsByTraining(4).size(), 1u);
}

TEST_F(DataControllerTest, RemindersByWeekday)
{
    DataController& store = DataController::instance();
    for (int32_t weekday : { 3, 0, 6 }) EXPECT_TRUE(store.createReminder(Reminder(weekday, 7, 30, 1), 2));
    // Hour, minute and enabled start at their defaults whatever the reminder says.
    EXPECT_EQ(store.selectRemindersByTraining(2),
        (std::vector<Reminder> { Reminder(0, 0, 0, 0), Reminder(3, 0, 0, 0), Reminder(6, 0, 0, 0) }));

    EXPECT_TRUE(store.updateReminder(Reminder(3, 18, 45, 1), 2));
    EXPECT_TRUE(store.updateReminder(Reminder(6, 9, 5, 1), 2));
    EXPECT_TRUE(store.createReminder(Reminder(3, 0, 0, 0), 1));
    EXPECT_TRUE(store.updateReminder(Reminder(3, 10, 0, 1), 1));
    EXPECT_EQ(store.selectRemindersByTraining(2),
        (std::vector<Reminder> { Reminder(0, 0, 0, 0), Reminder(3, 18, 45, 1), Reminder(6, 9, 5, 1) }));
    EXPECT_EQ(store.countEnabledRemindersByTraining(2), 2);
    EXPECT_EQ(store.countEnabledRemindersByTraining(1), 1);

    EXPECT_TRUE(store.clearReminders(2));
    EXPECT_EQ(store.selectRemindersByTraining(2),
        (std::vector<Reminder> { Reminder(0, 0, 0, 0), Reminder(3, 0, 0, 0), Reminder(6, 0, 0, 0) }));
    EXPECT_EQ(store.countEnabledRemindersByTraining(2), 0);
    EXPECT_EQ(store.countEnabledRemindersByTraining(1), 1);
    EXPECT_TRUE(log_.empty());
}

TEST_F(DataControllerTest, ASecondReminderForAWeekdayFailsAndIsLogged)
{
    DataController& store = DataController::instance();
    store.createReminder(Reminder(2, 0, 0, 0), 0);
    store.updateReminder(Reminder(2, 8, 15, 1), 0);

    NSError error;
    EXPECT_FALSE(store.createReminder(Reminder(2, 0, 0, 0), 0, &error));
    EXPECT_EQ(error.domain, DataControllerErrorDomain);
    EXPECT_EQ(error.code, SQLITE_CONSTRAINT_PRIMARYKEY);
    EXPECT_EQ(log_, std::vector<std::string> { "Error: UNIQUE constraint failed: REMINDERS.TRAINING, REMINDERS.REMINDER_DAY_OF_WEEK" });
    EXPECT_EQ(store.selectRemindersByTraining(0), std::vector<Reminder> { Reminder(2, 8, 15, 1) });
}

TEST_F(DataControllerTest, ExportTextToTheByte)
{
    DataController& store = DataController::instance();
    EXPECT_EQ(store.exportRecords(0), "");
    store.createTrainingRecord(TrainingRecord(at1970(July4th), 0, "10, 12, 8"), 0);
    store.createTrainingRecord(TrainingRecord(at1970(July4th + 90061.5), 17, "40, 38, 34, 32, 29"), 0);
    store.createTrainingRecord(TrainingRecord(at1970(July4th - 3600), 5, "7"), 0);
    store.createTrainingRecord(TrainingRecord(at1970(July4th), 1, "99"), 1);
    EXPECT_EQ(store.exportRecords(0),
        "1436101261.000000:17:40, 38, 34, 32, 29\n"
        "1436011200.000000:0:10, 12, 8\n"
        "1436007600.000000:5:7");
}

TEST_F(DataControllerTest, ImportOfAnExportGivesTheSameRecords)
{
    DataController& store = DataController::instance();
    store.createTrainingRecord(TrainingRecord(at1970(July4th + 7200.25), 2, "10, 12, 8"), 3);
    store.createTrainingRecord(TrainingRecord(at1970(July4th + 3600), 1, "9, 11"), 3);
    store.createTrainingRecord(TrainingRecord(at1970(July4th), 0, "8"), 3);
    const std::string text = store.exportRecords(3);

    EXPECT_TRUE(store.importRecords(text, 4));
    const auto original = store.selectTrainingRecordsByTraining(3);
    const auto imported = store.selectTrainingRecordsByTraining(4);
    ASSERT_EQ(imported.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(imported[i].date(), original[i].date());
        EXPECT_EQ(imported[i].day(), original[i].day());
        EXPECT_EQ(imported[i].sets(), original[i].sets());
    }
    EXPECT_EQ(store.exportRecords(4), text);
}

TEST_F(DataControllerTest, ImportSkipsWhatIsNotARecord)
{
    DataController& store = DataController::instance();
    for (const char* blank : { "", "   ", " \n\t\r\n " }) EXPECT_TRUE(store.importRecords(blank, 0));
    EXPECT_TRUE(store.selectTrainingRecordsByTraining(0).empty());

    // Short lines, an empty line and a date that no stored text can hold are skipped; a fourth field
    // is ignored; a fraction of a second is dropped.
    EXPECT_TRUE(store.importRecords("1436011200.5:3:5, 5\n"
                                    "1436011300:4\n"
                                    "\n"
                                    "garbage\n"
                                    "1e300:1:1\n"
                                    "1436011400:7:9, 9:extra",
        0));
    const auto records = store.selectTrainingRecordsByTraining(0);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].day(), 7);
    EXPECT_EQ(records[0].sets(), "9, 9");
    EXPECT_EQ(records[1].date(), at1970(July4th));
    EXPECT_EQ(records[1].sets(), "5, 5");
}

TEST_F(DataControllerTest, ImportKeepsOnlyDatesThatReadBackToTheSameSecond)
{
    // Before 1583 the stored text reads back days off; such lines are skipped, the first second of 1583
    // and the last of 9999 come back as they went in.
    DataController& store = DataController::instance();
    EXPECT_TRUE(store.importRecords("-62135596800:1:1\n-12212553601:2:2\n-12212553600:3:3\n253402300799:4:4", 5));
    const auto records = store.selectTrainingRecordsByTraining(5);
    std::vector<std::pair<int32_t, double>> kept;
    for (const auto& record : records) kept.emplace_back(record.day(), record.date().timeIntervalSince1970());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::pair<int32_t, double>>{{3, -12212553600.0}, {4, 253402300799.0}}));
}

TEST_F(DataControllerTest, AFailedReplacementKeepsTheOldRecords)
{
    DataController& store = DataController::instance();
    store.createTrainingRecord(TrainingRecord(at1970(July4th), 0, "1, 2"), 2);
    store.createTrainingRecord(TrainingRecord(at1970(July4th), 0, "3, 4"), 1);
    RawDatabase().exec("CREATE TRIGGER refuse BEFORE INSERT ON STATISTICS WHEN NEW.STATISTICS_SETS = 'bad' "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END");

    NSError error;
    EXPECT_FALSE(store.replaceTrainingRecords("1436011200:5:6, 7\n1436011300:6:bad", 2, &error));
    EXPECT_EQ(error.localizedDescription(), "refused");
    EXPECT_EQ(log_, std::vector<std::string> { "Error: refused" });
    auto records = store.selectTrainingRecordsByTraining(2);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].sets(), "1, 2");

    EXPECT_FALSE(store.importRecords("1436011200:5:6, 7\n1436011300:6:bad", 2));   // all or none
    EXPECT_EQ(store.selectTrainingRecordsByTraining(2).size(), 1u);

    EXPECT_TRUE(store.replaceTrainingRecords("1436011200:5:6, 7\n1436011300:6:8", 2));
    records = store.selectTrainingRecordsByTraining(2);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].sets(), "6, 7");
    EXPECT_EQ(store.selectTrainingRecordsByTraining(1).size(), 1u);
}

TEST_F(DataControllerTest, QueriesThatCannotRunReportAnEmptyResultWithoutALogLine)
{
    DataController& store = DataController::instance();
    store.createReminder(Reminder(1, 0, 0, 0), 0);
    store.updateReminder(Reminder(1, 6, 0, 1), 0);
    RawDatabase().exec("DROP TABLE REMINDERS");
    RawDatabase().exec("DROP TABLE STATISTICS");

    NSError error;
    EXPECT_TRUE(store.selectRemindersByTraining(0, &error).empty());
    EXPECT_EQ(error.domain, DataControllerErrorDomain);
    error = NSError();
    EXPECT_EQ(store.countEnabledRemindersByTraining(0, &error), 0);
    EXPECT_EQ(error.domain, DataControllerErrorDomain);
    error = NSError();
    EXPECT_EQ(store.exportRecords(0, &error), "");
    EXPECT_EQ(error.domain, DataControllerErrorDomain);
    EXPECT_TRUE(log_.empty());

    EXPECT_FALSE(store.deleteTrainingRecordsByTraining(0));
    EXPECT_EQ(log_, std::vector<std::string> { "Error: no such table: STATISTICS" });
}

TEST_F(DataControllerTest, ADatabaseThatCannotBeOpenedFailsEveryStatement)
{
    std::filesystem::create_directories(RawDatabase::path());   // a folder where the file should be
    DataController& store = DataController::instance();
    EXPECT_FALSE(store.isOpen());
    EXPECT_TRUE(log_.empty());   // the open failure itself is silent

    NSError error;
    EXPECT_FALSE(store.createTrainingRecord(TrainingRecord(at1970(July4th), 0, "1"), 0, &error));
    EXPECT_EQ(error.code, SQLITE_CANTOPEN);
    EXPECT_EQ(log_, std::vector<std::string> { "Error: unable to open database file" });
    EXPECT_TRUE(store.selectTrainingRecordsByTraining(0).empty());
    EXPECT_FALSE(store.importRecords("1436011200:5:6", 0));
    EXPECT_NE(Global::instance().dbVersion(), 2);
}

}  // namespace
