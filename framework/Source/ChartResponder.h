#pragma once
// ChartResponder: the pointing-device events a chart element is offered. Points are in the
// receiver's own coordinates. Each operation answers true when the receiver handled the event, which
// ends the dispatch; the graph, plot-area frame, plot area, axes, plots and annotation host layers
// override the ones they handle.

#include "platform/graphics/CGGeometry.h"

class UIEvent;

class ChartResponder {
public:
    virtual ~ChartResponder() = default;

    [[nodiscard]] virtual bool pointingDeviceDownEvent(UIEvent* event, CGPoint interactionPoint) = 0;
    [[nodiscard]] virtual bool pointingDeviceUpEvent(UIEvent* event, CGPoint interactionPoint) = 0;
    [[nodiscard]] virtual bool pointingDeviceDraggedEvent(UIEvent* event, CGPoint interactionPoint) = 0;
    [[nodiscard]] virtual bool pointingDeviceCancelledEvent(UIEvent* event) = 0;
};
