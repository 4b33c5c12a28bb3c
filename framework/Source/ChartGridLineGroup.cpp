/*
 * Draws, for one plot area, the grid lines of every axis in its axis set that does not use
 * separate layers, passing the group's major flag to each axis. The plot area is held weakly and
 * redrawing follows bounds changes; the class is registered for decoding under its name.
 */
#include "framework/Source/ChartGridLineGroup.h"

#include "framework/Source/ChartAxis.h"
#include "framework/Source/ChartAxisSet.h"
#include "framework/Source/ChartPlotArea.h"
#include "platform/foundation/NSCoder.h"

namespace {

const NSCodingRegistrar<ChartGridLineGroup> registrarOfChartGridLineGroup("ChartGridLineGroup");

}  // namespace

ChartGridLineGroup::ChartGridLineGroup(CGRect newFrame) : ChartLayer(newFrame) { setNeedsDisplayOnBoundsChange(true); }

ChartGridLineGroup::ChartGridLineGroup(const ChartGridLineGroup& layer, InitWithLayer tag)
    : ChartLayer(layer, tag), plotArea_(layer.plotArea_), major_(layer.major_)
{
}

void ChartGridLineGroup::setPlotArea(const std::shared_ptr<ChartPlotArea>& newPlotArea)
{
    // An unchanged plot area returns without redisplay; a new non-null one schedules a redraw.
    if (newPlotArea == plotArea_.lock() && (newPlotArea || plotArea_.expired())) return;
    plotArea_ = newPlotArea;
    if (newPlotArea) setNeedsDisplay();
}

void ChartGridLineGroup::renderAsVectorInContext(const CGContextRef& context)
{
    if (isHidden()) return;
    ChartLayer::renderAsVectorInContext(context);
    auto area = plotArea_.lock();
    // With no live plot area or no axis set, only the base layer renders.
    if (!area || !area->axisSet()) return;
    for (const auto& axis : area->axisSet()->axes()) {
        if (!axis->separateLayers()) axis->drawGridLinesInContext(context, major_);
    }
}

void ChartGridLineGroup::encodeWithCoder(NSCoder& coder) const
{
    ChartLayer::encodeWithCoder(coder);
    // Conditional, so the plot area is archived only when something else in the archive encodes
    // it.
    coder.encodeConditionalObject(plotArea_.lock(), "ChartGridLineGroup.plotArea");
    coder.encodeBool(major_, "ChartGridLineGroup.major");
}

void ChartGridLineGroup::initWithCoder(NSCoder& coder)
{
    ChartLayer::initWithCoder(coder);
    plotArea_ = coder.decodeObjectOfClass<ChartPlotArea>("ChartGridLineGroup.plotArea");
    major_ = coder.decodeBoolForKey("ChartGridLineGroup.major");
}
