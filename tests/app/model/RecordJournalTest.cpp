#include "app/model/RecordJournal.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "app/model/DataController.h"
#include "app/model/Global.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/UIAlertView.h"
#include "tests/app/model/AlertsShown.h"
#include "tests/app/model/RawDatabase.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OtherUser.h"
#include "tests/support/TestSupport.h"

namespace {

using OtherUser::kNobody;

class RecordJournalTest : public TrxTest {};

// The day of "10, 12, 8" on day 3 of exercise 0, kept pending, is stored now and pending no more.
void expectThePendingDayStored()
{
    EXPECT_TRUE(RecordJournal::pendingTrainingRecords(0).empty());
    const auto records = DataController::instance().selectTrainingRecordsByTraining(0);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].sets(), "10, 12, 8");
    EXPECT_EQ(records[0].day(), 3);
}

// A record the database refuses is kept pending in the defaults (the sets in progress are emptied, so
// the next workout does not add to them), however often the database refuses it again, and the next
// start that can store it does.
TEST_F(RecordJournalTest, ARecordTheDatabaseRefusesIsKeptUntilItIsStored)
{
    Global& global = Global::instance();
    global.setUserSets("10, 12, 8", 0);
    ASSERT_TRUE(DataController::instance().isOpen());
    RawDatabase raw;
    raw.exec("CREATE TRIGGER refuse BEFORE INSERT ON STATISTICS BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    RecordJournal::storeWorkout(0, 3);
    EXPECT_EQ(global.userSetsForTraining(0), "");
    EXPECT_TRUE(DataController::instance().selectTrainingRecordsByTraining(0).empty());
    ASSERT_EQ(RecordJournal::pendingTrainingRecords(0).size(), 1u);

    // A start whose database still refuses it keeps it.
    NSRunLoop::mainRunLoop()->runFor(0);
    for (const auto& alert : UIAlertView::visibleAlertViews()) alert->dismissWithClickedButtonIndex(0, false);
    RecordJournal::storePendingTrainingRecords();
    EXPECT_EQ(RecordJournal::pendingTrainingRecords(0).size(), 1u) << "refused a second time";
    EXPECT_TRUE(DataController::instance().selectTrainingRecordsByTraining(0).empty());
    NSRunLoop::mainRunLoop()->runFor(0);
    EXPECT_EQ(UIAlertView::visibleAlertViews().size(), 1u) << "the alert says so again";

    raw.exec("DROP TRIGGER refuse");
    RecordJournal::storePendingTrainingRecords();
    expectThePendingDayStored();
}

// The database cannot be opened or written: a folder where its file should be, or a documents folder
// the process may not write to. The finished day is kept pending, an alert names the file, nothing on
// disk changes, and the next start that opens the database stores the day. The day runs in a child
// process, without the rights of the superuser when the tests have them (they would write anyway).
TEST_F(RecordJournalTest, ADayTheDatabaseCannotTakeIsKeptAndStoredAtTheNextStart)
{
#if defined(__SANITIZE_THREAD__)
    // Each case's child is a fork of this many-threaded process that starts threads of its own, which
    // ThreadSanitizer does not support (it ends such a child).
    GTEST_SKIP() << "not applicable under ThreadSanitizer: threads started in a fork of a threaded process";
#endif
    namespace fs = std::filesystem;
    const fs::path documents = Environment::documentsFolder();
    const fs::path file = RawDatabase::path();
    struct Case {
        const char* name;
        bool folderInPlace;
    };
    for (const Case c : {Case{"a folder in the file's place", true}, Case{"a read-only documents folder", false}}) {
        SCOPED_TRACE(c.name);
        Environment::resetAll();
        Environment::setDataFolder(dataFolder());
        fs::remove_all(documents);
        fs::create_directories(documents);
        // A child that becomes nobody reads the bundle from a shared copy: the checkout's may lie in a
        // folder only its owner may enter.
        OtherUser::SharedFiles shared;
        const fs::path bundle = shared.share(Environment::bundleFolder());
        if (c.folderInPlace) {
            fs::create_directory(file);
            std::ofstream(file / "notes") << "mine";
        } else {
            fs::permissions(documents, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
            if (geteuid() == 0) {
                for (const auto& entry : fs::recursive_directory_iterator(dataFolder())) ASSERT_EQ(0, lchown(entry.path().c_str(), kNobody, kNobody));
                ASSERT_EQ(0, chown(dataFolder().c_str(), kNobody, kNobody));
                std::vector<OtherUser::Need> needs = shared.needs();
                needs.push_back({dataFolder(), R_OK | X_OK});
                ASSERT_EQ(OtherUser::unreachable(kNobody, needs), "");
            }
        }

        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (geteuid() == 0 && !c.folderInPlace && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(100);
            Environment::resetAll();
            Environment::setDataFolder(dataFolder());
            Environment::setBundleFolder(bundle);
            Global& global = Global::instance();
            global.loadDataDefaults();
            global.setUserSets("10, 12, 8", 0);
            RecordJournal::storeWorkout(0, 3);
            NSRunLoop::mainRunLoop()->runFor(0.1);
            int faults = 0;
            const auto alerts = UIAlertView::visibleAlertViews();
            if (alerts.size() != 1 || alerts[0]->message().find(file.string()) == std::string::npos) faults |= 1;
            if (RecordJournal::pendingTrainingRecords(0).size() != 1 || !global.userSetsForTraining(0).empty()) faults |= 2;
            if (c.folderInPlace != fs::is_directory(file) || (!c.folderInPlace && fs::exists(file))) faults |= 4;
            if (!NSUserDefaults::standardUserDefaults()->synchronize()) faults |= 8;
            _exit(faults);
        }
        const int status = waitForChild(child, "the day in a child process");
        ASSERT_TRUE(WIFEXITED(status));
        // 1 no alert naming the file, 2 the day not kept, 4 the file system changed, 8 defaults not written
        EXPECT_EQ(WEXITSTATUS(status), 0);
        if (c.folderInPlace) {
            std::ifstream notes(file / "notes");
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(notes), {}), "mine");
        }

        // The next start, with the folder writable and in order again.
        fs::permissions(documents, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(file);
        Environment::resetAll();
        Environment::setDataFolder(dataFolder());
        Global::instance().loadDataDefaults();
        RecordJournal::finishTrainingRecordInFlight();
        RecordJournal::storePendingTrainingRecords();
        expectThePendingDayStored();
        NSRunLoop::mainRunLoop()->runFor(0.1);
        EXPECT_TRUE(UIAlertView::visibleAlertViews().empty());
    }
}

// The database mended while the program runs (a folder had stood in its file's place): the next finished
// day opens it again and goes in after the day kept meanwhile, oldest first; only the first day was told.
TEST_F(RecordJournalTest, ADatabaseMendedWhileTheProgramRunsTakesTheKeptDayAtTheNextDay)
{
    namespace fs = std::filesystem;
    fs::create_directories(RawDatabase::path());
    Global& global = Global::instance();
    global.loadDataDefaults();
    global.setUserSets("10, 12, 8", 0);
    RecordJournal::storeWorkout(0, 3);
    const std::vector<std::string> told = alertsShown();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("It is kept in the settings and goes into the statistics"), std::string::npos) << told[0];
    EXPECT_NE(told[0].find(RawDatabase::path().string()), std::string::npos) << told[0];
    ASSERT_EQ(RecordJournal::pendingTrainingRecords(0).size(), 1u);

    fs::remove(RawDatabase::path());
    Clock::advanceTo(Clock::now().dateByAddingTimeInterval(86400));
    global.setUserSets("11, 13, 9", 0);
    RecordJournal::storeWorkout(0, 4);
    EXPECT_TRUE(RecordJournal::pendingTrainingRecords(0).empty());
    const auto records = DataController::instance().selectTrainingRecordsByTraining(0);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].sets(), "11, 13, 9");   // newest first
    EXPECT_EQ(records[1].sets(), "10, 12, 8");
    EXPECT_TRUE(alertsShown().empty());
}

