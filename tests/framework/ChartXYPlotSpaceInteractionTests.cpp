// Dragging, momentum, elastic global ranges and pinching of an XY plot space, driven through the whole
// touch path: fingers of the stand-in's touch input on a window, the hosting view, the graph's dispatch
// and the hosting view's pinch recognizer. Time is the manual clock; the animations play on the engine's
// 1/60 s timer as the main run loop runs.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/Source/ChartAnimation.h"
#include "framework/Source/ChartAnimationOperation.h"
#include "framework/Source/ChartAnimationPeriod.h"
#include "framework/Source/ChartAnimationTimingFunctions.h"
#include "framework/Source/ChartConstraints.h"
#include "framework/Source/ChartPlotAreaFrame.h"
#include "framework/Source/ChartPlotRange.h"
#include "framework/Source/ChartPlotSpaceDelegate.h"
#include "framework/Source/ChartXYAxis.h"
#include "framework/Source/ChartXYAxisSet.h"
#include "framework/Source/ChartXYGraph.h"
#include "framework/Source/ChartXYPlotSpace.h"
#include "framework/iPhoneOnly/ChartGraphHostingView.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSTimer.h"
#include "platform/graphics/MainScreen.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UITouch.h"
#include "platform/ui/UITouchInput.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/UIWindowSnapshot.h"
#include "tests/framework/ChartDrawingSupport.h"
#include "tests/framework/ChartPlotSupport.h"
#include "tests/framework/ChartPlotRangeSupport.h"
#include "tests/framework/ChartXYGraphSupport.h"
#include "tests/support/ReferenceImage.h"

namespace {

using namespace chart_test;

// What the touch-up hands to the animated range change of each coordinate.
struct RangeAnimationCall {
    ChartCoordinate coordinate;
    std::string shift;
    CGFloat time;
    CGFloat speed;
    CGFloat acceleration;
};

class RecordingPlotSpace : public ChartXYPlotSpace {
public:
    std::vector<RangeAnimationCall> calls;

    void animateRangeForCoordinate(ChartCoordinate coordinate, NSDecimal shift, CGFloat time, CGFloat speed,
                                   CGFloat acceleration) override
    {
        calls.push_back({coordinate, S(shift), time, speed, acceleration});
        ChartXYPlotSpace::animateRangeForCoordinate(coordinate, shift, time, speed, acceleration);
    }
};

class DisplacementDelegate : public ChartPlotSpaceDelegate {
public:
    std::optional<CGPoint> answer;
    std::optional<bool> allowScaling;

