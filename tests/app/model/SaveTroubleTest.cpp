/*
 * Checks how failed saves of the settings, the training database and the notification list are
 * reported and recovered. SetUp loads the data defaults, requires an open database and starts
 * SaveTrouble, so each test listens to the saves' reports from its first change. Failures come
 * from scoped helpers such as SettingsFolderBlocked and WritesRefused, from a trigger put into the
 * database through RawDatabase, or from a directory placed where a file must be written. The
 * alerts raised are read back with alertsShown() and the stored values with stored(). The tests
 * follow one trouble through its life: a store's first failure is told once and later failures
 * stay silent, and a save that works ends the trouble. They also cover what a retry, the move to
 * the background and termination write.
 */
#include "app/model/SaveTrouble.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/model/DataController.h"
#include "app/model/Global.h"
#include "app/model/RecordJournal.h"
#include "app/model/StoreNotices.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PropertyList.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UILocalNotification.h"
#include "tests/app/model/AlertsShown.h"
#include "tests/app/model/FailingSaves.h"
#include "tests/app/model/RawDatabase.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Index of the exercise these tests change; the stored per-exercise arrays hold it first, so a set
// of 4 here reads back as {4, 0, 0, 0, 0}.
constexpr int32_t kPushups = 0;

// Builds the plain integer array that a per-exercise key such as "sets" or "days" is expected to
// hold in the settings' file, for comparison with stored().
Value progressInts(std::vector<int> values)
{
    Value::Array array;
    for (int v : values) array.emplace_back(v);
    return Value(array);
}

// The progress loaded as the exercise list loads it, and the saves' reports listened to as from the
// application's launch; the log kept from the terminal.
class SaveTroubleTest : public TrxTest {
protected:
    // Loading the defaults and asserting the open database come before SaveTrouble::start, so
    // every test begins with all stores working and their reports heard from the first save.
    void SetUp() override
    {
        TrxTest::SetUp();
        Global::instance().loadDataDefaults();
        ASSERT_TRUE(DataController::instance().isOpen());
        SaveTrouble::start();
    }

    static fs::path settingsFile() { return NSUserDefaults::standardUserDefaults()->filePath(); }
    // The notification list's file lies in the library folder, not beside the settings, so its
    // alert names that folder.
    static fs::path notificationsFile() { return Environment::libraryFolder() / "LocalNotifications.plist"; }
    // What the settings' file holds under the key.
    static std::optional<Value> stored(const std::string& key)
    {
        // Reads the file on disk rather than asking the defaults, so a value counts only once a
        // write reached the file; a missing file, a root that is not a dictionary or a missing key
        // all give nullopt.
        const std::optional<Value> contents = PropertyList::fromFile(settingsFile());
        const Value* value = contents && contents->isDictionary() ? contents->get(key) : nullptr;
        return value ? std::optional<Value>(*value) : std::nullopt;
    }
    // Every failure here is an unknown write error that carries a POSIX code; the reasons in the
    // alerts, such as "No space left on device", are the system's text for that code.
    static NSError failure(int posixError, const fs::path& file) { return fileError(NSFileWriteUnknownError, posixError, file); }

    // Reminders and the background and termination events need a launched application, so the
    // tests that use them call this first.
    static void launch() { ASSERT_TRUE(UIApplication::sharedApplication()->launch(std::make_shared<UIApplicationDelegate>())); }
    static void scheduleReminder()
    {
        auto reminder = std::make_shared<UILocalNotification>();
        // An hour ahead, so the reminder is still to come and stays in the scheduled list written
        // to notificationsFile().
        reminder->setFireDate(Clock::now().dateByAddingTimeInterval(3600));
        reminder->setAlertBody("Time to train");
        reminder->setUserInfo({{"0", Value("1")}});
        UIApplication::sharedApplication()->scheduleLocalNotification(reminder);
    }

    static size_t remindersInTheFile()
    {
        // Counts the "scheduled" entries of the list on disk; a missing file, or an entry that is
        // not an array, counts 0.
        const std::optional<Value> list = PropertyList::fromFile(notificationsFile());
        const Value* scheduled = list ? list->get("scheduled") : nullptr;
        return scheduled && scheduled->isArray() ? scheduled->count() : 0;
    }

    // Captures what the program logs during a test, so that the end's message can be counted in
    // the log.
    LogCapture log;
};

