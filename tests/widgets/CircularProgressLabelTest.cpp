/*
 * Exercises the circular progress label inside a 120 × 120 window: its defaults, how angles and
 * progress convert into each other, which progress changes reach the report block, how colour
 * tables merge, what the drawn ring looks like, and how animated changes step, stop and hold on to
 * the label. The fixture places a 100-point label with an 8-point border at (10, 10), so the
 * ring's centre is the window's (60, 60). It gives the label a light grey track and a blue arc
 * that the pixel checks recognise. Every setProgress report is recorded together with the label
 * that sent it.
 */
#include "widgets/CircularProgressLabel.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/UIWindowSnapshot.h"
#include "tests/support/ReferenceImage.h"
#include "tests/support/TestSupport.h"
#include "widgets/PropertyAnimation.h"

namespace {

constexpr double kPi = 3.141592653589793;

class CircularProgressLabelTest : public TrxTest {
protected:
    void SetUp() override
    {
        TrxTest::SetUp();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 120, 120));
        window->setBackgroundColor(UIColor::whiteColor());
        label = std::make_shared<CircularProgressLabel>(CGRectMake(10, 10, 100, 100));
        label->setBorderWidth(8);
        label->setColorTable({{CircularProgressLabelColorTableKeyName(1), UIColor::colorWithWhite(0.8, 1)},
                              {CircularProgressLabelColorTableKeyName(2), UIColor::colorWithRed(0, 0.4, 1, 1)}});
        // The block receives the label and the new progress; the tests compare both against what
        // they set.
        label->setProgressLabelVCBlock([this](CircularProgressLabel& l, double p) {
            reportedBy = &l;
            reported.push_back(p);
        });
        window->addSubview(label);
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        label.reset();
        window.reset();
        TrxTest::TearDown();
    }

    // Snapshots the whole window at scale 1, so image pixels equal window points.
    CGImageRef render() { return UIWindowSnapshot::imageOfWindow(*window, 1)->CGImage(); }
    // The pixel on the ring at `degrees` clockwise from 12 o'clock.
    CGPixel ringPixel(const CGImageRef& image, double degrees)
    {
        // r is the middle of the stroke: half the 100-point width less half the 8-point border,
        // 46. At 0° the point is (60, 14), at 90° it is (106, 60); the cosine is subtracted
        // because image rows grow downward.
        const double a = degrees / 180.0 * kPi, r = (100 - 8) / 2.0;
        return CGImageGetPixel(image, size_t(std::lround(60 + r * std::sin(a))), size_t(std::lround(60 - r * std::cos(a))));
    }
    // The arc colour (0, 0.4, 1) renders near (0, 102, 255): strong blue, almost no red.
    static bool isArc(CGPixel p) { return p.b > 200 && p.r < 60; }
    // The track's 0.8 grey renders with equal red and blue near 204, inside the 180–230 window.
    static bool isTrack(CGPixel p) { return p.r > 180 && p.r < 230 && p.r == p.b; }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<CircularProgressLabel> label;
    std::vector<double> reported;
    const CircularProgressLabel* reportedBy = nullptr;
};

TEST_F(CircularProgressLabelTest, StartsWithTheDefaultsAndASquareFrame)
{
    // The 30-point height is replaced by the 80-point width, keeping the label square.
    auto plain = std::make_shared<CircularProgressLabel>(CGRectMake(5, 6, 80, 30));
    EXPECT_EQ(CGRectMake(5, 6, 80, 80), plain->frame());
    EXPECT_EQ(5.0, plain->borderWidth());
    EXPECT_EQ(-90.0, plain->startDegree());
    EXPECT_EQ(-90.0, plain->endDegree());
    EXPECT_EQ(0.0, plain->progress());
    EXPECT_TRUE(plain->clockWise());
    ASSERT_EQ(3u, plain->colorTable().size());
    EXPECT_TRUE(plain->colorTable().at("fillColor")->isEqual(*UIColor::clearColor()));
    EXPECT_TRUE(plain->colorTable().at("trackColor")->isEqual(*UIColor::lightGrayColor()));
    EXPECT_TRUE(plain->colorTable().at("progressColor")->isEqual(*UIColor::blackColor()));
    EXPECT_EQ(nullptr, plain->animation());

    EXPECT_STREQ("fillColor", CircularProgressLabelColorTableKeyName(0));
    EXPECT_STREQ("trackColor", CircularProgressLabelColorTableKeyName(1));
    EXPECT_STREQ("progressColor", CircularProgressLabelColorTableKeyName(2));
    // Key names exist only for indices 0 to 2; any other index gives null.
    EXPECT_EQ(nullptr, CircularProgressLabelColorTableKeyName(3));
    EXPECT_EQ(nullptr, CircularProgressLabelColorTableKeyName(-1));
}

