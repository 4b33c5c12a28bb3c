#include <gtest/gtest.h>

#include <cstdlib>

#include "app/model/CustomTraining.h"
#include "app/model/DataController.h"
#include "app/model/Global.h"
#include "app/screens/TrainingViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/system/AudioServices.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "tests/app/screens/ScreenTestSupport.h"
#include "widgets/CircularProgressLabel.h"
#include "widgets/InsetLabel.h"

namespace {

struct Sound {
    std::string name;
    double at;   // seconds after the countdown was seen to start (within 0.01 s of it)
};

class TrainingScreenTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        Global& global = Global::instance();
        global.setNeedTest(false, kPushups);
        global.setDifficulty(2, kPushups);
        global.setIValue(12, kPushups);
        global.setDay(day, kPushups);
    }

    // Opens the workout screen for push-ups on `day` (the set index in the store as it is), as the
    // root of the window or pushed over a first screen.
    void open(bool overFirstScreen = false)
    {
        CustomTraining plan(kPushups);
        plan.setInitValue(12);
        plan.setDay(day);
        plan.calcSets();
        planned = plan.sets();
        restSeconds = plan.restSeconds();
        ASSERT_EQ(planned.size(), 5u);

        auto controller = storyboard->instantiateViewControllerWithIdentifier("TrainingViewController");
        screen = std::dynamic_pointer_cast<TrainingViewController>(controller);
        ASSERT_TRUE(screen);
        screen->setTraining(kPushups);
        if (!overFirstScreen) {
            show(screen);
            return;
        }
        show(std::make_shared<UIViewController>());
        navigation->pushViewController(screen, false);
        run(0.5);
    }

    std::string ringText() const { return screen->pLabel()->text(); }
    // The OK button shows only a picture until its first press.
    void tapOK() { tapView(screen->okButton()); }
    void tapMinus() { tapView(screen->minusButton()); }
    void tapPlus() { tapView(screen->plusButton()); }

    // Runs the loop in small steps until the ring has filled and the countdown runs; answers when.
    double waitForCountdown()
    {
        for (int i = 0; i < 200 && screen->state() != TrainingViewController::StateCountingDown; ++i) run(0.01);
        EXPECT_EQ(screen->state(), TrainingViewController::StateCountingDown) << "still waiting for the countdown after 2 s of the clock";
        return Clock::now().timeIntervalSinceReferenceDate();
    }

    // The sounds played since `start`, by name, in seconds after it.
    static std::vector<Sound> soundsSince(double start)
    {
        std::vector<Sound> sounds;
        for (const auto& entry : SystemSoundLog::entries()) {
            const double at = entry.date.timeIntervalSinceReferenceDate() - start;
            if (at < 0) continue;
            const std::string name = NSString::contains(entry.path, "plink_08") ? "plink_08"
                                     : NSString::contains(entry.path, "lift_arrive_beep") ? "lift_arrive_beep"
                                                                                           : entry.path;
            sounds.push_back({name, at});
        }
        return sounds;
    }

    int32_t day = 4;
    std::vector<int32_t> planned;
    int32_t restSeconds = 0;
    std::shared_ptr<TrainingViewController> screen;
};

void expectSounds(const std::vector<Sound>& sounds, const std::vector<Sound>& expected)
{
    ASSERT_EQ(sounds.size(), expected.size());
    for (size_t i = 0; i < sounds.size(); ++i) {
        EXPECT_EQ(sounds[i].name, expected[i].name) << "sound " << i;
        EXPECT_NEAR(sounds[i].at, expected[i].at, 0.011) << "sound " << i;
    }
}

