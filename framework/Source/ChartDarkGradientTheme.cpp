/*
 * Styles a graph with dark grey gradients: a background that brightens towards its middle, a plot
 * area with a lighter gradient, a wide grey border and rounded corners, and grey major and minor
 * axis lines. Each call builds its gradients afresh.
 */
#include "framework/Source/ChartDarkGradientTheme.h"

#include "framework/Source/ChartColor.h"
#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartGradient.h"
#include "framework/Source/ChartGraph.h"
#include "framework/Source/ChartMutableLineStyle.h"
#include "framework/Source/ChartPlotAreaFrame.h"

namespace {

std::shared_ptr<ChartGradient> backgroundGradient()
{
    // Both ends are grey 0.1, and the stops added below raise it to 0.3 at the middle. Position
    // 0.4 lies halfway between the stops at 0.3 and 0.5, so it blends 0.2 and 0.3 to 0.25.
    // addColorStop answers a new gradient, which is why each call is reassigned.
    auto gradient = ChartGradient::gradientWithBeginningColor(*ChartColor::colorWithGenericGray(0.1),
                                                              *ChartColor::colorWithGenericGray(0.1));
    gradient = gradient->addColorStop(*ChartColor::colorWithGenericGray(0.2), 0.3);
    gradient = gradient->addColorStop(*ChartColor::colorWithGenericGray(0.3), 0.5);
    gradient = gradient->addColorStop(*ChartColor::colorWithGenericGray(0.2), 0.6);
    // At 90 degrees the axial ramp runs from the rectangle's minimum Y to its maximum Y.
    gradient->setAngle(90.0);
    return gradient;
}

std::shared_ptr<ChartGradient> frameGradient()
{
    auto gradient = ChartGradient::gradientWithBeginningColor(*ChartColor::colorWithGenericGray(0.1),
                                                              *ChartColor::colorWithGenericGray(0.3));
    gradient->setAngle(90.0);
    return gradient;
}

}  // namespace

void ChartDarkGradientTheme::applyThemeToBackground(ChartGraph* graph) { graph->setFill(ChartFill::fillWithGradient(backgroundGradient())); }

void ChartDarkGradientTheme::applyThemeToPlotArea(ChartPlotAreaFrame* plotAreaFrame)
{
    plotAreaFrame->setFill(ChartFill::fillWithGradient(frameGradient()));
    plotAreaFrame->setBorderLineStyle(lineStyle(ChartColor::colorWithGenericGray(0.2), 4.0));
    plotAreaFrame->setCornerRadius(10.0);
}

void ChartDarkGradientTheme::applyThemeToAxisSet(ChartAxisSet* axisSet)
{
    const auto major = lineStyle(ChartColor::colorWithGenericGray(0.5), 2.0, 2);
    const auto minor = lineStyle(ChartColor::darkGrayColor(), 1.0, 2);
    applyThemeToEveryAxis(axisSet, major, minor, ChartColor::whiteColor());
}