// The words come from the write's result: why in the system's words, where, and what becomes of what
// was not saved; a finished day says where it is kept from what the writes did.
TEST_F(SaveTroubleTest, TheAlertSaysWhyWhereAndWhatBecomesOfIt)
{
    const fs::path settings = settingsFile();
    // Settings alerts name the folder that holds the file, while the database alerts name the
    // database file itself, as the expected texts below show.
    const std::string preferences = settings.parent_path().string();
    const fs::path database = DataController::databasePath();
    using SaveTrouble::Store;
    struct Case {
        const char* name;
        std::function<void()> tell;
        std::string title;
        std::vector<std::string> says;
        std::vector<std::string> saysNot;
    };
    // Each case calls one StoreNotices function directly with a made-up error, so only the wording
    // is checked here, not a real failed write.
    const Case cases[] = {
        {"the settings, no space", [&] { StoreNotices::alertSaveFailed({{Store::Settings, settings, failure(ENOSPC, settings)}}); },
         "Trevanolix cannot save",
         {"Your progress and settings could not be saved in " + preferences + ": No space left on device.",
          "What is not saved is kept while Trevanolix runs"},
         {}},
        {"the database, over quota", [&] { StoreNotices::alertSaveFailed({{Store::Database, database, failure(EDQUOT, database)}}); },
         "Trevanolix cannot save",
         {"The training database " + database.string() + " could not be written: Disk quota exceeded.",
          "Your statistics and reminders stay as they are stored"},
         {}},
        {"the notification list, an I/O error",
         [&] { StoreNotices::alertSaveFailed({{Store::Notifications, notificationsFile(), failure(EIO, notificationsFile())}}); },
         "Trevanolix cannot save",
         {"The reminders' notifications could not be saved in " + Environment::libraryFolder().string() + ": Input/output error.",
          "The reminders ring as set while Trevanolix runs"},
         {}},
        {"a day the settings keep", [&] { StoreNotices::alertDayNotStored(true, failure(EIO, database)); },
         "Training data cannot be saved",
         {"This day could not go into the training database " + database.string() + ": Input/output error.",
          "It is kept in the settings"},
         {"only while Trevanolix runs"}},
        {"a day kept in memory", [&] { StoreNotices::alertDayNotStored(false, failure(ENOSPC, settings)); },
         "This day is not saved yet",
         {"This day could not be saved in " + preferences + ": No space left on device.", "It is kept only while Trevanolix runs"},
         {"kept in the settings"}},
        {"a reset refused", [&] { StoreNotices::alertRefused(StoreNotices::Refused::Reset, failure(EDQUOT, settings)); },
         "Trevanolix cannot save",
         {"The data could not be reset: the settings could not be saved in " + preferences + " (Disk quota exceeded). Nothing was changed."},
         {}},
    };
    // Each case must raise exactly one alert; saysNot keeps the two day cases apart, since a day
    // kept in the settings outlives the run and a day kept in memory does not.
    for (const Case& c : cases) {
        c.tell();
        const std::vector<std::string> told = alertsShown();
        ASSERT_EQ(told.size(), 1u) << "case " << c.name;
        // The alert's text starts with its title and ": ", so comparing the first title.size() + 2
        // characters checks both the title and that it leads.
        EXPECT_EQ(told[0].substr(0, c.title.size() + 2), c.title + ": ") << "case " << c.name;
        for (const std::string& part : c.says) EXPECT_NE(told[0].find(part), std::string::npos) << "case " << c.name << ": " << told[0];
        for (const std::string& part : c.saysNot) EXPECT_EQ(told[0].find(part), std::string::npos) << "case " << c.name << ": " << told[0];
    }
}

