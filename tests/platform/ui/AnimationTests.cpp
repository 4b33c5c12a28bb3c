/*
 * Checks UIView animations: changes made inside an animation block reach the view's model values
 * at once, while its layer moves from the old to the new values as the main run loop runs. Each
 * test gets a fresh window and a 100 by 100 view at the origin, and runFor advances the loop by
 * the given seconds. The tests cover the linear and ease-in-out curves, a delay, an animation cut
 * short by a plain set, zero durations, empty blocks, performWithoutAnimation, and a view released
 * mid-animation.
 */
#include <gtest/gtest.h>

#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/TestSupport.h"

namespace {

class Animations : public TrxTest {
protected:
    void SetUp() override
    {
        TrxTest::SetUp();
        window = std::make_shared<UIWindow>();
        window->makeKeyAndVisible();
        view = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
        window->addSubview(view);
    }
    void runFor(double seconds) { NSRunLoop::mainRunLoop()->runFor(seconds); }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIView> view;
};

TEST_F(Animations, PropertiesMoveAlongTheDurationAndTheGettersAnswerTheEndAtOnce)
{
    std::vector<bool> completions;
    view->setBackgroundColor(UIColor::blackColor());
    UIView::animateWithDuration(
        1.0, 0, UIViewAnimationOptionCurveLinear,
        [&] {
            view->setAlpha(0);
            view->setFrame(CGRectMake(100, 200, 50, 50));
            view->setBackgroundColor(UIColor::whiteColor());
            view->setTransform(CGAffineTransformMakeScale(3, 3));
        },
        [&](bool finished) { completions.push_back(finished); });

    // The model values are the new ones at once; the layer still shows the old ones.
    EXPECT_EQ(view->alpha(), 0);
    EXPECT_EQ(view->bounds().size, CGSizeMake(50, 50));
    // The new frame 100, 200, 50, 50 has its centre at 125, 225, while the layer still sits at the
    // old centre 50, 50.
    EXPECT_EQ(view->center(), CGPointMake(125, 225));
    EXPECT_EQ(view->layer()->opacity(), 1.0f);
    EXPECT_EQ(view->layer()->position(), CGPointMake(50, 50));

    runFor(0.5);
    // Halfway through a linear second, each value is midway: opacity 0.5, x (50 + 125) / 2 = 87.5,
    // width 75, scale 2, and black to white gives grey 0.5.
    EXPECT_NEAR(view->layer()->opacity(), 0.5, 0.02);
    EXPECT_NEAR(view->layer()->position().x, 87.5, 1.5);
    EXPECT_NEAR(view->layer()->bounds().size.width, 75, 1);
    EXPECT_NEAR(view->layer()->affineTransform().a, 2, 0.04);
    const CGFloat* grey = CGColorGetComponents(view->layer()->backgroundColor());
    EXPECT_NEAR(grey[0], 0.5, 0.02);
    EXPECT_TRUE(completions.empty());

    // Running past the end leaves the final values in the layer, and the completion has been
    // called once with true.
    runFor(0.6);
    EXPECT_EQ(view->layer()->opacity(), 0.0f);
    EXPECT_EQ(view->layer()->position(), CGPointMake(125, 225));
    EXPECT_EQ(view->layer()->affineTransform(), CGAffineTransformMakeScale(3, 3));
    EXPECT_TRUE(CGColorEqualToColor(view->layer()->backgroundColor(), UIColor::whiteColor()->CGColor()));
    EXPECT_EQ(completions, std::vector<bool>{true});
    EXPECT_EQ(view->frame(), CGRectMake(50, 150, 150, 150));   // 50 x 50 scaled 3 times about its centre
}

TEST_F(Animations, TheDefaultCurveEasesInAndOutAndADelayHoldsTheStart)
{
    // The 0.5 s delay holds opacity at 1. A quarter of the way into the ease-in-out second,
    // opacity is still above the linear 0.75.
    UIView::animateWithDuration(1.0, 0.5, UIViewAnimationOptionCurveEaseInOut, [&] { view->setAlpha(0); }, {});
    runFor(0.5);
    EXPECT_EQ(view->layer()->opacity(), 1.0f);   // still waiting
    runFor(0.25);
    const float quarter = view->layer()->opacity();
    EXPECT_GT(quarter, 0.75f);   // slower than linear at the start
    runFor(0.25);
    EXPECT_NEAR(view->layer()->opacity(), 0.5, 0.03);   // symmetric curve: half way at half time
    runFor(0.6);
    EXPECT_EQ(view->layer()->opacity(), 0.0f);
}

TEST_F(Animations, ASetWithoutAnimationCutsTheAnimationShort)
{
    std::vector<bool> completions;
    UIView::animateWithDuration(1.0, [&] { view->setAlpha(0.2); }, [&](bool finished) { completions.push_back(finished); });
    runFor(0.3);
    // A plain set during the animation puts the layer at 1 at once, stops the animation moving it,
    // and makes the completion report false.
    view->setAlpha(1);
    EXPECT_EQ(view->layer()->opacity(), 1.0f);
    runFor(0.3);
    EXPECT_EQ(view->layer()->opacity(), 1.0f);   // no longer moved by the animation
    runFor(0.5);
    EXPECT_EQ(completions, std::vector<bool>{false});
}

TEST_F(Animations, ZeroDurationAndEmptyBlocksApplyAtOnceAndCompleteOnTheNextPass)
{
    int completed = 0;
    // A zero duration applies at once, but the completion waits for the next loop pass, as does
    // the one for an empty block, so both count only after runFor(0).
    UIView::animateWithDuration(0, [&] { view->setAlpha(0.5); }, [&](bool finished) { completed += finished; });
    EXPECT_EQ(view->layer()->opacity(), 0.5f);
    EXPECT_EQ(completed, 0);
    UIView::animateWithDuration(1, [] {}, [&](bool finished) { completed += finished; });
    runFor(0);
    EXPECT_EQ(completed, 2);

    // The panel pattern of the screens: fade out, then hide at the end.
    UIView::animateWithDuration(0.3, [&] { view->setAlpha(0); }, [&](bool) { view->setHidden(true); });
    runFor(0.2);
    EXPECT_FALSE(view->isHidden());
    runFor(0.2);
    EXPECT_TRUE(view->isHidden());

    // Nothing is animated inside performWithoutAnimation.
    UIView::animateWithDuration(1, [&] { UIView::performWithoutAnimation([&] { view->setAlpha(1); }); }, {});
    EXPECT_EQ(view->layer()->opacity(), 1.0f);
}

TEST_F(Animations, AViewThatGoesAwayMidAnimationIsLeftAlone)
{
    bool done = false;
    UIView::animateWithDuration(1, [&] { view->setCenter({300, 300}); }, [&](bool) { done = true; });
    runFor(0.5);
    // The view is removed and released halfway through, and the completion is still called once
    // the duration has passed.
    view->removeFromSuperview();
    view.reset();
    runFor(1);
    EXPECT_TRUE(done);
}

}  // namespace
