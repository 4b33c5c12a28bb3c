#pragma once
// ChartRangePlotDataSource: what a range plot (ChartRangePlot.h) may ask its data source beyond the
// records: a bar line style per record. Both operations are optional (the default answers "does not
// answer"); the range form is asked first. An entry is a line style, the nil-data entry (use the plot's
// own) or the null entry.

#include <optional>
#include <vector>

#include "framework/Source/ChartPlotDataSource.h"

class ChartRangePlotDataSource : public ChartPlotDataSource {
public:
    virtual std::optional<std::vector<ChartPlotCacheEntry>> barLineStylesForRangePlot(ChartPlot* plot, NSRange indexRange)
    {
        return std::nullopt;
    }
    // A null style pointer is nil.
    virtual std::optional<ChartPlotCacheEntry> barLineStyleForRangePlot(ChartPlot* plot, uint64_t recordIndex)
    {
        return std::nullopt;
    }
};
