#pragma once
// ChartPlotAreaFrame: the bordered layer the graph places inside its padding. It carries the frame's
// border and fill and holds exactly one ChartPlotArea, as its lowest sublayer, with the same graph; the
// graph reaches the axis set and the plot group through it. Touches go to the plot area first.
//
// Owned by the graph; it owns its plot area. Main thread only.

#include <memory>

#include "framework/Source/ChartBorderedLayer.h"

class ChartAxisSet;
class ChartPlotArea;
class ChartPlotGroup;

class ChartPlotAreaFrame : public ChartBorderedLayer {
public:
    // The empty frame decoding starts from: no plot area.
    ChartPlotAreaFrame() : ChartPlotAreaFrame(CGRectZero, false) {}
    // initWithFrame: -- a new plot area of the same rectangle, masking to the border, redrawn when the
    // bounds change.
    explicit ChartPlotAreaFrame(CGRect newFrame) : ChartPlotAreaFrame(newFrame, true) {}
    // initWithLayer: -- the same plot area.
    ChartPlotAreaFrame(const ChartPlotAreaFrame& layer, InitWithLayer tag);

    // Null when there is none.
    const std::shared_ptr<ChartPlotArea>& plotArea() const { return plotArea_; }
    // Another plot area: the old one leaves the tree; a new one becomes sublayer 0 with this frame's
    // graph. Either way the frame asks for layout.
    void setPlotArea(const std::shared_ptr<ChartPlotArea>& newPlotArea);

    // The plot area's; null without a plot area (setting then does nothing).
    std::shared_ptr<ChartAxisSet> axisSet() const;
    void setAxisSet(const std::shared_ptr<ChartAxisSet>& newAxisSet);
    std::shared_ptr<ChartPlotGroup> plotGroup() const;
    void setPlotGroup(const std::shared_ptr<ChartPlotGroup>& newGroup);

    // A changed graph goes to the plot area too.
    void setGraph(const std::shared_ptr<ChartGraph>& newGraph) override;

    // The plot area answers first (point unchanged); only when it does not handle the event does the
    // inherited handling answer.
    bool pointingDeviceDownEvent(UIEvent* event, CGPoint interactionPoint) override;
    bool pointingDeviceUpEvent(UIEvent* event, CGPoint interactionPoint) override;
    bool pointingDeviceDraggedEvent(UIEvent* event, CGPoint interactionPoint) override;
    bool pointingDeviceCancelledEvent(UIEvent* event) override;

    // "ChartPlotAreaFrame.plotArea" after the bordered layer's keys.
    std::string classForCoder() const override { return "ChartPlotAreaFrame"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void initWithCoder(NSCoder& coder) override;

private:
    ChartPlotAreaFrame(CGRect newFrame, bool withPlotArea);

    std::shared_ptr<ChartPlotArea> plotArea_;
};
