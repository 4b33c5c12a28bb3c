#pragma once
// ChartBarPlotDataSource: what a bar plot (ChartBarPlot.h) may ask of its data source beyond the records
// of ChartPlotDataSource: per-bar fills and outlines, and per-bar legend titles. Every operation is
// optional: the defaults answer "does not answer" (an empty optional). Not owned by the plot; main
// thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/Source/ChartPlotDataSource.h"

class ChartBarPlot;
class NSAttributedString;

class ChartBarPlotDataSource : public ChartPlotDataSource {
public:
    // Fills for the records of the range (a null entry or the nil-data entry: the plot's own fill).
    virtual std::optional<std::vector<ChartPlotCacheEntry>> barFillsForBarPlot(ChartBarPlot* plot, NSRange indexRange)
    {
        return std::nullopt;
    }
    // The fill of one record; a null fill means the plot's own.
    virtual std::optional<std::shared_ptr<ChartFill>> barFillForBarPlot(ChartBarPlot* plot, uint64_t recordIndex)
    {
        return std::nullopt;
    }
    // Line styles for the records of the range, as barFillsForBarPlot.
    virtual std::optional<std::vector<ChartPlotCacheEntry>> barLineStylesForBarPlot(ChartBarPlot* plot,
                                                                                   NSRange indexRange)
    {
        return std::nullopt;
    }
    // The outline of one record; a null style means the plot's own.
    virtual std::optional<std::shared_ptr<ChartLineStyle>> barLineStyleForBarPlot(ChartBarPlot* plot,
                                                                                 uint64_t recordIndex)
    {
        return std::nullopt;
    }
    // The legend title of one bar (an empty optional inside: the bar has no entry).
    virtual std::optional<std::optional<std::string>> legendTitleForBarPlot(ChartBarPlot* plot, uint64_t recordIndex)
    {
        return std::nullopt;
    }
    // The attributed legend title of one bar; null when none.
    virtual std::optional<std::shared_ptr<NSAttributedString>> attributedLegendTitleForBarPlot(ChartBarPlot* plot,
                                                                                             uint64_t recordIndex)
    {
        return std::nullopt;
    }
    // Whether the source answers legendTitleForBarPlot / barFillForBarPlot at all (probed before the
    // plot decides between one legend entry per bar and one for the whole plot).
    virtual bool answersLegendTitleForBarPlot() const { return false; }
    virtual bool answersBarFillForBarPlot() const { return false; }
};