// A process that ended while storing a day leaves the record noted; the next start completes the store
// from what it finds. A note written with the moved progress (the sets emptied in the same write): the
// record goes into the database unless it is there, so the day is stored exactly once. A note of the
// older kind, written before the record and the progress: stored, the day's sets are emptied (done again,
// the day would otherwise be stored a second time); not stored, they stay in progress. An earlier record
// with the same sets is another workout and changes nothing.
TEST_F(RecordJournalTest, TheNextStartCompletesAStoreTheProcessLeftHalfDone)
{
    const std::string sets = "10, 12, 8";
    struct Case {
        const char* name;
        bool progressMoved;   // the note was written with the emptied sets and the next day
        bool inserted;        // the record reached the database
        bool earlierSame;     // an earlier workout of the day with the same sets is stored
        std::string setsAfter;
        size_t recordsAfter;
    };
    const Case cases[] = {
        {"moved, ended before the insert", true, false, false, "", 1},
        {"moved, ended after the insert", true, true, false, "", 1},
        {"moved, ended before the insert, the day done the same before", true, false, true, "", 2},
        {"older note, ended before the insert", false, false, false, sets, 0},
        {"older note, ended between the insert and the emptying", false, true, false, "", 1},
        {"older note, ended before the insert, the day done the same before", false, false, true, sets, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Environment::resetAll();
        std::filesystem::remove(RawDatabase::path());
        Global& global = Global::instance();
        if (c.earlierSame) {
            global.setUserSets(sets, 2);
            RecordJournal::storeWorkout(2, 5);
            Clock::advanceTo(Clock::now().dateByAddingTimeInterval(3600));
        }
        const TrainingRecord record(Clock::now(), 5, sets);
        {
            Global::Batch batch;
            RecordJournal::noteTrainingRecordInFlight(record, 2, c.progressMoved);
            global.setUserSets(c.progressMoved ? "" : sets, 2);
            if (c.progressMoved) global.setDay(6, 2);
        }
        if (c.inserted) {
            ASSERT_TRUE(DataController::instance().createTrainingRecord(record, 2));
        }

        Environment::resetAll();   // the next start
        Global& next = Global::instance();
        next.loadDataDefaults();
        RecordJournal::finishTrainingRecordInFlight();
        EXPECT_EQ(next.userSetsForTraining(2), c.setsAfter);
        const auto records = DataController::instance().selectTrainingRecordsByTraining(2);
        ASSERT_EQ(records.size(), c.recordsAfter);
        if (c.progressMoved) {
            EXPECT_EQ(records[0].sets(), sets);
            EXPECT_EQ(records[0].date(), NSDate::dateWithTimeIntervalSince1970(std::floor(record.date().timeIntervalSince1970())));
            EXPECT_EQ(next.dayForTraining(2), 6);
        }

        // The note is gone: a start after it stores nothing more, and the same sets done again are a new workout.
        Environment::resetAll();
        Global::instance().loadDataDefaults();
        RecordJournal::finishTrainingRecordInFlight();
        EXPECT_EQ(DataController::instance().selectTrainingRecordsByTraining(2).size(), c.recordsAfter);
        Global::instance().setUserSets(sets, 2);
        RecordJournal::finishTrainingRecordInFlight();
        EXPECT_EQ(Global::instance().userSetsForTraining(2), sets);
    }
}

// A process that ended after a kept day went into the database but before the pending list was written
// again leaves the day in both: the next start does not store it a second time.
TEST_F(RecordJournalTest, APendingDayTheDatabaseHoldsAlreadyIsNotStoredTwice)
{
    const TrainingRecord kept(Clock::now(), 3, "10, 12, 8");
    const TrainingRecord other(Clock::now().dateByAddingTimeInterval(86400), 4, "11, 13, 9");
    RecordJournal::keepPendingTrainingRecord(kept, 0);
    RecordJournal::keepPendingTrainingRecord(other, 0);
    ASSERT_TRUE(DataController::instance().createTrainingRecord(kept, 0));

    Environment::resetAll();
    Global::instance().loadDataDefaults();
    RecordJournal::storePendingTrainingRecords();
    EXPECT_TRUE(RecordJournal::pendingTrainingRecords(0).empty());
    const auto records = DataController::instance().selectTrainingRecordsByTraining(0);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].sets(), "11, 13, 9");
    EXPECT_EQ(records[1].sets(), "10, 12, 8");
}

}  // namespace