// The first failed save of the settings is told once, with their folder and the system's reason, however
// often they fail again; a save that works ends the trouble, and the next failure is told anew.
TEST_F(SaveTroubleTest, TheSettingsTroubleIsToldOnceUntilASaveWorks)
{
    Global& global = Global::instance();
    // "Not a directory" is the reason the blocked settings folder gives for every failed write.
    const std::string told = "Your progress and settings could not be saved in " + settingsFile().parent_path().string() + ": Not a directory.";
    {
        // Scoped: while blocked lives, writes of the settings fail; its end lets the next save
        // work.
        SettingsFolderBlocked blocked;
        global.setSet(1, kPushups);
        // Two changes that both fail give only one alert, because the second failure falls within
        // the trouble the first began.
        global.setSet(2, kPushups);
        std::vector<std::string> alerts = alertsShown();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_NE(alerts[0].find(told), std::string::npos) << alerts[0];

        global.setSet(3, kPushups);
        EXPECT_TRUE(alertsShown().empty()) << "a later failure while the trouble lasts";
    }
    // Outside the block the save works: the file then holds the last set, 4, and the settings'
    // trouble ends without an alert.
    global.setSet(4, kPushups);
    EXPECT_EQ(stored("sets"), progressInts({4, 0, 0, 0, 0}));
    EXPECT_FALSE(SaveTrouble::trouble(SaveTrouble::Store::Settings));
    EXPECT_TRUE(alertsShown().empty());

    // A fresh block after the trouble ended is a new trouble, so its first failure is told again
    // with the same words.
    SettingsFolderBlocked again;
    global.setSet(5, kPushups);
    const std::vector<std::string> alerts = alertsShown();
    ASSERT_EQ(alerts.size(), 1u) << "a new trouble";
    EXPECT_NE(alerts[0].find(told), std::string::npos) << alerts[0];
}

