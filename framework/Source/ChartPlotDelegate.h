#pragma once
// ChartPlotDelegate: what a plot (ChartPlot.h) tells the delegate of its layer. A plot's layer delegate
// that is not a ChartPlotDelegate hears none of it. The delegate is not owned (as every layer delegate)
// and is called on the main thread.

#include <cstdint>

#include "platform/graphics/CALayer.h"

class ChartPlot;
class UIEvent;

class ChartPlotDelegate : public CALayerDelegate {
public:
    // After every drawing of the plot.
    virtual void didFinishDrawing(ChartPlot* plot) {}

    // A touch hit the label of the record. Each answers whether this delegate takes the message: the
    // defaults answer false (not answered); an override answers true. The plain form comes first. When
    // neither is answered, the plot passes the touch on as though it had hit no label.
    virtual bool plotDataLabelWasSelectedAtRecordIndex(ChartPlot* plot, uint64_t index) { return false; }
    virtual bool plotDataLabelWasSelectedAtRecordIndexWithEvent(ChartPlot* plot, uint64_t index, UIEvent* event)
    {
        return false;
    }
};
