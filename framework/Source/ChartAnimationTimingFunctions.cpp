/*
 * Computes each easing curve as a closed formula in x = t / d, behind a guard (limits or
 * inOutLimits) that answers 0 for t <= 0 and 1 from the end on, so for a positive duration the
 * formula runs only for 0 < t < d. In-out curves measure u = t / (d / 2) from 0 to 2 and join an
 * in half below the midpoint to an out half above it, each scaled by 0.5 so both give 0.5 there.
 * BounceIn and BounceInOut have no guard and lean on the one in BounceOut.
 */
#include "framework/Source/ChartAnimationTimingFunctions.h"

#include <cmath>
#include <optional>

namespace {

// This overshoot makes BackIn dip to about -0.1 near x = 0.42 before rising, and BackOut rise
// about as far past 1.
constexpr CGFloat kBackOvershoot = 1.70158;
constexpr CGFloat kBackOvershootInOut = 2.5949095;   // 1.70158 x 1.525

// The bounce's breakpoints and the centres of its arcs: 1, 2, 2.5 and 1.5, 2.25, 2.625 over 2.75.
constexpr CGFloat kBounceBreak1 = 0.36363636363636365;
constexpr CGFloat kBounceBreak2 = 0.7272727272727273;
constexpr CGFloat kBounceBreak3 = 0.9090909090909091;
constexpr CGFloat kBounceCentre1 = 0.5454545454545454;
constexpr CGFloat kBounceCentre2 = 0.8181818181818182;
constexpr CGFloat kBounceCentre3 = 0.9545454545454546;

constexpr CGFloat kPi = 3.14159265358979323846;

// What a curve answers before computing anything: 0 up to the start, 1 from the end on (x = t / d >= 1).
std::optional<CGFloat> limits(CGFloat t, CGFloat d)
{
    // t is tested before any division, so t = 0 with d = 0 answers 0; t > 0 with d = 0 makes t / d
    // infinite and answers 1.
    if (t <= 0) return 0.0;
    if (t / d >= 1) return 1.0;
    return std::nullopt;
}

// The same for the in-out curves, which measure in halves of the duration (u = t / (d / 2) >= 2).
std::optional<CGFloat> inOutLimits(CGFloat t, CGFloat d)
{
    if (t <= 0) return 0.0;
    if (t / (d / 2) >= 2) return 1.0;
    return std::nullopt;
}

CGFloat powerOfTwo(CGFloat power) { return std::pow(2.0, power); }

}  // namespace

CGFloat ChartAnimationTimingFunctionLinear(CGFloat t, CGFloat d)
{
    if (auto l = limits(t, d)) return *l;
    return t / d;
}

CGFloat ChartAnimationTimingFunctionBackIn(CGFloat t, CGFloat d)
{
    if (auto l = limits(t, d)) return *l;
    const CGFloat x = t / d;
    // At x = 0.5: 0.25 x (2.70158 x 0.5 - 1.70158) = -0.088, still behind the start.
    return x * x * ((kBackOvershoot + 1.0) * x - kBackOvershoot);
}

CGFloat ChartAnimationTimingFunctionBackOut(CGFloat t, CGFloat d)
{
    if (auto l = limits(t, d)) return *l;
    const CGFloat v = t / d - 1.0;
    return v * v * ((kBackOvershoot + 1.0) * v + kBackOvershoot) + 1.0;
}

CGFloat ChartAnimationTimingFunctionBackInOut(CGFloat t, CGFloat d)
{
    if (auto l = inOutLimits(t, d)) return *l;
    const CGFloat u = t / (d / 2);
    if (u < 1) return 0.5 * (u * u * ((kBackOvershootInOut + 1.0) * u - kBackOvershootInOut));
    const CGFloat v = u - 2.0;
    return 0.5 * (v * v * ((kBackOvershootInOut + 1.0) * v + kBackOvershootInOut) + 2.0);
}

CGFloat ChartAnimationTimingFunctionBounceIn(CGFloat t, CGFloat d)
{
    // Mirrors BounceOut in time: t <= 0 makes d - t >= d, so BounceOut answers 1 and this answers
    // 0; t >= d makes d - t <= 0, and this answers 1.
    return 1.0 - ChartAnimationTimingFunctionBounceOut(d - t, d);
}

