#pragma once
// A plot for the plot-space tests: it reports a fixed span per coordinate and draws nothing.

#include <memory>

#include "framework/Source/ChartPlot.h"
#include "framework/Source/ChartPlotRange.h"

namespace chart_test {

class SpanPlot : public ChartPlot {
public:
    SpanPlot(std::shared_ptr<ChartPlotRange> x, std::shared_ptr<ChartPlotRange> y) : x_(std::move(x)), y_(std::move(y)) {}
    std::shared_ptr<ChartPlotRange> plotRangeForCoordinate(ChartCoordinate coordinate) override
    {
        return coordinate == ChartCoordinateX ? x_ : y_;
    }

private:
    std::shared_ptr<ChartPlotRange> x_;
    std::shared_ptr<ChartPlotRange> y_;
};

}  // namespace chart_test
