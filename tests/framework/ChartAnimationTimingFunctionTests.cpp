/*
 * Checks each animation timing function against its formula, its clamping at the ends of the
 * duration and the animation engine's lookup from curve to function. The table kCurves pairs every
 * named curve with its function and two expected values, and the first three tests loop over it,
 * using the name only in failure messages. The last test reads the shared engine instance, changes
 * its default curve and maps numbers that name no curve. The tests call each function as f(time,
 * duration).
 */
#include "framework/Source/ChartAnimationTimingFunctions.h"

#include <gtest/gtest.h>

#include "framework/Source/ChartAnimation.h"
#include "tests/support/TestSupport.h"

namespace {

// One row per curve, so every test over the table reaches every curve and a failure names the
// curve it came from.
struct Curve {
    const char* name;
    ChartAnimationCurve curve;
    ChartAnimationTimingFunction function;
    // Worked out from the curves' formulas with duration 2: at a quarter (t = 0.5) and at three quarters
    // (t = 1.5), so that the in-out curves are met in both halves.
    double atQuarter;
    double atThreeQuarters;
};

// The curve's name, its value and its function.
#define CURVE(name) #name, ChartAnimationCurve##name, ChartAnimationTimingFunction##name

const Curve kCurves[] = {
    {CURVE(Linear), 0.25, 0.75},
    {CURVE(BackIn), -0.06413656250000001, 0.1825903124999999},
    {CURVE(BackOut), 0.8174096875000001, 1.0641365625},
    {CURVE(BackInOut), -0.09968184375, 1.09968184375},
    {CURVE(BounceIn), 0.02734375, 0.52734375},
    {CURVE(BounceOut), 0.47265625, 0.97265625},
    {CURVE(BounceInOut), 0.1171875, 0.8828125},
    {CURVE(CircularIn), 0.031754163448145745, 0.3385621722338523},
    {CURVE(CircularOut), 0.6614378277661477, 0.9682458365518543},
    {CURVE(CircularInOut), 0.0669872981077807, 0.9330127018922193},
    {CURVE(ElasticIn), -0.005524271728019903, 0.08838834764831845},
    {CURVE(ElasticOut), 0.9116116523516815, 1.00552427172802},
    {CURVE(ElasticInOut), 0.011969444423734025, 0.988030555576266},
    {CURVE(ExponentialIn), 0.005524271728019903, 0.1767766952966369},
    {CURVE(ExponentialOut), 0.8232233047033631, 0.99447572827198},
    {CURVE(ExponentialInOut), 0.015625, 0.984375},
    {CURVE(SinusoidalIn), 0.07612046748871326, 0.6173165676349102},
    {CURVE(SinusoidalOut), 0.3826834323650898, 0.9238795325112867},
    {CURVE(SinusoidalInOut), 0.1464466094067262, 0.8535533905932737},
    {CURVE(CubicIn), 0.015625, 0.421875},
    {CURVE(CubicOut), 0.578125, 0.984375},
    {CURVE(CubicInOut), 0.0625, 0.9375},
    {CURVE(QuadraticIn), 0.0625, 0.5625},
    {CURVE(QuadraticOut), 0.4375, 0.9375},
    {CURVE(QuadraticInOut), 0.125, 0.875},
    {CURVE(QuarticIn), 0.00390625, 0.31640625},
    {CURVE(QuarticOut), 0.68359375, 0.99609375},
    {CURVE(QuarticInOut), 0.03125, 0.96875},
    {CURVE(QuinticIn), 0.0009765625, 0.2373046875},
    {CURVE(QuinticOut), 0.7626953125, 0.9990234375},
    {CURVE(QuinticInOut), 0.015625, 0.984375},
};

#undef CURVE

// The tolerance of 1e-12 absorbs floating-point rounding in the formulas. The ends of the range
// are checked exactly in the next test.
TEST(ChartAnimationTimingFunction, EveryCurveFollowsItsFormulaInsideTheDuration)
{
    for (const Curve& c : kCurves) {
        EXPECT_NEAR(c.function(0.5, 2.0), c.atQuarter, 1e-12) << "case " << c.name;
        EXPECT_NEAR(c.function(1.5, 2.0), c.atThreeQuarters, 1e-12) << "case " << c.name;
    }
}

// Exact equality holds because the limits are returned as the constants 0 and 1, not computed
// through the formulas. Times at or before 0 give 0, and times at or past the duration give 1,
// including a time beyond it such as 1.5 of 1.
TEST(ChartAnimationTimingFunction, EveryCurveIsZeroUpToTheStartAndOneFromTheEndOn)
{
    for (const Curve& c : kCurves) {
        EXPECT_EQ(c.function(0.0, 1.0), 0.0) << "case " << c.name;
        EXPECT_EQ(c.function(-0.5, 1.0), 0.0) << "case " << c.name;
        EXPECT_EQ(c.function(1.0, 1.0), 1.0) << "case " << c.name;
        EXPECT_EQ(c.function(2.0, 2.0), 1.0) << "case " << c.name;
        EXPECT_EQ(c.function(1.5, 1.0), 1.0) << "case " << c.name;
        // A duration of 0: finished as soon as any time has passed.
        EXPECT_EQ(c.function(0.25, 0.0), 1.0) << "case " << c.name;
    }
}

// A duration of 0 at time 0 meets both limits at once, and every curve but the two below returns
// 0.
TEST(ChartAnimationTimingFunction, AtTimeZeroOfADurationOfZeroOnlyTheBouncesBuiltFromBounceOutLeaveZero)
{
    // BounceIn and BounceInOut have no limits of their own: they read BounceOut at d - t and 2t - d,
    // which is 0 here.
    for (const Curve& c : kCurves) {
        // BounceIn gives 1 - BounceOut(0) = 1, and BounceInOut gives 0.5 at this point.
        const double expected = c.curve == ChartAnimationCurveBounceIn      ? 1.0
                                : c.curve == ChartAnimationCurveBounceInOut ? 0.5
                                                                             : 0.0;
        EXPECT_EQ(c.function(0.0, 0.0), expected) << "case " << c.name;
    }
}

// BounceOut is built from four arcs, and this checks one point inside each so that a wrong arc
// boundary shows up.
TEST(ChartAnimationTimingFunction, TheBounceTakesItsFourArcs)
{
    struct Point {
        double x;
        double bounceOut;
    };
    // One point on each arc of duration 1; BounceIn is the mirror image, 1 - BounceOut(1 - x).
    const Point points[] = {{0.2, 0.30250000000000005}, {0.5, 0.765625}, {0.8, 0.94}, {0.95, 0.98453125}};
    for (const Point& p : points) {
        EXPECT_NEAR(ChartAnimationTimingFunctionBounceOut(p.x, 1.0), p.bounceOut, 1e-12) << "case " << p.x;
        // Mirroring the time and the value tests BounceIn through the same four points.
        EXPECT_NEAR(ChartAnimationTimingFunctionBounceIn(1.0 - p.x, 1.0), 1.0 - p.bounceOut, 1e-12)
            << "case " << p.x;
    }
}

class ChartAnimationCurves : public TrxTest {};

// The shared engine instance is read and changed here, so the default curve set below stays on
// that instance.
TEST_F(ChartAnimationCurves, TheEngineFindsTheFunctionOfEachCurve)
{
    auto engine = ChartAnimation::sharedInstance();
    for (const Curve& c : kCurves)
        EXPECT_EQ(engine->timingFunctionForAnimationCurve(c.curve), c.function) << "case " << c.name;

    // The default curve stands for the engine's default, linear until changed.
    EXPECT_EQ(engine->timingFunctionForAnimationCurve(ChartAnimationCurveDefault), ChartAnimationTimingFunctionLinear);
    // The default curve is resolved at lookup time, so changing the engine's default changes what
    // ChartAnimationCurveDefault returns.
    engine->setDefaultAnimationCurve(ChartAnimationCurveBounceOut);
    EXPECT_EQ(engine->timingFunctionForAnimationCurve(ChartAnimationCurveDefault),
              ChartAnimationTimingFunctionBounceOut);

    // Numbers that name no curve, including negatives, give a null function rather than an
    // exception.
    for (int32_t outside : {32, -1, 1000})
        EXPECT_EQ(engine->timingFunctionForAnimationCurve(ChartAnimationCurve(outside)), nullptr) << "case " << outside;
    // An unknown default is accepted when set, and the lookup of the default curve then yields
    // null.
    engine->setDefaultAnimationCurve(ChartAnimationCurve(40));
    EXPECT_EQ(engine->timingFunctionForAnimationCurve(ChartAnimationCurveDefault), nullptr);
}

}  // namespace
