/*
 * Exercises the helpers of Utils and UtilsOS: totals read from the bundled sets table, workouts
 * stored in the database or kept pending in the defaults, localized texts and plural words, locale
 * facts, colours, gradients, images, and the look of bars, cells and buttons. Tests that need
 * other bundle data write it into a folder under dataFolder() and point
 * Environment::setBundleFolder at it. Tests that stand for a later start call
 * Environment::resetAll and load the defaults again. A finished day is stored through
 * createTrainingRecord; finishTrainingRecordInFlight and storePendingTrainingRecords settle, at
 * the next start, what an earlier run noted or kept pending.
 */
#include "app/model/Utils.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "app/model/DataController.h"
#include "app/model/Global.h"
#include "app/model/Reminder.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/NSURL.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIViewController.h"
#include "widgets/IconButton.h"
#include "app/model/Consts.h"
#include "app/model/UtilsOS.h"
#include "social/SNSdk.h"
#include "tests/app/model/AlertsShown.h"
#include "tests/app/model/RawDatabase.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace {

class UtilsTest : public TrxTest {};

// The day of "10, 12, 8" on day 3 of exercise 0, kept pending, is stored now and pending no more.
void expectThePendingDayStored()
{
    // Exercise 0 must have nothing pending, and the database must hold exactly one row for it,
    // with those sets and day 3.
    EXPECT_TRUE(Utils::pendingTrainingRecords(0).empty());
    const auto records = DataController::instance().selectTrainingRecordsByTraining(0);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].sets(), "10, 12, 8");
    EXPECT_EQ(records[0].day(), 3);
}

TEST_F(UtilsTest, OldTotalsFromTheBundledTable)
{
    // Five exercises, each with 18 days of entries.
    ASSERT_EQ(Utils::setsArray().count(), 5u);
    for (size_t t = 0; t < 5; ++t) EXPECT_EQ(Utils::setsArray().at(t).count(), 18u) << t;

    // Exercise 0, day 0: "1-1:1x2,1x2,1+;2,3x2,2,2+;4x2,5,4,3+".
    const std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> cases {
        { 0, 0, 0, 5 }, { 0, 0, 1, 12 }, { 0, 0, 2, 20 },
        { 1, 3, 1, 16 + 9 + 8 + 5 },   // "8x2,9,8,5+"
        { 0, 0, 3, 0 }, { 0, 0, -1, 0 }, { 0, 18, 0, 0 }, { 5, 0, 0, 0 }, { -1, 0, 0, 0 },
    };
    // Column c of a day is the c-th ";"-separated group after the ":"; "NxM" counts N times M and
    // "N+" counts N. Day 0 therefore gives 1*2 + 1*2 + 1 = 5, then 2 + 3*2 + 2 + 2 = 12 and 4*2 +
    // 5 + 4 + 3 = 20. A missing or negative column, day 18, exercise 5 and exercise -1 all count
    // 0.
    for (auto [training, day, column, total] : cases)
        EXPECT_EQ(Utils::oldTotalRepsForTraining(training, day, column), total)
            << training << "/" << day << "/" << column;
}

TEST_F(UtilsTest, OldTotalsOfOddEntriesCountZero)
{
    // The table is written under the test's data folder and is read only once setBundleFolder
    // points at it.
    const std::filesystem::path bundle = dataFolder() / "bundle";
    std::filesystem::create_directories(bundle);
    std::ofstream(bundle / "Sets.plist") << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><array><array>
<string>w:8x2,12+, 3 ,;1:2</string>
<string>no colon at all</string>
<string>only:4</string>
<integer>7</integer>
<string>x:</string>
</array></array></plist>
)";
    Environment::setBundleFolder(bundle);

    const std::vector<std::tuple<int32_t, int32_t, int32_t>> cases {
        { 0, 0, 16 + 12 + 3 },   // "8x2" twice, "12+" once, blanks before digits read, empty item 0
        { 0, 1, 1 },             // only the piece after the first ":" is read
        { 1, 0, 0 },             // no ":"
        { 2, 0, 4 }, { 2, 1, 0 },   // too few columns
        { 3, 0, 0 },             // not a text
        { 4, 0, 0 },             // an empty column
    };
    // In the first entry, after the first ":", column 0 is "8x2,12+, 3 ," and gives 16 + 12 + 3,
    // with the blank before 3 skipped and the empty last item counting 0; column 1 is "1:2", of
    // which only the 1 before the second ":" counts.
    for (auto [day, column, total] : cases)
        EXPECT_EQ(Utils::oldTotalRepsForTraining(0, day, column), total) << day << "/" << column;
}

TEST_F(UtilsTest, MissingTableCountsZero)
{
    Environment::setBundleFolder(dataFolder() / "nothing-here");
    // With no table at all the list is empty and every total is 0, not a failure.
    EXPECT_EQ(Utils::setsArray().count(), 0u);
    EXPECT_EQ(Utils::oldTotalRepsForTraining(0, 0, 0), 0);
}

TEST_F(UtilsTest, TotalRepsOfADoneSetsText)
{
    const std::vector<std::pair<std::string, int32_t>> cases {
        { "10, 12, 8", 30 }, { "5", 5 }, { "", 0 }, { "3, , 4", 7 }, { " 6 , \t2", 8 }, { "7,8", 7 },
    };
    // An empty piece counts 0, so "3, , 4" gives 3 + 0 + 4 = 7, and blanks and tabs around a
    // number are skipped; "7,8", with no blank after its comma, counts only 7.
    for (const auto& [sets, total] : cases) EXPECT_EQ(Utils::totalRepsForSets(sets), total) << sets;
}

