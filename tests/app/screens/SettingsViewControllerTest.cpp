#include <gtest/gtest.h>

#include "app/model/DataController.h"
#include "app/model/Global.h"
#include "app/model/UILocalNotification+IncrementBadge.h"
#include "app/screens/RemindersViewController.h"
#include "app/screens/SettingsViewController.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PropertyList.h"
#include "platform/ui/UILocalNotification.h"
#include "social/SNAccessToken.h"
#include "social/SNSdk.h"
#include "tests/app/model/FailingSaves.h"
#include "tests/app/model/RawDatabase.h"
#include "tests/app/screens/AppGroup.h"
#include "tests/app/screens/ScreenTestSupport.h"

namespace {

// The user-info keys of the scheduled notifications of an exercise ("3" weekly, "onetime3" one-time).
std::vector<std::string> notificationKeysOf(int32_t training)
{
    std::vector<std::string> keys;
    for (const auto& n : UIApplication::sharedApplication()->scheduledLocalNotifications()) {
        for (const auto& [key, value] : n->userInfo())
            if (key == std::to_string(training) || key == "onetime" + std::to_string(training)) keys.push_back(key);
    }
    return keys;
}

class SettingsScreenTest : public ScreenTest {
protected:
    // Shows the settings of the exercise; a second call pushes another settings screen over the first.
    void open(int32_t training)
    {
        screen = std::dynamic_pointer_cast<SettingsViewController>(
            storyboard->instantiateViewControllerWithIdentifier("SettingsViewController"));
        ASSERT_TRUE(screen);
        screen->setTraining(training);
        if (!navigation) {
            show(screen);
        } else {
            navigation->pushViewController(screen, false);
            run(0.5);
        }
    }

    int64_t rows() { return screen->tableView()->numberOfRowsInSection(0); }
    std::shared_ptr<UIPickerView> picker() { return screen->pickerView(); }

    static void addRecord(int32_t training, int32_t day, const std::string& sets)
    {
        ASSERT_TRUE(DataController::instance().createTrainingRecord(TrainingRecord(NSDate{415000000.0}, day, sets), training));
    }
    static size_t recordCount(int32_t training)
    {
        return DataController::instance().selectTrainingRecordsByTraining(training).size();
    }
    // Squats at day 9 with a finished day 8 stored, their seven reminders' rows made, and `switchedOn` of
    // them set with their weekly notifications.
    static void trainedSquats(const std::vector<Reminder>& switchedOn)
    {
        Global& global = Global::instance();
        global.setDay(9, kSquats);
        global.setNeedTest(false, kSquats);
        global.setDifficulty(2, kSquats);
        global.setIValue(14, kSquats);
        addRecord(kSquats, 8, "20, 20");
        DataController& data = DataController::instance();
        for (int32_t weekday = 0; weekday < 7; ++weekday) ASSERT_TRUE(data.createReminder(Reminder(weekday, 0, 0, 0), kSquats));
        for (const Reminder& on : switchedOn) {
            ASSERT_TRUE(data.updateReminder(on, kSquats));
            IncrementBadge::addNotification(on, kSquats, false);
        }
    }

    // Entry `training` of the per-exercise array the settings' file holds under `key`.
    static std::optional<Value> storedEntry(const std::string& key, int32_t training)
    {
        const std::optional<Value> contents = PropertyList::fromFile(NSUserDefaults::standardUserDefaults()->filePath());
        const Value* array = contents ? contents->get(key) : nullptr;
        return array && array->isArray() && size_t(training) < array->count() ? std::optional<Value>(array->at(size_t(training)))
                                                                              : std::nullopt;
    }
    // The messages of the alerts on screen, each answered with its first button.
    std::vector<std::string> alertMessages()
    {
        std::vector<std::string> messages;
        for (const auto& alert : UIAlertView::visibleAlertViews()) {
            messages.push_back(alert->message());
            alert->dismissWithClickedButtonIndex(0, false);
        }
        run(0.5);
        return messages;
    }

