/*
 * Gives the abstract plot space its shared behaviour. The event handlers ask the delegate and
 * count only a veto as handled. The mapping operations check the coordinate count, then return the
 * zero point or write nothing. It also finds the plot area through the graph, fits one
 * coordinate's range to the union of the plots' ranges, and archives the identity, links and
 * interaction flag. The forms without a count pass numberOfCoordinates to the virtual counted
 * forms, so overriding a counted form serves both.
 */
#include "framework/Source/ChartPlotSpace.h"

#include "framework/Source/ChartGraph.h"
#include "framework/Source/ChartMutablePlotRange.h"
#include "framework/Source/ChartPlot.h"
#include "framework/Source/ChartPlotArea.h"
#include "framework/Source/ChartPlotAreaFrame.h"
#include "framework/Source/ChartPlotSpaceDelegate.h"
#include "framework/Source/ChartUtilities.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSException.h"

namespace {

// Ties the class to the same archive name that classForCoder returns.
const NSCodingRegistrar<ChartPlotSpace> registrarOfChartPlotSpace("ChartPlotSpace");

// A delegate's answer to "should the plot space handle this?" as the plot space's own answer: only a
// veto counts as handled.
bool vetoed(const std::optional<bool>& shouldHandle) { return shouldHandle.has_value() && !*shouldHandle; }

}  // namespace

// --- Events ---------------------------------------------------------------------------------------

bool ChartPlotSpace::pointingDeviceDownEvent(UIEvent* event, CGPoint interactionPoint)
{
    // The weak delegate is locked once and held for the call; no answer (an empty optional) and
    // true both give false.
    auto theDelegate = delegate();
    return theDelegate &&
           vetoed(theDelegate->plotSpaceShouldHandlePointingDeviceDownEventAtPoint(this, event, interactionPoint));
}

bool ChartPlotSpace::pointingDeviceDraggedEvent(UIEvent* event, CGPoint interactionPoint)
{
    auto theDelegate = delegate();
    return theDelegate &&
           vetoed(theDelegate->plotSpaceShouldHandlePointingDeviceDraggedEventAtPoint(this, event, interactionPoint));
}

bool ChartPlotSpace::pointingDeviceUpEvent(UIEvent* event, CGPoint interactionPoint)
{
    auto theDelegate = delegate();
    return theDelegate &&
           vetoed(theDelegate->plotSpaceShouldHandlePointingDeviceUpEventAtPoint(this, event, interactionPoint));
}

bool ChartPlotSpace::pointingDeviceCancelledEvent(UIEvent* event)
{
    auto theDelegate = delegate();
    return theDelegate && vetoed(theDelegate->plotSpaceShouldHandlePointingDeviceCancelledEvent(this, event));
}

// --- Mapping --------------------------------------------------------------------------------------

void ChartPlotSpace::checkNumberOfCoordinates(uint64_t count) const
{
    // The base reports 0 coordinates, so here only a count of 0 passes; an XY plot space expects
    // 2.
    if (count != numberOfCoordinates())
        NSAssertionFailedParameter("count == self.numberOfCoordinates", "framework/Source/ChartPlotSpace", __LINE__);
}

CGPoint ChartPlotSpace::plotAreaViewPointForPlotPoint(const NSDecimal* plotPoint)
{
    // Forwards numberOfCoordinates, which always passes the check, to the virtual counted form
    // that a subclass overrides.
    return plotAreaViewPointForPlotPoint(plotPoint, numberOfCoordinates());
}

CGPoint ChartPlotSpace::plotAreaViewPointForPlotPoint(const NSDecimal*, uint64_t count)
{
    checkNumberOfCoordinates(count);
    // The base maps nothing: the plot point is not read and the result is the zero point.
    return CGPointZero;
}

CGPoint ChartPlotSpace::plotAreaViewPointForDoublePrecisionPlotPoint(const double* plotPoint)
{
    return plotAreaViewPointForDoublePrecisionPlotPoint(plotPoint, numberOfCoordinates());
}

CGPoint ChartPlotSpace::plotAreaViewPointForDoublePrecisionPlotPoint(const double*, uint64_t count)
{
    checkNumberOfCoordinates(count);
    return CGPointZero;
}

void ChartPlotSpace::plotPoint(NSDecimal* plotPoint, CGPoint point)
{
    this->plotPoint(plotPoint, numberOfCoordinates(), point);
}

void ChartPlotSpace::plotPoint(NSDecimal*, uint64_t count, CGPoint)
{
    // The output array is left untouched, so the caller keeps whatever it held before.
    checkNumberOfCoordinates(count);
}