// A record the database refuses is kept pending in the defaults (the sets in progress are emptied, so
// the next workout does not add to them), however often the database refuses it again, and the next
// start that can store it does.
TEST_F(UtilsTest, ARecordTheDatabaseRefusesIsKeptUntilItIsStored)
{
    Global& global = Global::instance();
    // The sets in progress are what createTrainingRecord stores as the day's record.
    global.setUserSets("10, 12, 8", 0);
    ASSERT_TRUE(DataController::instance().isOpen());
    RawDatabase raw;
    // The trigger aborts every insert into STATISTICS, so the database refuses the day while
    // everything else works.
    raw.exec("CREATE TRIGGER refuse BEFORE INSERT ON STATISTICS BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    Utils::createTrainingRecord(0, 3);
    EXPECT_EQ(global.userSetsForTraining(0), "");
    EXPECT_TRUE(DataController::instance().selectTrainingRecordsByTraining(0).empty());
    ASSERT_EQ(Utils::pendingTrainingRecords(0).size(), 1u);

    // A start whose database still refuses it keeps it.
    NSRunLoop::mainRunLoop()->runFor(0);
    // Dismisses the first refusal's alert, so that the count below sees only the alert of the
    // second refusal.
    for (const auto& alert : UIAlertView::visibleAlertViews()) alert->dismissWithClickedButtonIndex(0, false);
    Utils::storePendingTrainingRecords();
    EXPECT_EQ(Utils::pendingTrainingRecords(0).size(), 1u) << "refused a second time";
    EXPECT_TRUE(DataController::instance().selectTrainingRecordsByTraining(0).empty());
    // Running the loop once lets the new alert appear.
    NSRunLoop::mainRunLoop()->runFor(0);
    EXPECT_EQ(UIAlertView::visibleAlertViews().size(), 1u) << "the alert says so again";

    // Without the trigger the database accepts the day, and the same call that was refused before
    // now stores it.
    raw.exec("DROP TRIGGER refuse");
    Utils::storePendingTrainingRecords();
    expectThePendingDayStored();
}

// The database cannot be opened or written: a folder where its file should be, or a documents folder
// the process may not write to. The finished day is kept pending, an alert names the file, nothing on
// disk changes, and the next start that opens the database stores the day. The day runs in a child
// process, without the rights of the superuser when the tests have them (they would write anyway).
TEST_F(UtilsTest, ADayTheDatabaseCannotTakeIsKeptAndStoredAtTheNextStart)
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
    // Two ways the database cannot be created, each tried on a fresh data folder with an empty
    // documents folder.
    for (const Case c : {Case{"a folder in the file's place", true}, Case{"a read-only documents folder", false}}) {
        SCOPED_TRACE(c.name);
        Environment::resetAll();
        Environment::setDataFolder(dataFolder());
        fs::remove_all(documents);
        fs::create_directories(documents);
        if (c.folderInPlace) {
            // A directory, with a file inside, at the database's path, so opening fails; the file
            // lets the test check afterwards that nothing in it changed.
            fs::create_directory(file);
            std::ofstream(file / "notes") << "mine";
        } else {
            // Read and enter but no write for anyone, so no file can be created in the documents
            // folder.
            fs::permissions(documents, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
            // The superuser would write regardless of these permissions, so the whole data folder
            // is handed to the id the child switches to; lchown does not follow symbolic links.
            if (geteuid() == 0) {
                for (const auto& entry : fs::recursive_directory_iterator(dataFolder())) ASSERT_EQ(0, lchown(entry.path().c_str(), 65534, 65534));
                ASSERT_EQ(0, chown(dataFolder().c_str(), 65534, 65534));
            }
        }

        // The child stores the day in a process of its own; the parent sees only its exit code and
        // the files it leaves.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Rights are dropped before any of the program's code runs; if that fails the child
            // exits with 100, which the parent's check for 0 rejects.
            if (geteuid() == 0 && !c.folderInPlace && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
            Environment::resetAll();
            Environment::setDataFolder(dataFolder());
            Global& global = Global::instance();
            global.loadDataDefaults();
            global.setUserSets("10, 12, 8", 0);
            Utils::createTrainingRecord(0, 3);
            // A tenth of a second on the run loop lets the alert appear.
            NSRunLoop::mainRunLoop()->runFor(0.1);
            int faults = 0;
            const auto alerts = UIAlertView::visibleAlertViews();
            if (alerts.size() != 1 || alerts[0]->message().find(file.string()) == std::string::npos) faults |= 1;
            if (Utils::pendingTrainingRecords(0).size() != 1 || !global.userSetsForTraining(0).empty()) faults |= 2;
            // A directory put in the file's place must still be a directory, and no file may
            // appear in the read-only folder.
            if (c.folderInPlace != fs::is_directory(file) || (!c.folderInPlace && fs::exists(file))) faults |= 4;
            // The pending record lives in the defaults, so they must reach the disk for the
            // parent's next start to find it.
            if (!NSUserDefaults::standardUserDefaults()->synchronize()) faults |= 8;
            // _exit ends the child without running the exit handlers and test teardown it
            // inherited from the parent; each bit of faults marks one failed check.
            _exit(faults);
        }
        const int status = waitForChild(child, "the day in a child process");
        // The child must have exited, not been ended by a signal, for its exit code to be read.
        ASSERT_TRUE(WIFEXITED(status));
        // 1 no alert naming the file, 2 the day not kept, 4 the file system changed, 8 defaults not written
        EXPECT_EQ(WEXITSTATUS(status), 0);
        if (c.folderInPlace) {
            std::ifstream notes(file / "notes");
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(notes), {}), "mine");
        }

        // The next start, with the folder writable and in order again.
        fs::permissions(documents, fs::perms::owner_all, fs::perm_options::add);
        // remove_all takes away both the directory in the file's place and any file, so the next
        // start creates the database afresh.
        fs::remove_all(file);
        Environment::resetAll();
        Environment::setDataFolder(dataFolder());
        Global::instance().loadDataDefaults();
        // As a start would, any record noted in flight is settled first, then the pending ones are
        // stored; the day is then in the database and no alert follows.
        Utils::finishTrainingRecordInFlight();
        Utils::storePendingTrainingRecords();
        expectThePendingDayStored();
        NSRunLoop::mainRunLoop()->runFor(0.1);
        EXPECT_TRUE(UIAlertView::visibleAlertViews().empty());
    }
}