    std::shared_ptr<SettingsViewController> screen;
};

TEST_F(SettingsScreenTest, TheLogoutRowShowsOnlyWithASessionAndLoggingOutRemovesIt)
{
    open(kSquats);
    EXPECT_EQ(screen->title(), "Settings");
    EXPECT_EQ(rows(), 4);
    for (const char* text : {"Reminders", "Go to week and day", "Clear statistics", "Reset all data"})
        EXPECT_TRUE(showsText(text)) << text;
    EXPECT_FALSE(showsText("Log out of the social network"));

    // A stored session: a fifth row, which logs out and goes away at once, also below the open picker.
    SNAccessToken::tokenFromUrlString("access_token=t0k3n&expires_in=0&user_id=7")
        ->saveTokenToDefaults(SNSdk::AccessTokenDefaultsKey);
    open(kSquats);
    EXPECT_EQ(rows(), 5);
    tapText("Go to week and day");
    EXPECT_EQ(rows(), 6);
    tapText("Log out of the social network");
    EXPECT_EQ(rows(), 5);
    EXPECT_EQ(screen->snRowExists(), 0);
    EXPECT_FALSE(showsText("Log out of the social network"));
    EXPECT_FALSE(NSUserDefaults::standardUserDefaults()->objectForKey(SNSdk::AccessTokenDefaultsKey).has_value());
    EXPECT_FALSE(SNSdk::wakeUpSession());
    EXPECT_TRUE(picker());
}

TEST_F(SettingsScreenTest, ACellFilledAgainKeepsItsOneSeparator)
{
    open(kSquats);
    for (int i = 0; i < 4; ++i) {
        screen->tableView()->reloadData();
        run(0.1);
    }
    const auto cells = screen->tableView()->visibleCells();
    ASSERT_EQ(int64_t(cells.size()), rows());
    for (size_t row = 0; row < cells.size(); ++row) EXPECT_EQ(ScreenTestSupport::separatorsOf(*cells[row]), 1) << "row " << row;
}

TEST_F(SettingsScreenTest, ThePickerOpensBelowItsRowAndCloses)
{
    Global::instance().setDay(7, kSquats);
    open(kSquats);
    tapText("Go to week and day");
    ASSERT_TRUE(screen->pickerIndexPath());
    EXPECT_EQ(screen->pickerIndexPath()->row, 2);
    ASSERT_TRUE(picker());
    EXPECT_EQ(picker()->tag(), SettingsViewController::PickerViewTag);
    // Week 3, day 2 of the six weeks of three days.
    EXPECT_EQ(picker()->numberOfRowsInComponent(0), 6);
    EXPECT_EQ(picker()->numberOfRowsInComponent(1), 3);
    EXPECT_EQ(picker()->selectedRowInComponent(0), 2);
    EXPECT_EQ(picker()->selectedRowInComponent(1), 1);
    EXPECT_TRUE(showsText("Week 3"));
    EXPECT_TRUE(showsText("Day 2"));
    // The rows below keep their own texts.
    EXPECT_TRUE(showsText("Clear statistics"));
    EXPECT_TRUE(showsText("Reset all data"));

    tapText("Go to week and day");
    EXPECT_FALSE(screen->pickerIndexPath());
    EXPECT_EQ(rows(), 4);
    run(0.5);
    EXPECT_FALSE(showsText("Week 3"));
    EXPECT_EQ(Global::instance().dayForTraining(kSquats), 7);   // opening and closing changes nothing
}

TEST_F(SettingsScreenTest, ChoosingAWeekAndDayStoresTheSetsDoneAndMovesTheExercise)
{
    // Back to the very first day: the list asks about the test next time only for an exercise that
    // has passed it.
    struct Case {
        int32_t training;
        bool needTest;
        bool dayReseted;
    };
    for (const Case c : {Case{kSquats, false, true}, Case{kSitups, true, false}}) {
        SCOPED_TRACE(c.training);
        Global& global = Global::instance();
        global.setDay(7, c.training);
        global.setSet(2, c.training);
        global.setNeedTest(c.needTest, c.training);
        global.setUserSets("12, 10", c.training);
        open(c.training);
        tapText("Go to week and day");

        // Week 1 (the day row stays at day 2): the two sets are stored for day 7, the day becomes 1.
        tapText("Week 1");
        const auto records = DataController::instance().selectTrainingRecordsByTraining(c.training);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].day(), 7);
        EXPECT_EQ(records[0].sets(), "12, 10");
        EXPECT_EQ(global.userSetsForTraining(c.training), "");
        EXPECT_EQ(global.dayForTraining(c.training), 1);
        EXPECT_EQ(global.setForTraining(c.training), 0);
        EXPECT_FALSE(global.dayResetedForTraining(c.training));
        EXPECT_EQ(AppGroup::entry("days", c.training), Value(1));

        tapText("Day 1");
        EXPECT_EQ(global.dayForTraining(c.training), 0);
        EXPECT_EQ(global.dayResetedForTraining(c.training), c.dayReseted);
        EXPECT_EQ(recordCount(c.training), 1u);   // nothing more was done
        EXPECT_EQ(AppGroup::entry("days", c.training), Value(0));
        EXPECT_EQ(AppGroup::entry("dayReseted", c.training), Value(c.dayReseted));
        navigation->popViewControllerAnimated(false);
    }
}

