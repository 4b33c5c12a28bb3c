#include "app/model/DataController.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/model/Global.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSLog.h"
#include "tests/app/model/AlertsShown.h"
#include "tests/app/model/RawDatabase.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LogCapture.h"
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

std::string contentsOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// 400 training days, the five exercises in turn, a day apart from 2014-03-03, and push-ups' reminders on
// every weekday, switched on: a database as a year of training leaves it.
void writeFourHundredDays()
{
    RawDatabase raw;
    raw.exec(CreateStatistics);
    raw.exec(CreateReminders);
    raw.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 399) "
             "INSERT INTO STATISTICS (TRAINING, STATISTICS_DATE, STATISTICS_DAY, STATISTICS_SETS) "
             "SELECT i % 5, strftime('%Y-%m-%d %H:%M:%S +0000', 1393840800 + i * 86400, 'unixepoch'), i % 18, "
             "(10 + i % 7) || ', ' || (12 + i % 5) || ', 8, 8, ' || (15 + i % 3) FROM n");
    raw.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 6) "
             "INSERT INTO REMINDERS SELECT 0, i, 18, 30, 1 FROM n");
}

// The pages of a table's tree, by kind ("leaf", "internal"), in the file's order.
std::vector<int> pagesOf(const char* table, const char* kind)
{
    std::vector<int> pages;
    for (const std::string& page : RawDatabase().rows(std::string("SELECT pageno FROM dbstat WHERE name = '") + table +
                                                      "' AND pagetype = '" + kind + "' ORDER BY pageno"))
        pages.push_back(std::stoi(page));
    return pages;
}

// Writes 4 KiB of garbage over a page of the database file (pages count from 1).
void overwritePage(int page)
{
    std::fstream file(RawDatabase::path(), std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(std::streamoff(page - 1) * 4096);
    for (int i = 0; i < 4096; ++i) file.put(char("garbage!"[i % 8]));
}

// What SQLite reads of the file row by row, looked up by each ID the 400 days had: "ID|TRAINING|date|day|sets".
std::vector<std::string> rowsReadOneByOne(const std::string& bytes)
{
    const std::filesystem::path copy = RawDatabase::path().string() + ".oracle";
    std::ofstream(copy, std::ios::binary) << bytes;
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* one = nullptr;
    sqlite3_prepare_v2(db, "SELECT ID, TRAINING, STATISTICS_DATE, STATISTICS_DAY, STATISTICS_SETS FROM STATISTICS WHERE ID = ?",
                       -1, &one, nullptr);
    for (int id = 1; one && id <= 400; ++id) {
        sqlite3_reset(one);
        sqlite3_bind_int(one, 1, id);
        if (sqlite3_step(one) != SQLITE_ROW) continue;
        std::string row;
        for (int c = 0; c < 5; ++c) row += (c ? "|" : "") + std::string(reinterpret_cast<const char*>(sqlite3_column_text(one, c)));
        rows.push_back(row);
    }
    sqlite3_finalize(one);
    sqlite3_close(db);
    std::filesystem::remove(copy);
    return rows;
}

size_t ofExercise(const std::vector<std::string>& rows, int training)
{
    return size_t(std::count_if(rows.begin(), rows.end(), [&](const std::string& row) {
        return row.substr(row.find('|') + 1, row.find('|', row.find('|') + 1) - row.find('|') - 1) == std::to_string(training);
    }));
}

class DataControllerTest : public TrxTest {
protected:
    void SetUp() override
    {
        TrxTest::SetUp();
        log_.emplace();
    }
    void TearDown() override
    {
        log_.reset();
        TrxTest::TearDown();
    }
    // Starts the store again as a new process would, on the same files.
    DataController& relaunch()
    {
        Environment::resetAll();
        Global::instance().loadDataDefaults();
        return DataController::instance();
    }

    std::optional<LogCapture> log_;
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
    EXPECT_TRUE(log_->lines().empty());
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
    EXPECT_TRUE(log_->lines().empty());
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
        log_->clear();

        DataController& store = relaunch();
        const std::filesystem::path aside = RawDatabase::path().string() + ".corrupt";
        ASSERT_TRUE(std::filesystem::exists(aside)) << "case " << c.name;
        EXPECT_EQ(std::filesystem::file_size(aside), damagedSize) << "case " << c.name;
        ASSERT_EQ(log_->lines().size(), 1u) << "case " << c.name;
        EXPECT_NE(log_->lines()[0].find("kept it as " + aside.string()), std::string::npos) << log_->lines()[0];
        const size_t salvaged = store.selectTrainingRecordsByTraining(0).size();
        EXPECT_EQ(salvaged > 0, c.rowsComeBack) << "case " << c.name << ": " << salvaged << " rows";

        EXPECT_TRUE(store.createTrainingRecord(TrainingRecord(at1970(July4th), 4, "5, 6"), 0)) << "case " << c.name;
        EXPECT_TRUE(store.createReminder(Reminder(2, 0, 0, 0), 0)) << "case " << c.name;
        EXPECT_TRUE(store.updateReminder(Reminder(2, 7, 30, 1), 0)) << "case " << c.name;
        DataController& again = relaunch();
        EXPECT_EQ(again.selectTrainingRecordsByTraining(0).size(), salvaged + 1) << "case " << c.name;
        EXPECT_EQ(again.countEnabledRemindersByTraining(0), 1) << "case " << c.name;
        EXPECT_EQ(log_->lines().size(), 1u) << "case " << c.name;   // the new file opens cleanly
    }
    // A second damaged file does not overwrite the first one set aside.
    std::ofstream(RawDatabase::path(), std::ios::trunc) << "not a database, not empty either";
    relaunch();
    EXPECT_TRUE(std::filesystem::exists(RawDatabase::path().string() + ".corrupt.1"));
}