// The database mended while the program runs (a folder had stood in its file's place): the next finished
// day opens it again and goes in after the day kept meanwhile, oldest first; only the first day was told.
TEST_F(UtilsTest, ADatabaseMendedWhileTheProgramRunsTakesTheKeptDayAtTheNextDay)
{
    namespace fs = std::filesystem;
    // A directory at the database's path keeps the database from opening.
    fs::create_directories(RawDatabase::path());
    Global& global = Global::instance();
    global.loadDataDefaults();
    global.setUserSets("10, 12, 8", 0);
    Utils::createTrainingRecord(0, 3);
    const std::vector<std::string> told = alertsShown();
    ASSERT_EQ(told.size(), 1u);
    // The first refused day is told, with the words that finished days are kept in the settings.
    EXPECT_NE(told[0].find("Finished days are kept in the settings"), std::string::npos) << told[0];
    ASSERT_EQ(Utils::pendingTrainingRecords(0).size(), 1u);

    // fs::remove deletes the now empty directory, so the database can open again while the program
    // runs.
    fs::remove(RawDatabase::path());
    // A day later, so the second record is the newer one and is listed first.
    Clock::advanceTo(Clock::now().dateByAddingTimeInterval(86400));
    global.setUserSets("11, 13, 9", 0);
    // Storing day 4 opens the database again; both days end up in it and none stays pending.
    Utils::createTrainingRecord(0, 4);
    EXPECT_TRUE(Utils::pendingTrainingRecords(0).empty());
    const auto records = DataController::instance().selectTrainingRecordsByTraining(0);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].sets(), "11, 13, 9");   // newest first
    EXPECT_EQ(records[1].sets(), "10, 12, 8");
    // The second day went in without trouble, so nothing new is told.
    EXPECT_TRUE(alertsShown().empty());
}

// A process that ended while storing a day leaves the record noted; the next start completes the store
// from what it finds. Stored, the day's sets are emptied (done again, the day would otherwise be stored a
// second time); not stored, they stay in progress. An earlier record with the same sets is another
// workout and changes nothing.
TEST_F(UtilsTest, TheNextStartCompletesAStoreTheProcessLeftHalfDone)
{
    const std::string sets = "10, 12, 8";
    struct Case {
        const char* name;
        bool inserted;        // the record reached the database
        bool emptied;         // the sets were emptied too
        bool earlierSame;     // an earlier workout of the day with the same sets is stored
        std::string setsAfter;
        size_t recordsAfter;
    };
    const Case cases[] = {
        {"ended before the insert", false, false, false, sets, 0},
        {"ended between the insert and the emptying", true, false, false, "", 1},
        {"ended after the emptying", true, true, false, "", 1},
        {"ended before the insert, the day done the same before", false, false, true, sets, 1},
    };
    // Each case stops the first start at one point of a store (after the note, after the insert,
    // or after emptying the sets), and the next start must leave the sets and the row count the
    // case gives.
    for (const Case& c : cases) {
        Environment::resetAll();
        // Removing the database gives each case an empty table.
        std::filesystem::remove(RawDatabase::path());
        Global& global = Global::instance();
        if (c.earlierSame) {
            // An earlier workout of the same exercise and day with the same sets, stored for real.
            global.setUserSets(sets, 2);
            Utils::createTrainingRecord(2, 5);
            // An hour later, so the noted record's date differs from the earlier one's.
            Clock::advanceTo(Clock::now().dateByAddingTimeInterval(3600));
        }
        global.setUserSets(sets, 2);
        const TrainingRecord record(Clock::now(), 5, sets);
        // The record is noted before any of the store's steps, so a start after an interrupted
        // store can find it.
        Utils::noteTrainingRecordInFlight(record, 2);
        if (c.inserted) {
            ASSERT_TRUE(DataController::instance().createTrainingRecord(record, 2)) << "case " << c.name;
        }
        if (c.emptied) global.setUserSets("", 2);

        Environment::resetAll();   // the next start
        Global& next = Global::instance();
        next.loadDataDefaults();
        // Where the noted record reached the database the sets are emptied; where it did not, they
        // stay, and the earlier record with the same sets is not taken for it.
        Utils::finishTrainingRecordInFlight();
        EXPECT_EQ(next.userSetsForTraining(2), c.setsAfter) << "case " << c.name;
        EXPECT_EQ(DataController::instance().selectTrainingRecordsByTraining(2).size(), c.recordsAfter) << "case " << c.name;

        // The note is gone: the same sets done again are a new workout.
        next.setUserSets(sets, 2);
        // With the note gone, a second call changes nothing and the sets in progress stay.
        Utils::finishTrainingRecordInFlight();
        EXPECT_EQ(next.userSetsForTraining(2), sets) << "case " << c.name;
    }
}