void ChartPlotSpace::doublePrecisionPlotPoint(double* plotPoint, CGPoint point)
{
    doublePrecisionPlotPoint(plotPoint, numberOfCoordinates(), point);
}

void ChartPlotSpace::doublePrecisionPlotPoint(double*, uint64_t count, CGPoint)
{
    checkNumberOfCoordinates(count);
}

CGPoint ChartPlotSpace::plotAreaViewPointForEvent(UIEvent*)
{
    return CGPointZero;
}

void ChartPlotSpace::plotPoint(NSDecimal* plotPoint, UIEvent* event)
{
    this->plotPoint(plotPoint, numberOfCoordinates(), event);
}

void ChartPlotSpace::plotPoint(NSDecimal*, uint64_t count, UIEvent*)
{
    checkNumberOfCoordinates(count);
}

void ChartPlotSpace::doublePrecisionPlotPoint(double* plotPoint, UIEvent* event)
{
    doublePrecisionPlotPoint(plotPoint, numberOfCoordinates(), event);
}

void ChartPlotSpace::doublePrecisionPlotPoint(double*, uint64_t count, UIEvent*)
{
    checkNumberOfCoordinates(count);
}

std::shared_ptr<ChartLayer> ChartPlotSpace::plotArea() const
{
    const auto theGraph = graph();
    // Any link may be null: no graph, no plot area frame, or a frame without a plot area all give
    // null.
    const auto& frame = theGraph ? theGraph->plotAreaFrame() : nullptr;
    return frame ? frame->plotArea() : nullptr;
}

// --- Fitting --------------------------------------------------------------------------------------

void ChartPlotSpace::scaleToFitPlots(const std::vector<std::shared_ptr<ChartPlot>>& plots, ChartCoordinate coordinate)
{
    // Stays null until the first plot that has a range, so plots without one before it are
    // skipped.
    std::shared_ptr<ChartMutablePlotRange> unionRange;
    for (const auto& plot : plots) {
        const std::shared_ptr<ChartPlotRange> plotRange = plot->plotRangeForCoordinate(coordinate);
        // The union is built in a mutable copy, so the plot's own range is not changed by the
        // later unions.
        if (!unionRange && plotRange) unionRange = plotRange->mutableCopy();
        // Example: ranges at location 0 with length 4 and at location 2 with length 8 unite to
        // span 0 through 10.
        if (unionRange) unionRange->unionPlotRange(plotRange.get());
    }
    if (!unionRange) return;
    // A single value (or several equal ones) gives no span to show: widen it by what is shown now.
    if (ChartDecimalEquals(unionRange->length(), ChartDecimalFromInteger(0)))
        unionRange->unionPlotRange(plotRangeForCoordinate(coordinate).get());
    // Applied through the virtual setter, so in the base class nothing changes and a concrete plot
    // space decides what the new range does.
    setPlotRange(unionRange, coordinate);
}

// --- Archiving ------------------------------------------------------------------------------------

void ChartPlotSpace::encodeWithCoder(NSCoder& coder) const
{
    // Conditional: the graph is written only if something else in the archive writes it
    // unconditionally.
    coder.encodeConditionalObject(graph(), "ChartPlotSpace.graph");
    coder.encodePropertyList(identifier_, "ChartPlotSpace.identifier");
    // A delegate that is not NSCoding is left out of the archive and decodes as null.
    if (auto archivable = std::dynamic_pointer_cast<NSCoding>(delegate()))
        coder.encodeConditionalObject(archivable, "ChartPlotSpace.delegate");
    coder.encodeBool(allowsUserInteraction_, "ChartPlotSpace.allowsUserInteraction");
}

void ChartPlotSpace::initWithCoder(NSCoder& coder)
{
    // A conditional graph that was not written decodes as null, leaving the plot space without a
    // graph.
    graph_ = coder.decodeObjectOfClass<ChartGraph>("ChartPlotSpace.graph");
    identifier_ = coder.decodePropertyListForKey("ChartPlotSpace.identifier");
    // A decoded object that is not a plot space delegate becomes null through the cast.
    delegate_ = std::dynamic_pointer_cast<ChartPlotSpaceDelegate>(coder.decodeObjectForKey("ChartPlotSpace.delegate"));
    // A missing key decodes as false, matching the default of no user interaction.
    allowsUserInteraction_ = coder.decodeBoolForKey("ChartPlotSpace.allowsUserInteraction");
}
