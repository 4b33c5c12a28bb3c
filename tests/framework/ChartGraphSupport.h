#pragma once
// Test stand-ins for the concrete chart classes: a two-coordinate plot space with settable ranges that
// maps linearly onto the plot area's bounds, an axis that places its ticks along the plot area's bottom
// (x) or left (y) edge, an axis set with one axis per coordinate, and a graph made of them. Each counts
// or records what the graph tests look at.

#include <memory>
#include <string>
#include <vector>

#include "framework/Source/ChartAxis.h"
#include "framework/Source/ChartAxisSet.h"
#include "framework/Source/ChartGraph.h"
#include "framework/Source/ChartMutablePlotRange.h"
#include "framework/Source/ChartPlot.h"
#include "framework/Source/ChartPlotArea.h"
#include "framework/Source/ChartPlotAreaFrame.h"
#include "framework/Source/ChartPlotRange.h"
#include "framework/Source/ChartPlotSpace.h"
#include "framework/Source/ChartUtilities.h"
#include "platform/foundation/NSNotificationCenter.h"

namespace chart_test {

// Records the order in which graph parts see events; each part answers as told.
struct GraphEventLog {
    std::vector<std::string> seen;
};

class TestPlotSpace : public ChartPlotSpace {
public:
    TestPlotSpace()
        : xRange_(ChartPlotRange::plotRangeWithLocation(ChartDecimalFromInteger(0), ChartDecimalFromInteger(1))),
          yRange_(ChartPlotRange::plotRangeWithLocation(ChartDecimalFromInteger(0), ChartDecimalFromInteger(1)))
    {
    }

    std::string name = "space";
    bool handles = false;
    GraphEventLog* log = nullptr;
    ChartScaleType scaleType = ChartScaleTypeLinear;

    uint64_t numberOfCoordinates() const override { return 2; }
    std::shared_ptr<ChartPlotRange> plotRangeForCoordinate(ChartCoordinate coordinate) const override
    {
        return coordinate == ChartCoordinateX ? xRange_ : coordinate == ChartCoordinateY ? yRange_ : nullptr;
    }
    void setPlotRange(const std::shared_ptr<ChartPlotRange>& newRange, ChartCoordinate coordinate) override
    {
        (coordinate == ChartCoordinateX ? xRange_ : yRange_) = newRange;
        NSNotificationCenter::defaultCenter()->postNotificationName(ChartPlotSpaceCoordinateMappingDidChangeNotification,
                                                                    static_cast<const ChartPlotSpace*>(this));
    }
    void setRange(ChartCoordinate coordinate, const char* location, const char* length);
    ChartScaleType scaleTypeForCoordinate(ChartCoordinate) const override { return scaleType; }

    // Linear onto the plot area's bounds.
    CGPoint plotAreaViewPointForPlotPoint(const NSDecimal* plotPoint, uint64_t count) override;
    using ChartPlotSpace::plotAreaViewPointForPlotPoint;

    bool pointingDeviceDownEvent(UIEvent*, CGPoint) override { return record(); }
    bool pointingDeviceUpEvent(UIEvent*, CGPoint) override { return record(); }
    bool pointingDeviceDraggedEvent(UIEvent*, CGPoint) override { return record(); }
    bool pointingDeviceCancelledEvent(UIEvent*) override { return record(); }

    std::string classForCoder() const override { return "TestPlotSpace"; }

private:
    bool record()
    {
        if (log) log->seen.push_back(name);
        return handles;
    }
    std::shared_ptr<ChartPlotRange> xRange_;
    std::shared_ptr<ChartPlotRange> yRange_;
};

// Ticks of an x axis along the bottom edge of the plot area, of a y axis along its left edge.
class TestAxis : public ChartAxis {
public:
    TestAxis() : ChartAxis(CGRectZero) {}
    explicit TestAxis(CGRect frame) : ChartAxis(frame) {}

    std::string name = "axis";
    bool handles = false;
    GraphEventLog* log = nullptr;
    int gridLineDraws = 0;
    std::vector<std::string>* bandCalls = nullptr;   // "<name> bands" / "<name> limits", in order

    CGPoint viewPointForCoordinateDecimalNumber(NSDecimal location) const override;
    NSDecimal defaultTitleLocation() const override;
    void drawGridLinesInContext(const CGContextRef&, bool) override { ++gridLineDraws; }
    void drawBackgroundBandsInContext(const CGContextRef&) override
    {
        if (bandCalls) bandCalls->push_back(name + " bands");
    }
    void drawBackgroundLimitsInContext(const CGContextRef&) override
    {
        if (bandCalls) bandCalls->push_back(name + " limits");
    }
    bool pointingDeviceDownEvent(UIEvent* event, CGPoint point) override
    {
        if (log) log->seen.push_back(name);
        return handles || ChartAxis::pointingDeviceDownEvent(event, point);
    }

    std::string classForCoder() const override { return "TestAxis"; }
};

// One x axis and one y axis, tick direction negative.
class TestAxisSet : public ChartAxisSet {
public:
    TestAxisSet() : ChartAxisSet(CGRectZero) {}
    explicit TestAxisSet(CGRect frame, bool withAxes = true);

    std::string classForCoder() const override { return "TestAxisSet"; }
};

class TestGraph : public ChartGraph {
public:
    TestGraph() : ChartGraph(CGRectZero) {}
    explicit TestGraph(CGRect frame) : ChartGraph(frame) {}

    std::shared_ptr<ChartPlotSpace> newPlotSpace() override { return std::make_shared<TestPlotSpace>(); }
    std::shared_ptr<ChartAxisSet> newAxisSet() override;

    std::shared_ptr<TestPlotSpace> testPlotSpace() const { return std::dynamic_pointer_cast<TestPlotSpace>(defaultPlotSpace()); }
    std::shared_ptr<TestAxis> testAxis(ChartCoordinate coordinate) const
    {
        return std::dynamic_pointer_cast<TestAxis>(axisSet()->axisForCoordinate(coordinate, 0));
    }

    std::string classForCoder() const override { return "TestGraph"; }
};

// A plot that records events.
class TestPlot : public ChartPlot {
public:
    TestPlot() : ChartPlot(CGRectZero) {}
    std::string name = "plot";
    bool handles = false;
    GraphEventLog* log = nullptr;
    bool pointingDeviceDownEvent(UIEvent*, CGPoint) override
    {
        if (log) log->seen.push_back(name);
        return handles;
    }
};

// Clears every layer's redisplay mark by displaying it, so that a test sees which marks come back.
inline void displayAll(CALayer& layer)
{
    layer.displayIfNeeded();
    for (const auto& sublayer : std::vector<std::shared_ptr<CALayer>>(layer.sublayers())) displayAll(*sublayer);
}

}  // namespace chart_test