CGFloat ChartAnimationTimingFunctionBounceOut(CGFloat t, CGFloat d)
{
    if (auto l = limits(t, d)) return *l;
    CGFloat x = t / d;
    // Each arc has coefficient 7.5625 = 2.75 squared and meets 1 at its ends: at x = 1 / 2.75 the
    // first gives 7.5625 / 7.5625 = 1; the later arcs bottom out at 0.75, 0.9375 and 0.984375 at
    // their centres.
    if (x < kBounceBreak1) return 7.5625 * x * x;
    if (x < kBounceBreak2) {
        x -= kBounceCentre1;
        // At the breakpoint 2 / 2.75, x minus the centre is -0.5 / 2.75, so 7.5625 times its
        // square is 0.25 and the arc gives 1 again.
        return 7.5625 * x * x + 0.75;
    }
    if (x < kBounceBreak3) {
        x -= kBounceCentre2;
        return 7.5625 * x * x + 0.9375;
    }
    x -= kBounceCentre3;
    return 7.5625 * x * x + 0.984375;
}

CGFloat ChartAnimationTimingFunctionBounceInOut(CGFloat t, CGFloat d)
{
    // The first half mirrors BounceOut over 2t, going from 0 at t = 0 to 0.5 at t = d / 2; the
    // second half runs BounceOut over 2t - d, from 0.5 to 1.
    if (t < d / 2) return 0.5 * (1.0 - ChartAnimationTimingFunctionBounceOut(d - 2.0 * t, d));
    return 0.5 * ChartAnimationTimingFunctionBounceOut(2.0 * t - d, d) + 0.5;
}

CGFloat ChartAnimationTimingFunctionCircularIn(CGFloat t, CGFloat d)
{
    if (auto l = limits(t, d)) return *l;
    const CGFloat x = t / d;
    return 1.0 - std::sqrt(1.0 - x * x);
}

CGFloat ChartAnimationTimingFunctionCircularOut(CGFloat t, CGFloat d)
{
    if (auto l = limits(t, d)) return *l;
    const CGFloat v = t / d - 1.0;
    return std::sqrt(1.0 - v * v);
}

CGFloat ChartAnimationTimingFunctionCircularInOut(CGFloat t, CGFloat d)
{
    if (auto l = inOutLimits(t, d)) return *l;
    const CGFloat u = t / (d / 2);
    if (u < 1) return -0.5 * (std::sqrt(1.0 - u * u) - 1.0);
    const CGFloat v = u - 2.0;
    return 0.5 * (std::sqrt(1.0 - v * v) + 1.0);
}

CGFloat ChartAnimationTimingFunctionElasticIn(CGFloat t, CGFloat d)
{
    if (auto l = limits(t, d)) return *l;
    const CGFloat period = d * 0.3;
    const CGFloat v = t / d - 1.0;
    // The sine's argument reduces to (x - 1.075) x 2π / 0.3, so d cancels and the number of
    // wiggles does not depend on the duration; near the end v = 0, the sine is sin(-π/2) = -1, and
    // the curve reaches 1.
    return -(powerOfTwo(10.0 * v) * std::sin((v * d - period / 4.0) * (2.0 * kPi) / period));
}

CGFloat ChartAnimationTimingFunctionElasticOut(CGFloat t, CGFloat d)
{
    if (auto l = limits(t, d)) return *l;
    const CGFloat period = d * 0.3;
    const CGFloat x = t / d;
    // At x = 0 the sine is -1 and the amplitude is 1, so the curve starts from 0.
    return powerOfTwo(-10.0 * x) * std::sin((x * d - period / 4.0) * (2.0 * kPi) / period) + 1.0;
}

CGFloat ChartAnimationTimingFunctionElasticInOut(CGFloat t, CGFloat d)
{
    if (auto l = inOutLimits(t, d)) return *l;
    const CGFloat period = d * (0.3 * 1.5);
    const CGFloat v = t / (d / 2) - 1.0;
    const CGFloat wave = std::sin((v * d - period / 4.0) * (2.0 * kPi) / period);
    // At v = 0 the wave is -1, so both halves give 0.5 and meet there.
    if (v < 0) return -0.5 * (powerOfTwo(10.0 * v) * wave);
    return powerOfTwo(-10.0 * v) * wave * 0.5 + 1.0;
}

CGFloat ChartAnimationTimingFunctionExponentialIn(CGFloat t, CGFloat d)
{
    if (auto l = limits(t, d)) return *l;
    // Just after the start this answers 2^-10, about 0.00098, rather than 0; only t <= 0 gives
    // exactly 0.
    return powerOfTwo(10.0 * (t / d - 1.0));
}

CGFloat ChartAnimationTimingFunctionExponentialOut(CGFloat t, CGFloat d)
{
    if (auto l = limits(t, d)) return *l;
    return 1.0 - powerOfTwo(-10.0 * t / d);
}

CGFloat ChartAnimationTimingFunctionExponentialInOut(CGFloat t, CGFloat d)
{
    if (auto l = inOutLimits(t, d)) return *l;
    const CGFloat v = t / (d / 2) - 1.0;
    if (v < 0) return 0.5 * powerOfTwo(10.0 * v);
    return 0.5 * (2.0 - powerOfTwo(-10.0 * v));
}

