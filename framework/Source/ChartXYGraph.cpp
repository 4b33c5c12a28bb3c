/*
 * Supplies the XY graph's plot spaces and axis set, and archives its two scale types. newPlotSpace
 * passes the graph's current scale types to each new XY plot space. newAxisSet builds the set on
 * the graph's bounds and attaches both axes to defaultPlotSpace().
 */
#include "framework/Source/ChartXYGraph.h"

#include "framework/Source/ChartXYAxis.h"
#include "framework/Source/ChartXYAxisSet.h"
#include "framework/Source/ChartXYPlotSpace.h"
#include "platform/foundation/KnownEnum.h"
#include "platform/foundation/NSCoder.h"

namespace {

const NSCodingRegistrar<ChartXYGraph> registrarOfChartXYGraph("ChartXYGraph");

}  // namespace

std::shared_ptr<ChartPlotSpace> ChartXYGraph::newPlotSpace()
{
    auto space = std::make_shared<ChartXYPlotSpace>();
    space->setXScaleType(xScaleType_);
    space->setYScaleType(yScaleType_);
    return space;
}

std::shared_ptr<ChartAxisSet> ChartXYGraph::newAxisSet()
{
    auto axisSet = std::make_shared<ChartXYAxisSet>(bounds());
    // The set built just above always holds an x and a y XY axis, so xAxis() and yAxis() are not
    // null here.
    axisSet->xAxis()->setPlotSpace(defaultPlotSpace());
    axisSet->yAxis()->setPlotSpace(defaultPlotSpace());
    return axisSet;
}

void ChartXYGraph::encodeWithCoder(NSCoder& coder) const
{
    ChartGraph::encodeWithCoder(coder);
    // The keys are written after the base graph's keys; initWithCoder reads them in the same
    // order.
    coder.encodeInt32(xScaleType_, "ChartXYGraph.xScaleType");
    coder.encodeInt32(yScaleType_, "ChartXYGraph.yScaleType");
}

void ChartXYGraph::initWithCoder(NSCoder& coder)
{
    ChartGraph::initWithCoder(coder);
    // Each scale type is decoded within the accepted range from linear to log.
    xScaleType_ = decodeEnumeratorForKey(coder, "ChartXYGraph.xScaleType", ChartScaleTypeLinear, ChartScaleTypeLog);
    yScaleType_ = decodeEnumeratorForKey(coder, "ChartXYGraph.yScaleType", ChartScaleTypeLinear, ChartScaleTypeLog);
}