TEST_F(UtilsTest, LocalizableListsEveryExerciseAndWeekday)
{
    // One list entry per exercise and seven weekdays; index 5, index -1 and an unknown list all
    // give nullopt rather than failing.
    const Value dict = Utils::localizableDict();
    for (const auto& [name, size] : std::vector<std::pair<std::string, size_t>> {
             { "TrainingTitle", 5 }, { "TrainingLabel", 5 }, { "FinalTestMessage", 5 }, { "DayOFWeek", 7 } }) {
        const Value* list = dict.get(name);
        ASSERT_NE(list, nullptr) << name;
        EXPECT_EQ(list->count(), size) << name;
    }
    EXPECT_EQ(Utils::localizedEntry("TrainingTitle", 0), "100 Push-ups");
    EXPECT_EQ(Utils::localizedEntry("DayOFWeek", 6), "Sat");
    EXPECT_EQ(Utils::localizedEntry("TrainingTitle", 5), std::nullopt);
    EXPECT_EQ(Utils::localizedEntry("TrainingTitle", -1), std::nullopt);
    EXPECT_EQ(Utils::localizedEntry("NoSuchList", 0), std::nullopt);
}

// Every key the model, the reminders and the start-up use has its own English text (a missing one
// would show the key itself).
TEST_F(UtilsTest, EveryKeyHasAnEnglishText)
{
    // The keys the code uses directly, followed by the entries of the localizable lists, which are
    // themselves keys.
    std::vector<std::string> keys { "week", "day", "back", "reps", "reps_1", "reps_234", "reps_all",
                                    "new_training_message", "add1h", "add30min" };
    const Value dict = Utils::localizableDict();
    for (const char* name : { "TrainingTitle", "TrainingLabel", "FinalTestMessage", "DayOFWeek" })
        for (const Value& key : *dict.get(name)->asArray()) keys.push_back(key.stringValue());

    // The default "\x01missing" comes back only when the key has no English text, since no real
    // text equals it.
    for (const std::string& key : keys)
        EXPECT_NE(NSBundle::mainBundle()->localizedStringForKey(key, "\x01missing"), "\x01missing") << key;
}

// Each bundle (the application's and those of its components) is translated whole: every language
// has every English key, and a format takes the same arguments in every language.
TEST_F(UtilsTest, EveryLanguageOfEveryBundleHasEveryEnglishTextWithItsPlaceholders)
{
    namespace fs = std::filesystem;
    // Reads a .strings file whole, in binary, and parses it; a parse error is reported and an
    // empty table is returned, so the comparison goes on and reports every key as missing.
    const auto read = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string message;
        auto table = StringsFile::parse(bytes, &message);
        EXPECT_TRUE(table) << file << ": " << message;
        return table.value_or(std::map<std::string, std::string, std::less<>> {});
    };
    // The conversions of a format in order, "%%" left out ("%1$@" counts as "%@" at its position 1).
    const auto placeholders = [](const std::string& text) {
        std::map<int, std::string> byPosition;
        // Unnumbered conversions take positions 1, 2, ... in order, while "%N$" takes position N,
        // so "%2$@ %1$d" and "%d %@" both give {1: "d", 2: "@"} and a reordered translation
        // matches its English format.
        int next = 1;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '%') continue;
            if (i + 1 < text.size() && text[i + 1] == '%') {
                ++i;
                continue;
            }
            size_t j = i + 1;
            int position = next++;
            if (const size_t dollar = text.find('$', j); dollar != std::string::npos && dollar < text.size() &&
                std::all_of(text.begin() + long(j), text.begin() + long(dollar), ::isdigit) && dollar > j)
                position = std::stoi(text.substr(j, dollar - j)), j = dollar + 1;
            while (j < text.size() && std::strchr("0123456789.-+ #lhqz", text[j])) ++j;
            // A "%" at the very end of the text records an empty conversion.
            byPosition[position] = j < text.size() ? std::string(1, text[j]) : std::string();
            i = j;
        }
        return byPosition;
    };

    int bundles = 0;
    // Each en.lproj folder under the bundle folder marks one bundle, and its sibling .lproj
    // folders are that bundle's other languages.
    for (auto it = fs::recursive_directory_iterator(Environment::bundleFolder()); it != fs::recursive_directory_iterator(); ++it) {
        if (it->path().filename() != "en.lproj") continue;
        ++bundles;
        const fs::path folder = it->path().parent_path();
        for (const auto& english : fs::directory_iterator(it->path())) {
            if (english.path().extension() != ".strings") continue;
            const auto reference = read(english.path());
            for (const auto& language : fs::directory_iterator(folder)) {
                if (language.path().extension() != ".lproj" || language.path() == it->path()) continue;
                const fs::path file = language.path() / english.path().filename();
                // A language that lacks one of the English files fails the test at once.
                ASSERT_TRUE(fs::exists(file)) << file;
                const auto table = read(file);
                for (const auto& [key, text] : reference) {
                    const auto found = table.find(key);
                    if (found == table.end()) {
                        ADD_FAILURE() << file << " lacks \"" << key << "\"";
                        continue;
                    }
                    EXPECT_EQ(placeholders(found->second), placeholders(text)) << file << " \"" << key << "\"";
                }
            }
        }
    }
    EXPECT_GE(bundles, 2);   // the application's and the rating prompt's
}