TEST_F(SettingsScreenTest, AFinishedProgrammeShowsItsLastWeekAndDayOnThePicker)
{
    Global::instance().setDay(18, kSquats);
    open(kSquats);
    tapText("Go to week and day");
    ASSERT_TRUE(picker());
    EXPECT_EQ(screen->day(), 18);
    EXPECT_EQ(screen->rowWeek(), 5);
    EXPECT_EQ(screen->rowDay(), 2);
    EXPECT_EQ(picker()->selectedRowInComponent(0), 5);
    EXPECT_EQ(picker()->selectedRowInComponent(1), 2);
    EXPECT_EQ(Global::instance().dayForTraining(kSquats), 18);

    tapText("Day 1");
    EXPECT_EQ(Global::instance().dayForTraining(kSquats), 15);
}

TEST_F(SettingsScreenTest, ClearingStatisticsAsksFirstAndHandsTheEmptiedRecordsToTheWatch)
{
    addRecord(kSquats, 3, "10, 12, 8");
    addRecord(kSquats, 4, "11, 12, 9");
    addRecord(kSitups, 3, "20, 20");
    open(kSquats);
    // With the picker open the rows below it still do their own work.
    tapText("Go to week and day");

    tapText("Clear statistics");
    ASSERT_TRUE(ScreenTestSupport::alertShows("Clear statistics?"));
    EXPECT_EQ(UIAlertView::visibleAlertViews().back()->message(), "All finished days of 200 Squats will be deleted.");
    tapText("No");
    EXPECT_EQ(recordCount(kSquats), 2u);
    EXPECT_FALSE(AppGroup::stored("exportDBs"));

    tapText("Clear statistics");
    tapText("Yes");
    EXPECT_TRUE(UIAlertView::visibleAlertViews().empty());
    EXPECT_EQ(recordCount(kSquats), 0u);
    EXPECT_EQ(recordCount(kSitups), 1u);
    EXPECT_EQ(AppGroup::entry("exportDBs", kSquats), Value(""));
    EXPECT_EQ(AppGroup::stored("dbNewTraining"), Value(kSquats));
}

TEST_F(SettingsScreenTest, ResettingAllDataStartsTheExerciseAgainWithoutRecordsOrReminders)
{
    Global& global = Global::instance();
    trainedSquats({Reminder(1, 7, 30, 1), Reminder(3, 18, 0, 1)});
    DataController& data = DataController::instance();
    Reminder postponed(3, 18, 0, 1);
    postponed.setMinutesNotification(30);
    IncrementBadge::addNotification(postponed, kSquats, true);
    IncrementBadge::addNotification(Reminder(2, 8, 0, 1), kSitups, false);
    ASSERT_EQ(notificationKeysOf(kSquats).size(), 3u);

    open(kSquats);
    tapText("Go to week and day");
    tapText("Reset all data");
    ASSERT_TRUE(ScreenTestSupport::alertShows("Reset all data?"));
    tapText("Yes");

    EXPECT_EQ(global.dayForTraining(kSquats), 0);
    EXPECT_TRUE(global.needTestForTraining(kSquats));
    EXPECT_EQ(global.difficultyForTraining(kSquats), 0);
    EXPECT_EQ(global.iValueForTraining(kSquats), 0);
    EXPECT_EQ(recordCount(kSquats), 0u);
    EXPECT_EQ(data.countEnabledRemindersByTraining(kSquats), 0);
    for (const Reminder& r : data.selectRemindersByTraining(kSquats)) EXPECT_EQ(r, Reminder(r.dayOFWeek(), 0, 0, 0));
    EXPECT_EQ(data.selectRemindersByTraining(kSquats).size(), 7u);
    EXPECT_TRUE(notificationKeysOf(kSquats).empty());
    EXPECT_EQ(notificationKeysOf(kSitups).size(), 1u);
    // The open picker follows: week 1, day 1.
    ASSERT_TRUE(picker());
    EXPECT_EQ(picker()->selectedRowInComponent(0), 0);
    EXPECT_EQ(picker()->selectedRowInComponent(1), 0);
    // The watch sees the new start and the emptied records.
    EXPECT_EQ(AppGroup::entry("days", kSquats), Value(0));
    EXPECT_EQ(AppGroup::entry("needTest", kSquats), Value(true));
    EXPECT_EQ(AppGroup::entry("exportDBs", kSquats), Value(""));
}

TEST_F(SettingsScreenTest, TheRemindersRowOpensTheExercisesReminders)
{
    open(kSquats);
    tapText("Reminders");
    run(0.5);
    auto reminders = topController<RemindersViewController>();
    ASSERT_TRUE(reminders);
    EXPECT_EQ(reminders->training(), kSquats);
    EXPECT_EQ(reminders->title(), "Reminders");
}

