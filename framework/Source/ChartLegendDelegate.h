#pragma once
// ChartLegendDelegate: what a legend, or a plot drawing its legend swatch, may ask of a delegate about
// the swatches and entries of the legend. A plot asks its own layer delegate, and a legend its own, when
// that is a ChartLegendDelegate. Every operation is optional: the defaults answer "does not answer" (an
// empty optional, or false for the selection messages), and the legend's own style is used. Not owned
// by the asker; main thread only.

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/graphics/CGContext.h"

class ChartFill;
class ChartLegend;
class ChartLineStyle;
class ChartPlot;
class UIEvent;

class ChartLegendDelegate {
public:
    virtual ~ChartLegendDelegate() = default;

    // The fill of the swatch of the plot's entry at the index; a null fill counts as no answer.
    virtual std::optional<std::shared_ptr<ChartFill>> legendFillForSwatchAtIndexForPlot(ChartLegend* legend,
                                                                                       uint64_t index, ChartPlot* plot)
    {
        return std::nullopt;
    }
    // The border line style of that swatch; a null style counts as no answer.
    virtual std::optional<std::shared_ptr<ChartLineStyle>> legendLineStyleForSwatchAtIndexForPlot(ChartLegend* legend,
                                                                                                 uint64_t index,
                                                                                                 ChartPlot* plot)
    {
        return std::nullopt;
    }

    // --- Asked by the legend ---
    // The background of the entry of the plot's item at the index; a null fill means the legend's
    // entryFill.
    virtual std::optional<std::shared_ptr<ChartFill>> legendFillForEntryAtIndexForPlot(ChartLegend* legend,
                                                                                      uint64_t index, ChartPlot* plot)
    {
        return std::nullopt;
    }
    // The border of that entry; a null style means the legend's entryBorderLineStyle.
    virtual std::optional<std::shared_ptr<ChartLineStyle>> legendLineStyleForEntryAtIndexForPlot(ChartLegend* legend,
                                                                                                uint64_t index,
                                                                                                ChartPlot* plot)
    {
        return std::nullopt;
    }
    // Before the swatch of an entry is drawn in the rectangle: false means the delegate drew (or left
    // out) the swatch itself, and the plot is not asked.
    virtual std::optional<bool> legendShouldDrawSwatchAtIndexForPlot(ChartLegend* legend, uint64_t index,
                                                                     ChartPlot* plot, CGRect rect,
                                                                     const CGContextRef& context)
    {
        return std::nullopt;
    }
    // A tap selected the entry of the plot's item at the index. Each answers whether this delegate takes
    // the message (an override answers true); the plain form is called first, then the one with the
    // event.
    virtual bool legendEntryForPlotWasSelectedAtIndex(ChartLegend* legend, ChartPlot* plot, uint64_t index)
    {
        return false;
    }
    virtual bool legendEntryForPlotWasSelectedAtIndexWithEvent(ChartLegend* legend, ChartPlot* plot, uint64_t index,
                                                               UIEvent* event)
    {
        return false;
    }
};