TEST_F(UtilsTest, WeekAndDayLabels)
{
    struct Case { const char* language; int32_t day; const char* label; };
    const Case cases[] {
        { "en", 0, "Week 1 \u00B7 Day 1" },
        { "en", 17, "Week 6 \u00B7 Day 3" },
        { "en", 4, "Week 2 \u00B7 Day 2" },
        { "de", 5, "Woche 2 \u00B7 Tag 3" },
        { "ko", 0, "1 Week \u00B7 1 Day" },         // no Korean texts: the English words in Korean order
        { "zh_CN", 3, "\u7B2C 2 Week \u7B2C 1 Day" },
        { "zh_TW", 3, "\u7B2C 2 Week \u7B2C 1 Day" },
    };
    // Three days make a week: day 17 is week 17 / 3 + 1 = 6, day 17 % 3 + 1 = 3. LANGUAGE, set for
    // each case, picks the texts.
    for (const Case& c : cases) {
        setenv("LANGUAGE", c.language, 1);
        EXPECT_EQ(Utils::stringWeekNDay(c.day), c.label) << c.language << " " << c.day;
    }
}

TEST_F(UtilsTest, PluralWords)
{
    const std::vector<std::pair<int64_t, std::string>> cases {
        { 1, "one" }, { 11, "all" }, { 21, "one" }, { 22, "few" }, { 12, "all" }, { 0, "all" },
        { 104, "few" }, { 114, "all" }, { 5, "all" }, { 111, "all" }, { 101, "one" }, { -1, "all" }, { -2, "all" },
    };
    // The last digits choose the word: n % 10 of 1, with n % 100 not 11, gives the first (1, 21,
    // 101); 2 to 4, with n % 100 not 12 to 14, gives the second (22, 104); everything else,
    // including endings 11 to 14, 0 and negative numbers, gives the third.
    for (const auto& [n, word] : cases) EXPECT_EQ(Utils::stringWordForNumber(n, "one", "few", "all"), word) << n;

    EXPECT_EQ(Utils::stringForReps(1), "Rep");
    EXPECT_EQ(Utils::stringForReps(2), "Reps");
    // With Russian texts the three forms follow the same rule, for 1, 3 and 5.
    setenv("LANGUAGE", "ru", 1);
    EXPECT_EQ(Utils::stringForReps(1), "\u043F\u043E\u0432\u0442\u043E\u0440\u0435\u043D\u0438\u0435");
    EXPECT_EQ(Utils::stringForReps(3), "\u043F\u043E\u0432\u0442\u043E\u0440\u0435\u043D\u0438\u044F");
    EXPECT_EQ(Utils::stringForReps(5), "\u043F\u043E\u0432\u0442\u043E\u0440\u0435\u043D\u0438\u0439");
}

TEST_F(UtilsTest, LocaleFactsAndTheStorePage)
{
    EXPECT_EQ(Utils::localeLanguageString(), "en");
    EXPECT_EQ(Utils::localeCountryString(), "us");
    EXPECT_EQ(Utils::appStoreLocaleURLString(), "https://apps.appstore.example/us/app/trevanolix/id912345678?mt=8");

    // LANG yields the country, in lower case; the first entry of LANGUAGE yields the language; and
    // the store page's path carries the country.
    setenv("LANG", "de_AT.UTF-8", 1);
    setenv("LANGUAGE", "de:en", 1);
    EXPECT_EQ(Utils::localeLanguageString(), "de");
    EXPECT_EQ(Utils::localeCountryString(), "at");
    const std::optional<NSURL> url = Utils::appStoreLocaleURL();
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->host(), "apps.appstore.example");
    EXPECT_EQ(url->path(), "/at/app/trevanolix/id912345678");
    EXPECT_EQ(url->query(), "mt=8");
}

// Returns red, green, blue and alpha; a colour without RGB components is read as a gray whose
// white value fills all three, and a -1 left in a slot shows a component that was never set.
std::vector<double> rgba(const std::shared_ptr<UIColor>& color)
{
    CGFloat r = -1, g = -1, b = -1, a = -1;
    if (!color->getRed(&r, &g, &b, &a)) {
        CGFloat white = -1;
        color->getWhite(&white, &a);
        r = g = b = white;
    }
    return { r, g, b, a };
}