// A day picked while the settings cannot be saved is refused as a whole: the picker goes back to the
// stored day, the progress (in memory, in the file, in the watch's copy) stays on it with its sets in
// progress, and one alert says why.
TEST_F(SettingsScreenTest, ADayPickedWhileTheSettingsCannotBeSavedIsRefused)
{
    Global& global = Global::instance();
    global.setDay(7, kSquats);
    global.setUserSets("12, 10", kSquats);
    open(kSquats);
    tapText("Go to week and day");
    {
        SettingsFolderBlocked blocked;
        tapText("Week 1");
        EXPECT_EQ(picker()->selectedRowInComponent(0), 2);
        EXPECT_EQ(picker()->selectedRowInComponent(1), 1);
        EXPECT_EQ(global.dayForTraining(kSquats), 7);
        EXPECT_EQ(global.userSetsForTraining(kSquats), "12, 10");
        EXPECT_EQ(recordCount(kSquats), 0u);
        EXPECT_NE(AppGroup::entry("days", kSquats), Value(1));
        const std::vector<std::string> told = alertMessages();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0], "The day could not be changed: the settings could not be saved in " + blocked.folder().string() +
                               " (Not a directory). Your progress stays as it was stored.");
    }
    ASSERT_TRUE(global.savePending());
    EXPECT_EQ(storedEntry("days", kSquats), Value(7));
    EXPECT_EQ(storedEntry("userSets", kSquats), Value("12, 10"));
}

// A reset while the disk takes no more changes nothing: progress, training days, reminders and their
// notifications, the watch's copy; the picker shows the stored day, one alert says why, and once writing
// works the file still holds the progress.
TEST_F(SettingsScreenTest, AResetWhileTheSettingsCannotBeSavedChangesNothing)
{
    Global& global = Global::instance();
    const Reminder monday(1, 7, 30, 1);
    trainedSquats({monday});
    DataController& data = DataController::instance();

    open(kSquats);
    tapText("Go to week and day");
    tapText("Reset all data");
    {
        WritesRefused full;
        tapText("Yes");
    }
    EXPECT_EQ(global.dayForTraining(kSquats), 9);
    EXPECT_FALSE(global.needTestForTraining(kSquats));
    EXPECT_EQ(global.difficultyForTraining(kSquats), 2);
    EXPECT_EQ(global.iValueForTraining(kSquats), 14);
    EXPECT_EQ(recordCount(kSquats), 1u);
    EXPECT_EQ(data.selectRemindersByTraining(kSquats)[1], monday);
    EXPECT_EQ(notificationKeysOf(kSquats), std::vector<std::string>{std::to_string(kSquats)});
    EXPECT_FALSE(AppGroup::stored("days"));
    ASSERT_TRUE(picker());
    EXPECT_EQ(picker()->selectedRowInComponent(0), 3);
    EXPECT_EQ(picker()->selectedRowInComponent(1), 0);
    const std::vector<std::string> told = alertMessages();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "The data could not be reset: the settings could not be saved in " + Environment::defaultsFolder().string() +
                           " (File too large). Nothing was changed.");

    ASSERT_TRUE(global.savePending());
    EXPECT_EQ(storedEntry("days", kSquats), Value(9));
    EXPECT_EQ(storedEntry("iValues", kSquats), Value(14));
    EXPECT_FALSE(NSUserDefaults::standardUserDefaults()->persistedObjectForKey("resetInFlight"));
}

// Training days the database cannot delete stay, and the user hears why; the watch gets what is stored.
TEST_F(SettingsScreenTest, StatisticsTheDatabaseCannotClearStayAndTheAlertSaysWhy)
{
    addRecord(kSquats, 3, "10, 12, 8");
    addRecord(kSquats, 4, "11, 12, 9");
    open(kSquats);
    RawDatabase().exec("CREATE TRIGGER keep_records BEFORE DELETE ON STATISTICS BEGIN SELECT RAISE(ABORT, 'disk is read-only'); END");
    tapText("Clear statistics");
    tapText("Yes");
    EXPECT_EQ(recordCount(kSquats), 2u);
    const std::vector<std::string> told = alertMessages();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "The statistics could not be cleared: the training database " + RawDatabase::path().string() +
                           " could not be written (disk is read-only). They stay as they are.");
    const std::optional<Value> exported = AppGroup::entry("exportDBs", kSquats);
    ASSERT_TRUE(exported);
    EXPECT_NE(exported->stringValue().find("11, 12, 9"), std::string::npos) << exported->stringValue();
}

}  // namespace