// Stores that begin failing in the same turn are told in one alert: in one sentence when they fail for
// one reason (a full disk), in the folder that holds them all; otherwise each with its own.
TEST_F(SaveTroubleTest, StoresThatFailTogetherAreToldInOneAlert)
{
    launch();
    Global& global = Global::instance();
    // One day of three sets, used for both the refused insert and the accepted one.
    const TrainingRecord day(Clock::now(), 3, "10, 12, 8");
    {
        // While full lives, the settings, the database insert and the notification list all fail
        // before end(), so the three troubles begin in the same turn.
        WritesRefused full;
        global.setSet(1, kPushups);
        EXPECT_FALSE(DataController::instance().createTrainingRecord(day, kPushups));
        scheduleReminder();
        // Refusals end before the alerts are read; the single alert must join the three stores in
        // one sentence under the data folder that holds them all, with their one reason.
        full.end();
        const std::vector<std::string> alerts = alertsShown();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_NE(alerts[0].find("Trevanolix could not save in " + dataFolder().string() +
                                 " (File too large): your progress and settings, the training database, the reminders' notifications."),
                  std::string::npos)
            << alerts[0];
    }
    // Saves that work end the three troubles.
    global.setSet(2, kPushups);
    // With writes allowed again each store saves once, which ends its trouble quietly.
    ASSERT_TRUE(DataController::instance().createTrainingRecord(day, kPushups));
    scheduleReminder();
    EXPECT_TRUE(alertsShown().empty());

    // Now two stores fail for different reasons: the settings through the blocked folder, and the
    // database through a trigger that aborts every insert into STATISTICS with the message
    // "database or disk is full".
    SettingsFolderBlocked blocked;
    RawDatabase raw;
    raw.exec("CREATE TRIGGER refuse BEFORE INSERT ON STATISTICS BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    global.setSet(3, kPushups);
    EXPECT_FALSE(DataController::instance().createTrainingRecord(day, kPushups));
    const std::vector<std::string> alerts = alertsShown();
    ASSERT_EQ(alerts.size(), 1u);
    // Different reasons cannot share a sentence, so each store's own sentence must appear within
    // the one alert.
    const std::vector<std::string> parts{
        "Your progress and settings could not be saved in " + blocked.folder().string() + ": Not a directory.",
        "The training database " + DataController::databasePath().string() + " could not be written: database or disk is full."};
    for (const std::string& part : parts)
        EXPECT_NE(alerts[0].find(part), std::string::npos) << alerts[0];
}

// An action that met the failure and told it in its own alert (a finished day not stored, a change
// refused) is the only alert; the store's later failures are not told while its trouble lasts.
TEST_F(SaveTroubleTest, AnActionsOwnAlertIsTheOnlyOne)
{
    struct Case {
        const char* name;
        std::function<void()> act;
        std::function<void()> failAgain;
        std::string told;
    };
    Global& global = Global::instance();
    // Optional so that the first case can start the block inside its action and each case can end
    // it with reset(); the second case never starts it, and reset() then does nothing.
    std::optional<SettingsFolderBlocked> blocked;
    const Case cases[] = {
        {"a finished day kept in memory",
         [&] {
             // The settings are blocked before the workout is stored, so the alert for the
             // finished day is the action's own, and it is the only one.
             blocked.emplace();
             global.setUserSets("10, 12, 8", kPushups);
             RecordJournal::storeWorkout(kPushups, 3, [&] { global.setDay(4, kPushups); });
         },
         [&] { global.setSet(1, kPushups); }, "This day is not saved yet: This day could not be saved in"},
        {"statistics the database does not clear",
         [&] {
             // A row is stored first, so the delete has something to remove and reaches the
             // trigger.
             ASSERT_TRUE(DataController::instance().createTrainingRecord(TrainingRecord(Clock::now(), 3, "10"), kPushups));
             // This trigger lets inserts pass but aborts every delete from STATISTICS, so clearing
             // fails and why receives the error.
             RawDatabase().exec("CREATE TRIGGER keep BEFORE DELETE ON STATISTICS BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
             NSError why;
             ASSERT_FALSE(DataController::instance().deleteTrainingRecordsByTraining(kPushups, &why));
             // The refusal is told by the caller of the delete, here the test, with the error that
             // the delete returned.
             StoreNotices::alertRefused(StoreNotices::Refused::StatisticsCleared, why);
         },
         [&] { EXPECT_FALSE(DataController::instance().deleteTrainingRecordsByTraining(kPushups)); },
         "Trevanolix cannot save: The statistics could not be cleared"},
    };
    for (const Case& c : cases) {
        c.act();
        std::vector<std::string> alerts = alertsShown();
        ASSERT_EQ(alerts.size(), 1u) << "case " << c.name;
        // rfind at position 0 matches only at the start, so this checks that the alert begins with
        // the expected prefix.
        EXPECT_EQ(alerts[0].rfind(c.told, 0), 0u) << "case " << c.name << ": " << alerts[0];
        // A later failure of the same store falls within the trouble that the action's alert
        // began, so it must raise nothing.
        c.failAgain();
        EXPECT_TRUE(alertsShown().empty()) << "case " << c.name;
        blocked.reset();
    }
}

// While a failed save left something unsaved it is written again every 30 seconds, quietly; once it is
// written nothing more runs.
TEST_F(SaveTroubleTest, WhatIsLeftUnsavedIsWrittenAgainEveryThirtySecondsUntilItIs)
{
    Global& global = Global::instance();
    auto loop = NSRunLoop::mainRunLoop();
    // Blocked for the whole test until mend() is called below.
    SettingsFolderBlocked blocked;
    {
        // Both changes fall in one batch and lead to a single alert.
        Global::Batch batch;
        global.setSet(3, kPushups);
        global.setUserSets("10, 12", kPushups);
    }
    ASSERT_EQ(alertsShown().size(), 1u);
    // Thirty seconds on the main run loop let one retry run; it fails again and stays silent.
    loop->runFor(30);
    EXPECT_TRUE(alertsShown().empty()) << "a retry that fails is not told again";

    // mend() lets writes work but writes nothing itself; the unsaved values wait for the retry
    // timer, as the next check shows.
    blocked.mend();
    EXPECT_NE(stored("sets"), progressInts({3, 0, 0, 0, 0})) << "written before the next retry";
    loop->runFor(30);
    // One more retry period later both the set and the user sets are in the file; the other four
    // user sets are empty texts.
    EXPECT_EQ(stored("sets"), progressInts({3, 0, 0, 0, 0}));
    EXPECT_EQ(stored("userSets"), Value(Value::Array{Value("10, 12"), Value(""), Value(""), Value(""), Value("")}));
    EXPECT_FALSE(SaveTrouble::trouble(SaveTrouble::Store::Settings));

    // With nothing left unsaved no timer is due, so the run loop's limit date is the distant
    // future.
    EXPECT_EQ(loop->limitDateForMode(NSDefaultRunLoopMode), NSDate::distantFuture()) << "a retry is still due";
    // The file's time is taken once and must stay the same over a further minute: no retry writes
    // after the save has worked.
    const auto written = fs::last_write_time(settingsFile());
    loop->runFor(60);
    EXPECT_EQ(fs::last_write_time(settingsFile()), written);
}

// Going to the background writes what is left unsaved at once, of every store: the settings and the
// notification list.
TEST_F(SaveTroubleTest, GoingToTheBackgroundWritesWhatIsLeftUnsaved)
{
    launch();
    Global& global = Global::instance();
    {
        // Both stores are made to fail: the settings through the blocked folder, the list through
        // a directory created where its file must be written.
        SettingsFolderBlocked blocked;
        fs::create_directory(notificationsFile());
        {
            Global::Batch batch;
            global.setSet(2, kPushups);
        }
        scheduleReminder();
        // One alert, although two stores failed in the same turn.
        ASSERT_EQ(alertsShown().size(), 1u);
        // Removing the directory, and then ending the block, lets both stores work again, yet
        // nothing is written before the background event.
        fs::remove(notificationsFile());
    }
    // Entering the background writes both stores at once, without waiting for a retry period.
    UIApplication::sharedApplication()->enterBackground();
    EXPECT_EQ(stored("sets"), progressInts({2, 0, 0, 0, 0}));
    EXPECT_EQ(remindersInTheFile(), 1u);
    EXPECT_FALSE(SaveTrouble::trouble(SaveTrouble::Store::Settings));
    EXPECT_FALSE(SaveTrouble::trouble(SaveTrouble::Store::Notifications));
}

// At the end the program tries once more; what it still cannot save (the exercise's progress and the
// finished day kept in memory, which the database refuses too) is named in one line on the standard
// error and in the log. Saved, the end is silent.
TEST_F(SaveTroubleTest, TheEndNamesInOneLineWhatItCannotSave)
{
    struct Case {
        const char* name;
        bool mendedBeforeTheEnd;
    };
    // Each case is a start of its own, with its own reset environment.
    for (const Case c : {Case{"still failing", false}, Case{"mended", true}}) {
        // Each case uses its own subfolder of the data folder, so the files of the failing case
        // never reach the mended one.
        Environment::resetAll();
        Environment::setDataFolder(dataFolder() / (c.mendedBeforeTheEnd ? "mended" : "failing"));
        Global& global = Global::instance();
        global.loadDataDefaults();
        SaveTrouble::start();
        launch();
        // Day 3 is saved while the settings still work, so the later day 4 is the unsaved change.
        global.setDay(3, kPushups);
        ASSERT_TRUE(DataController::instance().isOpen());
        RawDatabase raw;
        // The trigger makes the database refuse the finished day too, so the day can go neither
        // there nor into the blocked settings.
        raw.exec("CREATE TRIGGER refuse BEFORE INSERT ON STATISTICS BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");

        SettingsFolderBlocked blocked;
        global.setUserSets("10, 12, 8", kPushups);
        // Stores the workout "10, 12, 8" as day 3 and moves the exercise to day 4 in the callback;
        // the new day and the record are both left unsaved.
        RecordJournal::storeWorkout(kPushups, 3, [&] { global.setDay(4, kPushups); });
        ASSERT_EQ(alertsShown().size(), 1u) << "case " << c.name;
        // Mending the folder and dropping the trigger before the end gives the end's last attempt
        // something it can write.
        if (c.mendedBeforeTheEnd) {
            blocked.mend();
            raw.exec("DROP TRIGGER refuse");
        }

        // The log and the standard error are emptied just before terminate(), so only what the end
        // says is checked.
        log.clear();
        testing::internal::CaptureStderr();
        UIApplication::sharedApplication()->terminate();
        const std::string said = testing::internal::GetCapturedStderr();
        if (c.mendedBeforeTheEnd) {
            EXPECT_EQ(said, "") << "case " << c.name;
            // Mended: the end wrote day 4 into the settings and moved the pending record into the
            // database, leaving nothing pending and one row stored.
            EXPECT_EQ(stored("days"), progressInts({4, 0, 0, 0, 0})) << "case " << c.name;
            ASSERT_EQ(RecordJournal::pendingTrainingRecords(kPushups).size(), 0u) << "case " << c.name;
            EXPECT_EQ(DataController::instance().selectTrainingRecordsByTraining(kPushups).size(), 1u) << "case " << c.name;
            continue;
        }
        // Still failing: all of it must be one line ending in a newline that names the reason, the
        // folder, the exercise's progress and the finished day with its sets.
        ASSERT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << "case " << c.name << ": " << said;
        ASSERT_EQ(said.back(), '\n');
        const std::string line = said.substr(0, said.size() - 1);
        const std::vector<std::string> parts{"Trevanolix ends without saving", "Not a directory", blocked.folder().string(),
                                             "the progress of 100 Push-ups", "the finished day", "10, 12, 8"};
        for (const std::string& part : parts)
            EXPECT_NE(line.find(part), std::string::npos) << "case " << c.name << ": " << line;
        // The same line must also appear exactly once in the log.
        EXPECT_EQ(log.count(line), 1u) << "case " << c.name;
    }
}

}  // namespace
