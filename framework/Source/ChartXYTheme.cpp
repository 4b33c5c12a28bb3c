/*
 * Builds XY graphs for the built-in themes and holds the axis-styling and style-making helpers
 * they share. newGraph makes a graph of the theme's graph class, sets its padding and the default
 * XY plot space's ranges, and only then calls applyThemeToGraph, so the theme's own styling runs
 * after the geometry is in place. applyThemeToXYAxes and applyThemeToEveryAxis build one 14-point
 * and one 12-point text style per call, share them across the axes they style, and pass each axis
 * through applyThemeToAxis. lineStyle and textStyle each make a style through the class factory
 * and set it from their arguments.
 */
#include "framework/Source/ChartXYTheme.h"

#include "framework/Source/ChartAxis.h"
#include "framework/Source/ChartAxisSet.h"
#include "framework/Source/ChartGraph.h"
#include "framework/Source/ChartMutableLineStyle.h"
#include "framework/Source/ChartMutableTextStyle.h"
#include "framework/Source/ChartPlotRange.h"
#include "framework/Source/ChartUtilities.h"
#include "framework/Source/ChartXYAxis.h"
#include "framework/Source/ChartXYAxisSet.h"
#include "framework/Source/ChartXYPlotSpace.h"

// Because the class is set here, newGraph uses ChartXYGraph unless a caller changes the graph
// class; the value_or there only covers a class that has been cleared.
ChartXYTheme::ChartXYTheme() { setGraphClass("ChartXYGraph"); }

std::shared_ptr<ChartGraph> ChartXYTheme::newGraph()
{
    // With a 200 x 200 frame and padding of 60 on every side, the area left inside the padding is
    // 80 x 80 (200 - 60 - 60).
    std::shared_ptr<ChartGraph> graph = makeGraph(graphClass().value_or("ChartXYGraph"), CGRectMake(0.0, 0.0, 200.0, 200.0));
    graph->setPaddingLeft(60.0);
    graph->setPaddingTop(60.0);
    graph->setPaddingRight(60.0);
    graph->setPaddingBottom(60.0);
    // The ranges are set only when the default plot space is an XY plot space; for any other kind
    // the cast gives null and the space keeps the ranges the graph gave it.
    if (auto space = std::dynamic_pointer_cast<ChartXYPlotSpace>(graph->defaultPlotSpace())) {
        space->setXRange(ChartPlotRange::plotRangeWithLocation(ChartDecimalFromDouble(-1.0), ChartDecimalFromDouble(1.0)));
        space->setYRange(ChartPlotRange::plotRangeWithLocation(ChartDecimalFromDouble(-1.0), ChartDecimalFromDouble(1.0)));
    }
    // Styling runs after the padding and ranges, so any value the theme sets for them replaces the
    // ones set above.
    applyThemeToGraph(graph.get());
    return graph;
}

void ChartXYTheme::applyThemeToAxis(ChartAxis& axis, const std::shared_ptr<ChartLineStyle>& majorLineStyle,
                                    const std::shared_ptr<ChartLineStyle>& minorLineStyle,
                                    const std::shared_ptr<ChartTextStyle>& textStyle,
                                    const std::shared_ptr<ChartTextStyle>& minorTickTextStyle)
{
    // Fixed-interval labelling uses the major interval length set next; with 4 minor ticks per
    // interval, minor ticks fall every 0.1 (0.5 / 5).
    axis.setLabelingPolicy(ChartAxisLabelingPolicyFixedInterval);
    axis.setMajorIntervalLength(ChartDecimalFromDouble(0.5));
    // Only XY axes have an orthogonal coordinate, so other axis kinds skip the crossing at 0 but
    // still get every other setting.
    if (auto* xyAxis = dynamic_cast<ChartXYAxis*>(&axis)) xyAxis->setOrthogonalCoordinateDecimal(ChartDecimalFromInteger(0));
    axis.setTickDirection(ChartSignNone);
    axis.setMinorTicksPerInterval(4);
    axis.setMajorTickLineStyle(majorLineStyle);
    axis.setMinorTickLineStyle(minorLineStyle);
    // The axis line takes the same style object as the major ticks, so a later change to that
    // object shows on both.
    axis.setAxisLineStyle(majorLineStyle);
    axis.setMajorTickLength(7.0);
    axis.setMinorTickLength(5.0);
    axis.setLabelTextStyle(textStyle);
    axis.setMinorTickLabelTextStyle(minorTickTextStyle);
    axis.setTitleTextStyle(textStyle);
}

void ChartXYTheme::applyThemeToXYAxes(ChartAxisSet* axisSet, const std::shared_ptr<ChartLineStyle>& majorLineStyle,
                                      const std::shared_ptr<ChartLineStyle>& minorLineStyle,
                                      const std::shared_ptr<ChartColor>& textColor, bool xMinorTickLabelsAsLabels)
{
    // An axis set of another kind returns before any text style is built, and its axes are left as
    // they were.
    auto* xyAxisSet = dynamic_cast<ChartXYAxisSet*>(axisSet);
    if (!xyAxisSet) return;
    const auto labels = textStyle(textColor, 14.0);
    const auto minorLabels = textStyle(textColor, 12.0);
    // Each axis is styled only when present; a missing x or y axis does not stop the other from
    // being styled.
    if (auto x = xyAxisSet->xAxis())
        applyThemeToAxis(*x, majorLineStyle, minorLineStyle, labels, xMinorTickLabelsAsLabels ? labels : minorLabels);
    if (auto y = xyAxisSet->yAxis()) applyThemeToAxis(*y, majorLineStyle, minorLineStyle, labels, minorLabels);
}

void ChartXYTheme::applyThemeToEveryAxis(ChartAxisSet* axisSet, const std::shared_ptr<ChartLineStyle>& majorLineStyle,
                                         const std::shared_ptr<ChartLineStyle>& minorLineStyle,
                                         const std::shared_ptr<ChartColor>& textColor)
{
    // Both styles are built once per call and shared by every axis in the set.
    const auto labels = textStyle(textColor, 14.0);
    const auto minorLabels = textStyle(textColor, 12.0);
    // Null entries in the axes list are skipped, but axisSet itself is dereferenced without a
    // check, so callers must pass a non-null set.
    for (const auto& axis : axisSet->axes())
        if (axis) applyThemeToAxis(*axis, majorLineStyle, minorLineStyle, labels, minorLabels);
}

std::shared_ptr<ChartMutableLineStyle> ChartXYTheme::lineStyle(const std::shared_ptr<ChartColor>& color, CGFloat width,
                                                               int32_t cap)
{
    auto style = ChartMutableLineStyle::lineStyle();
    // cap is cast straight to CGLineCap with no range check, so the caller must supply a valid cap
    // value.
    style->setLineCap(CGLineCap(cap));
    style->setLineColor(color);
    style->setLineWidth(width);
    return style;
}

std::shared_ptr<ChartMutableTextStyle> ChartXYTheme::textStyle(const std::shared_ptr<ChartColor>& color, CGFloat fontSize)
{
    auto style = ChartMutableTextStyle::textStyle();
    style->setColor(color);
    style->setFontSize(fontSize);
    return style;
}
