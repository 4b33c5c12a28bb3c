/*
 * Themes a graph with a white background, then gives the plot area a white fill, a 1.0 black
 * border and square corners. The axes get a mid-grey major and a black minor line style, passed
 * with black and true to the shared XY axis styling.
 */
#include "framework/Source/ChartPlainWhiteTheme.h"

#include "framework/Source/ChartColor.h"
#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartGradient.h"
#include "framework/Source/ChartGraph.h"
#include "framework/Source/ChartMutableLineStyle.h"
#include "framework/Source/ChartPlotAreaFrame.h"

void ChartPlainWhiteTheme::applyThemeToBackground(ChartGraph* graph) { graph->setFill(ChartFill::fillWithColor(ChartColor::whiteColor())); }

void ChartPlainWhiteTheme::applyThemeToPlotArea(ChartPlotAreaFrame* plotAreaFrame)
{
    plotAreaFrame->setFill(ChartFill::fillWithColor(ChartColor::whiteColor()));
    plotAreaFrame->setBorderLineStyle(lineStyle(ChartColor::blackColor(), 1.0));
    plotAreaFrame->setCornerRadius(0.0);
}

void ChartPlainWhiteTheme::applyThemeToAxisSet(ChartAxisSet* axisSet)
{
    // Both styles are built from 1.0 with 0 as the third argument; only their colours differ.
    const auto major = lineStyle(ChartColor::colorWithGenericGray(0.5), 1.0, 0);
    const auto minor = lineStyle(ChartColor::blackColor(), 1.0, 0);
    applyThemeToXYAxes(axisSet, major, minor, ChartColor::blackColor(), true);
}
