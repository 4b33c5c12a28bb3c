#pragma once
// ChartLegend: the bordered layer that lists a graph's plots. The graph shows it as the content layer of
// its legend annotation and offers it each touch after the plot-area frame. Its entries, swatches and
// layout come with the legend itself; so far it is a bordered layer that answers events as any layer
// does. Owned by the graph that shows it; main thread only.

#include "framework/Source/ChartBorderedLayer.h"

class ChartLegend : public ChartBorderedLayer {
public:
    ChartLegend() : ChartLegend(CGRectZero) {}
    explicit ChartLegend(CGRect newFrame);
    ChartLegend(const ChartLegend& layer, InitWithLayer tag) : ChartBorderedLayer(layer, tag) {}

    std::string classForCoder() const override { return "ChartLegend"; }
};
