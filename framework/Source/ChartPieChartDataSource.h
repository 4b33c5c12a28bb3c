#pragma once
// ChartPieChartDataSource: what a pie chart (ChartPieChart.h) may ask of its data source beyond the
// slice widths of ChartPlotDataSource: per-slice fills, radial offsets and legend titles. Every
// operation is optional: the defaults answer "does not answer" (an empty optional). Not owned by the
// chart; main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/Source/ChartPlotDataSource.h"

class ChartPieChart;
class NSAttributedString;

class ChartPieChartDataSource : public ChartPlotDataSource {
public:
    // Fills for the slices of the range (the nil-data entry: the default colour).
    virtual std::optional<std::vector<ChartPlotCacheEntry>> sliceFillsForPieChart(ChartPieChart* chart, NSRange indexRange)
    {
        return std::nullopt;
    }
    // The fill of one slice; a null fill means the default colour.
    virtual std::optional<std::shared_ptr<ChartFill>> sliceFillForPieChart(ChartPieChart* chart, uint64_t recordIndex)
    {
        return std::nullopt;
    }
    // Radial offsets in points for the slices of the range.
    virtual std::optional<std::vector<CGFloat>> radialOffsetsForPieChart(ChartPieChart* chart, NSRange indexRange)
    {
        return std::nullopt;
    }
    virtual std::optional<CGFloat> radialOffsetForPieChart(ChartPieChart* chart, uint64_t recordIndex)
    {
        return std::nullopt;
    }
    // The legend title of one slice (an empty optional inside: the slice has no entry).
    virtual std::optional<std::optional<std::string>> legendTitleForPieChart(ChartPieChart* chart, uint64_t recordIndex)
    {
        return std::nullopt;
    }
    virtual std::optional<std::shared_ptr<NSAttributedString>> attributedLegendTitleForPieChart(ChartPieChart* chart,
                                                                                              uint64_t recordIndex)
    {
        return std::nullopt;
    }
    // Whether the source answers legendTitleForPieChart / sliceFillForPieChart at all.
    virtual bool answersLegendTitleForPieChart() const { return false; }
    virtual bool answersSliceFillForPieChart() const { return false; }
};
