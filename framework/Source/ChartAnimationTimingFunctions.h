#pragma once
// The 31 easing curves of chart animations. Each takes the time elapsed since the animation started (t)
// and its duration (d), both in seconds, and answers the progress: 0 at the start, 1 at the end; the
// back and elastic curves overshoot on the way. Unless noted, a curve answers 0 for t <= 0 and 1 once
// t / d >= 1 (the in-out curves: once t / (d / 2) >= 2), so a duration of 0 gives 1 for any t > 0.
// The engine (ChartAnimation.h) picks one by ChartAnimationCurve (ChartDefinitions.h).

#include "platform/graphics/CGGeometry.h"

using ChartAnimationTimingFunction = CGFloat (*)(CGFloat elapsedTime, CGFloat duration);

CGFloat ChartAnimationTimingFunctionLinear(CGFloat elapsedTime, CGFloat duration);

// Back: pulls back before it goes (s = 1.70158; the in-out form uses 1.70158 x 1.525).
CGFloat ChartAnimationTimingFunctionBackIn(CGFloat elapsedTime, CGFloat duration);
CGFloat ChartAnimationTimingFunctionBackOut(CGFloat elapsedTime, CGFloat duration);
CGFloat ChartAnimationTimingFunctionBackInOut(CGFloat elapsedTime, CGFloat duration);

// Bounce: BounceIn and BounceInOut are built from BounceOut and have no limits of their own. They too
// answer 0 before the start and 1 from the end on, but at t = 0 of a duration of 0 they answer 1 and
// 0.5.
CGFloat ChartAnimationTimingFunctionBounceIn(CGFloat elapsedTime, CGFloat duration);
CGFloat ChartAnimationTimingFunctionBounceOut(CGFloat elapsedTime, CGFloat duration);
CGFloat ChartAnimationTimingFunctionBounceInOut(CGFloat elapsedTime, CGFloat duration);

CGFloat ChartAnimationTimingFunctionCircularIn(CGFloat elapsedTime, CGFloat duration);
CGFloat ChartAnimationTimingFunctionCircularOut(CGFloat elapsedTime, CGFloat duration);
CGFloat ChartAnimationTimingFunctionCircularInOut(CGFloat elapsedTime, CGFloat duration);

// Elastic: a damped oscillation with a period of 0.3 d (0.45 d for the in-out form).
CGFloat ChartAnimationTimingFunctionElasticIn(CGFloat elapsedTime, CGFloat duration);
CGFloat ChartAnimationTimingFunctionElasticOut(CGFloat elapsedTime, CGFloat duration);
CGFloat ChartAnimationTimingFunctionElasticInOut(CGFloat elapsedTime, CGFloat duration);

CGFloat ChartAnimationTimingFunctionExponentialIn(CGFloat elapsedTime, CGFloat duration);
CGFloat ChartAnimationTimingFunctionExponentialOut(CGFloat elapsedTime, CGFloat duration);
CGFloat ChartAnimationTimingFunctionExponentialInOut(CGFloat elapsedTime, CGFloat duration);

CGFloat ChartAnimationTimingFunctionSinusoidalIn(CGFloat elapsedTime, CGFloat duration);
CGFloat ChartAnimationTimingFunctionSinusoidalOut(CGFloat elapsedTime, CGFloat duration);
CGFloat ChartAnimationTimingFunctionSinusoidalInOut(CGFloat elapsedTime, CGFloat duration);

CGFloat ChartAnimationTimingFunctionCubicIn(CGFloat elapsedTime, CGFloat duration);
CGFloat ChartAnimationTimingFunctionCubicOut(CGFloat elapsedTime, CGFloat duration);
CGFloat ChartAnimationTimingFunctionCubicInOut(CGFloat elapsedTime, CGFloat duration);

CGFloat ChartAnimationTimingFunctionQuadraticIn(CGFloat elapsedTime, CGFloat duration);
CGFloat ChartAnimationTimingFunctionQuadraticOut(CGFloat elapsedTime, CGFloat duration);
CGFloat ChartAnimationTimingFunctionQuadraticInOut(CGFloat elapsedTime, CGFloat duration);

CGFloat ChartAnimationTimingFunctionQuarticIn(CGFloat elapsedTime, CGFloat duration);
CGFloat ChartAnimationTimingFunctionQuarticOut(CGFloat elapsedTime, CGFloat duration);
CGFloat ChartAnimationTimingFunctionQuarticInOut(CGFloat elapsedTime, CGFloat duration);

CGFloat ChartAnimationTimingFunctionQuinticIn(CGFloat elapsedTime, CGFloat duration);
CGFloat ChartAnimationTimingFunctionQuinticOut(CGFloat elapsedTime, CGFloat duration);
CGFloat ChartAnimationTimingFunctionQuinticInOut(CGFloat elapsedTime, CGFloat duration);
