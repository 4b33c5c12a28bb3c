/*
 * Drives the demo application through ScreenInput: the back key, typing into a field, fingers that
 * move away or are cancelled, and taps with no visible window. Each test finds the view showing a
 * given text and touches its center, lets the main run loop settle, and checks which texts are
 * showing.
 */
#include <gtest/gtest.h>

#include "platform/foundation/NSRunLoop.h"
#include "platform/frontend/ScreenInput.h"
#include "platform/frontend/ScreenViews.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIWindow.h"
#include "tests/platform/frontend/FrontendTestSupport.h"

namespace {

class ScreenInputTest : public FrontendTest {
protected:
    // Half a second on the main loop, so work the touch queued (pushes, pops, relabelling) is done
    // before the next check.
    void settle() { NSRunLoop::mainRunLoop()->runFor(0.5); }
    bool showing(const std::string& text) { return ScreenViews::frontmostShowing(text).has_value(); }
    // The optional is dereferenced without a check, so the text must be showing.
    CGPoint centerOf(const std::string& text) { return ScreenViews::frontmostShowing(text)->screenCenter(); }

    ScreenInput input;
};

TEST_F(ScreenInputTest, TheBackKeyTapsTheBackButtonGoesBackInTheStackOrDismissesWhatIsPresented)
{
    // The home screen has nothing to go back from.
    EXPECT_EQ(input.goBack(), ScreenInput::Back::Nothing);

    ASSERT_TRUE(input.tap(centerOf("Details")));
    settle();
    ASSERT_TRUE(showing("Detail text"));
    EXPECT_EQ(input.goBack(), ScreenInput::Back::TappedBackButton);
    settle();
    EXPECT_FALSE(showing("Detail text"));
    EXPECT_TRUE(showing("Taps: 0"));

    // A screen whose bar shows no back button.
    ASSERT_TRUE(input.tap(centerOf("Wheels")));
    settle();
    ASSERT_TRUE(showing("Picked: none"));
    // Wheels hides its back button, so going back pops the screen instead of tapping a button.
    EXPECT_EQ(input.goBack(), ScreenInput::Back::Popped);
    settle();
    EXPECT_FALSE(showing("Picked: none"));

    ASSERT_TRUE(input.tap(centerOf("Sheet")));
    settle();
    ASSERT_TRUE(showing("Sheet text"));
    EXPECT_EQ(input.goBack(), ScreenInput::Back::Dismissed);
    settle();
    EXPECT_FALSE(showing("Sheet text"));
    EXPECT_EQ(input.goBack(), ScreenInput::Back::Nothing);
}

TEST_F(ScreenInputTest, KeysTypeIntoTheTextFieldBeingEdited)
{
    // Typing fails while no field is being edited.
    EXPECT_FALSE(ScreenInput::typeText("lost"));
    ASSERT_TRUE(input.tap(centerOf("Name")));
    settle();
    EXPECT_TRUE(ScreenInput::typeText("Ada"));
    EXPECT_TRUE(ScreenInput::typeText(" L"));
    // Removes the "L", which leaves "Ada ".
    EXPECT_TRUE(ScreenInput::deleteBackward());
    EXPECT_TRUE(showing("Ada "));
    EXPECT_FALSE(showing("Ada L"));
}

TEST_F(ScreenInputTest, AFingerThatLeavesItsButtonDoesNotPressItAndACancelledOneNeither)
{
    const CGPoint count = centerOf("Count");
    ASSERT_TRUE(input.fingerDown(count));
    EXPECT_TRUE(input.isFingerDown());
    // Moving 200 points down leaves the button, so lifting the finger there does not press it.
    input.fingerMove(CGPointMake(count.x, count.y + 200));
    input.fingerUp(CGPointMake(count.x, count.y + 200));
    EXPECT_FALSE(input.isFingerDown());
    settle();
    ASSERT_TRUE(input.fingerDown(count));
    input.fingerCancel();
    settle();
    EXPECT_TRUE(showing("Taps: 0"));
    // A drag of 5 points in 3 steps stays on the button, so it counts as a press.
    ASSERT_TRUE(input.drag(count, CGPointMake(count.x + 5, count.y), 3));
    EXPECT_TRUE(showing("Taps: 1"));
}

TEST_F(ScreenInputTest, NoWindowNoTouch)
{
    // With the key window hidden, no window receives the touch.
    UIApplication::sharedApplication()->keyWindow()->setHidden(true);
    EXPECT_FALSE(input.tap(CGPointMake(100, 100)));
    EXPECT_FALSE(input.isFingerDown());
}

}  // namespace