TEST_F(CircularProgressLabelTest, AnglesAreStoredFromThreeOClockAndTheEndAngleSetsTheProgress)
{
    // Degrees are given clockwise from 12 o'clock and stored 90 less, counted from 3 o'clock.
    label->setStartDegree(0);
    EXPECT_EQ(-90.0, label->startDegree());
    label->setEndDegree(180);
    EXPECT_EQ(90.0, label->endDegree());
    // The progress is the swept share of a turn: (90 − (−90)) / 360 = 0.5.
    EXPECT_EQ(0.5, label->progress());
    EXPECT_TRUE(reported.empty());   // only setProgress reports

    // Setting the progress keeps the start and moves the end to 0.3 × 360 − 90 = 18 degrees.
    label->setProgress(0.3);
    EXPECT_EQ(-90.0, label->startDegree());
    EXPECT_NEAR(0.3 * 360 - 90, label->endDegree(), 1e-12);
    // The ring's square: radius 100 / 2 - 2 × 8 = 34 about the rectangle's centre.
    EXPECT_EQ(CGRectMake(16, 16, 68, 68), label->rectForCircle(CGRectMake(0, 0, 100, 100)));
}

TEST_F(CircularProgressLabelTest, SettingTheSameProgressAgainNeitherReportsNorRedraws)
{
    window->layoutAndDisplayIfNeeded();
    // The second 0.7 follows 1/3, so it is a change and is reported; only the last 0.7 repeats its
    // predecessor and is dropped.
    for (double p : {0.1, 0.7, 1.0 / 3.0, 0.7, 0.7}) {
        label->setProgress(p);
        EXPECT_EQ(p, label->progress());
        window->layoutAndDisplayIfNeeded();
    }
    // After the window has been displayed, yet another 0.7 must not mark the layer for redrawing.
    label->setProgress(0.7);
    EXPECT_FALSE(label->layer()->needsDisplay());
    EXPECT_EQ((std::vector<double>{0.1, 0.7, 1.0 / 3.0, 0.7}), reported);
    EXPECT_EQ(label.get(), reportedBy);
}

TEST_F(CircularProgressLabelTest, ColourTablesMergeIntoWhatIsThere)
{
    EXPECT_TRUE(label->colorTable().at("fillColor")->isEqual(*UIColor::clearColor()));   // kept from the defaults
    // Each call merges its keys into the table: the fill set here survives the next call, which
    // names only the other two keys.
    label->setColorTable({{"fillColor", UIColor::redColor()}});
    label->setColorTable({{"trackColor", UIColor::greenColor()}, {"progressColor", UIColor::blueColor()}});
    EXPECT_TRUE(label->colorTable().at("fillColor")->isEqual(*UIColor::redColor()));
    EXPECT_TRUE(label->colorTable().at("trackColor")->isEqual(*UIColor::greenColor()));
    // An unknown key is added as well, giving the three defaults plus one.
    label->setColorTable({{"extra", UIColor::whiteColor()}});
    EXPECT_EQ(4u, label->colorTable().size());
}

// Rendered states: the track alone, a quarter clockwise with a text on top, a quarter the other way,
// and the full circle.
TEST_F(CircularProgressLabelTest, DrawsTheTrackAndTheProgressArc)
{
    auto empty = render();
    EXPECT_TRUE(matchesReferenceImage(empty, "widgets/ring_empty.png"));
    // With progress 0 only the track is drawn, at every angle checked.
    for (double degrees : {0.0, 45.0, 135.0, 270.0}) EXPECT_TRUE(isTrack(ringPixel(empty, degrees))) << degrees;

    label->setProgress(0.25);
    label->setText("42");
    label->setTextAlignment(NSTextAlignmentCenter);
    auto quarter = render();
    EXPECT_TRUE(matchesReferenceImage(quarter, "widgets/ring_quarter_text.png"));
    // A quarter clockwise from 12 o'clock covers 0° to 90°, so 45° is arc while 135° and 315° are
    // still track.
    EXPECT_TRUE(isArc(ringPixel(quarter, 45)));
    EXPECT_TRUE(isTrack(ringPixel(quarter, 135)));
    EXPECT_TRUE(isTrack(ringPixel(quarter, 315)));
    // The text is drawn on top, in the rings' middle.
    int darkPixels = 0;
    // The box 40–80 × 45–75 lies at most 25 points from the centre, well inside the ring's inner
    // edge at 42, so dark pixels there can only come from the text.
    for (size_t y = 45; y < 75; ++y)
        for (size_t x = 40; x < 80; ++x) darkPixels += CGImageGetPixel(quarter, x, y).r < 100 ? 1 : 0;
    EXPECT_GT(darkPixels, 20);

    label->setText("");
    label->setClockWise(false);
    auto backwards = render();
    EXPECT_TRUE(matchesReferenceImage(backwards, "widgets/ring_quarter_counterclockwise.png"));
    // Counterclockwise the same quarter runs from 0° back to 270°, so the arc shows at 315°
    // instead of 45°.
    EXPECT_TRUE(isArc(ringPixel(backwards, 315)));
    EXPECT_TRUE(isTrack(ringPixel(backwards, 45)));

    label->setClockWise(true);
    label->setProgress(1.0);
    auto full = render();
    EXPECT_TRUE(matchesReferenceImage(full, "widgets/ring_full.png"));
    // At progress 1 the arc covers the whole ring.
    for (double degrees : {10.0, 100.0, 190.0, 280.0, 350.0}) EXPECT_TRUE(isArc(ringPixel(full, degrees))) << degrees;
}

