#include "framework/Source/ChartPlainWhiteTheme.h"

#include "framework/Source/ChartColor.h"
#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartGradient.h"
#include "framework/Source/ChartGraph.h"
#include "framework/Source/ChartMutableLineStyle.h"
#include "framework/Source/ChartMutableTextStyle.h"
#include "framework/Source/ChartPlotAreaFrame.h"
#include "framework/Source/ChartXYAxis.h"
#include "framework/Source/ChartXYAxisSet.h"

void ChartPlainWhiteTheme::applyThemeToBackground(ChartGraph* graph) { graph->setFill(ChartFill::fillWithColor(ChartColor::whiteColor())); }

void ChartPlainWhiteTheme::applyThemeToPlotArea(ChartPlotAreaFrame* plotAreaFrame)
{
    plotAreaFrame->setFill(ChartFill::fillWithColor(ChartColor::whiteColor()));
    plotAreaFrame->setBorderLineStyle(lineStyle(ChartColor::blackColor(), 1.0));
    plotAreaFrame->setCornerRadius(0.0);
}

void ChartPlainWhiteTheme::applyThemeToAxisSet(ChartAxisSet* axisSet)
{
    auto* xyAxisSet = dynamic_cast<ChartXYAxisSet*>(axisSet);
    if (!xyAxisSet) return;
    const auto major = lineStyle(ChartColor::colorWithGenericGray(0.5), 1.0, 0);
    const auto minor = lineStyle(ChartColor::blackColor(), 1.0, 0);
    const auto labels = textStyle(ChartColor::blackColor(), 14.0);
    const auto minorLabels = textStyle(ChartColor::blackColor(), 12.0);
    if (auto x = xyAxisSet->xAxis()) applyThemeToAxis(*x, major, minor, labels, labels);
    if (auto y = xyAxisSet->yAxis()) applyThemeToAxis(*y, major, minor, labels, minorLabels);
}
