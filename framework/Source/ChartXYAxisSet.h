#pragma once
// ChartXYAxisSet: the axis set of an XY graph: an x axis and a y axis (ChartXYAxis.h), both with ticks
// pointing to decreasing view coordinates, and the border of the plot area drawn with the set's
// border line style. Made by the XY graph; owned by the plot area. Main thread only.

#include <memory>

#include "framework/Source/ChartAxisSet.h"

class ChartXYAxis;

class ChartXYAxisSet : public ChartAxisSet {
public:
    ChartXYAxisSet() : ChartXYAxisSet(CGRectZero) {}
    // initWithFrame: -- two new axes with the same frame: x (coordinate 0) first, then y; tick direction
    // negative on both.
    explicit ChartXYAxisSet(CGRect newFrame);
    ChartXYAxisSet(const ChartXYAxisSet& layer, InitWithLayer tag) : ChartAxisSet(layer, tag) {}

    // The first axis of each coordinate; null when there is none (or it is not an XY axis).
    std::shared_ptr<ChartXYAxis> xAxis() const;
    std::shared_ptr<ChartXYAxis> yAxis() const;

    // With a border line style and not hidden: strokes the superlayer's (the plot area's) bounds, rounded
    // by its corner radius, on pixel centres.
    void renderAsVectorInContext(const CGContextRef& context) override;

    std::string classForCoder() const override { return "ChartXYAxisSet"; }
};