TEST_F(UtilsTest, ExerciseColours)
{
    const std::vector<std::pair<int32_t, std::vector<double>>> cases {
        { 0, { 0, 178 / 255.0, 238 / 255.0, 1 } },   // sky blue
        { 1, { 1.0, 0.8, 0.01, 1 } },                // yellow
        { 2, { 0.78, 0.27, 0.99, 1 } },              // violet
        { 3, { 99 / 255.0, 214 / 255.0, 74 / 255.0, 1 } },   // grass
        { 4, { 1.0, 0.22, 0.22, 1 } },               // red
        { 7, { 0, 178 / 255.0, 238 / 255.0, 1 } },
        { -1, { 0, 178 / 255.0, 238 / 255.0, 1 } },
    };
    // Exercises out of range, 7 and -1, take the colour of exercise 0.
    for (const auto& [training, components] : cases) {
        const std::vector<double> got = rgba(Utils::colorForTraining(training));
        for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], components[i], 1e-9) << training << " " << i;
    }
}

TEST_F(UtilsTest, ColoursFromHexadecimalText)
{
    const std::vector<double> gray { 0.5, 0.5, 0.5, 1 };
    // "FF8000" gives 255/255, 128/255 and 0; a leading "0x" or "0X" and surrounding blanks are
    // accepted, while "#", fewer or more than six digits, letters beyond F and the empty text all
    // give the gray 0.5.
    const std::vector<std::pair<std::string, std::vector<double>>> cases {
        { "FF8000", { 1, 128 / 255.0, 0, 1 } },
        { " 0x00ff7f\n", { 0, 1, 127 / 255.0, 1 } },
        { "0X102030", { 16 / 255.0, 32 / 255.0, 48 / 255.0, 1 } },
        { "#FF8000", gray },
        { "FF80", gray },
        { "0XFF80", gray },
        { "GG0000", gray },
        { "FF80001", gray },
        { "", gray },
    };
    for (const auto& [text, components] : cases) {
        const std::vector<double> got = rgba(Utils::colorFromHexString(text));
        for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], components[i], 1e-9) << "'" << text << "' " << i;
    }
}

TEST_F(UtilsTest, ResettingAnExerciseToADay)
{
    Global& global = Global::instance();
    global.setDay(9, 2);
    global.setSet(3, 2);
    global.setNeedRepeatWorkout(true, 2);
    global.setSet(4, 1);

    // Only exercise 2 is reset: its day becomes 6, its set 0 and its repeat flag false, while
    // exercise 1 keeps its set of 4.
    Utils::resetToDay(6, 2);
    EXPECT_EQ(global.dayForTraining(2), 6);
    EXPECT_EQ(global.setForTraining(2), 0);
    EXPECT_FALSE(global.needRepeatWorkoutForTraining(2));
    EXPECT_EQ(global.setForTraining(1), 4);
}

TEST_F(UtilsTest, StoringTheWorkoutDoneSoFar)
{
    Global& global = Global::instance();
    // With no sets in progress the call stores nothing and leaves the sets empty.
    Utils::createTrainingRecord(1, 4);   // nothing done: nothing stored
    EXPECT_TRUE(DataController::instance().selectTrainingRecordsByTraining(1).empty());
    EXPECT_EQ(global.userSetsForTraining(1), "");

    global.setUserSets("10, 12, 8", 1);
    Utils::createTrainingRecord(1, 4);
    const auto records = DataController::instance().selectTrainingRecordsByTraining(1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].day(), 4);
    EXPECT_EQ(records[0].sets(), "10, 12, 8");
    // The record's date is the clock's current time, which has not moved from startDate() in this
    // test.
    EXPECT_EQ(records[0].date(), startDate());
    EXPECT_EQ(global.userSetsForTraining(1), "");
    EXPECT_TRUE(DataController::instance().selectTrainingRecordsByTraining(0).empty());
}

TEST_F(UtilsTest, ReminderTimeFromADate)
{
    Reminder reminder(3, 0, 0, 1);
    // Only the hour and the minute are taken from the date; the day of the week given to the
    // constructor, 3, stays.
    Utils::setTimeReminder(reminder, startDate().dateByAddingTimeInterval(95 * 60));   // 11:35 in Berlin
    EXPECT_EQ(reminder.hour(), 11);
    EXPECT_EQ(reminder.minute(), 35);
    EXPECT_EQ(reminder.dayOFWeek(), 3);
}

TEST_F(UtilsTest, TextSizesWrapAtTheLabelsWidth)
{
    UILabel label(CGRectMake(0, 0, 100, 20));
    label.setFont(UIFont::systemFontOfSize(17));
    const CGSize oneLine = Utils::realSizeForLabel(label, "Day");
    // At a width of 100 points the long text must wrap to at least three times the height of one
    // line.
    const CGSize wrapped = Utils::realSizeForLabel(label, "A text far too long for one line of a hundred points");
    EXPECT_GT(oneLine.width, 0);
    EXPECT_LT(oneLine.width, 100);
    EXPECT_LE(wrapped.width, 100);
    EXPECT_GE(wrapped.height, 3 * oneLine.height);

    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setFrame(CGRectMake(0, 0, 100, 44));
    button->titleLabel()->setFrame(CGRectMake(0, 0, 100, 20));
    button->titleLabel()->setFont(UIFont::systemFontOfSize(17));
    const CGSize onButton = Utils::realSizeForButton(*button, "A text far too long for one line of a hundred points");
    // The button measures through its title label, of the same width and font, so it must give
    // exactly the label's size.
    EXPECT_EQ(onButton.width, wrapped.width);
    EXPECT_EQ(onButton.height, wrapped.height);
}

