/*
 * Builds symbol outlines into a path, in shape coordinates centred on the origin, and paints a
 * finished path. Closed shapes go through ChartAddClosedPolygon. Open strokes go through
 * ChartAddLineSegment, where each segment starts its own subpath. ChartFillAndStrokeShape clips
 * the fill to the path inside a saved graphics state, then strokes the outline after restoring it.
 */
#include "framework/Source/ChartSymbolShapes.h"

#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartLineStyle.h"

void ChartAddClosedPolygon(const CGMutablePathRef& path, std::initializer_list<ChartPoint> points)
{
    // CGPathAddLines moves to the first point before drawing lines, so every polygon starts a new
    // subpath.
    CGPathAddLines(path, nullptr, std::data(points), points.size());
    CGPathCloseSubpath(path);
}

void ChartAddLineSegment(const CGMutablePathRef& path, ChartPoint from, ChartPoint to)
{
    CGPathMoveToPoint(path, nullptr, from.x, from.y);
    CGPathAddLineToPoint(path, nullptr, to.x, to.y);
}

void ChartAddDiamondPath(const CGMutablePathRef& path, CGFloat hw, CGFloat hh)
{
    ChartAddClosedPolygon(path, {{0, hh}, {hw, 0}, {0, -hh}, {-hw, 0}});
}

void ChartAddPentagonPath(const CGMutablePathRef& path, CGFloat hw, CGFloat hh)
{
    // The corners lie 72° apart, starting at the top. With hw = hh = 10 they are (0, 10), (9.51,
    // 3.09), (5.88, -8.09), (-5.88, -8.09) and (-9.51, 3.09).
    ChartAddClosedPolygon(path, {{0, hh},
                                 {ChartShapeCos18 * hw, ChartShapeSin18 * hh},
                                 {ChartShapeSin36 * hw, -ChartShapeCos36 * hh},
                                 {-ChartShapeSin36 * hw, -ChartShapeCos36 * hh},
                                 {-ChartShapeCos18 * hw, ChartShapeSin18 * hh}});
}

void ChartAddHexagonPath(const CGMutablePathRef& path, CGFloat hw, CGFloat hh)
{
    ChartAddClosedPolygon(path, {{0, hh},
                                 {ChartShapeHalfSqrt3 * hw, 0.5 * hh},
                                 {ChartShapeHalfSqrt3 * hw, -0.5 * hh},
                                 {0, -hh},
                                 {-ChartShapeHalfSqrt3 * hw, -0.5 * hh},
                                 {-ChartShapeHalfSqrt3 * hw, 0.5 * hh}});
}

void ChartAddCrossPath(const CGMutablePathRef& path, CGFloat hw, CGFloat hh)
{
    // Each diagonal is a separate subpath, so the cross has no closing edge.
    ChartAddLineSegment(path, {-hw, hh}, {hw, -hh});
    ChartAddLineSegment(path, {hw, hh}, {-hw, -hh});
}

void ChartAddSnowPath(const CGMutablePathRef& path, CGFloat hw, CGFloat hh)
{
    ChartAddLineSegment(path, {0, hh}, {0, -hh});
    ChartAddLineSegment(path, {ChartShapeHalfSqrt3 * hw, -0.5 * hh}, {-ChartShapeHalfSqrt3 * hw, 0.5 * hh});
    ChartAddLineSegment(path, {-ChartShapeHalfSqrt3 * hw, -0.5 * hh}, {ChartShapeHalfSqrt3 * hw, 0.5 * hh});
}

void ChartFillAndStrokeShape(const CGContextRef& context, const CGPathRef& path, ChartSize size, const ChartFill* fill,
                             const ChartLineStyle* lineStyle, bool usesEvenOddClipRule)
{
    if (fill) {
        CGContextSaveGState(context);
        // The clip is applied only to a non-empty path; an empty path leaves the fill covering the
        // whole rectangle.
        if (!CGPathIsEmpty(path)) {
            CGContextBeginPath(context);
            CGContextAddPath(context, path);
            if (usesEvenOddClipRule)
                CGContextEOClip(context);
            else
                CGContextClip(context);
        }
        // The rectangle is the size centred on the origin; for a 10 × 6 size it runs from (-5, -3)
        // to (5, 3).
        fill->fillRect(CGRectMake(-size.width / 2.0, -size.height / 2.0, size.width, size.height), context);
        // Restoring the state removes the clip before the outline is stroked.
        CGContextRestoreGState(context);
    }
    if (lineStyle) {
        lineStyle->setLineStyleInContext(context);
        CGContextBeginPath(context);
        CGContextAddPath(context, path);
        lineStyle->strokePathInContext(context);
    }
}