// One page of garbage in a database of 400 days. Opening reads the schema only, so the store opens as
// if nothing were wrong; the first operation that reaches the page finds the damage, and the database is
// salvaged then: every row SQLite still reads on its own goes into a fresh file, which answers that
// operation; the damaged bytes stay beside it, and the user is told how many days came back and where
// the damaged file lies. The next start opens the fresh file as it is.
TEST_F(DataControllerTest, ADamagedPageIsSalvagedWhenAnOperationMeetsIt)
{
    struct Case {
        const char* name;
        std::function<int()> page;   // the page that turns to garbage
        bool storeFirst;             // the first operation stores a day (else it reads push-ups' days)
    } const cases[] = {
        { "a page amid the records", [] { return pagesOf("STATISTICS", "leaf")[2]; }, false },
        // The highest ID then comes from the sequence table; the new day cannot go onto that page.
        { "the records' last page", [] { return pagesOf("STATISTICS", "leaf").back(); }, true },
        // The highest ID then comes from the table itself.
        { "the sequence's page", [] { return pagesOf("sqlite_sequence", "leaf")[0]; }, false },
        { "the records' root page", [] { return pagesOf("STATISTICS", "internal")[0]; }, false },
    };
    const TrainingRecord newDay(at1970(July4th), 4, "5, 6");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Environment::resetAll();
        std::filesystem::remove_all(RawDatabase::path().parent_path());
        writeFourHundredDays();
        const int page = c.page();
        if (std::string(c.name) == "the sequence's page") overwritePage(pagesOf("STATISTICS", "leaf")[1]);
        overwritePage(page);
        const std::string damaged = contentsOf(RawDatabase::path());
        const std::vector<std::string> readable = rowsReadOneByOne(damaged);
        ASSERT_LT(readable.size(), 400u);
        Global::instance().setDBVersion(2);
        log_->clear();

        DataController& store = relaunch();
        const std::filesystem::path aside = RawDatabase::path().string() + ".corrupt";
        EXPECT_TRUE(store.isOpen());
        EXPECT_FALSE(std::filesystem::exists(aside)) << "opening does not read the whole file";
        EXPECT_TRUE(log_->lines().empty());

        NSError error;
        if (c.storeFirst) {
            EXPECT_TRUE(store.createTrainingRecord(newDay, 0, &error));
        } else {
            EXPECT_EQ(store.selectTrainingRecordsByTraining(0, &error).size(), ofExercise(readable, 0));
        }
        EXPECT_TRUE(error.domain.empty()) << "the operation ran again on the fresh file";
        ASSERT_TRUE(std::filesystem::exists(aside));
        EXPECT_TRUE(contentsOf(aside) == damaged) << "the damaged bytes are kept whole";
        RawDatabase fresh;
        std::vector<std::string> salvaged =
            fresh.rows("SELECT ID, TRAINING, STATISTICS_DATE, STATISTICS_DAY, STATISTICS_SETS FROM STATISTICS ORDER BY ID");
        if (c.storeFirst) {
            ASSERT_FALSE(salvaged.empty());
            EXPECT_NE(salvaged.back().find("|0|2015-07-04 12:00:00 +0000|4|5, 6"), std::string::npos) << salvaged.back();
            salvaged.pop_back();
        }
        EXPECT_EQ(salvaged, readable) << "every row that reads, and only those";
        EXPECT_EQ(fresh.rows("PRAGMA integrity_check"), std::vector<std::string> { "ok" });
        EXPECT_EQ(store.countEnabledRemindersByTraining(0), 7);
        // A statement that met the damage logs its failure as every failed statement does, then the salvage.
        ASSERT_EQ(log_->lines().size(), c.storeFirst ? 2u : 1u);
        if (c.storeFirst) {
            EXPECT_EQ(log_->lines()[0], "Error: database disk image is malformed");
        }
        EXPECT_NE(log_->lines().back().find("kept it as " + aside.string() + " and salvaged " + std::to_string(readable.size()) + " training days"),
                  std::string::npos) << log_->lines().back();
        const std::vector<std::string> told = alertsShown();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].find(std::to_string(readable.size()) + " training days were recovered"), std::string::npos) << told[0];
        EXPECT_NE(told[0].find(aside.string()), std::string::npos) << told[0];

        // Told once: the next start finds a sound database.
        log_->clear();
        DataController& again = relaunch();
        EXPECT_EQ(again.selectTrainingRecordsByTraining(0).size(), ofExercise(readable, 0) + (c.storeFirst ? 1 : 0));
        EXPECT_TRUE(log_->lines().empty());
        EXPECT_TRUE(alertsShown().empty());
        EXPECT_FALSE(std::filesystem::exists(RawDatabase::path().string() + ".corrupt.1"));
    }
}