    std::optional<CGPoint> plotSpaceWillDisplaceBy(ChartPlotSpace*, CGPoint) override { return answer; }
    std::optional<bool> plotSpaceShouldScaleByAboutPoint(ChartPlotSpace*, CGFloat, CGPoint) override
    {
        return allowScaling;
    }
};

// A 120 x 120 view at the window's origin hosts the graph; its plot area is 100 x 100, 20 points in from
// the left and the bottom. With both ranges location 0 length 10, a plot unit is 10 points, and view point
// (vx, vy) lies at plot area point (vx - 20, 100 - vy): view (60, 40) is plot point (4, 6).
class ChartXYPlotSpaceInteractionTest : public ChartStyleTest {
protected:
    void SetUp() override
    {
        ChartStyleTest::SetUp();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 120, 120));
        window->makeKeyAndVisible();
        view = std::make_shared<ChartGraphHostingView>(CGRectMake(0, 0, 120, 120));
        window->addSubview(view);
        graph = ChartGraph::create<ChartXYGraph>(CGRectMake(0, 0, 120, 120));
        graph->setPaddingLeft(0);
        graph->setPaddingRight(0);
        graph->setPaddingTop(0);
        graph->setPaddingBottom(0);
        graph->plotAreaFrame()->setBorderLineStyle(nullptr);
        graph->plotAreaFrame()->setPaddingLeft(20);
        graph->plotAreaFrame()->setPaddingBottom(20);
        graph->plotAreaFrame()->setPaddingTop(0);
        graph->plotAreaFrame()->setPaddingRight(0);
        space = std::make_shared<RecordingPlotSpace>();
        space->setAllowsUserInteraction(true);
        space->setXRange(R("0", "10"));
        space->setYRange(R("0", "10"));
        graph->addPlotSpace(space);
        view->setHostedGraph(graph);
        graph->layoutIfNeeded();
        input = std::make_unique<UITouchInput>(window);
    }

    static std::shared_ptr<ChartAnimation> engine() { return ChartAnimation::sharedInstance(); }

    // Moves the manual clock (and whatever falls due on the main loop).
    static void wait(double seconds) { NSRunLoop::mainRunLoop()->runFor(seconds); }
    // One pass: requests join the engine, messages arrive.
    static void settle() { NSRunLoop::mainRunLoop()->runFor(0); }
    // Runs the main loop up to the engine timer's next firing.
    static void tick()
    {
        const auto timer = engine()->timer();
        ASSERT_TRUE(timer);
        NSRunLoop::mainRunLoop()->runUntilDate(timer->fireDate());
    }
    static int tickUntilIdle(int limit = 600)
    {
        int ticks = 0;
        for (settle(); engine()->timer() && ticks < limit; ++ticks) tick();
        settle();
        return ticks;
    }

    // The finger goes down at `from` and makes one step per point, `step` seconds apart.
    std::shared_ptr<UITouch> drag(CGPoint from, const std::vector<CGPoint>& points, double step = 0.02)
    {
        auto finger = input->down(from);
        for (const CGPoint& p : points) {
            wait(step);
            input->move(finger, p);
        }
        return finger;
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<ChartGraphHostingView> view;
    std::shared_ptr<ChartXYGraph> graph;
    std::shared_ptr<RecordingPlotSpace> space;
    std::unique_ptr<UITouchInput> input;
};

TEST(ChartFirstNonNegativeRootTest, FindsTheSmallestRootNotBelowZero)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double a, b, c, root;
    } cases[] = {
        {"edge reached while slowing", 1200, 1500, -300, 0.17539053},
        {"negative discriminant", 1, 0, 1, nan},
        {"both roots negative", 1, 3, 2, nan},
        {"one root on each side", 1, 0, -4, 2},
        {"two positive roots", 1, -3, 2, 1},
        {"a double root at zero", 1, 0, 0, 0},
        {"no quadratic term", 0, 2, -4, nan},
    };
    for (const auto& c : cases) {
        const double root = ChartFirstNonNegativeRoot(c.a, c.b, c.c);
        if (std::isnan(c.root))
            EXPECT_TRUE(std::isnan(root)) << "case " << c.name << ": " << root;
        else
            EXPECT_NEAR(root, c.root, 1e-7) << "case " << c.name;
    }
}

TEST(ChartXYPlotSpaceShiftTest, AGlobalRangeStopsOrDampsTheShift)
{
    struct Case {
        const char* name;
        std::shared_ptr<ChartPlotRange> range;
        const char* shift;
        bool momentum;
        std::shared_ptr<ChartPlotRange> global;
        std::string expected;
        CGFloat displacement;   // of 10 given
    } cases[] = {
        {"no global range", R("0", "10"), "-1", true, nullptr, "{-1, 10}", 10},
        {"inside the global range", R("2", "4"), "-1", true, R("0", "10"), "{1, 4}", 10},
        {"hard stop without momentum", R("1", "4"), "-3", false, R("0", "10"), "{0, 4}", 10},
        {"elastic: a quarter damped", R("0", "10"), "-1", true, R("0", "10"), "{-0.75, 10}", 7.5},
        {"elastic at the far end", R("0", "10"), "2", true, R("0", "10"), "{1, 10}", 5},
        {"elastic: |r| = 1 does not move", R("0", "10"), "-4", true, R("0", "10"), "{0, 10}", 0},
        {"elastic: a zero length moves freely", R("12", "0"), "1", true, R("0", "10"), "{13, 0}", 10},
    };
    for (const auto& c : cases) {
        CGFloat displacement = 10;
        const auto result = ChartXYPlotSpace::shiftRange(c.range, D(c.shift), c.momentum, c.global, &displacement);
        EXPECT_EQ(text(result), c.expected) << "case " << c.name;
        EXPECT_NEAR(displacement, c.displacement, 1e-9) << "case " << c.name;
    }
}

