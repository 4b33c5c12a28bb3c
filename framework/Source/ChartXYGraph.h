#pragma once
// ChartXYGraph: the two-coordinate graph. Its plot spaces are XY plot spaces (ChartXYPlotSpace.h) with
// the graph's scale types, its axis set an XY axis set whose axes both use the default plot space.
//
// Made with ChartGraph::create<ChartXYGraph>(frame) (linear on both coordinates) or
// create<ChartXYGraph>(frame, xScaleType, yScaleType); the default plot space takes the scale types
// given. Main thread only.

#include "framework/Source/ChartDefinitions.h"
#include "framework/Source/ChartGraph.h"

class ChartXYGraph : public ChartGraph {
public:
    // The bare graph that decoding starts from.
    ChartXYGraph() : ChartXYGraph(CGRectZero) {}
    explicit ChartXYGraph(CGRect newFrame) : ChartXYGraph(newFrame, ChartScaleTypeLinear, ChartScaleTypeLinear) {}
    // initWithFrame:xScaleType:yScaleType: (completed by ChartGraph::create).
    ChartXYGraph(CGRect newFrame, ChartScaleType newXScaleType, ChartScaleType newYScaleType)
        : ChartGraph(newFrame), xScaleType_(newXScaleType), yScaleType_(newYScaleType)
    {
    }
    // initWithLayer: -- the graph's fields and both scale types.
    ChartXYGraph(const ChartXYGraph& layer, InitWithLayer tag)
        : ChartGraph(layer, tag), xScaleType_(layer.xScaleType_), yScaleType_(layer.yScaleType_)
    {
    }

    // The scale types given to the plot spaces made from now on.
    ChartScaleType xScaleType() const { return xScaleType_; }
    void setXScaleType(ChartScaleType newType) { xScaleType_ = newType; }
    ChartScaleType yScaleType() const { return yScaleType_; }
    void setYScaleType(ChartScaleType newType) { yScaleType_ = newType; }

    // A new XY plot space with the graph's scale types.
    std::shared_ptr<ChartPlotSpace> newPlotSpace() override;
    // A new XY axis set of the graph's bounds whose two axes use the default plot space.
    std::shared_ptr<ChartAxisSet> newAxisSet() override;

    // The graph's keys, then "ChartXYGraph.xScaleType" and "ChartXYGraph.yScaleType".
    std::string classForCoder() const override { return "ChartXYGraph"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void initWithCoder(NSCoder& coder) override;

private:
    ChartScaleType xScaleType_ = ChartScaleTypeLinear;
    ChartScaleType yScaleType_ = ChartScaleTypeLinear;
};