CGFloat ChartAnimationTimingFunctionSinusoidalIn(CGFloat t, CGFloat d)
{
    if (auto l = limits(t, d)) return *l;
    return 1.0 - std::cos(t / d * (kPi / 2.0));
}

CGFloat ChartAnimationTimingFunctionSinusoidalOut(CGFloat t, CGFloat d)
{
    if (auto l = limits(t, d)) return *l;
    return std::sin(t / d * (kPi / 2.0));
}

CGFloat ChartAnimationTimingFunctionSinusoidalInOut(CGFloat t, CGFloat d)
{
    // Uses limits rather than inOutLimits because the formula runs over x; the thresholds come out
    // the same.
    if (auto l = limits(t, d)) return *l;
    return -0.5 * (std::cos(kPi * (t / d)) - 1.0);
}

CGFloat ChartAnimationTimingFunctionCubicIn(CGFloat t, CGFloat d)
{
    if (auto l = limits(t, d)) return *l;
    const CGFloat x = t / d;
    return x * x * x;
}

CGFloat ChartAnimationTimingFunctionCubicOut(CGFloat t, CGFloat d)
{
    if (auto l = limits(t, d)) return *l;
    const CGFloat v = t / d - 1.0;
    return v * v * v + 1.0;
}

CGFloat ChartAnimationTimingFunctionCubicInOut(CGFloat t, CGFloat d)
{
    if (auto l = inOutLimits(t, d)) return *l;
    const CGFloat u = t / (d / 2);
    if (u < 1) return 0.5 * u * u * u;
    const CGFloat v = u - 2.0;
    return 0.5 * (v * v * v + 2.0);
}

CGFloat ChartAnimationTimingFunctionQuadraticIn(CGFloat t, CGFloat d)
{
    if (auto l = limits(t, d)) return *l;
    const CGFloat x = t / d;
    return x * x;
}

CGFloat ChartAnimationTimingFunctionQuadraticOut(CGFloat t, CGFloat d)
{
    if (auto l = limits(t, d)) return *l;
    const CGFloat x = t / d;
    // Equals 2x - x^2; at x = 0.5 it gives 0.75.
    return -x * (x - 2.0);
}

CGFloat ChartAnimationTimingFunctionQuadraticInOut(CGFloat t, CGFloat d)
{
    if (auto l = inOutLimits(t, d)) return *l;
    const CGFloat u = t / (d / 2);
    if (u < 1) return 0.5 * u * u;
    // Unlike the other in-out curves, this half uses v = u - 1, running from 0 to 1: at v = 0 it
    // gives 0.5, and at v = 1 it gives 1.
    const CGFloat v = u - 1.0;
    return -0.5 * (v * (v - 2.0) - 1.0);
}

CGFloat ChartAnimationTimingFunctionQuarticIn(CGFloat t, CGFloat d)
{
    if (auto l = limits(t, d)) return *l;
    const CGFloat x = t / d;
    return x * x * x * x;
}

CGFloat ChartAnimationTimingFunctionQuarticOut(CGFloat t, CGFloat d)
{
    if (auto l = limits(t, d)) return *l;
    const CGFloat v = t / d - 1.0;
    return -(v * v * v * v - 1.0);
}

CGFloat ChartAnimationTimingFunctionQuarticInOut(CGFloat t, CGFloat d)
{
    if (auto l = inOutLimits(t, d)) return *l;
    const CGFloat u = t / (d / 2);
    if (u < 1) return 0.5 * u * u * u * u;
    const CGFloat v = u - 2.0;
    // v runs from -1 to 0 and v^4 is positive, so the sign flips: at v = -1, -0.5 x (1 - 2) = 0.5.
    return -0.5 * (v * v * v * v - 2.0);
}

CGFloat ChartAnimationTimingFunctionQuinticIn(CGFloat t, CGFloat d)
{
    if (auto l = limits(t, d)) return *l;
    const CGFloat x = t / d;
    return x * x * x * x * x;
}

CGFloat ChartAnimationTimingFunctionQuinticOut(CGFloat t, CGFloat d)
{
    if (auto l = limits(t, d)) return *l;
    const CGFloat v = t / d - 1.0;
    return v * v * v * v * v + 1.0;
}

CGFloat ChartAnimationTimingFunctionQuinticInOut(CGFloat t, CGFloat d)
{
    if (auto l = inOutLimits(t, d)) return *l;
    const CGFloat u = t / (d / 2);
    if (u < 1) return 0.5 * u * u * u * u * u;
    const CGFloat v = u - 2.0;
    return 0.5 * (v * v * v * v * v + 2.0);
}
