// The screens drawn at a few states and compared with reference pictures (tests/data/app/screens/),
// to catch layout that breaks. Drawn at one pixel per point to keep the pictures small.

#include <gtest/gtest.h>

#include "app/model/Global.h"
#include "app/screens/InitTestViewController.h"
#include "app/screens/MainTableViewController.h"
#include "app/screens/TipsPageViewController.h"

#include "app/screens/TrainingViewController.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UITextField.h"
#include "tests/app/screens/ScreenTestSupport.h"
#include "tests/support/ReferenceImage.h"

namespace {

// Fixture whose looksLike fails the test when the current window differs from the reference
// picture of the given name.
class ScreenImagesTest : public ScreenTest {
protected:
    ::testing::AssertionResult looksLike(const std::string& name)
    {
        auto image = UIWindowSnapshot::imageOfWindow(*window, 1);
        // Without a snapshot there is nothing to compare, so this fails rather than matching.
        if (!image) return ::testing::AssertionFailure() << "no image of the window";
        // A name like "workout_set" is looked up as "app/screens/workout_set.png".
        return matchesReferenceImage(image->CGImage(), "app/screens/" + name + ".png");
    }
};

TEST_F(ScreenImagesTest, WorkoutScreenDuringASetAndDuringARest)
{
    // Every setting is for exercise 2, the one the screen is given below, and is made before the
    // screen is made and shown.
    Global& global = Global::instance();
    global.setNeedTest(false, 2);
    global.setDifficulty(2, 2);
    global.setIValue(14, 2);
    global.setDay(7, 2);
    global.setSet(1, 2);
    global.setUserSets("14", 2);
    auto screen = std::dynamic_pointer_cast<TrainingViewController>(
        storyboard->instantiateViewControllerWithIdentifier("TrainingViewController"));
    ASSERT_TRUE(screen);
    screen->setTraining(2);
    show(screen);

    // The set under way: confirmed once, lowered by one.
    tapView(screen->okButton());
    tapView(screen->minusButton());
    EXPECT_TRUE(looksLike("workout_set"));

    // The rest, some seconds into the countdown.
    tapText("Done");
    // Ten and a half seconds into the rest; the assertion keeps a screen that is not counting down
    // from being compared.
    run(10.5);
    ASSERT_EQ(screen->state(), TrainingViewController::StateCountingDown);
    EXPECT_TRUE(looksLike("workout_rest"));
}

TEST_F(ScreenImagesTest, ExerciseListWithAnExpandedRow)
{
    Global& global = Global::instance();
    global.setDay(6, 0);
    global.setDay(18, 2);
    // The initial controller is the exercise list; tapping a title expands that row.
    show(storyboard->instantiateInitialViewController());
    tapText("200 Sit-ups");
    EXPECT_TRUE(looksLike("exercise_list"));
}

TEST_F(ScreenImagesTest, WeeklyScheduleTipsPage)
{
    show(storyboard->instantiateInitialViewController());
    tapText("200 Squats");
    tapText("Start");
    // The picture is only compared once the tips page is the top controller.
    ASSERT_TRUE(topController<TipsPageViewController>());
    EXPECT_TRUE(looksLike("tips_schedule"));
}

TEST_F(ScreenImagesTest, InitialTestWithAnEntry)
{
    // An empty screen shown first gives the navigation that the test screen is pushed onto.
    show(std::make_shared<UIViewController>());
    auto test = std::dynamic_pointer_cast<InitTestViewController>(
        storyboard->instantiateViewControllerWithIdentifier("InitTestViewController"));
    ASSERT_TRUE(test);
    test->setTraining(3);
    navigation->pushViewController(test, false);
    run(0.5);
    test->repsTextField()->insertText("64");
    // The run lets the screen draw the entered digits before the snapshot.
    run(0.5);
    EXPECT_TRUE(looksLike("initial_test"));
}

}  // namespace
