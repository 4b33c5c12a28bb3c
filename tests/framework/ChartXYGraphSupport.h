#pragma once
// The XY graph the drawn tests and the benchmark share: 750 x 600 points, x from -2 to 10 and y from -5
// to 25, both axes on automatic labels with ticks pointing away from the plot, major and minor grid lines,
// tick labels, axis titles, alternating bands along y, a limit band along x, arrow caps at the ends of
// the x axis and a graph title. Header-only; no test framework.

#include <memory>

#include "framework/Source/ChartColor.h"
#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartLimitBand.h"
#include "framework/Source/ChartLineCap.h"
#include "framework/Source/ChartMutableLineStyle.h"
#include "framework/Source/ChartMutableTextStyle.h"
#include "framework/Source/ChartPlotAreaFrame.h"
#include "framework/Source/ChartPlotRange.h"
#include "framework/Source/ChartUtilities.h"
#include "framework/Source/ChartXYAxis.h"
#include "framework/Source/ChartXYAxisSet.h"
#include "framework/Source/ChartXYGraph.h"
#include "framework/Source/ChartXYPlotSpace.h"

namespace chart_xy_scene {

inline std::shared_ptr<ChartPlotRange> range(int64_t location, int64_t length)
{
    return ChartPlotRange::plotRangeWithLocation(ChartDecimalFromInteger(location), ChartDecimalFromInteger(length));
}

inline std::shared_ptr<ChartMutableLineStyle> line(CGFloat width, std::shared_ptr<ChartColor> color)
{
    auto style = ChartMutableLineStyle::lineStyle();
    style->setLineWidth(width);
    style->setLineColor(std::move(color));
    return style;
}

inline std::shared_ptr<ChartMutableTextStyle> text(CGFloat size, std::shared_ptr<ChartColor> color)
{
    auto style = ChartMutableTextStyle::textStyle();
    style->setFontSize(size);
    style->setColor(std::move(color));
    return style;
}

inline void styleAxis(ChartXYAxis& axis, const char* title)
{
    axis.setLabelingPolicy(ChartAxisLabelingPolicyAutomatic);
    axis.setTickDirection(ChartSignNegative);
    axis.setMinorTicksPerInterval(1);
    axis.setAxisLineStyle(line(2, ChartColor::blackColor()));
    axis.setMajorTickLineStyle(line(1.5, ChartColor::blackColor()));
    axis.setMinorTickLineStyle(line(1, ChartColor::darkGrayColor()));
    axis.setMajorTickLength(8);
    axis.setMinorTickLength(4);
    axis.setMajorGridLineStyle(line(1, ChartColor::colorWithComponentRed(0.55, 0.6, 0.7, 1)));
    axis.setMinorGridLineStyle(line(0.5, ChartColor::colorWithComponentRed(0.75, 0.8, 0.85, 1)));
    axis.setLabelTextStyle(text(13, ChartColor::blackColor()));
    axis.setTitleTextStyle(text(16, ChartColor::colorWithComponentRed(0.1, 0.2, 0.5, 1)));
    axis.setTitle(std::string(title));
}

// The graph, laid out at `frame`; linear on both coordinates unless `logarithmicY` (y then 1 to 1000).
inline std::shared_ptr<ChartXYGraph> makeGraph(CGRect frame = CGRectMake(0, 0, 750, 600), bool logarithmicY = false)
{
    auto graph = ChartGraph::create<ChartXYGraph>(frame, ChartScaleTypeLinear,
                                                  logarithmicY ? ChartScaleTypeLog : ChartScaleTypeLinear);
    graph->setFill(ChartFill::fillWithColor(ChartColor::whiteColor()));
    graph->setPaddingLeft(30);
    graph->setPaddingBottom(30);
    graph->plotAreaFrame()->setPaddingLeft(70);
    graph->plotAreaFrame()->setPaddingBottom(60);
    graph->plotAreaFrame()->setPaddingTop(20);
    graph->plotAreaFrame()->setPaddingRight(30);
    graph->setTitleTextStyle(text(20, ChartColor::blackColor()));
    graph->setTitle(std::string("Repetitions per day"));

    auto space = std::static_pointer_cast<ChartXYPlotSpace>(graph->defaultPlotSpace());
    space->setXRange(range(-2, 12));
    space->setYRange(logarithmicY ? range(1, 999) : range(-5, 30));

    auto axisSet = std::static_pointer_cast<ChartXYAxisSet>(graph->axisSet());
    auto x = axisSet->xAxis();
    auto y = axisSet->yAxis();
    styleAxis(*x, "Day");
    styleAxis(*y, "Repetitions");
    y->setTitleOffset(48);
    x->setAxisLineCapMin(ChartLineCap::barPlotLineCap());
    x->setAxisLineCapMax(ChartLineCap::solidArrowPlotLineCap());
    for (const auto& cap : {x->axisLineCapMin(), x->axisLineCapMax()}) {
        cap->setSize(CGSizeMake(12, 12));
        cap->setFill(ChartFill::fillWithColor(ChartColor::blackColor()));
    }
    y->setAlternatingBandFills({ChartFill::fillWithColor(ChartColor::colorWithComponentRed(0.93, 0.96, 1, 1)),
                                ChartFill::fillWithColor(ChartColor::colorWithComponentRed(1, 1, 0.93, 1))});
    x->addBackgroundLimitBand(ChartLimitBand::limitBandWithRange(
        range(6, 2), ChartFill::fillWithColor(ChartColor::colorWithComponentRed(1, 0.85, 0.85, 1))));
    graph->layoutIfNeeded();
    return graph;
}

}  // namespace chart_xy_scene
