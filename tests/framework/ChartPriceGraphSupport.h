#pragma once
// Number arrays, line styles, and a small XY graph for the price and range plot tests: 240 x 160 points, no paddings, x from 0 to 10
// and y from 0 to 100 unless a test changes them, drawn at one pixel per point.

#include <memory>
#include <vector>

#include "framework/Source/ChartGraph.h"
#include "framework/Source/ChartLayer.h"
#include "framework/Source/ChartMutableLineStyle.h"
#include "framework/Source/ChartPlot.h"
#include "framework/Source/ChartPlotAreaFrame.h"
#include "framework/Source/ChartPlotRange.h"
#include "framework/Source/ChartUtilities.h"
#include "framework/Source/ChartXYGraph.h"
#include "framework/Source/ChartXYPlotSpace.h"
#include "platform/graphics/MainScreen.h"
#include "platform/graphics/UIImage.h"

namespace chart_test {

inline ChartNumericData::NumberArray numbers(const std::vector<double>& values)
{
    ChartNumericData::NumberArray array;
    for (double v : values) array.push_back(NSNumber::numberWithDouble(v));
    return array;
}

inline std::shared_ptr<ChartMutableLineStyle> line(CGFloat width, const std::shared_ptr<ChartColor>& color)
{
    auto style = ChartMutableLineStyle::lineStyle();
    style->setLineWidth(width);
    style->setLineColor(color);
    return style;
}

struct PriceGraph {
    PriceGraph()
    {
        MainScreen::setScale(1);
        graph = ChartGraph::create<ChartXYGraph>(CGRectMake(0, 0, 240, 160));
        for (ChartLayer* layer : {static_cast<ChartLayer*>(graph.get()), static_cast<ChartLayer*>(graph->plotAreaFrame().get())}) {
            layer->setPaddingLeft(0);
            layer->setPaddingTop(0);
            layer->setPaddingRight(0);
            layer->setPaddingBottom(0);
        }
        space = std::dynamic_pointer_cast<ChartXYPlotSpace>(graph->defaultPlotSpace());
        setRanges(0, 10, 0, 100);
    }

    void setRanges(double x, double xLength, double y, double yLength)
    {
        space->setXRange(ChartPlotRange::plotRangeWithLocation(ChartDecimalFromDouble(x), ChartDecimalFromDouble(xLength)));
        space->setYRange(ChartPlotRange::plotRangeWithLocation(ChartDecimalFromDouble(y), ChartDecimalFromDouble(yLength)));
    }

    // Adds the plot and lays the graph out, so the plot area has its size.
    void add(const std::shared_ptr<ChartPlot>& plot)
    {
        graph->addPlot(plot);
        image();
    }

    // The view point (plot-area coordinates) of a plot point.
    CGPoint view(double x, double y) const
    {
        const double point[2] = {x, y};
        return space->plotAreaViewPointForDoublePrecisionPlotPoint(point, 2);
    }

    CGImageRef image() { return ChartPlatformSpecificLayerExtensions::imageOfLayer(*graph)->CGImage(); }

    std::shared_ptr<ChartXYGraph> graph;
    std::shared_ptr<ChartXYPlotSpace> space;
};

}  // namespace chart_test