TEST_F(TrainingScreenTest, ADayIsTrainedSetBySetAndHandedToCongratulations)
{
    open();
    Global& global = Global::instance();
    EXPECT_EQ(screen->title(), "Week 2 · Day 2");
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(screen->labelSet(i)->text(), std::to_string(planned[i]) + (i == 4 ? "+" : ""));
    EXPECT_EQ(ringText(), std::to_string(planned[0]));
    EXPECT_TRUE(showsText("push-ups"));
    EXPECT_TRUE(screen->minusButton()->isHidden());
    EXPECT_TRUE(screen->stopButton()->isHidden());

    // Set 1 as planned: OK, then "Done".
    tapOK();
    EXPECT_TRUE(showsText("Done"));
    EXPECT_FALSE(screen->minusButton()->isHidden());
    EXPECT_TRUE(screen->plusButton()->isHidden());
    tapText("Done");
    EXPECT_EQ(global.userSetsForTraining(kPushups), std::to_string(planned[0]));
    EXPECT_EQ(global.setForTraining(kPushups), 1);
    EXPECT_FALSE(global.needRepeatWorkoutForTraining(kPushups));
    EXPECT_TRUE(showsText("Rest"));
    EXPECT_TRUE(showsText("Stop"));

    // The rest runs out on its own: the ring counts down the seconds, five plinks and the signal.
    const double start = waitForCountdown();
    EXPECT_EQ(ringText(), std::to_string(restSeconds));
    run(0.05);
    EXPECT_EQ(screen->millisLeft(), restSeconds * 1000 - 50);
    EXPECT_EQ(ringText(), std::to_string(restSeconds));
    run(restSeconds - 5 - 0.05);
    EXPECT_EQ(ringText(), "6");
    run(5.5);
    const double r = restSeconds;
    expectSounds(soundsSince(start), {{"plink_08", r - 5}, {"plink_08", r - 4}, {"plink_08", r - 3},
                                      {"plink_08", r - 2}, {"plink_08", r - 1}, {"lift_arrive_beep", r}});
    EXPECT_EQ(screen->state(), TrainingViewController::StateIdle);
    EXPECT_EQ(ringText(), std::to_string(planned[1]));
    EXPECT_EQ(screen->labelSet(1)->backgroundColor()->description(), UIColor::whiteColor()->description());

    // Set 2 two below plan: the day will have to be repeated. The user stops the rest.
    tapOK();
    tapMinus();
    tapMinus();
    EXPECT_EQ(ringText(), std::to_string(planned[1] - 2));
    tapText("Done");
    EXPECT_TRUE(global.needRepeatWorkoutForTraining(kPushups));
    waitForCountdown();
    tapText("Stop");
    EXPECT_EQ(screen->state(), TrainingViewController::StateIdle);
    EXPECT_TRUE(showsText("push-ups"));

    // Sets 3 and 4 as planned, stopping each rest at once.
    for (int set = 2; set <= 3; ++set) {
        tapOK();
        tapText("Done");
        tapText("Stop");
    }
    EXPECT_EQ(global.setForTraining(kPushups), 4);

    // The last set may be raised above plan; that never asks for a repeat by itself.
    EXPECT_EQ(ringText(), std::to_string(planned[4]) + "+");
    tapOK();
    EXPECT_EQ(ringText(), std::to_string(planned[4]));
    EXPECT_FALSE(screen->plusButton()->isHidden());
    for (int i = 0; i < 3; ++i) tapPlus();
    tapText("Done");

    // The congratulations screen stores the day the workout handed it.
    const auto records = DataController::instance().selectTrainingRecordsByTraining(kPushups);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].sets(),
              NSString::format("%d, %d, %d, %d, %d", planned[0], planned[1] - 2, planned[2], planned[3], planned[4] + 3));
    EXPECT_EQ(records[0].day(), day);
    ASSERT_NE(navigation->topViewController(), screen);
    EXPECT_EQ(navigation->topViewController()->sceneIdentifier(), "CongratulationsViewController");
    // Leaving the screen stops nothing further: no timer is left.
    const auto played = SystemSoundLog::entries().size();
    run(120);
    EXPECT_EQ(SystemSoundLog::entries().size(), played);
}

TEST_F(TrainingScreenTest, TheCountStaysWithinZeroThePlanAndNineHundredNinetyNine)
{
    open();
    tapOK();
    // Down to 0: the minus button goes at 0, the plus button comes to go back up.
    for (int i = 0; i < planned[0]; ++i) screen->minusButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    run(0.5);
    EXPECT_EQ(screen->userSet(), 0);
    EXPECT_EQ(ringText(), "0");
    EXPECT_TRUE(screen->minusButton()->isHidden());
    EXPECT_FALSE(screen->plusButton()->isHidden());
    // Up again: on sets 1 to 4 plus stops at the plan.
    for (int i = 0; i < planned[0]; ++i) screen->plusButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    run(0.5);
    EXPECT_EQ(screen->userSet(), planned[0]);
    EXPECT_TRUE(screen->plusButton()->isHidden());
    EXPECT_FALSE(screen->minusButton()->isHidden());
    tapText("Done");
    EXPECT_FALSE(Global::instance().needRepeatWorkoutForTraining(kPushups));
}

