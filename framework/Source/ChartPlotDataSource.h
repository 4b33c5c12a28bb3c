#pragma once
// ChartPlotDataSource: the outside object from which a plot (ChartPlot.h) takes its records. A plot
// does not own its data source. Main thread only.

#include <cstdint>

class ChartPlot;

class ChartPlotDataSource {
public:
    virtual ~ChartPlotDataSource() = default;

    // How many records the plot shows.
    virtual uint64_t numberOfRecordsForPlot(ChartPlot* plot) = 0;
};
