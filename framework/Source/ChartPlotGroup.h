#pragma once
// ChartPlotGroup: the plot area's layer that holds the plots' layers, in the graph's plot order. It
// draws nothing itself. Owned by the plot area; main thread only.

#include <cstdint>
#include <memory>

#include "framework/Source/ChartLayer.h"

class ChartPlot;

class ChartPlotGroup : public ChartLayer {
public:
    ChartPlotGroup() : ChartPlotGroup(CGRectZero) {}
    explicit ChartPlotGroup(CGRect newFrame) : ChartLayer(newFrame) {}
    ChartPlotGroup(const ChartPlotGroup& layer, InitWithLayer tag) : ChartLayer(layer, tag) {}

    // Adds the plot as the topmost sublayer. A null plot fails the parameter assertion "plot".
    void addPlot(const std::shared_ptr<ChartPlot>& plot);
    // Inserts the plot at the index. A null plot fails "plot", an index above the number of sublayers
    // fails "idx <= [[self sublayers] count]".
    void insertPlot(const std::shared_ptr<ChartPlot>& plot, uint64_t idx);
    // Takes the plot out when it is a sublayer of this group; otherwise nothing.
    void removePlot(const std::shared_ptr<ChartPlot>& plot);

    // Nothing is drawn.
    void renderAsVectorInContext(const CGContextRef& context) override;

    // Writes no key of its own; reads "ChartPlotGroup.identifier" when present.
    std::string classForCoder() const override { return "ChartPlotGroup"; }
    void initWithCoder(NSCoder& coder) override;
};
