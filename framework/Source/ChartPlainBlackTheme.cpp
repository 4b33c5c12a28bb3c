#include "framework/Source/ChartPlainBlackTheme.h"

#include "framework/Source/ChartColor.h"
#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartGradient.h"
#include "framework/Source/ChartGraph.h"
#include "framework/Source/ChartMutableLineStyle.h"
#include "framework/Source/ChartMutableTextStyle.h"
#include "framework/Source/ChartPlotAreaFrame.h"
#include "framework/Source/ChartXYAxis.h"
#include "framework/Source/ChartXYAxisSet.h"

void ChartPlainBlackTheme::applyThemeToBackground(ChartGraph* graph) { graph->setFill(ChartFill::fillWithColor(ChartColor::blackColor())); }

void ChartPlainBlackTheme::applyThemeToPlotArea(ChartPlotAreaFrame* plotAreaFrame)
{
    plotAreaFrame->setFill(ChartFill::fillWithColor(ChartColor::blackColor()));
    plotAreaFrame->setBorderLineStyle(lineStyle(ChartColor::whiteColor(), 1.0));
    plotAreaFrame->setCornerRadius(0.0);
}

void ChartPlainBlackTheme::applyThemeToAxisSet(ChartAxisSet* axisSet)
{
    auto* xyAxisSet = dynamic_cast<ChartXYAxisSet*>(axisSet);
    if (!xyAxisSet) return;
    const auto major = lineStyle(ChartColor::whiteColor(), 3.0, 1);
    const auto minor = lineStyle(ChartColor::whiteColor(), 3.0);
    const auto labels = textStyle(ChartColor::whiteColor(), 14.0);
    const auto minorLabels = textStyle(ChartColor::whiteColor(), 12.0);
    if (auto x = xyAxisSet->xAxis()) applyThemeToAxis(*x, major, minor, labels, labels);
    if (auto y = xyAxisSet->yAxis()) applyThemeToAxis(*y, major, minor, labels, minorLabels);
}
