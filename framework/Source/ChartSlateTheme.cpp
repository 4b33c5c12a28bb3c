/*
 * Applies the Slate look. The same slate-blue gradient fills both the graph background and the
 * plot area. The plot area gets a dark grey one-point border and rounded corners, and every axis
 * gets dark blue major lines and black minor lines.
 */
#include "framework/Source/ChartSlateTheme.h"

#include "framework/Source/ChartColor.h"
#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartGradient.h"
#include "framework/Source/ChartGraph.h"
#include "framework/Source/ChartMutableLineStyle.h"
#include "framework/Source/ChartPlotAreaFrame.h"

namespace {

std::shared_ptr<ChartGradient> slateGradient()
{
    // Each call builds a separate gradient, so the background and the plot area never hold the
    // same gradient object.
    auto gradient = ChartGradient::gradientWithBeginningColor(*ChartColor::colorWithComponentRed(0.43, 0.51, 0.63, 1.0),
                                                              *ChartColor::colorWithComponentRed(0.7, 0.73, 0.8, 1.0));
    gradient->setAngle(90.0);
    return gradient;
}

}  // namespace

void ChartSlateTheme::applyThemeToBackground(ChartGraph* graph) { graph->setFill(ChartFill::fillWithGradient(slateGradient())); }

void ChartSlateTheme::applyThemeToPlotArea(ChartPlotAreaFrame* plotAreaFrame)
{
    plotAreaFrame->setFill(ChartFill::fillWithGradient(slateGradient()));
    plotAreaFrame->setBorderLineStyle(lineStyle(ChartColor::colorWithGenericGray(0.2), 1.0));
    // A corner radius of 5 points rounds the plot area frame under its border.
    plotAreaFrame->setCornerRadius(5.0);
}

void ChartSlateTheme::applyThemeToAxisSet(ChartAxisSet* axisSet)
{
    const auto major = lineStyle(ChartColor::colorWithComponentRed(0.0, 0.25, 0.5, 1.0), 2.0, 2);
    const auto minor = lineStyle(ChartColor::blackColor(), 1.0, 2);
    applyThemeToEveryAxis(axisSet, major, minor, ChartColor::blackColor());
}
