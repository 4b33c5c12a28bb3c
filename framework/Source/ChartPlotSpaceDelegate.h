#pragma once
// ChartPlotSpaceDelegate: what a plot space (ChartPlotSpace.h) asks and tells its delegate. Every
// operation is optional: the defaults answer "does not answer" (an empty optional) or do nothing, and a
// plot space then goes on as if it had no delegate. The plot space does not own its delegate. Main
// thread only.

#include <memory>
#include <optional>

#include "framework/Source/ChartDefinitions.h"

class ChartPlotRange;
class ChartPlotSpace;
class UIEvent;

class ChartPlotSpaceDelegate {
public:
    virtual ~ChartPlotSpaceDelegate() = default;

    // Before the plot space handles a touch that starts, moves, ends or is cancelled; false vetoes it,
    // and the plot space then reports the event as handled without acting on it. The point is in the
    // graph's coordinates.
    virtual std::optional<bool> plotSpaceShouldHandlePointingDeviceDownEventAtPoint(ChartPlotSpace* space,
                                                                                     UIEvent* event, CGPoint point)
    {
        return std::nullopt;
    }
    virtual std::optional<bool> plotSpaceShouldHandlePointingDeviceDraggedEventAtPoint(ChartPlotSpace* space,
                                                                                        UIEvent* event, CGPoint point)
    {
        return std::nullopt;
    }
    virtual std::optional<bool> plotSpaceShouldHandlePointingDeviceUpEventAtPoint(ChartPlotSpace* space,
                                                                                   UIEvent* event, CGPoint point)
    {
        return std::nullopt;
    }
    virtual std::optional<bool> plotSpaceShouldHandlePointingDeviceCancelledEvent(ChartPlotSpace* space,
                                                                                   UIEvent* event)
    {
        return std::nullopt;
    }

    // The range to use instead of the one proposed for the coordinate.
    virtual std::optional<std::shared_ptr<ChartPlotRange>> plotSpaceWillChangePlotRangeToForCoordinate(
        ChartPlotSpace* space, const std::shared_ptr<ChartPlotRange>& newRange, ChartCoordinate coordinate)
    {
        return std::nullopt;
    }
    // After a range change has been stored and announced.
    virtual void plotSpaceDidChangePlotRangeForCoordinate(ChartPlotSpace* space, ChartCoordinate coordinate) {}
    // The displacement to use instead of a drag step's.
    virtual std::optional<CGPoint> plotSpaceWillDisplaceBy(ChartPlotSpace* space, CGPoint proposedDisplacementVector)
    {
        return std::nullopt;
    }
    // Whether a pinch step may scale by `interactionScale` about the point (plot-area coordinates).
    virtual std::optional<bool> plotSpaceShouldScaleByAboutPoint(ChartPlotSpace* space, CGFloat interactionScale,
                                                                 CGPoint interactionPoint)
    {
        return std::nullopt;
    }
};