TEST_F(TrainingScreenTest, OnTheLastSetPlusStopsAtNineHundredNinetyNine)
{
    Global::instance().setSet(4, kPushups);
    Global::instance().setUserSets("1, 2, 3, 4", kPushups);
    open();
    EXPECT_EQ(screen->currentSetIndex(), 4);
    tapOK();
    // The button fades out (its alpha goes to 0) when the count reaches 999.
    for (int i = 0; i < 2000 && screen->plusButton()->alpha() > 0; ++i)
        screen->plusButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(screen->userSet(), 999);
    run(0.5);
    EXPECT_TRUE(screen->plusButton()->isHidden());
    EXPECT_EQ(ringText(), "999");
    tapText("Done");
    const auto records = DataController::instance().selectTrainingRecordsByTraining(kPushups);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].sets(), "1, 2, 3, 4, 999");
}

TEST_F(TrainingScreenTest, ThirtySecondButtonsChangeTheRestWithinItsLimits)
{
    open();
    tapOK();
    tapText("Done");
    waitForCountdown();
    const int64_t rest = int64_t(restSeconds) * 1000;
    ASSERT_GE(rest, 60000);
    EXPECT_TRUE(showsText("+30 sec"));
    EXPECT_TRUE(showsText("-30 sec"));

    tapText("+30 sec");   // the tap and the half second after it: 0.5 s of countdown
    EXPECT_EQ(screen->millisLeft(), rest + 30000 - 500);
    EXPECT_EQ(screen->restTimeMillis(), rest + 30000);
    tapText("-30 sec");
    EXPECT_EQ(screen->millisLeft(), rest - 1000);
    EXPECT_EQ(screen->restTimeMillis(), rest + 30000);   // the ring's scale stays

    // Up to the limit: 999 s left at most, and the ring's scale no more than that.
    for (int i = 0; i < 40; ++i) screen->add30SecButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(screen->millisLeft(), 999000);
    EXPECT_EQ(screen->restTimeMillis(), 999000);

    // Down: -30 s applies only while more than 30 s are left, and the button goes under 30 s.
    while (screen->millisLeft() > 30000) screen->sub30SecButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    const int64_t left = screen->millisLeft();
    screen->sub30SecButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(screen->millisLeft(), left);
    run(0.05);
    EXPECT_TRUE(screen->sub30SecButton()->isHidden());
    EXPECT_FALSE(showsText("-30 sec"));
    EXPECT_TRUE(showsText("+30 sec"));

    // The rest ends: both buttons go, and the next rest starts from the day's rest time again.
    tapText("Stop");
    EXPECT_FALSE(showsText("+30 sec"));
    EXPECT_EQ(screen->restTimeMillis(), rest);
}

TEST_F(TrainingScreenTest, MinusThirtySecondsAtExactlyThirtyDoesNothingAndJustAboveLeavesATick)
{
    open();
    tapOK();
    tapText("Done");
    waitForCountdown();
    // Count down to 30.05 s left, then to 30 s left.
    const int64_t rest = int64_t(restSeconds) * 1000;
    run(double(rest - 30050) / 1000.0);
    ASSERT_EQ(screen->millisLeft(), 30050);
    screen->sub30SecButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(screen->millisLeft(), 50);
    screen->add30SecButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    run(0.05);
    ASSERT_EQ(screen->millisLeft(), 30000);
    screen->sub30SecButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(screen->millisLeft(), 30000);
}

