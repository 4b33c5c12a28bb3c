#pragma once
// ChartPlotSpace: maps plot points (data coordinates) to plot-area view points (positions in the
// coordinates of the graph's plot area layer) and back, and receives the pointing-device events that
// reach the graph. This abstract base holds the identity, the graph and the delegate, answers events
// through the delegate's veto, declares the mapping operations -- here they map nothing -- and fits one
// coordinate's range to a set of plots. ChartXYPlotSpace is the concrete plot space.
//
// A plot point is a caller-owned C array with one element per coordinate, indexed by ChartCoordinate,
// of decimals or of doubles. The operations that take a count check it against numberOfCoordinates
// (the assertion handler raises "Invalid parameter not satisfying: count == self.numberOfCoordinates");
// the forms without a count use numberOfCoordinates. A subclass that overrides an operation of an
// overloaded name brings the other forms back with `using ChartPlotSpace::<name>;`.
//
// A graph makes and owns its plot spaces; the plot space holds the graph and the delegate weakly. Main
// thread only.

#include <memory>
#include <vector>

#include "framework/Source/ChartDefinitions.h"
#include "framework/Source/ChartResponder.h"
#include "platform/foundation/NSCoding.h"
#include "platform/foundation/NSDecimal.h"
#include "platform/foundation/Value.h"

class ChartGraph;
class ChartPlot;
class ChartPlotRange;
class ChartPlotSpaceDelegate;

// Posted by a concrete plot space, with itself (as a ChartPlotSpace pointer) as the object, whenever
// its mapping changes: a range or a scale type. The graph, plot-space annotations and function data
// sources follow it.
inline constexpr const char* ChartPlotSpaceCoordinateMappingDidChangeNotification =
    "ChartPlotSpaceCoordinateMappingDidChangeNotification";

class ChartPlotSpace : public NSCoding, public ChartResponder {
public:
    // init: no identifier, graph or delegate; no user interaction.
    ChartPlotSpace() = default;
    ~ChartPlotSpace() override = default;
    ChartPlotSpace(const ChartPlotSpace&) = delete;
    ChartPlotSpace& operator=(const ChartPlotSpace&) = delete;

    // A caller's tag for finding the plot space in its graph; a null Value is none. Held as a copy.
    const Value& identifier() const { return identifier_; }
    void setIdentifier(Value newIdentifier) { identifier_ = std::move(newIdentifier); }
    // Whether the hosting view and the concrete plot space react to touches and pinches.
    bool allowsUserInteraction() const { return allowsUserInteraction_; }
    void setAllowsUserInteraction(bool flag) { allowsUserInteraction_ = flag; }
    // The graph that owns this plot space, set by the graph; null when none or gone.
    std::shared_ptr<ChartGraph> graph() const { return graph_.lock(); }
    void setGraph(const std::shared_ptr<ChartGraph>& newGraph) { graph_ = newGraph; }
    // Consulted before events, range changes, displacements and scaling; null when none or gone.
    std::shared_ptr<ChartPlotSpaceDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<ChartPlotSpaceDelegate>& newDelegate) { delegate_ = newDelegate; }

    // --- Events (ChartResponder) ---
    // True only when the delegate answers the matching plotSpaceShouldHandle... with false (a veto:
    // the event counts as handled and the concrete plot space leaves it alone); false when it answers
    // true, does not answer, or there is no delegate. Points go to the delegate unchanged.
    bool pointingDeviceDownEvent(UIEvent* event, CGPoint interactionPoint) override;
    bool pointingDeviceDraggedEvent(UIEvent* event, CGPoint interactionPoint) override;
    bool pointingDeviceUpEvent(UIEvent* event, CGPoint interactionPoint) override;
    bool pointingDeviceCancelledEvent(UIEvent* event) override;

    // --- Mapping ---
    // How many coordinates a plot point has: 0 here, 2 for an XY plot space.
    virtual uint64_t numberOfCoordinates() const { return 0; }

    // The view point of a plot point of decimals; the zero point here.
    CGPoint plotAreaViewPointForPlotPoint(const NSDecimal* plotPoint);
    virtual CGPoint plotAreaViewPointForPlotPoint(const NSDecimal* plotPoint, uint64_t count);
    // The same of doubles.
    CGPoint plotAreaViewPointForDoublePrecisionPlotPoint(const double* plotPoint);
    virtual CGPoint plotAreaViewPointForDoublePrecisionPlotPoint(const double* plotPoint, uint64_t count);
    // Writes the plot point of a view point into `plotPoint` (count elements); nothing here.
    void plotPoint(NSDecimal* plotPoint, CGPoint point);
    virtual void plotPoint(NSDecimal* plotPoint, uint64_t count, CGPoint point);
    void doublePrecisionPlotPoint(double* plotPoint, CGPoint point);
    virtual void doublePrecisionPlotPoint(double* plotPoint, uint64_t count, CGPoint point);
    // The view point of an event; the zero point here.
    virtual CGPoint plotAreaViewPointForEvent(UIEvent* event);
    // Writes the plot point of an event into `plotPoint`; nothing here.
    void plotPoint(NSDecimal* plotPoint, UIEvent* event);
    virtual void plotPoint(NSDecimal* plotPoint, uint64_t count, UIEvent* event);
    void doublePrecisionPlotPoint(double* plotPoint, UIEvent* event);
    virtual void doublePrecisionPlotPoint(double* plotPoint, uint64_t count, UIEvent* event);

    // --- Ranges and scales (nothing here; null and linear) ---
    virtual void setPlotRange(const std::shared_ptr<ChartPlotRange>& newRange, ChartCoordinate coordinate) {}
    virtual std::shared_ptr<ChartPlotRange> plotRangeForCoordinate(ChartCoordinate coordinate) const { return nullptr; }
    virtual void setScaleType(ChartScaleType newType, ChartCoordinate coordinate) {}
    virtual ChartScaleType scaleTypeForCoordinate(ChartCoordinate coordinate) const { return ChartScaleTypeLinear; }
    // Fits every coordinate to the plots; nothing here.
    virtual void scaleToFitPlots(const std::vector<std::shared_ptr<ChartPlot>>& plots) {}
    // Sets the coordinate's range to the union of the plots' ranges for it (plots without one are
    // skipped). A union of length zero is widened by the current range. No plots, or no plot with a
    // range: nothing changes.
    void scaleToFitPlots(const std::vector<std::shared_ptr<ChartPlot>>& plots, ChartCoordinate coordinate);
    // Scales the ranges by `interactionScale` about the view point; nothing here.
    virtual void scaleBy(CGFloat interactionScale, CGPoint interactionPoint) {}

    // --- Archiving: "ChartPlotSpace.graph" (conditional), ".identifier", ".delegate" (conditional, and
    // only for a delegate that can be archived), ".allowsUserInteraction" ---
    std::string classForCoder() const override { return "ChartPlotSpace"; }
    void encodeWithCoder(NSCoder& coder) const override;
    // The graph and the delegate are not retained.
    virtual void initWithCoder(NSCoder& coder);

protected:
    // The count check of the mapping operations.
    void checkNumberOfCoordinates(uint64_t count) const;

private:
    Value identifier_;
    bool allowsUserInteraction_ = false;
    std::weak_ptr<ChartGraph> graph_;
    std::weak_ptr<ChartPlotSpaceDelegate> delegate_;
};
