#pragma once
// ChartPieChartDelegate: what a pie chart (ChartPieChart.h) tells the delegate of its layer about taps
// on its slices. Each answers whether this delegate takes the message (an override answers true); the
// plain form comes first. Not owned by the chart; main thread only.

#include <cstdint>

#include "framework/Source/ChartPlotDelegate.h"

class ChartPieChart;

class ChartPieChartDelegate : public ChartPlotDelegate {
public:
    virtual bool pieChartSliceWasSelectedAtRecordIndex(ChartPieChart* chart, uint64_t index) { return false; }
    virtual bool pieChartSliceWasSelectedAtRecordIndexWithEvent(ChartPieChart* chart, uint64_t index, UIEvent* event)
    {
        return false;
    }
};