TEST_F(TrainingScreenTest, RestartingADayStoresTheSetsDoneAndStartsTheDayAgain)
{
    open();
    Global& global = Global::instance();
    // Restarting before any set is done stores nothing.
    tapView(screen->infoButon());
    EXPECT_TRUE(screen->editingMode());
    tapView(screen->restartButton());
    EXPECT_TRUE(ScreenTestSupport::alertShows("Restart the day?"));
    tapText("Yes");
    EXPECT_TRUE(DataController::instance().selectTrainingRecordsByTraining(kPushups).empty());

    // Two sets, the second one short, then a restart during the rest.
    tapOK();
    tapText("Done");
    tapText("Stop");
    tapOK();
    tapMinus();
    tapText("Done");
    tapView(screen->infoButon());
    tapView(screen->restartButton());
    tapText("No");
    EXPECT_EQ(screen->currentSetIndex(), 2);
    EXPECT_NE(screen->state(), TrainingViewController::StateIdle);
    tapView(screen->restartButton());
    tapText("Yes");

    const auto records = DataController::instance().selectTrainingRecordsByTraining(kPushups);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].sets(), NSString::format("%d, %d", planned[0], planned[1] - 1));
    EXPECT_EQ(records[0].day(), day);
    EXPECT_EQ(global.userSetsForTraining(kPushups), "");
    EXPECT_EQ(global.setForTraining(kPushups), 0);
    EXPECT_EQ(global.dayForTraining(kPushups), day);
    EXPECT_FALSE(global.needRepeatWorkoutForTraining(kPushups));
    EXPECT_EQ(screen->state(), TrainingViewController::StateIdle);
    EXPECT_EQ(screen->currentSetIndex(), 0);
    EXPECT_EQ(ringText(), std::to_string(planned[0]));
    EXPECT_EQ(screen->labelSet(0)->backgroundColor()->description(), UIColor::whiteColor()->description());
    EXPECT_EQ(screen->labelSet(2)->backgroundColor()->description(), UIColor::clearColor()->description());
    EXPECT_EQ(screen->labelSet(2)->textColor()->description(), UIColor::whiteColor()->description());
}

TEST_F(TrainingScreenTest, ADayLeftAfterTwoSetsResumesAtTheThird)
{
    Global::instance().setSet(2, kPushups);
    Global::instance().setUserSets("10, 11", kPushups);
    open();
    EXPECT_EQ(screen->currentSetIndex(), 2);
    EXPECT_EQ(ringText(), std::to_string(planned[2]));
    EXPECT_EQ(screen->labelSet(2)->backgroundColor()->description(), UIColor::whiteColor()->description());
    tapOK();
    tapText("Done");
    EXPECT_EQ(Global::instance().userSetsForTraining(kPushups), NSString::format("10, 11, %d", planned[2]));
}

TEST_F(TrainingScreenTest, AStoredSetOutsideTheDayStartsItAtItsFirstSet)
{
    Global& global = Global::instance();
    for (int32_t stored : {-1, 5, 99}) {
        SCOPED_TRACE(stored);
        global.setSet(stored, kPushups);
        global.setUserSets("", kPushups);
        open();
        EXPECT_EQ(screen->currentSetIndex(), 0);
        EXPECT_EQ(ringText(), std::to_string(planned[0]));
        EXPECT_EQ(screen->labelSet(0)->backgroundColor()->description(), UIColor::whiteColor()->description());
        // The first set done is stored as the first one.
        tapOK();
        tapText("Done");
        EXPECT_EQ(global.setForTraining(kPushups), 1);
        EXPECT_EQ(global.userSetsForTraining(kPushups), std::to_string(planned[0]));
        tapText("Stop");
    }
}

TEST_F(TrainingScreenTest, SoundCanBeSwitchedOffFromThePanel)
{
    open();
    tapView(screen->infoButon());
    tapView(screen->soundButton());
    EXPECT_FALSE(Global::instance().soundOn());
    tapView(screen->infoButon());
    tapOK();
    tapText("Done");
    const double start = waitForCountdown();
    run(restSeconds + 1);
    EXPECT_TRUE(soundsSince(start).empty());
    EXPECT_EQ(screen->state(), TrainingViewController::StateIdle);
}

TEST_F(TrainingScreenTest, HelpOpensTheTipsWhileTheRestGoesOn)
{
    open();
    tapOK();
    tapText("Done");
    waitForCountdown();
    tapView(screen->infoButon());
    tapView(screen->helpButton());
    EXPECT_NE(navigation->topViewController(), screen);
    EXPECT_EQ(navigation->topViewController()->sceneIdentifier(), "Tips");
    const int64_t left = screen->millisLeft();
    run(2);
    EXPECT_EQ(screen->millisLeft(), left - 2000);
    EXPECT_EQ(screen->state(), TrainingViewController::StateCountingDown);
}