TEST_F(UtilsTest, BackgroundAndSeparators)
{
    auto cell = std::make_shared<UIView>(CGRectMake(0, 0, 320, 60));
    Utils::setBGColor(*cell);
    // 34/255 in each channel, opaque.
    EXPECT_EQ(rgba(cell->backgroundColor()), (std::vector<double>{34 / 255.0, 34 / 255.0, 34 / 255.0, 1}));

    Utils::addSeparatorViewToCell(*cell, 60);
    Utils::addSeparatorViewToCellTop(*cell, 60);
    ASSERT_EQ(cell->subviews().size(), 2u);
    const CGRect bottom = cell->subviews()[0]->frame();
    const CGRect top = cell->subviews()[1]->frame();
    // For a cell 320 points wide and 60 high, each separator starts 15 points in and is 320 - 15 =
    // 305 wide and 1 high; the bottom one sits on the lower edge at 60 - 0.5 = 59.5, the top one
    // at -0.5.
    EXPECT_EQ(std::vector<double>({bottom.origin.x, bottom.origin.y, bottom.size.width, bottom.size.height}),
              std::vector<double>({15, 59.5, 305, 1}));
    EXPECT_EQ(std::vector<double>({top.origin.x, top.origin.y, top.size.width, top.size.height}),
              std::vector<double>({15, -0.5, 305, 1}));
    EXPECT_EQ(rgba(cell->subviews()[0]->backgroundColor()), (std::vector<double>{0.25, 0.25, 0.25, 1}));
}

TEST_F(UtilsTest, TheSocialNetworkClientStartsWithTheApplicationsIdentifier)
{
    UtilsOS::initSNWithDelegate(nullptr);
    ASSERT_NE(SNSdk::instance(), nullptr);
    EXPECT_EQ(SNSdk::instance()->currentAppId(), "4871203");
}

TEST_F(UtilsTest, BarsAndButtonsTakeTheExerciseColour)
{
    UINavigationBar bar;
    Utils::setNavBarColor(bar, 3);
    // The bar's tint and title are white, its background takes exercise 3's colour, and it is not
    // translucent.
    EXPECT_EQ(rgba(bar.tintColor()), (std::vector<double>{1, 1, 1, 1}));
    ASSERT_NE(bar.titleTextAttributes().foregroundColor, nullptr);
    EXPECT_EQ(rgba(bar.titleTextAttributes().foregroundColor), (std::vector<double>{1, 1, 1, 1}));
    EXPECT_EQ(rgba(bar.barTintColor()), rgba(Utils::colorForTraining(3)));
    EXPECT_FALSE(bar.isTranslucent());

    UIToolbar toolbar;
    Utils::setToolbarColor(toolbar, 4);
    EXPECT_EQ(rgba(toolbar.barTintColor()), rgba(Utils::colorForTraining(4)));

    IconButton button(CGRectMake(0, 0, 80, 40));
    Utils::setColorForButton(button, 1);
    EXPECT_EQ(rgba(button.color()), rgba(Utils::colorForTraining(1)));
}

TEST_F(UtilsTest, BackButtons)
{
    auto controller = std::make_shared<UIViewController>();
    UtilsOS::setBackButton(*controller);
    auto item = controller->navigationItem()->backBarButtonItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->title(), "Back");
    EXPECT_EQ(item->style(), UIBarButtonItemStylePlain);
    // Without a handler the item has no action; with one, invoking the action calls the handler
    // once.
    EXPECT_FALSE(item->action());

    int pressed = 0;
    UtilsOS::setBackButton(*controller, [&](UIBarButtonItem*) { ++pressed; });
    item = controller->navigationItem()->backBarButtonItem();
    ASSERT_TRUE(item->action());
    item->action()(item.get());
    EXPECT_EQ(pressed, 1);
}

// A pixel within two units of an "RRGGBB" colour, opaque.
::testing::AssertionResult pixelIs(const std::shared_ptr<UIImage>& image, size_t x, size_t y, const char* hex)
{
    // Each of the three channels must lie within 2 of the wanted value, and alpha must be exactly
    // 255; "00B2EE" reads as 0, 178, 238.
    const CGPixel p = CGImageGetPixel(image->CGImage(), x, y);
    const int want[3] = { std::stoi(std::string(hex, 2), nullptr, 16), std::stoi(std::string(hex + 2, 2), nullptr, 16),
                          std::stoi(std::string(hex + 4, 2), nullptr, 16) };
    const int got[3] = { p.r, p.g, p.b };
    for (int i = 0; i < 3; ++i)
        if (std::abs(got[i] - want[i]) > 2 || p.a != 255)
            return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << got[0] << "/" << got[1] << "/"
                                                 << got[2] << "/" << int(p.a) << ", not " << hex;
    return ::testing::AssertionSuccess();
}

