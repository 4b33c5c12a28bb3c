#include "app/model/ExerciseReset.h"

#include <gtest/gtest.h>

#include "app/model/DataController.h"
#include "app/model/Global.h"
#include "app/model/Reminder.h"
#include "app/model/UILocalNotification+IncrementBadge.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/UIApplication.h"
#include "tests/support/TestSupport.h"

namespace {

class ExerciseResetTest : public TrxTest {
protected:
    // Exercise 1 and exercise 3 each with a day stored, a reminder on Monday and its notification.
    static void trainTwoExercises()
    {
        Global& global = Global::instance();
        global.loadDataDefaults();
        DataController& data = DataController::instance();
        for (int32_t training : {1, 3}) {
            global.setDay(4, training);
            global.setNeedTest(false, training);
            ASSERT_TRUE(data.createTrainingRecord(TrainingRecord(Clock::now(), 3, "10, 12"), training));
            const Reminder monday(1, 10, 30, 1);
            ASSERT_TRUE(data.createReminder(monday, training));
            ASSERT_TRUE(data.updateReminder(monday, training));
            IncrementBadge::addNotification(monday, training, false);
        }
    }

    static size_t notificationsOf(int32_t training)
    {
        size_t count = 0;
        for (const auto& n : UIApplication::sharedApplication()->scheduledLocalNotifications())
            count += n->userInfo().count(std::to_string(training));
        return count;
    }

    static void expectReset(int32_t training, bool reset)
    {
        SCOPED_TRACE("exercise " + std::to_string(training));
        Global& global = Global::instance();
        EXPECT_EQ(global.dayForTraining(training), reset ? 0 : 4);
        EXPECT_EQ(global.needTestForTraining(training), reset);
        EXPECT_EQ(DataController::instance().selectTrainingRecordsByTraining(training).size(), reset ? 0u : 1u);
        EXPECT_EQ(DataController::instance().countEnabledRemindersByTraining(training), reset ? 0 : 1);
        EXPECT_EQ(notificationsOf(training), reset ? 0u : 1u);
    }
};

// The process ended after the reset's first write (the progress reset, the note of the reset): the
// next start clears the exercise's days, reminders and notifications, hands the watch the reset
// progress, and drops the note. Other exercises keep theirs.
TEST_F(ExerciseResetTest, AResetLeftHalfDoneIsCompletedAtTheNextStart)
{
    trainTwoExercises();
    Global& global = Global::instance();
    {
        Global::Batch batch;
        global.resetDataForTraining(3);
        global.setPrefsObject(Value(3), "resetInFlight");
    }

    Environment::resetAll();   // the next start
    Global::instance().loadDataDefaults();
    ExerciseReset::finishResetInFlight();
    expectReset(3, true);
    expectReset(1, false);
    EXPECT_FALSE(NSUserDefaults::standardUserDefaults()->objectForKey("resetInFlight"));
    const auto group = NSUserDefaults(Global::GroupSuiteName).dictionaryRepresentation();
    ASSERT_TRUE(group.count("days"));
    EXPECT_EQ(group.at("days").at(3), Value(0));
    EXPECT_EQ(group.at("exportDBs").at(3), Value(""));
    EXPECT_EQ(group.at("dbNewTraining"), Value(3));

    // A note that names no exercise is dropped and changes nothing.
    Global::instance().setPrefsObject(Value("pull-ups"), "resetInFlight");
    ExerciseReset::finishResetInFlight();
    EXPECT_FALSE(NSUserDefaults::standardUserDefaults()->objectForKey("resetInFlight"));
    expectReset(1, false);
}

TEST_F(ExerciseResetTest, AResetClearsOneExerciseAndLeavesNoNote)
{
    trainTwoExercises();
    EXPECT_TRUE(ExerciseReset::resetAllData(1));
    expectReset(1, true);
    expectReset(3, false);
    EXPECT_FALSE(NSUserDefaults::standardUserDefaults()->objectForKey("resetInFlight"));
}

}  // namespace
