#pragma once
// ChartScatterPlotDataSource: what a scatter plot (ChartScatterPlot.h) asks of its data source besides the
// records of ChartPlotDataSource: a symbol per record. Both operations are optional (the defaults answer
// "does not answer"); the plot prefers the range form. Not owned by the plot; main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "framework/Source/ChartPlotDataSource.h"

class ChartPlotSymbol;
class ChartScatterPlot;

class ChartScatterPlotDataSource : public ChartPlotDataSource {
public:
    // The symbols of the records of the range, one entry per record (a symbol, or the nil-data entry
    // for the plot's own symbol).
    virtual std::optional<std::vector<ChartPlotCacheEntry>> symbolsForScatterPlot(ChartScatterPlot* plot,
                                                                                  NSRange indexRange)
    {
        return std::nullopt;
    }
    // One record's symbol; null for the plot's own symbol.
    virtual std::optional<std::shared_ptr<ChartPlotSymbol>> symbolForScatterPlot(ChartScatterPlot* plot,
                                                                                 uint64_t recordIndex)
    {
        return std::nullopt;
    }
};
