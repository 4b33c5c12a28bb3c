/*
 * Keeps the plots' layers as sublayers of this group. Adding and inserting assert their arguments,
 * then use the layer's own sublayer calls. Removal only touches plots that this group holds.
 * Decoding restores the inherited layer state before the optional identifier.
 */
#include "framework/Source/ChartPlotGroup.h"

#include "framework/Source/ChartPlot.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSException.h"

namespace {

// Ties the class to the same archive name that classForCoder returns.
const NSCodingRegistrar<ChartPlotGroup> registrarOfChartPlotGroup("ChartPlotGroup");

}  // namespace

void ChartPlotGroup::addPlot(const std::shared_ptr<ChartPlot>& plot)
{
    NSParameterAssert(plot);
    addSublayer(plot);
}

void ChartPlotGroup::insertPlot(const std::shared_ptr<ChartPlot>& plot, uint64_t idx)
{
    NSParameterAssert(plot);
    // An index equal to the sublayer count passes and puts the plot on top; the index is narrowed
    // to 32 bits for insertSublayer.
    if (!(idx <= sublayers().size())) NSAssertionFailedParameter("idx <= [[self sublayers] count]", __FILE__, __LINE__);
    insertSublayer(plot, uint32_t(idx));
}

void ChartPlotGroup::removePlot(const std::shared_ptr<ChartPlot>& plot)
{
    // The superlayer check keeps a plot that sits in another layer from being pulled out of it.
    if (plot && plot->superlayer() == this) plot->removeFromSuperlayer();
}

void ChartPlotGroup::initWithCoder(NSCoder& coder)
{
    ChartLayer::initWithCoder(coder);
    if (coder.containsValueForKey("ChartPlotGroup.identifier"))
        setIdentifier(coder.decodePropertyListForKey("ChartPlotGroup.identifier"));
}

void ChartPlotGroup::renderAsVectorInContext(const CGContextRef& context) {}