// A database another connection holds locked is busy, not damaged: the store does not open and nothing
// is moved aside; once the lock is gone, the next store opens it with every day in it.
TEST_F(DataControllerTest, ALockedDatabaseIsNotTakenForDamaged)
{
    writeFourHundredDays();
    Global::instance().setDBVersion(2);
    RawDatabase locker;
    locker.exec("BEGIN EXCLUSIVE");
    locker.exec("DELETE FROM REMINDERS WHERE REMINDER_DAY_OF_WEEK = 6");   // takes the lock at once
    DataController& store = relaunch();
    EXPECT_FALSE(store.isOpen());
    NSError error;
    EXPECT_TRUE(store.selectTrainingRecordsByTraining(0, &error).empty());
    EXPECT_FALSE(std::filesystem::exists(RawDatabase::path().string() + ".corrupt"));
    locker.exec("ROLLBACK");
    locker.close();
    EXPECT_TRUE(store.reopenIfClosed());
    EXPECT_EQ(store.selectTrainingRecordsByTraining(0).size(), 80u);
    EXPECT_EQ(store.countEnabledRemindersByTraining(0), 7);
    EXPECT_FALSE(std::filesystem::exists(RawDatabase::path().string() + ".corrupt"));
    EXPECT_TRUE(alertsShown().empty());
}

