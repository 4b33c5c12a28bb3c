#pragma once
// ChartBarPlotDelegate: what a bar plot (ChartBarPlot.h) tells the delegate of its layer about taps on
// its bars, besides what every plot delegate hears. Each answers whether this delegate takes the
// message: the defaults answer false (not answered); an override answers true. The plain form comes
// first. Not owned by the plot; main thread only.

#include <cstdint>

#include "framework/Source/ChartPlotDelegate.h"

class ChartBarPlot;

class ChartBarPlotDelegate : public ChartPlotDelegate {
public:
    virtual bool barPlotBarWasSelectedAtRecordIndex(ChartBarPlot* plot, uint64_t index) { return false; }
    virtual bool barPlotBarWasSelectedAtRecordIndexWithEvent(ChartBarPlot* plot, uint64_t index, UIEvent* event)
    {
        return false;
    }
};
