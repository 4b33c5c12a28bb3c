#pragma once
// ChartScatterPlotDelegate: what a scatter plot (ChartScatterPlot.h) tells the delegate of its layer when a
// touch lands on a record's symbol. Both are optional: the defaults answer false (not implemented); an
// override answers true. When both are implemented both are called, the plain form first. Not owned; main
// thread only.

#include <cstdint>

#include "framework/Source/ChartPlotDelegate.h"

class ChartScatterPlot;
class UIEvent;

class ChartScatterPlotDelegate : public ChartPlotDelegate {
public:
    virtual bool scatterPlotPlotSymbolWasSelectedAtRecordIndex(ChartScatterPlot* plot, uint64_t index)
    {
        return false;
    }
    virtual bool scatterPlotPlotSymbolWasSelectedAtRecordIndexWithEvent(ChartScatterPlot* plot, uint64_t index,
                                                                         UIEvent* event)
    {
        return false;
    }
};
