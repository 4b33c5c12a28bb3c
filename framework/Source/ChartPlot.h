#pragma once
// ChartPlot: the base of every plot, a layer of the graph's plot area that draws the records of its data
// source in its plot space. This is what plot spaces, the graph and the axes use of a plot: its data
// source and the reloading of its records, its span for each coordinate, its plot space, graph and
// identifier (the layer's). The record cache, the data labels and the plot kinds build on it.
//
// The plot does not own its data source; it holds its plot space. Main thread only, like every layer.

#include <memory>

#include "framework/Source/ChartAnnotationHostLayer.h"
#include "framework/Source/ChartDefinitions.h"
#include "platform/foundation/NSRange.h"

class ChartPlotDataSource;
class ChartPlotRange;
class ChartPlotSpace;

class ChartPlot : public ChartAnnotationHostLayer {
public:
    ChartPlot() : ChartPlot(CGRectZero) {}
    explicit ChartPlot(CGRect newFrame) : ChartAnnotationHostLayer(newFrame) {}
    // initWithLayer: -- the same data source (not owned), plot space and reload mark.
    ChartPlot(const ChartPlot& layer, InitWithLayer tag);

    // Null when none or gone.
    std::shared_ptr<ChartPlotDataSource> dataSource() const { return dataSource_.lock(); }
    // Another data source marks the data as needing a reload; the same one again does nothing.
    void setDataSource(const std::shared_ptr<ChartPlotDataSource>& newDataSource);
    // Whether the next reloadDataIfNeeded reloads.
    bool dataNeedsReloading() const { return dataNeedsReloading_; }
    void setDataNeedsReloading() { dataNeedsReloading_ = true; }

    // Reloads every record: asks the data source for numberOfRecordsForPlot (none: 0 records) and
    // loads records 0 up to that count (reloadDataInIndexRange). The graph relays it to every plot.
    virtual void reloadData();
    // reloadData, only when the data is marked as needing it.
    void reloadDataIfNeeded();

    // The span of the plot's data for the coordinate: the union of its ranges over every data field of
    // that coordinate, or null when the plot has no field for it (as this base has none). Not to be
    // changed by the caller.
    virtual std::shared_ptr<ChartPlotRange> plotRangeForCoordinate(ChartCoordinate coordinate);

    // The plot space that maps the plot's data to the layer; set by the graph. Null when none.
    const std::shared_ptr<ChartPlotSpace>& plotSpace() const { return plotSpace_; }
    void setPlotSpace(std::shared_ptr<ChartPlotSpace> newPlotSpace) { plotSpace_ = std::move(newPlotSpace); }

    std::string classForCoder() const override;

protected:
    // Loads the records of the range and clears the reload mark. Plot kinds load their fields here,
    // after this base.
    virtual void reloadDataInIndexRange(NSRange indexRange);

private:
    std::weak_ptr<ChartPlotDataSource> dataSource_;
    std::shared_ptr<ChartPlotSpace> plotSpace_;
    bool dataNeedsReloading_ = false;
};
