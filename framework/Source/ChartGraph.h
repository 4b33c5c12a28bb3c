#pragma once
// ChartGraph: the root of a chart's layer tree, held by the hosting view. Layers refer to the graph
// they belong to (ChartLayer::graph) without owning it. This is the graph's layer part; its plots,
// plot spaces, axes, title and legend come with the graph itself.

#include "framework/Source/ChartBorderedLayer.h"

class ChartGraph : public ChartBorderedLayer {
public:
    ChartGraph() : ChartGraph(CGRectZero) {}
    explicit ChartGraph(CGRect newFrame) : ChartBorderedLayer(newFrame) {}
    ChartGraph(const ChartGraph& layer, InitWithLayer tag) : ChartBorderedLayer(layer, tag) {}

    std::string classForCoder() const override;
};