TEST_F(CircularProgressLabelTest, AnAnimatedChangeReportsEveryStepAndStopsWhereItIsCancelled)
{
    // Linear timing over 1.0 second, so half-way through the progress should be 0.5.
    label->setProgress(1.0, PropertyAnimationTimingLinear, 1.0, 0.0);
    ASSERT_NE(nullptr, label->animation());
    NSRunLoop::mainRunLoop()->runFor(0.5);
    EXPECT_NEAR(0.5, label->progress(), 1e-9);
    // Every animation step is reported, thirty of them in the first half second.
    ASSERT_EQ(30u, reported.size());
    for (size_t i = 1; i < reported.size(); ++i) EXPECT_GT(reported[i], reported[i - 1]);
    auto halfway = render();
    // At 0.5 the arc spans 0° to 180°, so 90° is arc and 270° is track.
    EXPECT_TRUE(isArc(ringPixel(halfway, 90)));
    EXPECT_TRUE(isTrack(ringPixel(halfway, 270)));

    // Stopping freezes the progress where the animation had got to; running the loop a further
    // second neither changes nor reports anything.
    label->stopAmimation();
    NSRunLoop::mainRunLoop()->runFor(1.0);
    EXPECT_NEAR(0.5, label->progress(), 1e-9);
    EXPECT_EQ(30u, reported.size());
    label->stopAmimation();   // again: nothing
}

TEST_F(CircularProgressLabelTest, ASecondAnimatedChangeRunsBesideTheFirstAndOnlyTheNewerIsStopped)
{
    // Both changes target the same label; animation() returns only the most recent one.
    label->setProgress(1.0, PropertyAnimationTimingEaseInOut, 1.0, 0.0);
    auto first = label->animation();
    label->setProgress(0.0, PropertyAnimationTimingLinear, 1.0, 0.5);
    auto second = label->animation();
    EXPECT_NE(first, second);
    EXPECT_EQ(2u, PropertyAnimation::allPropertyAnimationsForTarget(label.get()).size());

    // Only the newer, later-starting change is removed, so the first still runs to its end and
    // leaves the progress at exactly 1.
    label->stopAmimation();
    EXPECT_EQ((std::vector<std::shared_ptr<PropertyAnimation>>{first}),
              PropertyAnimation::allPropertyAnimationsForTarget(label.get()));
    NSRunLoop::mainRunLoop()->runFor(1.5);
    EXPECT_EQ(1.0, label->progress());
}

TEST_F(CircularProgressLabelTest, ARunningAnimationKeepsItsLabelUntilItEnds)
{
    std::weak_ptr<CircularProgressLabel> watched = label;
    // A 0.3-second ease-out change; the label is then dropped from the window and from the
    // fixture, leaving the running animation to keep it alive.
    label->setProgress(0.8, PropertyAnimationTimingEaseOut, 0.3, 0.0);
    label->removeFromSuperview();
    label.reset();
    reported.clear();
    ASSERT_FALSE(watched.expired());
    NSRunLoop::mainRunLoop()->runFor(0.2);
    ASSERT_FALSE(watched.expired());
    // Ease-out covers 1 − (t − 1)² of the change: at t = 0.2 / 0.3 = 2/3 that is 8/9, so the
    // progress is about 0.711 of the way to 0.8.
    EXPECT_NEAR(1 - (0.2 / 0.3 - 1) * (0.2 / 0.3 - 1), watched.lock()->progress() / 0.8, 1e-6);
    NSRunLoop::mainRunLoop()->runFor(0.2);
    // At 0.4 seconds the animation has ended, and with it the last reference to the label.
    EXPECT_TRUE(watched.expired());
}

}  // namespace
