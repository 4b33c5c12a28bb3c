#pragma once
// ChartTradingRangePlotDelegate: the plot delegate that hears which bar of a trading range plot
// (ChartTradingRangePlot.h) a touch selected. Each answers whether it takes the message (the defaults do
// not); the plain form is sent first. Not owned; main thread.

#include "framework/Source/ChartPlotDelegate.h"

class ChartTradingRangePlotDelegate : public ChartPlotDelegate {
public:
    virtual bool tradingRangePlotBarWasSelectedAtRecordIndex(ChartPlot* plot, uint64_t index) { return false; }
    virtual bool tradingRangePlotBarWasSelectedAtRecordIndexWithEvent(ChartPlot* plot, uint64_t index, UIEvent* event)
    {
        return false;
    }
};