// The documents folder on a full disk (a small file system of its own, filled): a sound database that
// cannot take a day is not damaged, and a damaged one whose fresh copy does not fit is left as it was,
// with nothing beside it, and the user told; with room again, the next start salvages it. Runs in a
// child in a mount namespace of its own.
TEST_F(DataControllerTest, AFullDiskIsNotTakenForDamageAndASalvageThatDoesNotFitLeavesTheFileAsItWas)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "not applicable under ThreadSanitizer: threads started in a fork of a threaded process";
#endif
    const std::filesystem::path documents = RawDatabase::path().parent_path();
    const std::filesystem::path filler = documents / "filler";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", documents.c_str(), "tmpfs", 0, "size=192k") != 0)
            _exit(77);
        int faults = 0;
        const auto fill = [&] {
            std::ofstream out(filler, std::ios::binary | std::ios::app);
            const std::string block(4096, 'x');
            for (int i = 0; i < 1000 && out.write(block.data(), block.size()) && out.flush(); ++i) {
            }
        };
        // A sound database, the disk full.
        writeFourHundredDays();
        Global::instance().setDBVersion(2);
        fill();
        const std::string sound = contentsOf(RawDatabase::path());
        DataController* store = &relaunch();
        for (int i = 0; i < 200 && store->createTrainingRecord(TrainingRecord(at1970(July4th + i), 4, std::string(300, '1')), 0); ++i) {
        }
        if (!store->isOpen() || std::filesystem::exists(RawDatabase::path().string() + ".corrupt")) faults |= 1;
        if (store->selectTrainingRecordsByTraining(0).size() < 80) faults |= 1;
        // A damaged one, the disk full.
        Environment::resetAll();
        std::filesystem::remove(filler);
        std::filesystem::remove(RawDatabase::path());
        writeFourHundredDays();
        overwritePage(pagesOf("STATISTICS", "leaf")[2]);
        const std::string damaged = contentsOf(RawDatabase::path());
        fill();
        store = &relaunch();
        store->selectTrainingRecordsByTraining(0);
        if (contentsOf(RawDatabase::path()) != damaged) faults |= 2;
        for (const auto& entry : std::filesystem::directory_iterator(documents))
            if (entry.path() != RawDatabase::path() && entry.path() != filler) faults |= 4;
        const std::vector<std::string> told = alertsShown();
        if (told.size() != 1 || told[0].find("cannot be repaired now") == std::string::npos) faults |= 8;
        // Room again: the next start salvages it.
        std::filesystem::remove(filler);
        store = &relaunch();
        if (store->selectTrainingRecordsByTraining(0).empty() || contentsOf(RawDatabase::path().string() + ".corrupt") != damaged) faults |= 16;
        _exit(faults);
    }
    const int status = waitForChild(child, "the salvage on a full disk in a child process");
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "a small file system of its own cannot be mounted here (needs CAP_SYS_ADMIN)";
    // 1 a sound database taken for damaged, 2 the damaged file changed, 4 something left beside it,
    // 8 the user not told, 16 not salvaged once there is room
    EXPECT_EQ(WEXITSTATUS(status), 0);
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
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(store.createTrainingRecord(TrainingRecord(at1970(July4th + i), i, "1"), 3));
    ASSERT_TRUE(store.createTrainingRecord(TrainingRecord(at1970(July4th), 0, "1"), 4));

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
    EXPECT_TRUE(log_->lines().empty());
}

TEST_F(DataControllerTest, ASecondReminderForAWeekdayFailsAndIsLogged)
{
    DataController& store = DataController::instance();
    ASSERT_TRUE(store.createReminder(Reminder(2, 0, 0, 0), 0));
    ASSERT_TRUE(store.updateReminder(Reminder(2, 8, 15, 1), 0));

    NSError error;
    EXPECT_FALSE(store.createReminder(Reminder(2, 0, 0, 0), 0, &error));
    EXPECT_EQ(error.domain, DataControllerErrorDomain);
    EXPECT_EQ(error.code, SQLITE_CONSTRAINT_PRIMARYKEY);
    EXPECT_EQ(log_->lines(), std::vector<std::string> { "Error: UNIQUE constraint failed: REMINDERS.TRAINING, REMINDERS.REMINDER_DAY_OF_WEEK" });
    EXPECT_EQ(store.selectRemindersByTraining(0), std::vector<Reminder> { Reminder(2, 8, 15, 1) });
}

