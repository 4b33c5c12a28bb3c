#pragma once
// ChartFunctionDataSource: the data of a plot drawn from a function y = f(x). It samples f across the
// part of the x axis its plot space shows (about one sample per `resolution` points of plot width),
// cut to an optional data range; when the x range scrolls it adds samples at the ends instead of
// computing them all again, and a jump that leaves the sampled range starts over. It follows the plot's
// bounds, its plot space's mapping and the replacement of the plot space.
//
// Made with dataSourceForPlot for a scatter plot, which it serves as data source (x and y, doubles).
// Neither it nor the plot owns the other: the creator keeps it, and it stops observing the plot when
// destroyed. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>

#include "framework/Source/ChartPlotDataSource.h"

class ChartMutablePlotRange;
class ChartPlotRange;
class ChartPlotSpace;

using ChartDataSourceFunction = std::function<double(double)>;

class ChartFunctionDataSource : public ChartPlotDataSource, public std::enable_shared_from_this<ChartFunctionDataSource> {
public:
    // initForPlot:withFunction: -- a plot that is not a ChartScatterPlot, or an empty function, fails the
    // parameter assertion ("[plot isKindOfClass:[ChartScatterPlot class]]", "function"). The plot's cache becomes double precision, the data source is set on it and
    // it is sampled at once.
    static std::shared_ptr<ChartFunctionDataSource> dataSourceForPlot(const std::shared_ptr<ChartPlot>& plot,
                                                                      ChartDataSourceFunction function);
    ~ChartFunctionDataSource() override;
    ChartFunctionDataSource(const ChartFunctionDataSource&) = delete;
    ChartFunctionDataSource& operator=(const ChartFunctionDataSource&) = delete;

    // Null once the plot is gone.
    std::shared_ptr<ChartPlot> dataPlot() const { return dataPlot_.lock(); }
    const ChartDataSourceFunction& dataSourceFunction() const { return dataSourceFunction_; }

    // Plot-width points per sample (1 at first). Must be above 0 (parameter assertion "newResolution >
    // ChartFloat(0.0)"); a change samples again.
    double resolution() const { return resolution_; }
    void setResolution(double newResolution);
    // The x range samples are limited to; null (the default) limits nothing. A range that no longer
    // covers the sampled one samples again.
    const std::shared_ptr<ChartPlotRange>& dataRange() const { return dataRange_; }
    void setDataRange(const std::shared_ptr<ChartPlotRange>& newRange);

    // The x distance between samples used when extending (data units; 0 before the first sampling).
    double cachedStep() const { return cachedStep_; }
    // The records the plot is told about; the samples the current width needs.
    uint64_t dataCount() const { return dataCount_; }
    uint64_t cachedCount() const { return cachedCount_; }
    // The x range the samples cover; null before sampling.
    const std::shared_ptr<ChartMutablePlotRange>& cachedPlotRange() const { return cachedPlotRange_; }

    // --- ChartPlotDataSource ---
    // dataCount for the data plot, 0 for any other.
    uint64_t numberOfRecordsForPlot(ChartPlot* plot) override;
    // The samples of the range: record i at x = L + D i / (N - 1) across the cached range (L, D) with
    // N = dataCount, y = f(x); doubles, one column per field. Nil (monostate) while there are no records.
    std::optional<ChartPlotNumbers> dataForPlot(ChartPlot* plot, NSRange indexRange) override;

    // Recounts the samples from the plot's width; a wider plot reloads it with more samples.
    void plotBoundsChanged();
    // Follows the plot space's x range: nothing while the samples cover it, samples added at the ends
    // while it overlaps them, a new sampling otherwise.
    void plotSpaceChanged();

    struct Passkey {
    private:
        Passkey() = default;
        friend class ChartFunctionDataSource;
    };
    ChartFunctionDataSource(Passkey, const std::shared_ptr<ChartPlot>& plot, ChartDataSourceFunction function);

private:
    void connect();
    void plotSpaceReplaced(const std::shared_ptr<ChartPlotSpace>& oldSpace, const std::shared_ptr<ChartPlotSpace>& newSpace);
    // Grows the cached range by `records` steps at its start (atStart) or end and inserts the records.
    void extend(uint64_t records, bool atStart);

    std::weak_ptr<ChartPlot> dataPlot_;
    ChartDataSourceFunction dataSourceFunction_;
    double resolution_ = 1.0;
    double cachedStep_ = 0.0;
    uint64_t dataCount_ = 0;
    uint64_t cachedCount_ = 0;
    std::shared_ptr<ChartMutablePlotRange> cachedPlotRange_;
    std::shared_ptr<ChartPlotRange> dataRange_;
    uint64_t plotSpaceObserver_ = 0;
};
