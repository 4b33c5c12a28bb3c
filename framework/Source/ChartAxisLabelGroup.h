#pragma once
// ChartAxisLabelGroup: the plot area's container of the axes' label layers (or title layers). It draws
// nothing and leaves its sublayers where the axes put them. Owned by the plot area; main thread only.

#include "framework/Source/ChartLayer.h"

class ChartAxisLabelGroup : public ChartLayer {
public:
    ChartAxisLabelGroup() : ChartAxisLabelGroup(CGRectZero) {}
    explicit ChartAxisLabelGroup(CGRect newFrame);
    ChartAxisLabelGroup(const ChartAxisLabelGroup& layer, InitWithLayer tag) : ChartLayer(layer, tag) {}

    // Nothing: the axes place the sublayers.
    void layoutSublayers() override;
    // Nothing is drawn.
    void renderAsVectorInContext(const CGContextRef& context) override;

    std::string classForCoder() const override { return "ChartAxisLabelGroup"; }
};
