#pragma once
// Types shared by the whole chart library.

#include <cstdint>

#include "platform/graphics/CGGeometry.h"

// The platform's point, size and rectangle of CGFloat (64-bit floating point).
using ChartPoint = CGPoint;
using ChartSize = CGSize;
using ChartRect = CGRect;

// A colour as four components in this order.
struct ChartRGBAColor {
    CGFloat red = 0;
    CGFloat green = 0;
    CGFloat blue = 0;
    CGFloat alpha = 0;
    friend bool operator==(const ChartRGBAColor&, const ChartRGBAColor&) = default;
};

// A plot coordinate: 0 x, 1 y.
enum ChartCoordinate : int32_t {
    ChartCoordinateX = 0,
    ChartCoordinateY = 1,
};

// How a plot space scales a coordinate: 0 linear, 1 logarithmic (base 10).
enum ChartScaleType : int32_t {
    ChartScaleTypeLinear = 0,
    ChartScaleTypeLog = 1,
};

// The name of the exception the chart library raises for invalid and unsupported values.
inline constexpr const char* ChartException = "ChartException";

// The easing curve of a chart animation: 0 takes the engine's default curve, 1 to 31 name the timing
// functions of ChartAnimationTimingFunctions.h, in that order.
enum ChartAnimationCurve : int32_t {
    ChartAnimationCurveDefault = 0,
    ChartAnimationCurveLinear,
    ChartAnimationCurveBackIn,
    ChartAnimationCurveBackOut,
    ChartAnimationCurveBackInOut,
    ChartAnimationCurveBounceIn,
    ChartAnimationCurveBounceOut,
    ChartAnimationCurveBounceInOut,
    ChartAnimationCurveCircularIn,
    ChartAnimationCurveCircularOut,
    ChartAnimationCurveCircularInOut,
    ChartAnimationCurveElasticIn,
    ChartAnimationCurveElasticOut,
    ChartAnimationCurveElasticInOut,
    ChartAnimationCurveExponentialIn,
    ChartAnimationCurveExponentialOut,
    ChartAnimationCurveExponentialInOut,
    ChartAnimationCurveSinusoidalIn,
    ChartAnimationCurveSinusoidalOut,
    ChartAnimationCurveSinusoidalInOut,
    ChartAnimationCurveCubicIn,
    ChartAnimationCurveCubicOut,
    ChartAnimationCurveCubicInOut,
    ChartAnimationCurveQuadraticIn,
    ChartAnimationCurveQuadraticOut,
    ChartAnimationCurveQuadraticInOut,
    ChartAnimationCurveQuarticIn,
    ChartAnimationCurveQuarticOut,
    ChartAnimationCurveQuarticInOut,
    ChartAnimationCurveQuinticIn,
    ChartAnimationCurveQuinticOut,
    ChartAnimationCurveQuinticInOut,
};