TEST_F(ChartXYPlotSpaceInteractionTest, ADragMovesTheRangesWithTheFingerUpToTheGlobalEdge)
{
    // View steps of 10 points are one plot unit; y grows upward in the plot area.
    struct Case {
        const char* name;
        bool momentum;
        std::shared_ptr<ChartPlotRange> globalX;
        std::vector<CGPoint> steps;
        std::vector<std::string> xRanges;   // after each step
        std::vector<std::string> yRanges;
    } cases[] = {
        {"free", false, nullptr, {{50, 50}, {40, 60}}, {"{1, 10}", "{2, 10}"}, {"{0, 10}", "{1, 10}"}},
        {"hard stop", false, R("0", "10"), {{70, 50}, {80, 50}}, {"{0, 10}", "{0, 10}"}, {"{0, 10}", "{0, 10}"}},
        {"elastic", true, R("0", "10"), {{70, 50}, {80, 50}}, {"{-0.75, 10}", "{-1.3125, 10}"}, {"{0, 10}", "{0, 10}"}},
    };
    for (const auto& c : cases) {
        space->setAllowsMomentumX(c.momentum);
        space->setGlobalXRange(c.globalX);
        space->setXRange(R("0", "10"));
        space->setYRange(R("0", "10"));
        auto finger = input->down({60, 50});
        EXPECT_TRUE(space->isDragging()) << "case " << c.name;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            wait(0.02);
            input->move(finger, c.steps[i]);
            EXPECT_EQ(text(space->xRange()), c.xRanges[i]) << "case " << c.name << " step " << i;
            EXPECT_EQ(text(space->yRange()), c.yRanges[i]) << "case " << c.name << " step " << i;
        }
        EXPECT_NEAR(space->lastDeltaTime(), 0.02, 1e-6) << "case " << c.name;
        wait(0.1);   // too late for momentum
        input->up(finger);
        EXPECT_FALSE(space->isDragging()) << "case " << c.name;
        tickUntilIdle();
    }
}

TEST_F(ChartXYPlotSpaceInteractionTest, AQuickReleaseGivesMomentumSplitAlongTheDirection)
{
    // The last step moves 30 right and 40 up in the plot area (40 down on the screen) within 0.02 s:
    // 2500 points per second, slowing by 2000 per second squared for 0.625 s over 1171.875 points. Event
    // times count seconds since 2001, so the 0.02 s are good to about 1e-7 s.
    struct Case {
        const char* name;
        bool momentumX, momentumY;
        double shiftX, shiftY;
    } cases[] = {
        {"both", true, true, -70.3125, -93.75},
        {"x only", true, false, -70.3125, 0},
    };
    for (const auto& c : cases) {
        space->calls.clear();
        space->setAllowsMomentumX(c.momentumX);
        space->setAllowsMomentumY(c.momentumY);
        space->setXRange(R("0", "10"));
        space->setYRange(R("0", "10"));
        auto finger = drag({40, 80}, {{45, 75}, {75, 35}});
        EXPECT_EQ(space->lastDisplacement(), CGPointMake(30, 40)) << "case " << c.name;
        wait(0.01);
        input->up(finger);
        ASSERT_EQ(space->calls.size(), 2u) << "case " << c.name;
        const auto& x = space->calls[0];
        const auto& y = space->calls[1];
        EXPECT_EQ(x.coordinate, ChartCoordinateX);
        EXPECT_EQ(y.coordinate, ChartCoordinateY);
        EXPECT_NEAR(std::stod(x.shift), c.shiftX, 1e-3) << "case " << c.name;
        EXPECT_NEAR(std::stod(y.shift), c.shiftY, 1e-3) << "case " << c.name;
        for (const auto& call : space->calls) EXPECT_NEAR(call.time, 0.625, 1e-5) << "case " << c.name;
        EXPECT_NEAR(x.speed, 1500, 0.01) << "case " << c.name;
        EXPECT_NEAR(x.acceleration, 1200, 1e-9) << "case " << c.name;
        EXPECT_NEAR(y.speed, 2000, 0.01) << "case " << c.name;
        EXPECT_NEAR(y.acceleration, 1600, 1e-9) << "case " << c.name;
        // Without global ranges the momentum is all there is: one animation per moving coordinate.
        EXPECT_EQ(space->animations().size(), c.momentumY ? 2u : 1u) << "case " << c.name;
        tickUntilIdle();
        EXPECT_TRUE(space->animations().empty()) << "case " << c.name;
    }
}

