#include <gtest/gtest.h>

#include "app/model/CustomTraining.h"
#include "app/model/Global.h"
#include "app/screens/InitTestViewController.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextField.h"
#include "tests/app/screens/ScreenTestSupport.h"

namespace {

constexpr int32_t kPushups = 0;

class InitTestScreenTest : public ScreenTest {
protected:
    // The test over a first screen, as the tips open it from the exercise list.
    void open(int32_t training = kPushups)
    {
        first = std::make_shared<UIViewController>();
        show(first);
        test = std::dynamic_pointer_cast<InitTestViewController>(
            storyboard->instantiateViewControllerWithIdentifier("InitTestViewController"));
        ASSERT_TRUE(test);
        test->setTraining(training);
        navigation->pushViewController(test, false);
        run(0.5);
    }

    // Types the text into the emptied field as the keyboard does. (Deleting with the keyboard would
    // never empty it: the screen writes "0" back into an empty field.)
    void enter(const std::string& text)
    {
        auto field = test->repsTextField();
        field->setText("");
        field->insertText(text);
        run(0.5);
    }

    std::shared_ptr<UIViewController> first;
    std::shared_ptr<InitTestViewController> test;
};

TEST_F(InitTestScreenTest, TheEntryIsCappedAndTheDoneButtonNeedsOneRepetition)
{
    open();
    EXPECT_EQ(test->title(), "Endurance test");
    EXPECT_TRUE(showsText("Do as many repetitions as you can in one go, without a pause, then enter the number."));
    EXPECT_TRUE(test->repsTextField()->isFirstResponder());
    EXPECT_FALSE(showsText("Done"));

    enter("150");
    EXPECT_EQ(test->repsTextField()->text(), "90");
    EXPECT_EQ(test->repsNumberLabel()->text(), "90");
    EXPECT_TRUE(showsText("Done"));

    enter("0");
    EXPECT_FALSE(showsText("Done"));
    enter("12");
    EXPECT_TRUE(showsText("Done"));
    enter("  ");
    EXPECT_EQ(test->repsNumberLabel()->text(), "0");
    EXPECT_FALSE(showsText("Done"));
}

TEST_F(InitTestScreenTest, ASmallResultSetsTheDifficultyAndTheInitialValueAndReturns)
{
    struct Case {
        const char* entry;
        int32_t difficulty;
    };
    for (const Case& c : {Case{"10", 1}, Case{"15", 2}, Case{"35", 3}}) {
        SCOPED_TRACE(c.entry);
        Global& global = Global::instance();
        global.setShowTipsFirstTime(true);
        global.setNeedTest(true, kPushups);
        open();
        enter(c.entry);
        tapText("Done");
        EXPECT_FALSE(ScreenTestSupport::alertShows("Wow!"));
        EXPECT_EQ(test->difficulty(), c.difficulty);
        EXPECT_EQ(global.difficultyForTraining(kPushups), c.difficulty);
        EXPECT_EQ(global.iValueForTraining(kPushups), std::stoi(c.entry));
        EXPECT_EQ(global.dayForTraining(kPushups), 0);
        EXPECT_FALSE(global.needTestForTraining(kPushups));
        EXPECT_FALSE(global.showTipsFirstTime());
        run(0.5);
        EXPECT_EQ(navigation->topViewController(), first);
    }
}

TEST_F(InitTestScreenTest, AStrongResultOffersALaterWeek)
{
    struct Case {
        const char* entry;
        int32_t week;
        const char* figure;
    };
    for (const Case& c : {Case{"45", 3, "40"}, Case{"55", 4, "50"}, Case{"65", 5, "60"}, Case{"90", 6, "70"}}) {
        SCOPED_TRACE(c.entry);
        open();
        enter(c.entry);
        tapText("Done");
        EXPECT_EQ(test->difficulty(), 3);
        EXPECT_EQ(test->jumpToWeek(), c.week);
        EXPECT_TRUE(ScreenTestSupport::alertShows("Wow!"));
        EXPECT_TRUE(showsText(std::string("You managed more than ") + c.figure +
                              " repetitions. Start the programme at week " + std::to_string(c.week) + "?"));
        tapText("No");
    }
}

// The initial value is derived from the entry for the first day of the offered week, whatever the
// answer; only the day differs.
TEST_F(InitTestScreenTest, TheAnswerToTheOfferSetsTheDayAndTheInitialValueComesFromTheOfferedWeek)
{
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        Global& global = Global::instance();
        open();
        enter("55");
        tapText("Done");
        tapText(yes ? "Yes" : "No");
        EXPECT_EQ(global.dayForTraining(kPushups), yes ? 9 : 0);
        EXPECT_EQ(global.difficultyForTraining(kPushups), 3);

        CustomTraining week4(kPushups);
        week4.setDay(9);
        week4.calcGoalFactorForTraining(kPushups);
        week4.calcInitValueByReps(int32_t(55.0f * week4.goalFactor()));
        EXPECT_EQ(global.iValueForTraining(kPushups), week4.initValue());
        EXPECT_NE(week4.initValue(), 55);
        // The progress went to the app group too.
        NSUserDefaults group(Global::GroupSuiteName);
        const auto days = group.arrayForKey("days");
        ASSERT_TRUE(days.has_value());
        EXPECT_EQ((*days)[kPushups].intValue(), yes ? 9 : 0);
        run(0.5);
        EXPECT_EQ(navigation->topViewController(), first);
    }
}

TEST_F(InitTestScreenTest, TheCapFollowsTheExercisesGoal)
{
    struct Case {
        int32_t training;
        const char* capped;
    };
    for (const Case& c : {Case{1, "180"}, Case{2, "135"}, Case{3, "180"}, Case{4, "18"}}) {
        SCOPED_TRACE(c.training);
        open(c.training);
        enter("999");
        EXPECT_EQ(test->repsTextField()->text(), c.capped);
    }
}

}  // namespace
