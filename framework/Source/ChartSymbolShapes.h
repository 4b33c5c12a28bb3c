#pragma once
// The shapes that plot symbols (ChartPlotSymbol.h) and line caps (ChartLineCap.h) share, and the way
// both paint one: the fill clipped to the shape, then the outline.
//
// Shapes are built in their own coordinates: centre (0, 0), y up, half-width hw and half-height hh.
// Their corner constants are cut to the digits below, as the shapes are defined.

#include <initializer_list>

#include "framework/Source/ChartDefinitions.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGPath.h"

class ChartFill;
class ChartLineStyle;

// Cos 18°, sin 18°, sin 36°, cos 36° and √3/2.
inline constexpr CGFloat ChartShapeCos18 = 0.9510565163;
inline constexpr CGFloat ChartShapeSin18 = 0.30901699437;
inline constexpr CGFloat ChartShapeSin36 = 0.58778525229;
inline constexpr CGFloat ChartShapeCos36 = 0.80901699437;
inline constexpr CGFloat ChartShapeHalfSqrt3 = 0.86602540378;

// The points joined by lines, closed.
void ChartAddClosedPolygon(const CGMutablePathRef& path, std::initializer_list<ChartPoint> points);
// One open segment.
void ChartAddLineSegment(const CGMutablePathRef& path, ChartPoint from, ChartPoint to);

// (0, hh), (hw, 0), (0, -hh), (-hw, 0), closed.
void ChartAddDiamondPath(const CGMutablePathRef& path, CGFloat hw, CGFloat hh);
// Five corners on the ellipse of half-axes hw and hh, the first at the top; closed.
void ChartAddPentagonPath(const CGMutablePathRef& path, CGFloat hw, CGFloat hh);
// Six corners, the first at the top; closed.
void ChartAddHexagonPath(const CGMutablePathRef& path, CGFloat hw, CGFloat hh);
// The two diagonals of the box, open.
void ChartAddCrossPath(const CGMutablePathRef& path, CGFloat hw, CGFloat hh);
// Three open strokes through the centre: the vertical one and two at ±60° from it.
void ChartAddSnowPath(const CGMutablePathRef& path, CGFloat hw, CGFloat hh);

// Paints a shape of `size` centred on the origin of the context's user space: with a fill, the shape's
// rectangle filled and clipped to the path (even-odd or non-zero; unclipped when the path is empty); then,
// with a line style, the path stroked. Either may be null. The graphics state is as it was afterwards but
// for the line settings the style applies.
void ChartFillAndStrokeShape(const CGContextRef& context, const CGPathRef& path, ChartSize size, const ChartFill* fill,
                             const ChartLineStyle* lineStyle, bool usesEvenOddClipRule);
