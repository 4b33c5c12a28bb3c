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

// The name of the exception the chart library raises for invalid and unsupported values.
inline constexpr const char* ChartException = "ChartException";