TEST_F(ChartXYPlotSpaceInteractionTest, TheMomentumPlaysTickByTickOnItsCurveAndATouchStopsIt)
{
    space->setAllowsMomentumX(true);
    auto finger = drag({40, 50}, {{45, 50}, {75, 50}});   // 30 right in 0.02 s: 1500 points per second
    wait(0.01);
    input->up(finger);
    ASSERT_EQ(space->animations().size(), 1u);
    const auto operation = space->animations().front();
    EXPECT_EQ(operation->animationCurve(), ChartAnimationCurveQuadraticOut);
    const double duration = operation->period()->duration();
    EXPECT_NEAR(duration, 0.375, 1e-5);   // 1500 / (2 * 2000)
    // Travels 1500 * 0.375 - 1000 * 0.375^2 = 421.875 points, 42.1875 units to the left.
    const double start = space->xRange()->locationDouble();
    const double end = std::get<std::shared_ptr<ChartPlotRange>>(*operation->period()->endValue())->locationDouble();
    EXPECT_NEAR(end, start - 42.1875, 1e-4);
    settle();
    const auto curve = engine()->timingFunctionForAnimationCurve(ChartAnimationCurveQuadraticOut);
    for (int k = 1; k <= 6; ++k) {
        tick();
        const double progress = curve(k * ChartAnimationFrameInterval, duration);
        EXPECT_NEAR(space->xRange()->locationDouble(), start + (end - start) * progress, 1e-4) << "tick " << k;
        EXPECT_EQ(text(space->yRange()), "{0, 10}") << "tick " << k;
    }

    // A finger on the plot area ends the movement where it is.
    const std::string stopped = text(space->xRange());
    auto again = input->down({60, 50});
    EXPECT_TRUE(space->animations().empty());
    settle();
    EXPECT_TRUE(engine()->animationOperations().empty());
    wait(1);
    EXPECT_EQ(text(space->xRange()), stopped);
    input->up(again);
}

TEST_F(ChartXYPlotSpaceInteractionTest, ARangeOutsideItsGlobalRangeSpringsBack)
{
    // The gap is measured in view points: 3 units are 30 points, back in sqrt(30 / 3000) = 0.1 s. A bounce
    // acceleration not above 0 brings the range back at once instead of never.
    struct Case {
        const char* name;
        const char* location;
        CGFloat bounceAcceleration;
        double duration;
    } cases[] = {
        {"30 points", "-3", 3000, 0.1},
        {"7.5 points", "0.75", 3000, 0.05},
        {"no bounce acceleration", "-3", 0, 0},
        {"negative bounce acceleration", "4", -3000, 0},
    };
    const auto curve = engine()->timingFunctionForAnimationCurve(ChartAnimationCurveQuadraticOut);
    for (const auto& c : cases) {
        space->setAllowsMomentumX(true);
        space->setGlobalXRange(R("0", "10"));
        space->setBounceAcceleration(c.bounceAcceleration);
        space->setXRange(R(c.location, "10"));   // momentum lets it stay outside
        auto finger = input->down({60, 50});
        wait(0.02);
        input->up(finger);   // no drag step: no momentum
        ASSERT_EQ(space->animations().size(), 1u) << "case " << c.name;
        const auto bounce = space->animations().front();
        EXPECT_NEAR(bounce->period()->duration(), c.duration, 1e-12) << "case " << c.name;
        EXPECT_EQ(bounce->period()->delay(), 0.0) << "case " << c.name;

        settle();
        const double from = std::atof(c.location);
        for (int k = 1; k * ChartAnimationFrameInterval < c.duration - 1e-9; ++k) {
            tick();
            const double expected = from * (1 - curve(k * ChartAnimationFrameInterval, c.duration));
            EXPECT_NEAR(space->xRange()->locationDouble(), expected, 1e-4) << "case " << c.name << " tick " << k;
        }
        EXPECT_LE(tickUntilIdle(), 2) << "case " << c.name;
        EXPECT_EQ(text(space->xRange()), "{0, 10}") << "case " << c.name;
        EXPECT_FALSE(engine()->timer()) << "case " << c.name;
        EXPECT_TRUE(space->animations().empty()) << "case " << c.name;
    }
}