TEST_F(TrainingScreenTest, AStoppedOrLeftRestEndsForGoodAndTheDeviceMaySleepAgain)
{
    open(true);
    auto app = UIApplication::sharedApplication();
    EXPECT_TRUE(app->isIdleTimerDisabled());

    // Stopped while the ring fills: no countdown follows.
    tapOK();
    screen->okButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    run(0.2);
    ASSERT_EQ(screen->state(), TrainingViewController::StatePreparing);
    tapText("Stop");
    run(1);
    EXPECT_EQ(screen->state(), TrainingViewController::StateIdle);
    EXPECT_EQ(ringText(), std::to_string(planned[1]));
    EXPECT_FALSE(showsText("+30 sec"));

    // Left during the countdown: the rest ends there and then, and nothing sounds afterwards.
    tapOK();
    tapText("Done");
    const double start = waitForCountdown();
    navigation->popViewControllerAnimated(false);
    run(0.5);
    EXPECT_FALSE(app->isIdleTimerDisabled());
    EXPECT_EQ(screen->state(), TrainingViewController::StateIdle);
    run(restSeconds + 1);
    EXPECT_TRUE(soundsSince(start).empty());
}

// --- The background -----------------------------------------------------------------------------------

class TrainingBackgroundTest : public TrainingScreenTest {
protected:
    void startRest()
    {
        open();
        tapOK();
        tapText(NSLocalizedString("done"));   // also in the tests that change the language
    }
    void away(double seconds)
    {
        auto app = UIApplication::sharedApplication();
        app->enterBackground();
        Clock::advanceTo(NSDate{Clock::now().timeIntervalSinceReferenceDate() + seconds});
        app->enterForeground();
    }
};

TEST_F(TrainingBackgroundTest, TimeAwayIsTakenOffTheRest)
{
    open();
    tapOK();
    // Press "Done" through its action, so that the ring is still filling when the application leaves.
    screen->okButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    run(0.2);
    ASSERT_EQ(screen->state(), TrainingViewController::StatePreparing);
    away(20);
    EXPECT_EQ(screen->state(), TrainingViewController::StateCountingDown);
    EXPECT_EQ(screen->millisLeft(), int64_t(restSeconds) * 1000 - 20000);

    // Away again while counting down, for a time that is not a whole number of ticks.
    const int64_t before = screen->millisLeft();
    away(3.03);
    EXPECT_EQ(screen->millisLeft(), before - 3050);   // 60.6 ticks: to the nearer tick
    run(1);
    EXPECT_EQ(screen->millisLeft(), before - 4050);
}

TEST_F(TrainingBackgroundTest, ComingBackAfterTheRestRanOutEndsItSilently)
{
    startRest();
    const double start = waitForCountdown();
    away(restSeconds + 30);
    EXPECT_EQ(screen->state(), TrainingViewController::StateIdle);
    EXPECT_TRUE(soundsSince(start).empty());
    EXPECT_EQ(ringText(), std::to_string(planned[1]));
}

TEST_F(TrainingBackgroundTest, BecomingActiveWithoutHavingLeftChangesNothing)
{
    startRest();
    waitForCountdown();
    auto app = UIApplication::sharedApplication();
    app->resignActive();   // a system alert
    run(1);
    const int64_t left = screen->millisLeft();
    app->becomeActive();
    EXPECT_EQ(screen->millisLeft(), left);
    run(1);
    EXPECT_EQ(screen->millisLeft(), left - 1000);
}

TEST_F(TrainingBackgroundTest, TheTimeAwayDoesNotDependOnTheLocalesDecimalSeparator)
{
    setenv("LANG", "de_DE.UTF-8", 1);
    startRest();
    waitForCountdown();
    const int64_t left = screen->millisLeft();
    away(12.5);
    EXPECT_EQ(screen->millisLeft(), left - 12500);
}

TEST(TrainingRestRounding, TimeAwayIsRoundedToTheNearestTickWithTiesToTheEvenTick)
{
    struct Case {
        double elapsed;
        int64_t millis;
    };
    for (const Case& c : {Case{-20.0, -20000}, Case{-3.03, -3050}, Case{-0.02, 0}, Case{-0.025, 0},
                          Case{-0.075, -100}, Case{-0.125, -100}, Case{-1.2374, -1250}, Case{-0.05, -50},
                          Case{0.025, 0}, Case{0.075, 100}})
        EXPECT_EQ(TrainingViewController::roundedElapsedMillis(c.elapsed), c.millis) << c.elapsed;
}

}  // namespace
