#pragma once
// ChartRangePlotDelegate: the plot delegate that hears which record of a range plot (ChartRangePlot.h)
// a touch selected. Each answers whether it takes the message (the defaults do not); the plain form is
// sent first. Not owned; main thread.

#include "framework/Source/ChartPlotDelegate.h"

class ChartRangePlotDelegate : public ChartPlotDelegate {
public:
    virtual bool rangePlotRangeWasSelectedAtRecordIndex(ChartPlot* plot, uint64_t index) { return false; }
    virtual bool rangePlotRangeWasSelectedAtRecordIndexWithEvent(ChartPlot* plot, uint64_t index, UIEvent* event)
    {
        return false;
    }
};
