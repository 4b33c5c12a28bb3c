/*
 * Implements the frame that holds a single plot area: it builds one on creation, swaps it as
 * sublayer 0, forwards axis set, plot group and graph to it, and lets it answer pointer events
 * before the bordered layer does. The plot area must share the frame's graph, so both setPlotArea
 * and setGraph push the graph down. Encoding writes the plot area under one key after the bordered
 * layer's keys, and decoding reads it back from that key.
 */
#include "framework/Source/ChartPlotAreaFrame.h"

#include "framework/Source/ChartAxisSet.h"
#include "framework/Source/ChartGraph.h"
#include "framework/Source/ChartPlotArea.h"
#include "framework/Source/ChartPlotGroup.h"
#include "platform/foundation/NSCoder.h"

namespace {

const NSCodingRegistrar<ChartPlotAreaFrame> registrarOfChartPlotAreaFrame("ChartPlotAreaFrame");

}  // namespace

ChartPlotAreaFrame::ChartPlotAreaFrame(CGRect newFrame, bool withPlotArea) : ChartBorderedLayer(newFrame)
{
    // The default constructor passes false, so a frame made for decoding has no plot area, no
    // border masking and no redraw on bounds change.
    if (!withPlotArea) return;
    setPlotArea(std::make_shared<ChartPlotArea>(newFrame));
    setMasksToBorder(true);
    setNeedsDisplayOnBoundsChange(true);
}

ChartPlotAreaFrame::ChartPlotAreaFrame(const ChartPlotAreaFrame& layer, InitWithLayer tag)
    : ChartBorderedLayer(layer, tag), plotArea_(layer.plotArea_)
{
}

void ChartPlotAreaFrame::setPlotArea(const std::shared_ptr<ChartPlotArea>& newPlotArea)
{
    if (newPlotArea == plotArea_) return;
    // A local copy, so the steps below keep their own reference to the new plot area while the old
    // one is removed.
    const std::shared_ptr<ChartPlotArea> keep = newPlotArea;
    if (plotArea_) plotArea_->removeFromSuperlayer();
    plotArea_ = keep;
    if (keep) {
        // Index 0 stacks the plot area below every other sublayer of the frame.
        insertSublayer(keep, 0);
        keep->setGraph(graph());
    }
    setNeedsLayout();
}

std::shared_ptr<ChartAxisSet> ChartPlotAreaFrame::axisSet() const { return plotArea_ ? plotArea_->axisSet() : nullptr; }

void ChartPlotAreaFrame::setAxisSet(const std::shared_ptr<ChartAxisSet>& newAxisSet)
{
    if (plotArea_) plotArea_->setAxisSet(newAxisSet);
}

std::shared_ptr<ChartPlotGroup> ChartPlotAreaFrame::plotGroup() const
{
    return plotArea_ ? plotArea_->plotGroup() : nullptr;
}

void ChartPlotAreaFrame::setPlotGroup(const std::shared_ptr<ChartPlotGroup>& newGroup)
{
    if (plotArea_) plotArea_->setPlotGroup(newGroup);
}

void ChartPlotAreaFrame::setGraph(const std::shared_ptr<ChartGraph>& newGraph)
{
    // An unchanged graph stops here, so neither the bordered layer nor the plot area is told
    // again.
    if (newGraph == graph()) return;
    ChartBorderedLayer::setGraph(newGraph);
    if (plotArea_) plotArea_->setGraph(newGraph);
}

bool ChartPlotAreaFrame::pointingDeviceDownEvent(UIEvent* event, CGPoint interactionPoint)
{
    // A plot area whose delegate hears a touch still answers false, so the frame's own handling
    // runs as well.
    if (plotArea_ && plotArea_->pointingDeviceDownEvent(event, interactionPoint)) return true;
    return ChartBorderedLayer::pointingDeviceDownEvent(event, interactionPoint);
}

bool ChartPlotAreaFrame::pointingDeviceUpEvent(UIEvent* event, CGPoint interactionPoint)
{
    if (plotArea_ && plotArea_->pointingDeviceUpEvent(event, interactionPoint)) return true;
    return ChartBorderedLayer::pointingDeviceUpEvent(event, interactionPoint);
}

bool ChartPlotAreaFrame::pointingDeviceDraggedEvent(UIEvent* event, CGPoint interactionPoint)
{
    if (plotArea_ && plotArea_->pointingDeviceDraggedEvent(event, interactionPoint)) return true;
    return ChartBorderedLayer::pointingDeviceDraggedEvent(event, interactionPoint);
}

bool ChartPlotAreaFrame::pointingDeviceCancelledEvent(UIEvent* event)
{
    if (plotArea_ && plotArea_->pointingDeviceCancelledEvent(event)) return true;
    return ChartBorderedLayer::pointingDeviceCancelledEvent(event);
}

void ChartPlotAreaFrame::encodeWithCoder(NSCoder& coder) const
{
    ChartBorderedLayer::encodeWithCoder(coder);
    coder.encodeObject(plotArea_, "ChartPlotAreaFrame.plotArea");
}

void ChartPlotAreaFrame::initWithCoder(NSCoder& coder)
{
    ChartBorderedLayer::initWithCoder(coder);
    plotArea_ = coder.decodeObjectOfClass<ChartPlotArea>("ChartPlotAreaFrame.plotArea");
}
