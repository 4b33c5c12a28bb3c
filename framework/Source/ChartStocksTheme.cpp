/*
 * Applies the Stocks look. It sets a flat black graph background and fills the plot area with a
 * blue gradient that has a hard edge. The plot area gets 14-point rounded corners and a zero-width
 * border. White axis lines are set through applyThemeToXYAxes.
 */
#include "framework/Source/ChartStocksTheme.h"

#include "framework/Source/ChartColor.h"
#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartGradient.h"
#include "framework/Source/ChartGraph.h"
#include "framework/Source/ChartMutableLineStyle.h"
#include "framework/Source/ChartPlotAreaFrame.h"

namespace {

// Deep blue with a hard edge in the middle (two stops at 0.5), darkening downwards.
std::shared_ptr<ChartGradient> stocksGradient()
{
    auto gradient = std::make_shared<ChartGradient>();
    // Each addColorStop result replaces the gradient. The two stops at 0.5 switch colour abruptly,
    // and the last two stops share one colour, so the half from 0.5 to 1.0 is flat.
    gradient = gradient->addColorStop(*ChartColor::colorWithComponentRed(0.21569, 0.28627, 0.44706, 1.0), 0.0);
    gradient = gradient->addColorStop(*ChartColor::colorWithComponentRed(0.09412, 0.17255, 0.36078, 1.0), 0.5);
    gradient = gradient->addColorStop(*ChartColor::colorWithComponentRed(0.05882, 0.13333, 0.33333, 1.0), 0.5);
    gradient = gradient->addColorStop(*ChartColor::colorWithComponentRed(0.05882, 0.13333, 0.33333, 1.0), 1.0);
    gradient->setAngle(270.0);
    return gradient;
}

}  // namespace

void ChartStocksTheme::applyThemeToBackground(ChartGraph* graph) { graph->setFill(ChartFill::fillWithColor(ChartColor::blackColor())); }

void ChartStocksTheme::applyThemeToPlotArea(ChartPlotAreaFrame* plotAreaFrame)
{
    plotAreaFrame->setFill(ChartFill::fillWithGradient(stocksGradient()));
    // A width of 0 gives the frame a border style but no visible border line.
    plotAreaFrame->setBorderLineStyle(lineStyle(ChartColor::colorWithGenericGray(0.2), 0.0));
    plotAreaFrame->setCornerRadius(14.0);
}

void ChartStocksTheme::applyThemeToAxisSet(ChartAxisSet* axisSet)
{
    const auto major = lineStyle(ChartColor::whiteColor(), 3.0, 1);
    const auto minor = lineStyle(ChartColor::whiteColor(), 3.0);
    applyThemeToXYAxes(axisSet, major, minor, ChartColor::whiteColor(), false);
}