TEST_F(UtilsTest, GradientImagesRunFromTheFirstColourToTheSecond)
{
    // Runs from exercise 0's colour, 0, 178, 238, to 0xFF, 0x38, 0x38; the second text's blanks
    // and "0x" prefix are read as colorFromHexString reads them.
    const auto strip = Utils::makeGradientFromColorA("00B2EE", " 0xff3838\n");
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->size(), CGSizeMake(1, 44));
    const size_t w = CGImageGetWidth(strip->CGImage()), h = CGImageGetHeight(strip->CGImage());
    EXPECT_TRUE(pixelIs(strip, 0, 0, "00B2EE"));
    EXPECT_TRUE(pixelIs(strip, w - 1, h - 1, "FF3838"));
    // Halfway down, red lies near (0x00 + 0xFF) / 2, about 0x80, and blue near (0xEE + 0x38) / 2 =
    // 147, each within 8.
    const CGPixel middle = CGImageGetPixel(strip->CGImage(), 0, h / 2);
    EXPECT_NEAR(middle.r, 0x80, 8);
    EXPECT_NEAR(middle.b, (0xEE + 0x38) / 2, 8);
    // A colour that is no hexadecimal colour is the platform's gray, as everywhere else.
    EXPECT_TRUE(pixelIs(Utils::makeGradientFromColorA("nonsense", "nonsense"), 0, 0, "808080"));

    const auto radial = Utils::makeRadialGradientWithSize(CGSizeMake(60, 40));
    ASSERT_NE(radial, nullptr);
    EXPECT_EQ(radial->size(), CGSizeMake(60, 40));
    const size_t rw = CGImageGetWidth(radial->CGImage()), rh = CGImageGetHeight(radial->CGImage());
    // The radial image is 0x44 gray at its centre and 0x22 at its four corners, and the middle of
    // its top edge lies between the two.
    EXPECT_TRUE(pixelIs(radial, rw / 2, rh / 2, "444444"));
    for (auto [x, y] : { std::pair<size_t, size_t>{ 0, 0 }, { rw - 1, 0 }, { 0, rh - 1 }, { rw - 1, rh - 1 } })
        EXPECT_TRUE(pixelIs(radial, x, y, "222222"));
    const CGPixel halfway = CGImageGetPixel(radial->CGImage(), rw / 2, 0);   // the top edge's middle
    EXPECT_GT(halfway.r, 0x22 + 4);
    EXPECT_LT(halfway.r, 0x44 - 4);

    // A zero width gives no image.
    EXPECT_EQ(Utils::makeRadialGradientWithSize(CGSizeMake(0, 40)), nullptr);
}

// The image names follow the exercise's colour and the button's state; a state whose image the bundle
// lacks has none.
TEST_F(UtilsTest, ButtonAndItemImagesByExerciseAndState)
{
    const std::filesystem::path bundle = dataFolder() / "bundle";
    std::filesystem::create_directories(bundle);
    // Any valid PNG will do, so the same bytes are written under each name the lookups are
    // expected to use.
    const std::vector<uint8_t> png = UIImagePNGRepresentation(Utils::makeGradientFromColorA("FFFFFF", "000000"));
    for (const char* name : { "button_green_pressed", "power_red_normal", "power_red_selected",
                              "table_view_item_top_yellow_selected_high" })
        std::ofstream(bundle / (std::string(name) + ".png"), std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    Environment::setBundleFolder(bundle);

    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    // Exercise 3 gives "green"; only its pressed image exists, so the highlighted state has an
    // image and the normal state has none.
    Utils::setImageForButton(*button, 3);
    EXPECT_EQ(button->imageForState(UIControlStateHighlighted), UIImage::imageNamed("button_green_pressed"));
    EXPECT_NE(button->imageForState(UIControlStateHighlighted), nullptr);
    EXPECT_EQ(button->imageForState(UIControlStateNormal), nullptr);

    auto power = UIButton::buttonWithType(UIButtonTypeCustom);
    // Exercise 4 gives "red", with one image for each of the two states.
    Utils::setImageForPowerButton(*power, 4);
    EXPECT_EQ(power->imageForState(UIControlStateNormal), UIImage::imageNamed("power_red_normal"));
    EXPECT_EQ(power->imageForState(UIControlStateSelected), UIImage::imageNamed("power_red_selected"));
    EXPECT_NE(power->imageForState(UIControlStateSelected), nullptr);
    EXPECT_NE(power->imageForState(UIControlStateNormal), power->imageForState(UIControlStateSelected));

    auto tall = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, "Cell");
    // Exercise 1 gives "yellow", and the true flag makes the selected background take the "_high"
    // name.
    Utils::setImageForTableViewItem(*tall, Consts::SideTop, 1, true);
    auto shown = std::dynamic_pointer_cast<UIImageView>(tall->selectedBackgroundView());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->image(), UIImage::imageNamed("table_view_item_top_yellow_selected_high"));
    EXPECT_NE(shown->image(), nullptr);

    auto normal = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, "Cell");
    Utils::setImageForTableViewItem(*normal, Consts::SideTop, 1, false);   // "..._selected" is not in the bundle
    shown = std::dynamic_pointer_cast<UIImageView>(normal->selectedBackgroundView());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->image(), nullptr);
}

TEST_F(UtilsTest, TheInitialTestsTableFromTheBundle)
{
    const std::filesystem::path bundle = dataFolder() / "bundle";
    std::filesystem::create_directories(bundle);
    Environment::setBundleFolder(bundle);
    // Both a missing file and a root that is not an array give an empty array.
    EXPECT_EQ(Utils::initTestsArray(), Value::array()) << "no such table";

    std::ofstream(bundle / "InitTests.plist") << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><array><string>a</string><integer>3</integer></array></plist>
)";
    const Value tests = Utils::initTestsArray();
    ASSERT_EQ(tests.count(), 2u);
    EXPECT_EQ(tests.at(0).stringValue(), "a");

    std::ofstream(bundle / "InitTests.plist", std::ios::trunc) << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict/></plist>
)";
    EXPECT_EQ(Utils::initTestsArray(), Value::array()) << "a dictionary is no table";
}

}  // namespace
