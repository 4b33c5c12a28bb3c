/*
 * Themes a graph with a black background, then gives the plot area a black fill, a 1.0 white
 * border and square corners. The axes get white major and minor line styles built from 3.0, passed
 * with white and true to the shared XY axis styling.
 */
#include "framework/Source/ChartPlainBlackTheme.h"

#include "framework/Source/ChartColor.h"
#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartGradient.h"
#include "framework/Source/ChartGraph.h"
#include "framework/Source/ChartMutableLineStyle.h"
#include "framework/Source/ChartPlotAreaFrame.h"

void ChartPlainBlackTheme::applyThemeToBackground(ChartGraph* graph) { graph->setFill(ChartFill::fillWithColor(ChartColor::blackColor())); }

void ChartPlainBlackTheme::applyThemeToPlotArea(ChartPlotAreaFrame* plotAreaFrame)
{
    plotAreaFrame->setFill(ChartFill::fillWithColor(ChartColor::blackColor()));
    plotAreaFrame->setBorderLineStyle(lineStyle(ChartColor::whiteColor(), 1.0));
    plotAreaFrame->setCornerRadius(0.0);
}

void ChartPlainBlackTheme::applyThemeToAxisSet(ChartAxisSet* axisSet)
{
    // The major style differs from the minor one only by the extra argument 1.
    const auto major = lineStyle(ChartColor::whiteColor(), 3.0, 1);
    const auto minor = lineStyle(ChartColor::whiteColor(), 3.0);
    applyThemeToXYAxes(axisSet, major, minor, ChartColor::whiteColor(), true);
}
