#include "framework/Source/ChartPlot.h"

#include "framework/Source/ChartPlotDataSource.h"
#include "framework/Source/ChartPlotRange.h"
#include "framework/Source/ChartPlotSpace.h"

namespace {

const NSCodingRegistrar<ChartPlot> registrar("ChartPlot");

}  // namespace

ChartPlot::ChartPlot(const ChartPlot& layer, InitWithLayer tag)
    : ChartAnnotationHostLayer(layer, tag),
      dataSource_(layer.dataSource_),
      plotSpace_(layer.plotSpace_),
      dataNeedsReloading_(layer.dataNeedsReloading_)
{
}

void ChartPlot::setDataSource(const std::shared_ptr<ChartPlotDataSource>& newDataSource)
{
    if (newDataSource == dataSource()) return;
    dataSource_ = newDataSource;
    setDataNeedsReloading();
}

void ChartPlot::reloadData()
{
    const std::shared_ptr<ChartPlotDataSource> source = dataSource();
    const uint64_t count = source ? source->numberOfRecordsForPlot(this) : 0;
    reloadDataInIndexRange(NSMakeRange(0, count));
}

void ChartPlot::reloadDataIfNeeded()
{
    if (dataNeedsReloading_) reloadData();
}

void ChartPlot::reloadDataInIndexRange(NSRange)
{
    dataNeedsReloading_ = false;
}

std::shared_ptr<ChartPlotRange> ChartPlot::plotRangeForCoordinate(ChartCoordinate)
{
    return nullptr;
}

std::string ChartPlot::classForCoder() const { return "ChartPlot"; }