TEST_F(ChartXYPlotSpaceInteractionTest, MomentumIntoTheGlobalEdgeOvershootsBrieflyAndBouncesBack)
{
    space->setAllowsMomentumX(true);
    space->setGlobalXRange(R("-5", "20"));   // 5 units (50 points) of room on the left
    auto finger = drag({40, 50}, {{45, 50}, {75, 50}});
    wait(0.01);
    input->up(finger);
    // Momentum of 42.1875 units to the left over 0.375 s; the edge (50 points away) comes after the root of
    // 2000 t^2 + 1500 t - 50, then an overshoot of at most 0.1 s and the bounce back to the edge.
    auto operations = space->animations();
    ASSERT_EQ(operations.size(), 3u);
    EXPECT_NEAR(operations[0]->period()->duration(), 0.375, 1e-5);
    const auto& overshoot = *operations[1]->period();
    const auto& bounce = *operations[2]->period();
    EXPECT_LE(overshoot.duration(), 0.1);
    EXPECT_GT(overshoot.duration(), 0.0);
    EXPECT_NEAR(bounce.delay(), overshoot.delay() + overshoot.duration(), 1e-12);
    EXPECT_EQ(text(std::get<std::shared_ptr<ChartPlotRange>>(*bounce.endValue())), "{-5, 10}");

    CGFloat lowest = 0;
    for (settle(); engine()->timer();) {
        tick();
        lowest = std::min(lowest, space->xRange()->locationDouble());
    }
    settle();
    EXPECT_LT(lowest, -5.0);   // went past the edge
    EXPECT_EQ(text(space->xRange()), "{-5, 10}");
    // The momentum was superseded by the overshoot without finishing: once nothing else holds it, it is
    // gone from the list too.
    operations.clear();
    EXPECT_TRUE(space->animations().empty());
}

TEST_F(ChartXYPlotSpaceInteractionTest, TheDelegateAndThePlotAreaLimitWhatTouchesDo)
{
    auto delegate = std::make_shared<DisplacementDelegate>();
    delegate->answer = CGPointZero;
    space->setDelegate(delegate);

    // A displacement of (0, 0) freezes the ranges; the drag point still follows the finger.
    auto finger = drag({60, 50}, {{40, 30}, {30, 20}});
    EXPECT_EQ(text(space->xRange()), "{0, 10}");
    EXPECT_EQ(text(space->yRange()), "{0, 10}");
    EXPECT_EQ(space->lastDragPoint(), CGPointMake(10, 80));
    EXPECT_EQ(space->lastDisplacement(), CGPointZero);
    input->up(finger);

    // A touch-down outside the plot area starts no drag; its steps do nothing.
    delegate->answer.reset();
    finger = drag({10, 50}, {{30, 50}});
    EXPECT_FALSE(space->isDragging());
    EXPECT_EQ(text(space->xRange()), "{0, 10}");
    input->up(finger);

    // A cancelled touch leaves the drag state as it was.
    finger = input->down({60, 50});
    input->cancel(finger);
    EXPECT_TRUE(space->isDragging());
    tickUntilIdle();
}