TEST_F(DataControllerTest, ExportTextToTheByte)
{
    DataController& store = DataController::instance();
    EXPECT_EQ(store.exportRecords(0), "");
    ASSERT_TRUE(store.createTrainingRecord(TrainingRecord(at1970(July4th), 0, "10, 12, 8"), 0));
    ASSERT_TRUE(store.createTrainingRecord(TrainingRecord(at1970(July4th + 90061.5), 17, "40, 38, 34, 32, 29"), 0));
    ASSERT_TRUE(store.createTrainingRecord(TrainingRecord(at1970(July4th - 3600), 5, "7"), 0));
    ASSERT_TRUE(store.createTrainingRecord(TrainingRecord(at1970(July4th), 1, "99"), 1));
    EXPECT_EQ(store.exportRecords(0),
        "1436101261.000000:17:40, 38, 34, 32, 29\n"
        "1436011200.000000:0:10, 12, 8\n"
        "1436007600.000000:5:7");
}

TEST_F(DataControllerTest, ImportOfAnExportGivesTheSameRecords)
{
    DataController& store = DataController::instance();
    ASSERT_TRUE(store.createTrainingRecord(TrainingRecord(at1970(July4th + 7200.25), 2, "10, 12, 8"), 3));
    ASSERT_TRUE(store.createTrainingRecord(TrainingRecord(at1970(July4th + 3600), 1, "9, 11"), 3));
    ASSERT_TRUE(store.createTrainingRecord(TrainingRecord(at1970(July4th), 0, "8"), 3));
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
    ASSERT_TRUE(store.createTrainingRecord(TrainingRecord(at1970(July4th), 0, "1, 2"), 2));
    ASSERT_TRUE(store.createTrainingRecord(TrainingRecord(at1970(July4th), 0, "3, 4"), 1));
    RawDatabase().exec("CREATE TRIGGER refuse BEFORE INSERT ON STATISTICS WHEN NEW.STATISTICS_SETS = 'bad' "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END");

    NSError error;
    EXPECT_FALSE(store.replaceTrainingRecords("1436011200:5:6, 7\n1436011300:6:bad", 2, &error));
    EXPECT_EQ(error.localizedDescription(), "refused");
    EXPECT_EQ(log_->lines(), std::vector<std::string> { "Error: refused" });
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
    ASSERT_TRUE(store.createReminder(Reminder(1, 0, 0, 0), 0));
    ASSERT_TRUE(store.updateReminder(Reminder(1, 6, 0, 1), 0));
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
    EXPECT_TRUE(log_->lines().empty());

    EXPECT_FALSE(store.deleteTrainingRecordsByTraining(0));
    EXPECT_EQ(log_->lines(), std::vector<std::string> { "Error: no such table: STATISTICS" });
}

TEST_F(DataControllerTest, ADatabaseThatCannotBeOpenedFailsEveryStatement)
{
    std::filesystem::create_directories(RawDatabase::path());   // a folder where the file should be
    DataController& store = DataController::instance();
    EXPECT_FALSE(store.isOpen());
    EXPECT_TRUE(log_->lines().empty());   // the open failure itself is silent

    NSError error;
    EXPECT_FALSE(store.createTrainingRecord(TrainingRecord(at1970(July4th), 0, "1"), 0, &error));
    EXPECT_EQ(error.code, SQLITE_CANTOPEN);
    EXPECT_EQ(log_->lines(), std::vector<std::string> { "Error: unable to open database file" });
    EXPECT_TRUE(store.selectTrainingRecordsByTraining(0).empty());
    EXPECT_FALSE(store.importRecords("1436011200:5:6", 0));
    EXPECT_NE(Global::instance().dbVersion(), 2);
}

}  // namespace
