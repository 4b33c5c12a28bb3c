#pragma once
// ChartTradingRangePlotDataSource: what a trading range plot (ChartTradingRangePlot.h) may ask its data
// source beyond the records: per-record fills and line styles. Every operation is optional (the default
// answers "does not answer"); per array the range form is asked first, then the per-record form. An
// entry may be a fill or a line style, the nil-data entry (use the plot's own) or the null entry.

#include <optional>
#include <vector>

#include "framework/Source/ChartPlotDataSource.h"

class ChartTradingRangePlotDataSource : public ChartPlotDataSource {
public:
    using Entries = std::optional<std::vector<ChartPlotCacheEntry>>;
    using Entry = std::optional<ChartPlotCacheEntry>;

    virtual Entries increaseFillsForTradingRangePlot(ChartPlot* plot, NSRange indexRange) { return std::nullopt; }
    virtual Entry increaseFillForTradingRangePlot(ChartPlot* plot, uint64_t recordIndex) { return std::nullopt; }
    virtual Entries decreaseFillsForTradingRangePlot(ChartPlot* plot, NSRange indexRange) { return std::nullopt; }
    virtual Entry decreaseFillForTradingRangePlot(ChartPlot* plot, uint64_t recordIndex) { return std::nullopt; }
    virtual Entries lineStylesForTradingRangePlot(ChartPlot* plot, NSRange indexRange) { return std::nullopt; }
    virtual Entry lineStyleForTradingRangePlot(ChartPlot* plot, uint64_t recordIndex) { return std::nullopt; }
    virtual Entries increaseLineStylesForTradingRangePlot(ChartPlot* plot, NSRange indexRange) { return std::nullopt; }
    virtual Entry increaseLineStyleForTradingRangePlot(ChartPlot* plot, uint64_t recordIndex) { return std::nullopt; }
    virtual Entries decreaseLineStylesForTradingRangePlot(ChartPlot* plot, NSRange indexRange) { return std::nullopt; }
    virtual Entry decreaseLineStyleForTradingRangePlot(ChartPlot* plot, uint64_t recordIndex) { return std::nullopt; }
};