TEST_F(ChartXYPlotSpaceInteractionTest, APinchScalesAboutItsPointAndStaysInsideTheGlobalRange)
{
    // Fingers at view y 40 (plot y 6), centred on view x 60 (plot x 4); the distance between them sets
    // the scale.
    struct Case {
        const char* name;
        CGFloat halfBefore, halfAfter;
        CGFloat centreX;
        bool elastic;
        std::string x, y;
    } cases[] = {
        {"by 2 about (4, 6)", 10, 20, 60, false, "{2, 5}", "{3, 5}"},
        {"by 1/2, held in the global range", 20, 10, 60, true, "{0, 10}", "{-6, 20}"},
        {"by 0", 20, 0, 60, false, "{0, 10}", "{0, 10}"},
        {"outside the plot area", 5, 10, 10, false, "{0, 10}", "{0, 10}"},
    };
    for (const auto& c : cases) {
        space->setGlobalXRange(c.elastic ? R("0", "10") : nullptr);
        space->setAllowsMomentum(c.elastic);
        space->setXRange(R("0", "10"));
        space->setYRange(R("0", "10"));
        auto fingers = input->down({{c.centreX - c.halfBefore, 40}, {c.centreX + c.halfBefore, 40}});
        input->move({{fingers[0], {c.centreX - c.halfAfter, 40}}, {fingers[1], {c.centreX + c.halfAfter, 40}}});
        input->up(fingers);
        EXPECT_EQ(text(space->xRange()), c.x) << "case " << c.name;
        EXPECT_EQ(text(space->yRange()), c.y) << "case " << c.name;
        EXPECT_EQ(space->allowsMomentumX(), c.elastic) << "case " << c.name;
        tickUntilIdle();
    }

    // A delegate may refuse.
    auto delegate = std::make_shared<DisplacementDelegate>();
    delegate->allowScaling = false;
    space->setDelegate(delegate);
    space->scaleBy(2, CGPointMake(40, 60));
    EXPECT_EQ(text(space->xRange()), "{0, 10}");
}

TEST_F(ChartXYPlotSpaceInteractionTest, AFlingAcrossTheReferenceGraphRelabelsItsAxes)
{
    MainScreen::setScale(1);
    auto bigWindow = std::make_shared<UIWindow>(CGRectMake(0, 0, 750, 600));
    bigWindow->makeKeyAndVisible();
    auto bigView = std::make_shared<ChartGraphHostingView>(CGRectMake(0, 0, 750, 600));
    bigWindow->addSubview(bigView);
    auto reference = chart_xy_scene::makeGraph();
    bigView->setHostedGraph(reference);
    auto plotSpace = std::static_pointer_cast<ChartXYPlotSpace>(reference->defaultPlotSpace());
    plotSpace->setAllowsUserInteraction(true);
    plotSpace->setAllowsMomentum(true);
    // The axes keep to the plot area's left and bottom edges, so that their labels show the new ranges.
    auto axisSet = std::static_pointer_cast<ChartXYAxisSet>(reference->axisSet());
    axisSet->xAxis()->setAxisConstraints(ChartConstraints::constraintWithLowerOffset(0));
    axisSet->yAxis()->setAxisConstraints(ChartConstraints::constraintWithLowerOffset(0));

    UITouchInput fingers(bigWindow);
    auto finger = fingers.down({500, 300});
    for (CGPoint p : {CGPointMake(490, 305), CGPointMake(480, 310)}) {
        wait(0.02);
        fingers.move(finger, p);
    }
    wait(0.01);
    fingers.up(finger);
    const double afterDrag = plotSpace->xRange()->locationDouble();
    EXPECT_GT(tickUntilIdle(), 5);
    // Dragged left and down: the content followed, the ranges went right and up, and kept going.
    EXPECT_GT(afterDrag, -2.0);
    EXPECT_GT(plotSpace->xRange()->locationDouble(), afterDrag);
    EXPECT_GT(plotSpace->yRange()->locationDouble(), -5.0);
    EXPECT_EQ(plotSpace->xRange()->lengthDouble(), 12.0);
    EXPECT_TRUE(matchesReferenceImage(UIWindowSnapshot::imageOfWindow(*bigWindow, 1)->CGImage(),
                                      "framework/xygraph-flung.png", 10, 0.01));
}

}  // namespace
